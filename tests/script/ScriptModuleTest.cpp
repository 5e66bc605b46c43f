// Script modules as the program runs them: loading and its rules, calls,
// the budgets, and the program's classes seen from a script.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/script/ScriptAdapters.h"
#include "core/script/ScriptModule.h"

namespace {

// The body is wrapped in a function run inside a module of unit "Test", which this helper reloads
// and calls for each case. It returns the call's text result, and a failed load is reported as a
// test failure.
QString Eval(TScriptModule& module, const QString& body) {
  module.LoadSource(QStringLiteral("var unit = \"Test\";\nfunction run() {\n") + body +
                    QStringLiteral("\n}\n"));
  EXPECT_TRUE(module.Loaded()) << qPrintable(module.LoadError());
  return module.CallText(QStringLiteral("run"));
}

TEST(ScriptModule, LoadingFollowsTheUnitRuleAndSwallowsFaults) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  // Each case describes one source file for the module, plus whether loading should succeed and
  // whether f should be callable.
  const struct {
    const char* Name;
    const char* Source;  // nullptr: no file
    bool Loaded;
    bool HasFunction;
  } cases[] = {
      {"missing file", nullptr, false, false},
      {"empty", "", false, false},
      {"not ECMAScript", "var unit = 'EBayCommon'; function f( {", false, false},
      {"another unit", "var unit = 'AttributeWorker'; function f() { return 1; }", false, false},
      {"no unit", "function f() { return 1; }", false, false},
      {"throws at load", "var unit = 'EBayCommon'; function f() { return 1; } throw 'x';", false,
       false},
      {"main throws",
       "var unit = 'EBayCommon'; function f() { return 1; }\n"
       "function main() { null.x(); }",
       true, true},
      {"main loops",
       "var unit = 'EBayCommon'; function f() { return 1; }\n"
       "function main() { for (;;) {} }",
       true, true},
      {"good",
       "var unit = 'EBayCommon'; var n = 0; function main() { n = 41; }\n"
       "function f() { return n + 1; }",
       true, true},
  };
  // The file is removed first, so a case without Source really has no file and never sees the
  // previous case's file.
  for (const auto& c : cases) {
    QFile::remove(folder + QStringLiteral("EBayCommon.mod"));
    if (c.Source) {
      QFile f(folder + QStringLiteral("EBayCommon.mod"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Source);
    }
    // The module is named EBayCommon, so only a source declaring unit 'EBayCommon' loads. The
    // cases "another unit", "no unit", "empty" and the syntax error are all refused.
    TScriptModule module(QStringLiteral("EBayCommon"));
    // With 300 ms, the endless loop in main is cut off, and the "main loops" case still counts as
    // loaded.
    module.BudgetMs = 300;
    module.Load(folder);
    EXPECT_EQ(module.Loaded(), c.Loaded) << c.Name << ": " << qPrintable(module.LoadError());
    // Every refused load must leave a reason in LoadError.
    if (!c.Loaded) EXPECT_FALSE(module.LoadError().isEmpty()) << c.Name;
    EXPECT_EQ(module.Has(QStringLiteral("f")), c.HasFunction) << c.Name;
    // f returns 1 when main failed, because n is then undefined and f's expression is just 1. It
    // returns 42 when main set n to 41, so at least 1 holds for every loaded case.
    if (c.HasFunction) EXPECT_GE(module.Call(QStringLiteral("f")).toInt(), 1) << c.Name;
    // An unknown function name throws EScriptError whether or not the module loaded.
    EXPECT_THROW(module.Call(QStringLiteral("nope")), EScriptError) << c.Name;
  }
  TScriptModule good(QStringLiteral("EBayCommon"));
  good.LoadSource(
      QStringLiteral("var unit = 'EBayCommon'; var n = 0; function main() { n = 41; }\n"
                     "function f(a, b) { return n + a + b; }"));
  // main sets n to 41, so f(1, 2) gives 41 + 1 + 2 = 44. Had main not run, n would be 0 and the
  // result 3.
  EXPECT_EQ(good.Call(QStringLiteral("f"), {1, 2}).toInt(), 44) << "main ran once";
}

TEST(ScriptModule, BudgetsStopRunawayCallsAndTheModuleGoesOn) {
  TScriptModule module(QStringLiteral("Test"));
  module.BudgetMs = 300;
  // 128 * 1024 * 1024 bytes; the expected error later names this as 128 MB.
  module.MemoryBudget = 128LL * 1024 * 1024;
  module.LoadSource(
      QStringLiteral("var unit = 'Test';\n"
                     "function spin() { for (;;) {} }\n"
                     "function hog() { var a = []; for (;;) a.push(new Array(100000).fill(7)); }\n"
                     "function fail() { throw new Error('kaputt'); }\n"
                     "function failPlain() { throw 'nur Text'; }\n"
                     "function stubborn() { for (;;) { try { for (;;) {} } catch (e) {} } }\n"
                     "function ok(x) { return 'ok ' + x; }\n"));
  ASSERT_TRUE(module.Loaded());
  const struct {
    const char* Function;
    const char* Says;
  } runaway[] = {{"spin", "longer than 300 ms"},
                 {"fail", "kaputt"},
                 {"failPlain", "nur Text"},
                 {"stubborn", "longer than 300 ms"}};
  // After each call is stopped, ok must still answer, which shows the module stays usable after a
  // time-out or a thrown error.
  for (const auto& r : runaway) {
    try {
      module.Call(QLatin1String(r.Function));
      ADD_FAILURE() << r.Function;
    } catch (const EScriptError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(r.Says))) << qPrintable(e.Message());
    }
    EXPECT_EQ(module.CallText(QStringLiteral("ok"), {1}), QStringLiteral("ok 1")) << r.Function;
  }
  // With 20 s of time, hog's growing arrays hit the memory budget first.
  module.BudgetMs = 20000;  // only the memory budget can stop it now
  try {
    module.Call(QStringLiteral("hog"));
    ADD_FAILURE() << "hog";
  } catch (const EScriptError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("more than 128 MB")))
        << qPrintable(e.Message());
  }
  // The module still answers after running out of memory.
  EXPECT_EQ(module.CallText(QStringLiteral("ok"), {2}), QStringLiteral("ok 2"));
}

