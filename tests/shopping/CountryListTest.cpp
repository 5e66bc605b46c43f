// The country list: names in the list's language, code forms, lookups, and
// what a broken CountryList.xml does.
#include "core/shopping/CountryList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Germany has every field. Austria lacks the numeric and alpha-3 codes and the population. Nauru
// has only an English name and no site id.
const QByteArray kCountries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Countries>\n"
    "  <Country>\n"
    "    <Name xml:lang=\"de\">Deutschland</Name><Name xml:lang=\"en\">Germany</Name>\n"
    "    <Code Type=\"ISO3166Alpha2\">DE</Code><Code Type=\"ISO3166Alpha3\">DEU</Code>\n"
    "    <Code Type=\"ISO3166Numeric\">276</Code>\n"
    "    <eBay-SiteID>77</eBay-SiteID><Population>83200000</Population>\n"
    "  </Country>\n"
    "  <Country>\n"
    "    <Name xml:lang=\"de\">\xC3\x96sterreich</Name><Name xml:lang=\"en\">Austria</Name>\n"
    "    <Code Type=\"ISO3166Alpha2\">AT</Code><eBay-SiteID>16</eBay-SiteID>\n"
    "  </Country>\n"
    "  <Country>\n"
    "    <Name xml:lang=\"en\">Nauru</Name><Code Type=\"ISO3166Alpha2\">NR</Code>\n"
    "  </Country>\n"
    "</Countries>\n";

// Each test writes kCountries to CountryList.xml in its own temporary folder.
class CountryListTest : public ::testing::Test {
 protected:
  void SetUp() override { Write(kCountries); }
  void Write(const QByteArray& bytes) {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QString Path() const { return Dir.filePath(QStringLiteral("CountryList.xml")); }
  QTemporaryDir Dir;
};

using T = TCountryCodeType;

TEST_F(CountryListTest, ReadsNamesCodesSiteIdsInFileOrder) {
  // Only the listed code types are kept: Germany's alpha-3 code is in the file but is not read.
  TCountryList list(Path(), QStringLiteral("de"), {T::ISO3166Alpha2, T::ISO3166Numeric});
  ASSERT_TRUE(list.Loaded());
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Name, QStringLiteral("Deutschland"));
  EXPECT_EQ(list[0].Code(T::ISO3166Alpha2), "DE");
  EXPECT_EQ(list[0].Code(T::ISO3166Numeric), "276");
  EXPECT_TRUE(list[0].Code(T::ISO3166Alpha3).isEmpty());  // not asked for
  EXPECT_EQ(list[0].EBaySiteID, 77);
  EXPECT_EQ(list[0].Population, 83200000);
  // Index is the zero-based position in the file.
  EXPECT_EQ(list[1].Index, 1);
  // A country without eBay-SiteID gets -1.
  EXPECT_EQ(list[2].EBaySiteID, -1);
  EXPECT_TRUE(list[2].Name.isEmpty());  // no German name

  EXPECT_EQ(list.NameByCode(T::ISO3166Alpha2, "AT"), QString::fromUtf8("\xC3\x96sterreich"));
  // The comparison is exact, so lower-case "at" finds nothing.
  EXPECT_TRUE(list.NameByCode(T::ISO3166Alpha2, "at").isEmpty());  // exact comparison
  // Nauru has no German name, so with language "de" its name is empty.
  EXPECT_TRUE(list.NameByCode(T::ISO3166Alpha2, "NR").isEmpty());
  EXPECT_EQ(list.FindByCode(T::ISO3166Numeric, "276"), &list[0]);
  // No alpha-3 code was read, so every country's is empty, yet the empty code matches none of
  // them.
  EXPECT_EQ(list.FindByCode(T::ISO3166Alpha3, ""), nullptr);  // countries without one don't match

  list.SetLanguage(QStringLiteral("en"));  // a list of its own loads again at once
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.NameByCode(T::ISO3166Alpha2, "DE"), QStringLiteral("Germany"));
  // The new code types replace the old ones, and the list reads again: alpha-3 is now found, and
  // alpha-2 is no longer kept.
  list.SetCodeTypes({T::ISO3166Alpha3});
  EXPECT_EQ(list.FindByCode(T::ISO3166Alpha3, "DEU"), &list[0]);
  EXPECT_EQ(list.FindByCode(T::ISO3166Alpha2, "DE"), nullptr);
}

