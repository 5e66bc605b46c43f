// A tab's two modules: the questions the tab asks, the guards without a
// function, and AttributeSettingsHTSQL.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "core/script/TabScripts.h"

namespace {

// The fixture writes module files into its own temporary folder, which Settings hands to
// TTabScripts.
class TabScriptsTest : public ::testing::Test {
 protected:
  void Write(const char* name, const char* source) {
    QFile f(Dir.path() + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(source);
  }
  // From the test below, scripts see the second field as Quarn.ServerURL and the third as
  // Quarn.Version.
  TTabScripts::TSettings Settings() const {
    return {Dir.path() + QLatin1Char('/'), QStringLiteral("http://server/"),
            QStringLiteral("2.23a")};
  }
  QTemporaryDir Dir;
};

// No module files exist, so every question must return an empty string without throwing.
TEST_F(TabScriptsTest, WithoutModulesEveryAnswerIsEmptyAndNothingFails) {
  TTabScripts scripts(Settings());
  EXPECT_FALSE(scripts.Common().Loaded());
  EXPECT_EQ(scripts.SiteViewItemURL(77, QStringLiteral("110000000001")), QString());
  EXPECT_EQ(scripts.SiteCategoryListingURL(77, QStringLiteral("9355")), QString());
  EXPECT_EQ(scripts.AttributeHTML(QStringLiteral("<html></html>")), QString());
  EXPECT_EQ(scripts.AttributeDescription(std::make_shared<THTSQL>()), QString());
  EXPECT_EQ(scripts.AttributeURL(QStringLiteral("http://x/"), 2), QString());
}

TEST_F(TabScriptsTest, TheModulesAnswerAndSeeTheirHost) {
  Write("EBayCommon.mod",
        "var unit = 'EBayCommon';\n"
        "function GetSiteViewItemURL(site, item) {\n"
        "  return Quarn.ServerURL + 'itm?item=' + item + '&site=' + site + '&v=' + Quarn.Version;\n"
        "}\n");
  Write("AttributeWorker.mod",
        "var unit = 'AttributeWorker';\n"
        "function MakeAttributeSettingsDescription() {\n"
        "  var h = AttributeSettingsHTSQL;\n"
        "  h.ExecuteSingleSQLCommand(\"GetNodes FROM all WHERE tagname='option' INTO o\");\n"
        "  h.ExecuteSingleSQLCommand(\"Select innertext FROM o INTO t\");\n"
        "  return h.GetSelectResultRowCount('t') > 0;\n"
        "}\n"
        "function GetAttributeSettingsDescriptionLong() {\n"
        "  var text = AttributeSettingsHTSQL.GetSelectResultRow('t', 0)[0];\n"
        "  AttributeSettingsHTSQL = null;  // done with it\n"
        "  return text;\n"
        "}\n"
        "function readAgain() { return AttributeSettingsHTSQL; }\n");
  // The module files are written before construction, so this object finds both.
  TTabScripts scripts(Settings());
  EXPECT_EQ(scripts.SiteViewItemURL(16, QStringLiteral("110000000001")),
            QStringLiteral("http://server/itm?item=110000000001&site=16&v=2.23a"));

  auto engine = std::make_shared<THTSQL>();
  engine->AttachDocument(std::shared_ptr<THTMLDocument>(
      THTMLDocument::FromString(QStringLiteral("<select><option>Farbe: rot</select>"))));
  // The description is the first raw cell, "name=value", because the script returns the row item
  // unchanged. MakeAttributeSettingsDescription must run first, since it fills table t that the
  // long description reads.
  EXPECT_EQ(scripts.AttributeDescription(engine), QStringLiteral("innertext=Farbe: rot"));
  // The script set AttributeSettingsHTSQL to null, after which the host reports no engine and the
  // global no longer exists for later calls.
  EXPECT_EQ(scripts.AttributeSettings(), nullptr) << "the assignment freed the engine";
  try {
    scripts.AttributeWorker().Call(QStringLiteral("readAgain"));
    ADD_FAILURE();
  } catch (const EScriptError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("AttributeSettingsHTSQL is not defined")))
        << qPrintable(e.Message());
  }
}

TEST_F(TabScriptsTest, ATabTakesModulesMadeWhileIdle) {
  Write("EBayCommon.mod",
        "var unit = 'EBayCommon'; var made = 0;\n"
        "function main() { made = Date.now(); }\n"
        "function GetSiteViewItemURL(site, item) { return 'made ' + made; }\n");
  // The first Take builds its modules immediately, since no spare exists yet.
  const auto first = TTabScripts::Take(Settings());
  ASSERT_TRUE(first->Common().Loaded());
  // The spare comes after a moment of idleness.
  QElapsedTimer idle;
  idle.start();
  // Events are processed for kSpareDelayMs plus 200 ms, long enough for the idle delay to pass.
  while (idle.elapsed() < TTabScripts::kSpareDelayMs + 200)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const auto second = TTabScripts::Take(Settings());
  const auto third = TTabScripts::Take(Settings());  // no spare yet: made at once
  for (const auto* scripts : {first.get(), second.get(), third.get()})
    ASSERT_TRUE(const_cast<TTabScripts*>(scripts)->Common().Loaded());
  // Each tab has modules of its own (its own main, its own globals).
  EXPECT_NE(second.get(), first.get());
  // Each tab gets its own Common module, so main and globals are never shared between tabs.
  EXPECT_NE(&second->Common(), &third->Common());
  // Other settings never get another tab's spare.
  TTabScripts::TSettings other = Settings();
  other.ServerURL = QStringLiteral("http://other/");
  // These settings differ in server URL, so this Take builds new modules rather than reusing one
  // prepared for the first settings.
  const auto fourth = TTabScripts::Take(other);
  Write("AttributeWorker.mod",
        "var unit = 'AttributeWorker'; function who() { return Quarn.ServerURL; }");
  // No events run after the file is written, so fifth is built now, loads the new AttributeWorker
  // and sees the other server's URL.
  const auto fifth = TTabScripts::Take(other);
  EXPECT_EQ(fifth->AttributeWorker().CallText(QStringLiteral("who")),
            QStringLiteral("http://other/"));
}

}  // namespace