// Each case runs a script body through Eval and compares the joined text it returns.
TEST(ScriptAdapters, TheProgramsClassesFromAScript) {
  TScriptModule module(QStringLiteral("Test"));
  const struct {
    const char* Body;
    const char* Result;
  } cases[] = {
      // The regular expression object, its results and its errors.
      {"var r = TDIPcre.Create(); r.MatchPattern = 'item=(?P<id>\\\\d+)';"
       "r.SetSubjectStr('a?item=12&item=345'); var s = [r.Match(0), r.NamedSubStrByName('id'),"
       " r.MatchedStrAfterLastCharPos(), r.MatchNext(), r.SubStr(1), r.MatchNext(),"
       " r.NamedSubStrCount(), r.NamedSubStrNumByName('id')];"
       "try { r.SubStr(5); } catch (e) { s.push(e.message); } r.Free(); return s.join('|');",
       "2|12|9|2|345|-1|1|1|SubString index out of bounds (5)"},
      {"var r = TDIPcre.Create(); r.MatchPattern = '(a'; r.SetSubjectStr('a');"
       "try { r.Match(0); return 'no error'; } catch (e) { return 'error'; }",
       "error"},
      // HTSQL over an empty page, its statement list and its errors.
      {"var h = THTSQL.Create(); h.SQLCommands().Add('GetNodes FROM all INTO n');"
       "h.AddSQLCommand('Select tagname FROM n INTO t'); h.Execute();"
       "var names = h.GetSelectResultNames(); return [names.length, names[0],"
       " h.GetSelectResultRowCount('t'), h.GetSelectResultRow('t', 0)[0],"
       " h.GetSelectResultFields('nope'), h.SQLCommands().Count].join('|');",
       "1|t|3|tagname=html||2"},
      {"var h = THTSQL.Create(); try { h.ExecuteSingleSQLCommand('GetNodes FROM x INTO y'); }"
       " catch (e) { return e.message; }",
       "Die Node-Tabelle \"x\" existiert nicht."},
      // The page classes.
      {"var doc = THTMLParser.Create().ParseString('<div id=a class=k>t<b>x</b><br></div>');"
       "var root = doc.DocumentElement; var a = root.GetElementByID('a');"
       "return [doc.NodeType === DOCUMENT_NODE, doc.GetElementByID('a') === null, a.TagName,"
       " a.InnerText, a.OuterText, a.ElementHTML, a.GetAttribute('CLASS'), a.HasAttribute('id'),"
       " a.ChildNodes.Length, a.FirstChild.NodeType === DomCore.TEXT_NODE, a.FirstChild.NodeValue,"
       " root.GetElementsByTagName('*').Length, a.LastChild.IsEmpty,"
       " root.AncestorOf(a), a.AncestorOf(root), root.GetElementsByClassName('k').Item(0).TagName,"
       " root.GetElementsByTagName('b').Item(7)].join('|');",
       "true|true|div|x|tx|<div id=\"a\" class=\"k\">|k|true|3|true|t|5|true|true|false|div|"},
      // The functions of SysUtils and DateUtils.
      {"return [StringReplace('aAa', 'a', 'b'), StringReplaceI('aAa', 'a', 'b'),"
       " EncodeDateTime(1899, 12, 31, 12, 0, 0, 0), IncDay(2.5, 3), IncHour(1, 6),"
       " IncMinute(0, 720)].join('|');",
       "bAb|bbb|1.5|5.5|1.25|0.5"},
      {"try { EncodeDateTime(2008, 2, 30, 0, 0, 0, 0); } catch (e) { return 'range'; }", "range"},
      // Wrong arguments are the script's error, not the program's.
      {"try { TDIPcre.Create().SetSubjectStr(); return 'called'; } catch (e) { return 'error'; }",
       "error"},
  };
  // Array.join writes null and undefined as empty strings. That is why the missing Item(7) ends
  // one expected string with a bare '|', and the empty field list leaves two bars side by side.
  for (const auto& c : cases)
    EXPECT_EQ(Eval(module, QString::fromUtf8(c.Body)).toStdString(), std::string(c.Result))
        << c.Body;

  // The day number counts days, with the time as a fraction. EncodeDateTime above shows that
  // 1899-12-31 12:00 is 1.5, so day 0 is 1899-12-30. Here 18:00 adds 0.75 to day 39569.
  EXPECT_EQ(ScriptAdapters::ToDayNumber(QDateTime(QDate(2008, 5, 1), QTime(18, 0), Qt::UTC)),
            39569.75);
  EXPECT_EQ(ScriptAdapters::FromDayNumber(39569.75),
            QDateTime(QDate(2008, 5, 1), QTime(18, 0), Qt::UTC));
}

}  // namespace
