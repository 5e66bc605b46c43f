// The shipped modules against quarn-sandbox: the addresses they build lead
// to the pages they name, on several sites.
#include <gtest/gtest.h>

#include "core/scrape/HTMLElement.h"
#include "core/scrape/HTSQL.h"
#include "core/scrape/PageLoader.h"
#include "core/script/TabScripts.h"
#include "sandbox/SandboxProcess.h"

namespace {

QString Base() {
  return QString::fromStdString(SandboxProcess::Frozen().Address());
}

// The first value of a Select over a page.
QString First(const QString& url, const QString& select) {
  THTSQL engine;
  engine.URL = url;
  engine.AddSQLCommand(select);
  engine.Execute();
  const QStringList row = engine.GetSelectResultRow(QStringLiteral("r"), 0).value_or(QStringList());
  return row.isEmpty() ? QString() : row.last().mid(row.last().indexOf(QLatin1Char('=')) + 1);
}

TEST(ShippedModules, ItemAndCategoryAddressesLeadToTheirPages) {
  ASSERT_TRUE(SandboxProcess::Frozen().Running());
  TTabScripts scripts(
      {QStringLiteral(QUARN_SOURCE_DIR "/data/modules/"), Base(), QStringLiteral("2.23")});
  ASSERT_TRUE(scripts.Common().Loaded()) << qPrintable(scripts.Common().LoadError());
  ASSERT_TRUE(scripts.AttributeWorker().Loaded())
      << qPrintable(scripts.AttributeWorker().LoadError());
  for (int site : {77, 16, 0, 3}) {
    SCOPED_TRACE(site);
    // An item of the site, from its result list.
    const QString item = First(
        Base() + QStringLiteral("sch/i.html?_sacat=0&site=%1").arg(site),
        QStringLiteral("Select href ~ 'item=(?P<id>\\d+)' FROM all WHERE class=='item' INTO r"));
    ASSERT_FALSE(item.isEmpty());
    const QString address = scripts.SiteViewItemURL(site, item);
    EXPECT_TRUE(address.startsWith(Base())) << qPrintable(address);
    EXPECT_EQ(
        First(address, QStringLiteral("Select innertext FROM all WHERE id=='itemNumber' INTO r")),
        item);
    // A category of the site with its listing page.
    const QString category = First(
        Base() + QStringLiteral("sch/i.html?_sacat=0&site=%1").arg(site),
        QStringLiteral("Select href ~ '_sacat=(?P<cat>\\d+)' FROM all WHERE href*'_sacat=' AND "
                       "href!*'_sacat=0' INTO r"));
    ASSERT_FALSE(category.isEmpty());
    const QString listing = scripts.SiteCategoryListingURL(site, category);
    EXPECT_TRUE(
        First(listing, QStringLiteral("Select innertext FROM all WHERE class=='pages' INTO r"))
            .startsWith(QStringLiteral("Seite 1 von ")))
        << qPrintable(listing);
  }
  // Whatever comes in, only digits reach the address.
  EXPECT_EQ(scripts.SiteViewItemURL(77, QStringLiteral("1100\"><script>")),
            Base() + QStringLiteral("itm?item=1100&site=77"));
  EXPECT_EQ(scripts.SiteViewItemURL(999, QStringLiteral("abc")), QString());
  EXPECT_EQ(scripts.AttributeURL(Base() + QStringLiteral("sch/attr.html?_sacat=1&_pgn=4&a1=x"), 2),
            Base() + QStringLiteral("sch/attr.html?_sacat=1&a1=x&_pgn=2"));
  EXPECT_EQ(scripts.AttributeURL(Base() + QStringLiteral("sch/attr.html?_sacat=1&_pgn=4"), 1),
            Base() + QStringLiteral("sch/attr.html?_sacat=1"));
}

TEST(ShippedModules, AttributeFormDescriptionAndResultPages) {
  ASSERT_TRUE(SandboxProcess::Frozen().Running());
  TTabScripts scripts(
      {QStringLiteral(QUARN_SOURCE_DIR "/data/modules/"), Base(), QStringLiteral("2.23")});
  // A category with a product finder; its listing page holds the form.
  const QString listing = scripts.SiteCategoryListingURL(77, QStringLiteral("11450"));
  PageLoader::TResult page = PageLoader::Load(listing);
  ASSERT_TRUE(page.Document) << qPrintable(page.Error);
  const QString form =
      scripts.AttributeHTML(HTMLElement::OuterHTML(page.Document->DocumentElement()));
  ASSERT_TRUE(form.contains(QStringLiteral("<form name=\"pf\" id=\"pf\"")))
      << qPrintable(form.left(300));
  EXPECT_FALSE(form.contains(QStringLiteral("ResultSetItems"))) << "only the form";
  // A page without a form gives none, and so does garbage.
  EXPECT_EQ(scripts.AttributeHTML(QStringLiteral("<html><body>nichts</body></html>")), QString());
  EXPECT_EQ(scripts.AttributeHTML(QString::fromLatin1(QByteArray(3000, '\x07'))), QString());

  // What the user chose, as the attribute page gives it: a brand from the
  // list and a ticked condition.
  QString chosen = form;
  chosen.replace(QStringLiteral("<option value=\"Levi's\">"),
                 QStringLiteral("<option value=\"Levi's\" selected=\"selected\">"));
  chosen.replace(QStringLiteral("value=\"Neu\" id=\"a1_2\""),
                 QStringLiteral("value=\"Neu\" id=\"a1_2\" checked=\"checked\""));
  ASSERT_NE(chosen, form);
  auto engine = std::make_shared<THTSQL>();
  engine->AttachDocument(std::shared_ptr<THTMLDocument>(THTMLDocument::FromString(chosen)));
  EXPECT_EQ(scripts.AttributeDescription(engine),
            QStringLiteral("Artikelzustand: Neu; Marke: Levi's"));
  // Nothing chosen: no description.
  engine = std::make_shared<THTSQL>();
  engine->AttachDocument(std::shared_ptr<THTMLDocument>(THTMLDocument::FromString(form)));
  EXPECT_EQ(scripts.AttributeDescription(engine), QString());

  // The submitted search's pages: every listing carries the chosen values.
  const QString search = Base() + QStringLiteral(
                                      "sch/attr.html?_sacat=11450&site=77&an1=Artikelzustand&a1=Neu"
                                      "&an2=Marke&a2=Levi%27s&pf=Suchen");
  THTSQL results;
  results.URL = scripts.AttributeURL(search, 1);
  results.SQLCommands = {QStringLiteral("Select innertext FROM all WHERE id=='pfChosen' INTO c"),
                         QStringLiteral("Select innertext FROM all WHERE class=='pages' INTO p")};
  results.Execute();
  EXPECT_EQ(results.GetSelectResultRow(QStringLiteral("c"), 0).value_or(QStringList()),
            QStringList{QStringLiteral("innertext=Artikelzustand: Neu; Marke: Levi's")});
  EXPECT_TRUE(results.GetSelectResultRow(QStringLiteral("p"), 0)
                  .value_or(QStringList())
                  .value(0)
                  .startsWith(QStringLiteral("innertext=Seite 1 von ")));
}

}  // namespace
