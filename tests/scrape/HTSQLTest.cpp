// The HTSQL engine over small pages: statements, conditions, Select rows and
// the errors, each as a user of the language meets them.
#include <gtest/gtest.h>

#include "core/scrape/HTMLElement.h"
#include "core/scrape/HTSQL.h"

namespace {

// Two links have ids, and their classes differ only in case. The third link has no id and an href
// without digits. The single list marks its second option, and the multiple list marks its first
// and third.
const char* const kPage =
    "<html><body>"
    "<div id=\"list\">"
    "<a id=\"a1\" class=\"a\" href=\"/itm?item=110000000001\">Lampe</a>"
    "<a id=\"b\" class=\"A\" href=\"/itm?item=110000000002\">Tisch</a>"
    "<a class=\"a\" href=\"/hilfe\">Hilfe</a>"
    "</div>"
    "<select id=\"single\"><option>klein<option selected>mittel</select>"
    "<select id=\"multi\" multiple><option selected>a<option>b<option selected>c</select>"
    "</body></html>";

// Before each test the fixture attaches a fresh parse of kPage to one engine.
class HTSQLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine.AttachDocument(
        std::shared_ptr<THTMLDocument>(THTMLDocument::FromString(QLatin1String(kPage))));
  }
  void Run(const QString& statement) { Engine.ExecuteSingleSQLCommand(statement); }
  // Gives the message of an EHTSQLError, or "(no error)", so that tests can compare texts
  // directly.
  QString ErrorOf(const QString& statement) {
    try {
      Run(statement);
    } catch (const EHTSQLError& e) {
      return e.Message();
    }
    return QStringLiteral("(no error)");
  }
  // Lists a node table as ids, falling back to the tag name for elements without one. A missing
  // table gives an empty list.
  QStringList Ids(const QString& table) {
    QStringList ids;
    if (const auto* nodes = Engine.NodeTable(table))
      for (const TDomNode& n : *nodes)
        ids << (n.HasAttribute("id") ? n.Attribute("id") : HTMLElement::TagName(n));
    return ids;
  }
  // A missing row becomes "(none)" so that it shows up in the comparison.
  QStringList Row(const QString& table, int row) {
    return Engine.GetSelectResultRow(table, row).value_or(QStringList{QStringLiteral("(none)")});
  }
  THTSQL Engine;
};

TEST_F(HTSQLTest, NodeStatementsAndTheirSources) {
  // "all" is every element of the attached document.
  Run(QStringLiteral("GetNodes FROM all INTO x"));
  const int all = int(Engine.Document()->Elements().size());
  EXPECT_EQ(Engine.NodeTable(QStringLiteral("x"))->size(), size_t(all));
  // Keywords and table names match in any case, and INTO an existing table appends, so x now holds
  // each element twice.
  Run(QStringLiteral("getnodes from ALL into X"));
  EXPECT_EQ(Engine.NodeTable(QStringLiteral("x"))->size(), size_t(2 * all)) << "appended, any case";

  Run(QStringLiteral("GetNodes FROM all WHERE id='list' INTO list"));
  // GetChildren gives the element children in document order. The third link has no id and so
  // shows as "a".
  Run(QStringLiteral("GetChildren FROM list INTO links"));
  EXPECT_EQ(Ids(QStringLiteral("links")),
            QStringList({QStringLiteral("a1"), QStringLiteral("b"), QStringLiteral("a")}));
  Run(QStringLiteral("GetParents FROM links INTO parents"));
  // GetParents gives one parent per source node and keeps the repeats.
  EXPECT_EQ(Ids(QStringLiteral("parents")), QStringList(3, QStringLiteral("list")));
  Run(QStringLiteral("GetParents FROM all WHERE tagname='html' INTO none"));
  EXPECT_TRUE(Engine.NodeTable(QStringLiteral("none"))->empty()) << "the root has no parent";

  // An empty source creates nothing; a WHERE that nobody passes an empty table.
  Run(QStringLiteral("GetNodes FROM all WHERE id='nothing' INTO empty"));
  // A WHERE that nobody passes still creates the table, empty.
  ASSERT_NE(Engine.NodeTable(QStringLiteral("empty")), nullptr);
  EXPECT_TRUE(Engine.NodeTable(QStringLiteral("empty"))->empty());
  Run(QStringLiteral("GetNodes FROM empty INTO later"));
  // An empty source, by contrast, creates no table at all, so reading "later" afterwards fails.
  EXPECT_EQ(Engine.NodeTable(QStringLiteral("later")), nullptr);
  EXPECT_EQ(ErrorOf(QStringLiteral("GetNodes FROM later INTO y")),
            QStringLiteral("Die Node-Tabelle \"later\" existiert nicht."));
}

