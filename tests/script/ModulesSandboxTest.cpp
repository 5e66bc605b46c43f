// The shipped modules against quarn-sandbox: the addresses they build lead
// to the pages they name, on several sites.
#include <gtest/gtest.h>

#include "core/scrape/HTSQL.h"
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

}  // namespace