// The process-wide list follows a language change on its next access.
TEST_F(CountryListTest, TheProcessWideListLoadsOnAccess) {
  // The process-wide list starts in German. A language change made through CountryListAccess shows
  // on the next access.
  InitCountryList(Path(), QStringLiteral("de"));
  EXPECT_EQ(CountryListAccess().NameByCode(T::ISO3166Alpha2, "DE"), QStringLiteral("Deutschland"));
  CountryListAccess().SetLanguage(QStringLiteral("en"));
  EXPECT_EQ(CountryListAccess().Count(), 3);
  EXPECT_EQ(CountryListAccess().NameByCode(T::ISO3166Alpha2, "DE"), QStringLiteral("Germany"));
  // A later InitCountryList replaces the earlier file, and a missing file gives an empty list.
  InitCountryList(Dir.filePath(QStringLiteral("none.xml")), QStringLiteral("de"));
  EXPECT_EQ(CountryListAccess().Count(), 0);
}

// A missing or malformed file: an empty list, tried again on every access. A
// bad number spoils only that value, not the countries after it.
TEST_F(CountryListTest, BrokenFilesGiveClearErrorsAndKeepWhatIsGood) {
  // The null case removes the file; the other writes XML cut off inside a Name element.
  for (const QByteArray& broken : {QByteArray(), QByteArray("<Countries><Country><Name")}) {
    if (broken.isNull())
      QFile::remove(Path());
    else
      Write(broken);
    TCountryList list(Path(), QStringLiteral("de"));
    EXPECT_FALSE(list.Loaded());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.LastError().isEmpty());
    // Writing a good file and calling Load on the same object reads it, so a failed list does not
    // stay empty.
    Write(kCountries);
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.Count(), 3);
  }

  // Puts a word in place of the site id and a population too large for any integer type; Austria
  // also loses its German name.
  QByteArray badNumbers = kCountries;
  badNumbers.replace("<eBay-SiteID>77</eBay-SiteID>", "<eBay-SiteID>sieben</eBay-SiteID>");
  badNumbers.replace("<Population>83200000</Population>",
                     "<Population>99999999999999999999999</Population>");
  badNumbers.replace("<Name xml:lang=\"de\">\xC3\x96sterreich</Name>", "");
  Write(badNumbers);
  TCountryList list(Path(), QStringLiteral("de"));
  ASSERT_TRUE(list.Loaded());
  ASSERT_EQ(list.Count(), 3);
  // The unreadable site id becomes -1 like a missing one, and the population becomes 0. The name
  // still loads.
  EXPECT_EQ(list[0].EBaySiteID, -1);
  EXPECT_EQ(list[0].Population, 0);
  EXPECT_EQ(list[0].Name, QStringLiteral("Deutschland"));
  EXPECT_EQ(list[1].EBaySiteID, 16);
  EXPECT_TRUE(list[1].Name.isEmpty());
  // There is one warning per unreadable number, in file order; the removed name adds none.
  EXPECT_EQ(list.Warnings().size(), 2);
  EXPECT_TRUE(list.Warnings().first().contains(QStringLiteral("sieben")));
}

// The shipped list: German and English names of every country, the site ids.
TEST(ShippedCountryList, HasBothLanguagesAndTheSitesCountries) {
  // The shipped file is read twice: in German with two code types, and in English with one.
  const QString shipped = QStringLiteral(QUARN_BUILD_DIR "/common/CountryList.xml");
  if (!QFile::exists(shipped)) GTEST_SKIP() << "the build has not made " << qPrintable(shipped);
  TCountryList de(shipped, QStringLiteral("de"), {T::ISO3166Alpha2, T::ISO3166Alpha3});
  TCountryList en(shipped, QStringLiteral("en"), {T::ISO3166Alpha2});
  ASSERT_GT(de.Count(), 240);
  // Both languages must list the same countries, so their counts match.
  ASSERT_EQ(de.Count(), en.Count());
  EXPECT_TRUE(de.Warnings().isEmpty()) << qPrintable(de.Warnings().join('\n'));
  for (int i = 0; i < de.Count(); ++i) {
    EXPECT_FALSE(de[i].Name.isEmpty()) << i;
    EXPECT_FALSE(en[i].Name.isEmpty()) << i;
    // Alpha-2 codes have two letters and alpha-3 codes three.
    EXPECT_EQ(de[i].Code(T::ISO3166Alpha2).size(), 2) << i;
    EXPECT_EQ(de[i].Code(T::ISO3166Alpha3).size(), 3) << i;
  }
  EXPECT_EQ(de.NameByCode(T::ISO3166Alpha2, "DE"), QStringLiteral("Deutschland"));
  EXPECT_EQ(en.NameByCode(T::ISO3166Alpha2, "DE"), QStringLiteral("Germany"));
  EXPECT_EQ(de.FindByCode(T::ISO3166Alpha2, "DE")->EBaySiteID, 77);
  EXPECT_EQ(de.FindByCode(T::ISO3166Alpha2, "US")->EBaySiteID, 0);
  EXPECT_EQ(de.FindByCode(T::ISO3166Alpha2, "CH")->EBaySiteID, 193);
}

}  // namespace