TEST_F(HTSQLTest, ConditionsFromLeftToRight) {
  // Each WHERE runs over all, and the result is compared as ids. "=" compares in any case and "=="
  // exactly, while "*" tests for a substring and "<*" for a prefix in any case. "~" and "!~" match
  // and negate a regular expression. AND and OR have no precedence and apply from left to right.
  // Operators the engine does not know select nothing instead of failing.
  const struct {
    const char* Where;
    QStringList Ids;
  } cases[] = {
      {"class='a' AND id!='b'", {"a1", "a"}},  // no id reads as empty
      {"class=='a'", {"a1", "a"}},
      {"class=='A'", {"b"}},
      {"innertext<*'ti'", {"b"}},
      {"href*'ITEM='", {"a1", "b"}},
      {"href~'item=\\d+2$'", {"b"}},
      {"tagname='a' AND href!~'item'", {"a"}},  // no href reads as empty too
      {"innertext='lampe' OR innertext='tisch' AND class=='A'", {"b"}},  // (a OR b) AND c
      {"(innertext='hilfe' OR id='a1') AND class='a'", {"a1", "a"}},
      {"class=='A' OR id='a1' innertext='hilfe'", {"a1", "b", "a"}},  // the last connective again
      {"class==='a'", {}},                                            // three "=" never hold
      {"class>*'a'", {}},
  };
  for (const auto& c : cases) {
    Run(QStringLiteral("GetNodes FROM all WHERE %1 INTO t").arg(QLatin1String(c.Where)));
    // Elements without id show their tag.
    QStringList expected;
    for (const QString& id : c.Ids)
      expected << id;
    EXPECT_EQ(Ids(QStringLiteral("t")), expected) << c.Where;
    // Clearing after each case keeps the next statement from appending to "t".
    Engine.ClearTables();
  }
}

TEST_F(HTSQLTest, SelectRowsColumnsAndFunctions) {
  // A regex column writes the whole match to <attribute>_regex_match, and a column for each named
  // group. A group name starting with "_" is prefixed with the attribute (href_num), while others
  // keep their own name (item).
  Run(
      QStringLiteral("Select innertext, href ~ '(?P<_num>\\d+)', href ~ 'item=(?P<item>\\d+)' FROM "
                     "all WHERE tagname='a' INTO r"));
  EXPECT_EQ(Engine.GetSelectResultFields(QStringLiteral("r")),
            QStringList({"innertext", "href_regex_match", "href_num", "item"}));
  EXPECT_EQ(Engine.GetSelectResultRowCount(QStringLiteral("r")), 3);
  // Both expressions write href_regex_match, and the row holds the later one's whole match
  // "item=110000000001", not the digits alone.
  EXPECT_EQ(Row(QStringLiteral("r"), 0),
            QStringList({"innertext=Lampe", "href_regex_match=item=110000000001",
                         "href_num=110000000001", "item=110000000001"}));
  // The help link has no digits: no cells there, the row reads them empty.
  EXPECT_EQ(Row(QStringLiteral("r"), 2),
            QStringList({"innertext=Hilfe", "href_regex_match=", "href_num=", "item="}));

  // A second Select into the same table appends; its new column reads empty before.
  Run(QStringLiteral("Select id, title FROM all WHERE id='b' INTO R"));
  // "R" names the same table as "r", so the row is appended: 3 + 1 = 4.
  EXPECT_EQ(Engine.GetSelectResultRowCount(QStringLiteral("r")), 4);
  EXPECT_EQ(Row(QStringLiteral("r"), 0).mid(4), QStringList({"id=", "title="}));
  // A cell never written reads empty, whereas the absent title attribute reads "NULL".
  EXPECT_EQ(
      Row(QStringLiteral("r"), 3),
      QStringList({"innertext=", "href_regex_match=", "href_num=", "item=", "id=b", "title=NULL"}));

  // The "select." prefix names the tag the function expects. Rows follow document order, so the
  // link with id b comes first.
  Run(QStringLiteral(
      "Select select.selectedtext() AS size FROM all WHERE tagname='select' OR id='b' INTO s"));
  // On an element of another tag the cell holds "!MISMATCH!" and no error is thrown. A single list
  // gives its selected text, and a multiple list a bracketed, comma-separated list.
  EXPECT_EQ(Row(QStringLiteral("s"), 0), QStringList{"size=!MISMATCH!"});
  EXPECT_EQ(Row(QStringLiteral("s"), 1), QStringList{"size=mittel"});
  EXPECT_EQ(Row(QStringLiteral("s"), 2), QStringList{"size=[a, c]"});

  // The accessors never fail.
  EXPECT_EQ(Engine.GetSelectResultNames(), QStringList({"r", "s"}));
  // Unknown tables and rows out of range give nullopt or 0 instead of throwing. After ClearTables
  // the names are nullopt, not an empty list.
  EXPECT_EQ(Engine.GetSelectResultFields(QStringLiteral("nope")), std::nullopt);
  EXPECT_EQ(Engine.GetSelectResultRowCount(QStringLiteral("nope")), 0);
  EXPECT_EQ(Engine.GetSelectResultRow(QStringLiteral("r"), 4), std::nullopt);
  EXPECT_EQ(Engine.GetSelectResultRow(QStringLiteral("r"), -1), std::nullopt);
  Engine.ClearTables();
  EXPECT_EQ(Engine.GetSelectResultNames(), std::nullopt);
}

TEST_F(HTSQLTest, ErrorsSayWhatIsWrong) {
  const struct {
    const char* Statement;
    QString Error;
  } cases[] = {
      {"Delete FROM all INTO x", "\"Delete FROM all INTO x\" ist keine gültige HTSQL-Anweisung."},
      {"GetNodes FROM all", "\"GetNodes FROM all\" ist keine gültige HTSQL-Anweisung."},
      {"GetNodes FROM 'all INTO x",
       "\"GetNodes FROM 'all INTO x\" ist keine gültige HTSQL-Anweisung."},
      {"GetNodes FROM missing INTO x", "Die Node-Tabelle \"missing\" existiert nicht."},
      {"GetNodes FROM all WHERE  INTO x", "\"\" ungültige WHERE-Syntax"},
      {"GetNodes FROM all WHERE id = list INTO x", "\"id = list\" ungültige WHERE-Syntax"},
  };
  // A wrong verb, a missing INTO or an open quote reject the whole statement, quoted. A missing
  // source names the table, and a bad WHERE quotes its own text, trimmed.
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf(QLatin1String(c.Statement)), c.Error) << c.Statement;

  EXPECT_TRUE(ErrorOf(QStringLiteral("GetNodes FROM all WHERE id~'(' INTO x"))
                  .contains(QStringLiteral("regulärer Ausdruck")));
  // A pattern that backtracks without end is stopped by PCRE2's limits.
  Engine.AttachDocument(std::shared_ptr<THTMLDocument>(THTMLDocument::FromString(
      QStringLiteral("<p title=\"%1!\">x</p>").arg(QString(30, QLatin1Char('a'))))));
  // Thirty 'a' and a '!' make the pattern backtrack without end. The engine turns PCRE2's limit
  // into an error message and does not hang.
  EXPECT_TRUE(ErrorOf(QStringLiteral("GetNodes FROM all WHERE title~'(a+)+$' INTO x"))
                  .contains(QStringLiteral("abgebrochen")));
  // The function on an element of its tag that is no selection list.
  EXPECT_EQ(
      ErrorOf(QStringLiteral("Select p.selectedtext() AS x FROM all WHERE tagname='p' INTO y")),
      QStringLiteral("selectedtext(): \"p\" ist keine Auswahlliste."));

  // Without an attached document, "all" cannot be resolved and the statement throws.
  THTSQL bare;
  try {
    bare.ExecuteSingleSQLCommand(QStringLiteral("GetNodes FROM all INTO x"));
    ADD_FAILURE();
  } catch (const EHTSQLError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ALL-Objekt nicht verfügbar."));
  }
}

TEST_F(HTSQLTest, ConditionsStopEarlyAndTablesStopGrowing) {
  // A condition that cannot change the outcome is not evaluated: the
  // runaway expression never runs on elements whose class rules them out.
  Engine.AttachDocument(std::shared_ptr<THTMLDocument>(THTMLDocument::FromString(
      QStringLiteral("<p class=\"k\" title=\"%1!\">x</p>").arg(QString(30, QLatin1Char('a'))))));
  // The left condition fails for the only element, so AND never runs the runaway expression.
  // Otherwise the statement would throw.
  Run(QStringLiteral("GetNodes FROM all WHERE class='nothing' AND title~'(a+)+$' INTO x"));
  EXPECT_TRUE(Engine.NodeTable(QStringLiteral("x"))->empty());
  // A true left side ends the OR before the expression runs.
  Run(QStringLiteral("GetNodes FROM all WHERE class='k' OR title~'(a+)+$' INTO y"));
  EXPECT_EQ(Engine.NodeTable(QStringLiteral("y"))->size(), 1u);

  // A table fed into itself doubles with every statement; it stops with an error.
  Run(QStringLiteral("GetNodes FROM all INTO t"));
  QString error = QStringLiteral("(no error)");
  // Each round doubles t. Within 40 rounds the engine has to refuse with a size error, and the
  // loop stops at the first error.
  for (int i = 0; i < 40 && error == QLatin1String("(no error)"); ++i)
    error = ErrorOf(QStringLiteral("GetNodes FROM t INTO t"));
  EXPECT_TRUE(error.contains(QStringLiteral("zu groß"))) << qPrintable(error);
}

TEST(HTSQLExecute, LoadsRunsAndClearsTheAddress) {
  THTSQL engine;
  QStringList loaded;
  // The loader records each address. An address with "gone" fails with a text, and one with
  // "again" calls Execute again while the load is under way.
  engine.Loader = [&](const QString& url, QString* error) -> std::shared_ptr<THTMLDocument> {
    loaded << url;
    if (url.contains(QLatin1String("gone"))) {
      *error = QStringLiteral("HTTP 404");
      return nullptr;
    }
    if (url.contains(QLatin1String("again"))) engine.Execute();  // an event during the load
    return THTMLDocument::FromString(QStringLiteral("<p>a</p><p>b</p>"));
  };
  // With no page loaded yet, running commands directly throws.
  EXPECT_THROW(engine.ExecuteSQLCommands({QStringLiteral("GetNodes FROM all INTO old")}, false),
               EHTSQLError)
      << "no page yet";
  engine.URL = QStringLiteral("http://x/page");
  // Lines starting with "//" and empty lines are skipped, and the statements are trimmed.
  engine.SQLCommands = {QStringLiteral("  // a comment"), QString(),
                        QStringLiteral(" GetNodes FROM all WHERE tagname='p' INTO p ")};
  engine.Execute();
  // Execute loads URL once through Loader, runs SQLCommands against the page and clears URL on
  // success.
  EXPECT_EQ(loaded, QStringList{QStringLiteral("http://x/page")});
  EXPECT_EQ(engine.NodeTable(QStringLiteral("p"))->size(), 2u);
  EXPECT_EQ(engine.URL, QString()) << "cleared after a run without error";

  engine.URL = QStringLiteral("http://x/gone");
  try {
    engine.Execute();
    ADD_FAILURE();
  } catch (const EHTSQLError& e) {
    // The message joins the address and the loader's own error text.
    EXPECT_EQ(e.Message(),
              QStringLiteral("Die Seite \"http://x/gone\" konnte nicht geladen werden: HTTP 404"));
  }
  // On failure URL is kept.
  EXPECT_EQ(engine.URL, QStringLiteral("http://x/gone"));
  // The tables are cleared before the load, so "p" from the earlier run is gone even though this
  // run failed.
  EXPECT_EQ(engine.NodeTable(QStringLiteral("p")), nullptr) << "the tables were cleared";

  engine.URL = QStringLiteral("http://x/again");
  // The nested Execute inside the load throws, and the error comes out of the outer call.
  EXPECT_THROW(engine.Execute(), EHTSQLError) << "no second load from inside the first";

  // No address: an empty page.
  engine.URL.clear();
  engine.SQLCommands = {QStringLiteral("GetNodes FROM all INTO e")};
  // An empty URL parses an empty page, which still gets html, head and body.
  engine.Execute();
  EXPECT_EQ(engine.NodeTable(QStringLiteral("e"))->size(), 3u) << "html, head, body";
}

}  // namespace
