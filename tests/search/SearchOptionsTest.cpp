// The keyword search options tree: what each option writes into a request,
// what a request makes of the tree, the values it refuses, the country names
// and the postal code history.
#include "core/search/SearchOptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "core/app/LanguageTable.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/CountryList.h"

namespace {

using O = TSearchOptionsModel::TOption;
using TEditor = TSearchOptionsModel::TEditor;

// Three countries, each with a German and an English name. One German name contains non-ASCII
// UTF-8 bytes, so reading it exercises the file's declared encoding.
const QByteArray kCountries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Countries>\n"
    "<Country><Name xml:lang=\"de\">Deutschland</Name><Name xml:lang=\"en\">Germany</Name>"
    "<Code Type=\"ISO3166Alpha2\">DE</Code></Country>\n"
    "<Country><Name xml:lang=\"de\">\xC3\x96sterreich</Name><Name xml:lang=\"en\">Austria</Name>"
    "<Code Type=\"ISO3166Alpha2\">AT</Code></Country>\n"
    "<Country><Name xml:lang=\"de\">Vereinigte Staaten</Name>"
    "<Name xml:lang=\"en\">United States</Name><Code Type=\"ISO3166Alpha2\">US</Code></Country>\n"
    "</Countries>\n";

// The request fields the options write, side by side.
QString Fields(const TAdvancedSearchRequest& r) {
  // Puts every request field that the options write onto one line, so a single comparison covers
  // them all. Enums are cast to int and byte codes are decoded from UTF-8.
  return QStringLiteral(
             "price %1..%2 condition %3 type %4 seller %5 zip '%6' radius %7 to '%8' in '%9' "
             "flags %10")
      .arg(r.PriceMin)
      .arg(r.PriceMax)
      .arg(int(r.Condition))
      .arg(int(r.ItemType))
      .arg(int(r.SellerBusinessType))
      .arg(QString::fromUtf8(r.PostalCode))
      .arg(r.MaxDistance)
      .arg(QString::fromUtf8(r.ItemsAvailableTo), QString::fromUtf8(r.ItemsLocatedIn))
      .arg(r.SearchFlags);
}

// A failed ASSERT here only returns from this helper, and the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A missing file gives a marker text, so a comparison against expected content fails instead of
  // matching empty contents.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SearchOptionsTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory, holding the country list loaded with German names.
  void SetUp() override {
    CountryFile = Dir.filePath(QStringLiteral("CountryList.xml"));
    WriteFile(CountryFile, kCountries);
    InitCountryList(CountryFile, QStringLiteral("de"));
  }
  void TearDown() override {
    // Loads the global country list again from a file that is never created, and clears the
    // language table that some tests load.
    InitCountryList(Dir.filePath(QStringLiteral("none.xml")), QStringLiteral("de"));
    LanguageTable().Clear();
  }
  // Every option of the tree on, with values of its own.
  void CheckAll(TSearchOptionsModel& model) {
    // Turns on every group and one child of each. The values set below differ from the defaults of
    // 1, 50 and 10, so a request built afterwards shows that these values were taken.
    for (O group : {O::Price, O::PriceMin, O::PriceMax, O::Condition, O::ConditionUsed, O::ItemType,
                    O::FixedPriceOnly, O::SellerType, O::PrivateSeller, O::Distance, O::World,
                    O::LocatedIn, O::FreeShipping})
      ASSERT_TRUE(model.SetChecked(group, true)) << int(group);
    ASSERT_TRUE(model.SetValue(O::PriceMin, QStringLiteral("5")));
    ASSERT_TRUE(model.SetValue(O::PriceMax, QStringLiteral("80")));
    ASSERT_TRUE(model.SetValue(O::PostalCode, QStringLiteral("10115")));
    ASSERT_TRUE(model.SetValue(O::Radius, QStringLiteral("25")));
    ASSERT_TRUE(model.SetCountry("AT"));
  }

  QTemporaryDir Dir;
  QString CountryFile;
};

TEST_F(SearchOptionsTest, TreeHoldsTheOptionsInOrderWithTheirKindsAndFirstValues) {
  // Names come from the language table when it has them, else are the keys.
  WriteFile(Dir.filePath(QStringLiteral("Lang.ini")),
            "[English]\nSEARCH_PRICE_BORDER_CAPTION=Price range\nMINIMUM=Minimum price\n"
            "SEARCH_WORLD_COUNTRY_SELECT=(select a country)\n");
  LanguageTable().LoadFile(Dir.filePath(QStringLiteral("Lang.ini")), QStringLiteral("English"));
  // The empty entry and the entry with '#' are not usable, so the postal code starts from the
  // third entry of the history.
  TSearchOptionsModel model(
      {QString(), QStringLiteral("bad#"), QStringLiteral("80331"), QStringLiteral("10115")});

  QStringList tree;
  // Held in a std::function so the lambda can call itself. Each line shows the indent, the text,
  // the kind of check, and the value of the node's option.
  const std::function<void(const TTreeNode&, const QString&)> dump = [&](const TTreeNode& node,
                                                                         const QString& indent) {
    for (const auto& child : node.Children()) {
      // Indexed by the int value of CheckKind, in the order none, box, radio.
      const char* kind[] = {"-", "box", "radio"};
      tree << QStringLiteral("%1%2 %3 [%4]")
                  .arg(indent, child->Text(), QLatin1String(kind[int(child->CheckKind())]),
                       model.Value(*model.OptionOf(child.get())));
      // Every node of a new tree starts unchecked.
      EXPECT_EQ(child->CheckState(), Qt::Unchecked) << qPrintable(child->Text());
      dump(*child, indent + QStringLiteral("  "));
    }
  };
  dump(*model.Root(), QString());
  EXPECT_EQ(tree.join(QLatin1Char('\n')).toStdString(),
            "Price range box []\n"
            "  Minimum price box [1]\n"
            "  MAXIMUM box [50]\n"
            "SEARCH_ITEM_STATE_CAPTION box []\n"
            "  ITEM_STATE_NEW radio [New]\n"
            "  ITEM_STATE_USED radio [Used]\n"
            "SEARCH_SALE_CLASS box []\n"
            "  SEARCH_SALE_CLASS_AUCTIONS radio [AuctionItemsOnly]\n"
            "  SEARCH_SALE_CLASS_BIN radio [FixedPricedItem]\n"
            "  SEARCH_SALE_CLASS_SHOP radio [StoreInventoryOnly]\n"
            "  SEARCH_SALE_CLASS_SHOP_EXCLUDE radio [ExcludeStoreInventory]\n"
            "SEARCH_SELLER_TYPE box []\n"
            "  SEARCH_SELLER_TYPE_PRIVATE radio [Private]\n"
            "  SEARCH_SELLER_TYPE_COMMERCIAL radio [Commercial]\n"
            "SEARCH_RANGE box []\n"
            "  SEARCH_RANGE_POSTAL_CODE - [80331]\n"  // the first usable code of the history
            "  RADIUS_KM - [10]\n"
            "SEARCH_WORLD box []\n"
            "  SEARCH_WORLD_AVAILABLE radio []\n"
            "  SEARCH_WORLD_PLACE radio []\n"
            "  (select a country) - []\n"
            "SEARCH_FREE_SHIPPING box []");
  // A default model has no history, so the postal code starts empty.
  EXPECT_EQ(TSearchOptionsModel().Value(O::PostalCode), QString());  // no history
}

TEST_F(SearchOptionsTest, CellsShowValuesAndNameTheirEditors) {
  TSearchOptionsModel model;
  // Price values in column 1 are followed by a blank and this symbol.
  model.SetCurrencySymbol(QStringLiteral("\u20AC"));
  ASSERT_TRUE(model.SetValue(O::PostalCode, QStringLiteral("10115")));
  ASSERT_TRUE(model.SetCountry("DE"));
  struct Case {
    O Option;
    const char* Value;  // column 1 as shown
    TEditor Name, ValueEditor;
  };
  const Case cases[] = {
      {O::Price, "", TEditor::None, TEditor::None},
      {O::PriceMin, "1 \u20AC", TEditor::None, TEditor::Price},
      {O::PriceMax, "50 \u20AC", TEditor::None, TEditor::Price},
      {O::ConditionNew, "", TEditor::None, TEditor::None},
      {O::AuctionsOnly, "", TEditor::None, TEditor::None},
      {O::PostalCode, "10115", TEditor::None, TEditor::PostalCode},
      {O::Radius, "10", TEditor::None, TEditor::Radius},
      {O::AvailableTo, "", TEditor::None, TEditor::None},
      {O::Country, "", TEditor::Country, TEditor::Country},
      {O::FreeShipping, "", TEditor::None, TEditor::None},
  };
  for (const Case& c : cases) {
    // Column 1 holds the shown value. Column 0 holds the name, and only the country has an editor
    // there.
    const QModelIndex value = model.IndexFromNode(model.Node(c.Option), 1);
    EXPECT_EQ(value.data().toString(), QString::fromUtf8(c.Value)) << int(c.Option);
    EXPECT_EQ(model.EditorOf(value.siblingAtColumn(0)), c.Name) << int(c.Option);
    EXPECT_EQ(model.EditorOf(value), c.ValueEditor) << int(c.Option);
    // A cell is editable exactly when it has a value editor.
    EXPECT_EQ(bool(model.flags(value) & Qt::ItemIsEditable), c.ValueEditor != TEditor::None)
        << int(c.Option);
  }
  // The editor starts from the bare number.
  EXPECT_EQ(model.IndexFromNode(model.Node(O::PriceMin), 1).data(Qt::EditRole).toString(),
            QStringLiteral("1"));
  // Column 0 of the country node shows the chosen name. With no country it shows the placeholder
  // key and reports true for PlaceholderRole.
  const QModelIndex country = model.IndexFromNode(model.Node(O::Country));
  EXPECT_EQ(country.data().toString(), QStringLiteral("Deutschland"));
  EXPECT_FALSE(country.data(TSearchOptionsModel::PlaceholderRole).toBool());
  model.SetCountry({});
  EXPECT_EQ(country.data().toString(), QStringLiteral("SEARCH_WORLD_COUNTRY_SELECT"));
  EXPECT_TRUE(country.data(TSearchOptionsModel::PlaceholderRole).toBool());
}

TEST_F(SearchOptionsTest, EachCheckedOptionReachesTheRequest) {
  using TSetup = std::function<void(TSearchOptionsModel&)>;
  using TExpect = std::function<void(TAdvancedSearchRequest&)>;
  // The list is copied into a vector because the array behind an initializer_list ends with the
  // call, but the returned lambda outlives it.
  const auto check = [](std::initializer_list<O> list) {
    return [options = std::vector<O>(list)](TSearchOptionsModel& m) {
      for (O o : options)
        m.SetChecked(o, true);
    };
  };
  struct Case {
    const char* Name;
    TSetup Setup;
    TExpect Expect;
  };
  // Each case compares the model's output with a default request changed only by Expect, so any
  // stray field shows up as a difference.
  const Case cases[] = {
      {"children without their group", check({O::PriceMin, O::ConditionNew, O::PrivateSeller}),
       [](auto&) {}},
      {"minimum", check({O::Price, O::PriceMin}), [](auto& r) { r.PriceMin = 1 * 10000; }},
      {"maximum",
       [](auto& m) {
         m.SetValue(O::PriceMax, QStringLiteral("120"));
         m.SetChecked(O::Price, true);
         m.SetChecked(O::PriceMax, true);
       },
       [](auto& r) { r.PriceMax = 120 * 10000; }},
      {"price group alone", check({O::Price}), [](auto&) {}},
      {"new", check({O::Condition, O::ConditionNew}),
       [](auto& r) { r.Condition = TItemCondition::New; }},
      {"used", check({O::Condition, O::ConditionNew, O::ConditionUsed}),
       [](auto& r) { r.Condition = TItemCondition::Used; }},
      {"auctions", check({O::ItemType, O::AuctionsOnly}),
       [](auto& r) { r.ItemType = TItemType::AuctionItemsOnly; }},
      {"buy it now", check({O::ItemType, O::FixedPriceOnly}),
       [](auto& r) { r.ItemType = TItemType::FixedPricedItem; }},
      {"store", check({O::ItemType, O::StoreInventoryOnly}),
       [](auto& r) { r.ItemType = TItemType::StoreInventoryOnly; }},
      {"no store", check({O::ItemType, O::ExcludeStoreInventory}),
       [](auto& r) { r.ItemType = TItemType::ExcludeStoreInventory; }},
      {"private", check({O::SellerType, O::PrivateSeller}),
       [](auto& r) { r.SellerBusinessType = TSellerBusinessType::Private; }},
      {"commercial", check({O::SellerType, O::CommercialSeller}),
       [](auto& r) { r.SellerBusinessType = TSellerBusinessType::Commercial; }},
      {"distance",
       [](auto& m) {
         m.SetValue(O::PostalCode, QStringLiteral("SW1A 1AA"));
         m.SetValue(O::Radius, QStringLiteral("250"));
         // The distance group writes the postal code and radius values itself. Its children are
         // not check boxes.
         m.SetChecked(O::Distance, true);
       },
       [](auto& r) {
         r.PostalCode = "SW1A 1AA";
         r.MaxDistance = 250;
       }},
      {"distance without a postal code", check({O::Distance}), [](auto&) {}},
      {"available to",
       [](auto& m) {
         m.SetCountry("US");
         m.SetChecked(O::World, true);
         m.SetChecked(O::AvailableTo, true);
       },
       [](auto& r) { r.ItemsAvailableTo = "US"; }},
      {"located in",
       [](auto& m) {
         m.SetCountry("AT");
         m.SetChecked(O::World, true);
         m.SetChecked(O::LocatedIn, true);
       },
       [](auto& r) { r.ItemsLocatedIn = "AT"; }},
      {"country without a choice how",
       [](auto& m) {
         m.SetCountry("AT");
         m.SetChecked(O::World, true);
       },
       [](auto&) {}},
      {"place without a country", check({O::World, O::LocatedIn}), [](auto&) {}},
      {"free shipping", check({O::FreeShipping}),
       [](auto& r) { r.IncludeSearchFlag(TSearchFlag::FreeShipping); }},
  };
  for (const Case& c : cases) {
    // A history with only an empty entry, so no postal code is set at the start.
    TSearchOptionsModel model({QString()});
    c.Setup(model);
    TAdvancedSearchRequest actual, expected;
    model.ApplyTo(actual);
    c.Expect(expected);
    EXPECT_EQ(Fields(actual), Fields(expected)) << c.Name;
  }
}

TEST_F(SearchOptionsTest, RequestLoadsAndAppliesUnchanged) {
  TAdvancedSearchRequest request;
  request.PriceMin = 15 * 10000;
  // 999999 is the highest whole price that is accepted. The TMoney cast keeps 9999990000 from
  // overflowing a 32-bit int.
  request.PriceMax = TMoney(999999) * 10000;
  request.Condition = TItemCondition::Used;
  request.ItemType = TItemType::StoreInventoryOnly;
  request.SellerBusinessType = TSellerBusinessType::Commercial;
  request.PostalCode = "80331";
  // 1000 km is the largest radius that is accepted.
  request.MaxDistance = 1000;
  request.ItemsAvailableTo = "DE";
  request.IncludeSearchFlag(TSearchFlag::FreeShipping);

  TSearchOptionsModel model;
  // LoadFrom checks each group and child that the request uses, and copies its values into the
  // tree.
  model.LoadFrom(request);
  TAdvancedSearchRequest again;
  model.ApplyTo(again);
  EXPECT_EQ(Fields(again), Fields(request));
  EXPECT_EQ(model.CountryName(), QStringLiteral("Deutschland"));
  EXPECT_TRUE(model.IsChecked(O::AvailableTo));

  // A place instead: the other radio of the group.
  request.ItemsAvailableTo.clear();
  request.ItemsLocatedIn = "US";
  model.LoadFrom(request);
  EXPECT_TRUE(model.IsChecked(O::LocatedIn));
  EXPECT_FALSE(model.IsChecked(O::AvailableTo));
  TAdvancedSearchRequest placed;
  model.ApplyTo(placed);
  EXPECT_EQ(Fields(placed), Fields(request));

  // An empty request turns every group off but the country's, which stays as it was.
  model.LoadFrom(TAdvancedSearchRequest());
  for (O group : {O::Price, O::Condition, O::ItemType, O::SellerType, O::Distance, O::FreeShipping})
    EXPECT_FALSE(model.IsChecked(group)) << int(group);
  // The country group keeps its checked state, the located-in radio and the code from the previous
  // load, so applying still writes that country.
  EXPECT_TRUE(model.IsChecked(O::World));
  TAdvancedSearchRequest countryOnly, expected;
  model.ApplyTo(countryOnly);
  expected.ItemsLocatedIn = "US";
  EXPECT_EQ(Fields(countryOnly), Fields(expected));
}

TEST_F(SearchOptionsTest, PricesLoadAsWholeNumbersAndOnlyWhenAboveZero) {
  struct Case {
    TMoney Min, Max;
    bool Group, MinOn, MaxOn;
    const char* MinValue;
    const char* MaxValue;
  };
  // 127500 units are 12.75, which loads truncated to 12.
  const Case cases[] = {
      {12 * 10000 + 7500, -1, true, true, false, "12", "50"},  // 12.75 shows as 12
      {-1, 3 * 10000, true, false, true, "1", "3"},
      {5000, -1, true, false, false, "1", "50"},  // 0.50: above zero, but no whole unit
      {-1, -1, false, false, false, "1", "50"},
      // Beyond what the tree can hold: off, and the old value stays.
      {-1, 1000000LL * 10000, true, false, false, "1", "50"},
  };
  for (const Case& c : cases) {
    TSearchOptionsModel model;
    model.SetChecked(O::PriceMin, true);
    model.SetChecked(O::PriceMax, true);
    TAdvancedSearchRequest request;
    request.PriceMin = c.Min;
    request.PriceMax = c.Max;
    model.LoadFrom(request);
    const std::string at = QStringLiteral("%1..%2").arg(c.Min).arg(c.Max).toStdString();
    EXPECT_EQ(model.IsChecked(O::Price), c.Group) << at;
    EXPECT_EQ(model.IsChecked(O::PriceMin), c.MinOn) << at;
    EXPECT_EQ(model.IsChecked(O::PriceMax), c.MaxOn) << at;
    EXPECT_EQ(model.Value(O::PriceMin), QLatin1String(c.MinValue)) << at;
    EXPECT_EQ(model.Value(O::PriceMax), QLatin1String(c.MaxValue)) << at;
  }
}

// Reset unchecks only the groups. Children, values and the country stay, yet applying gives a
// default request, because children without their group have no effect.
TEST_F(SearchOptionsTest, ResetTurnsOffTheGroupsOnly) {
  TSearchOptionsModel model;
  CheckAll(model);
  model.Reset();
  for (O group :
       {O::Price, O::Condition, O::ItemType, O::SellerType, O::Distance, O::World, O::FreeShipping})
    EXPECT_FALSE(model.IsChecked(group)) << int(group);
  for (O child : {O::PriceMin, O::PriceMax, O::ConditionUsed, O::FixedPriceOnly, O::PrivateSeller,
                  O::LocatedIn})
    EXPECT_TRUE(model.IsChecked(child)) << int(child);
  EXPECT_EQ(model.Value(O::PriceMax), QStringLiteral("80"));
  EXPECT_EQ(model.CountryCode(), "AT");
  TAdvancedSearchRequest request;
  model.ApplyTo(request);
  EXPECT_EQ(Fields(request), Fields(TAdvancedSearchRequest()));
}

// A refused value leaves the old one, whichever way it comes: a setter, an
// edit through the model, a loaded request.
TEST_F(SearchOptionsTest, RefusedValuesNeverReachTheRequest) {
  // Refused prices: not a number, zero, over 999999, negative, a fraction, a leading blank, empty,
  // and exponent form. Refused radii are 0 and over 1000. Refused postal codes are over ten
  // characters long or contain '#', a non-ASCII letter or ';'. A radio carries no value at all.
  const struct {
    O Option;
    const char* Text;
  } refused[] = {
      {O::PriceMin, "abc"},
      {O::PriceMin, "0"},
      {O::PriceMin, "1000000"},
      {O::PriceMin, "-5"},
      {O::PriceMax, "12.5"},
      {O::PriceMax, " 12"},
      {O::PriceMax, ""},
      {O::PriceMax, "1e3"},
      {O::Radius, "0"},
      {O::Radius, "1001"},
      {O::Radius, "ten"},
      {O::PostalCode, "12345678901"},
      {O::PostalCode, "1011#"},
      {O::PostalCode,
       "\xC3\x84"
       "1234"},
      {O::PostalCode, "1;DROP"},
      {O::ConditionNew, "Used"},
  };
  for (const auto& r : refused) {
    TSearchOptionsModel model;
    CheckAll(model);
    TAdvancedSearchRequest before;
    // The request built before the refused edit is the reference that the one built after it must
    // match.
    model.ApplyTo(before);
    const QString text = QString::fromUtf8(r.Text);
    EXPECT_FALSE(model.SetValue(r.Option, text)) << int(r.Option) << " " << r.Text;
    // Editing through the model's column 1 is refused in the same way as the setter.
    EXPECT_FALSE(model.setData(model.IndexFromNode(model.Node(r.Option), 1), text))
        << int(r.Option) << " " << r.Text;
    TAdvancedSearchRequest after;
    model.ApplyTo(after);
    EXPECT_EQ(Fields(after), Fields(before)) << int(r.Option) << " " << r.Text;
  }

  // The edges are taken.
  TSearchOptionsModel model;
  // "007" is accepted and stored as 7, so leading zeros are dropped.
  for (const char* price : {"1", "999999", "007"})
    EXPECT_TRUE(model.SetValue(O::PriceMax, QLatin1String(price))) << price;
  EXPECT_EQ(model.Value(O::PriceMax), QStringLiteral("7"));
  EXPECT_TRUE(model.SetValue(O::Radius, QStringLiteral("1000")));
  // Letters, digits, a hyphen and a blank are accepted. This code is exactly ten characters, one
  // fewer than the refused eleven-digit one.
  EXPECT_TRUE(model.SetValue(O::PostalCode, QStringLiteral("A-1 2b3456")));
  EXPECT_TRUE(model.setData(model.IndexFromNode(model.Node(O::Radius), 1), QStringLiteral("1")));
  EXPECT_EQ(model.Value(O::Radius), QStringLiteral("1"));

  // A loaded request with a postal code the tree cannot hold turns the distance off.
  CheckAll(model);
  TAdvancedSearchRequest request;
  request.PostalCode = "<b>";
  request.MaxDistance = 5000;
  // The loaded postal code is refused, so the distance group turns off and the earlier code stays.
  model.LoadFrom(request);
  EXPECT_FALSE(model.IsChecked(O::Distance));
  EXPECT_EQ(model.Value(O::PostalCode), QStringLiteral("10115"));
  request.PostalCode = "10115";
  // The code is now accepted and the group turns back on, but the 5000 km radius is refused, so
  // the radius stays 25.
  model.LoadFrom(request);
  EXPECT_TRUE(model.IsChecked(O::Distance));
  EXPECT_EQ(model.Value(O::Radius), QStringLiteral("25"));  // 5000 km is refused
}

TEST_F(SearchOptionsTest, CountryNamesFollowTheCountryListsLanguage) {
  TSearchOptionsModel model;
  EXPECT_TRUE(model.SetCountry("AT"));
  EXPECT_EQ(model.CountryName(), QString::fromUtf8("\xC3\x96sterreich"));
  EXPECT_EQ(model.Node(O::Country)->Text(), model.CountryName());

  // Names follow the list's language as it is at the time of each lookup.
  CountryListAccess().SetLanguage(QStringLiteral("en"));
  EXPECT_TRUE(model.SetCountry("AT"));
  EXPECT_EQ(model.CountryName(), QStringLiteral("Austria"));
  TAdvancedSearchRequest request;
  request.ItemsLocatedIn = "US";
  model.LoadFrom(request);
  EXPECT_EQ(model.CountryName(), QStringLiteral("United States"));
  EXPECT_EQ(model.CountryCode(), "US");

  // An unknown code, or none, leaves no country at all.
  EXPECT_FALSE(model.SetCountry("XX"));
  EXPECT_TRUE(model.CountryCode().isEmpty());
  EXPECT_TRUE(model.CountryName().isEmpty());
  TAdvancedSearchRequest unknown;
  unknown.ItemsAvailableTo = "XX";
  // Loading an unknown code leaves no country, so the request gets no availability code.
  model.LoadFrom(unknown);
  TAdvancedSearchRequest applied;
  model.ApplyTo(applied);
  EXPECT_TRUE(applied.ItemsAvailableTo.isEmpty());
}

// --- the postal code history ---

class PostalCodeHistoryTest : public ::testing::Test {
 protected:
  // FileIn appends the fixed file name ZIPs.txt to the given folder.
  QString File() const { return TPostalCodeHistory::FileIn(Dir.path()); }
  QTemporaryDir Dir;
};

TEST_F(PostalCodeHistoryTest, LoadsUsableCodesInFileOrder) {
  // A trailing slash on the folder is not doubled.
  EXPECT_EQ(TPostalCodeHistory::FileIn(QStringLiteral("/s/")), QStringLiteral("/s/ZIPs.txt"));
  EXPECT_EQ(File(), Dir.path() + QStringLiteral("/ZIPs.txt"));

  TPostalCodeHistory missing(File());
  // A missing file makes Load return false and leaves the list empty.
  EXPECT_FALSE(missing.Load());
  EXPECT_TRUE(missing.Codes().isEmpty());

  // Traced: CRLF endings and surrounding blanks are trimmed, and blank lines and the '#' entry are
  // skipped. The repeated code keeps only its first place, and the last line is read even without
  // a line break.
  WriteFile(File(), "80331\r\n\r\n  10115  \nnot#one\n80331\n   \nSW1A 1AA");
  TPostalCodeHistory history(File());
  EXPECT_TRUE(history.Load());
  EXPECT_EQ(history.Codes(), (QStringList{QStringLiteral("80331"), QStringLiteral("10115"),
                                          QStringLiteral("SW1A 1AA")}));
}

TEST_F(PostalCodeHistoryTest, KeepsFiftyAndReadsOnlyTheStartOfAHugeFile) {
  QByteArray many;
  for (int i = 0; i < 80; ++i)
    many += QByteArray::number(10000 + i) + "\n";
  WriteFile(File(), many);
  TPostalCodeHistory history(File());
  ASSERT_TRUE(history.Load());
  // Of the 80 lines, only the first kMaxEntries (50) are kept: the codes 10000 to 10049.
  ASSERT_EQ(history.Codes().size(), TPostalCodeHistory::kMaxEntries);
  EXPECT_EQ(history.Codes().first(), QStringLiteral("10000"));
  EXPECT_EQ(history.Codes().last(), QStringLiteral("10049"));

  // Record puts the new code first and drops the last one, so the count stays at 50 and 10048
  // becomes the last. The file is written too, as the reread list shows.
  ASSERT_TRUE(history.Record(QStringLiteral("99999")));
  ASSERT_EQ(history.Codes().size(), TPostalCodeHistory::kMaxEntries);
  EXPECT_EQ(history.Codes().first(), QStringLiteral("99999"));
  EXPECT_EQ(history.Codes().last(), QStringLiteral("10048"));
  TPostalCodeHistory reread(File());
  reread.Load();
  EXPECT_EQ(reread.Codes(), history.Codes());

  // 20 MB without a line break, then 20 MB of blank lines before a code.
  WriteFile(File(), QByteArray(20 << 20, '1'));
  // A single line too long to finish reading gives no codes, but Load still returns true.
  EXPECT_TRUE(history.Load());
  EXPECT_TRUE(history.Codes().isEmpty());
  // The code comes after the part of the file that is read, so it is never reached.
  WriteFile(File(), QByteArray(20 << 20, '\n') + "12345\n");
  EXPECT_TRUE(history.Load());
  EXPECT_TRUE(history.Codes().isEmpty());
  WriteFile(File(), "12345\n" + QByteArray(20 << 20, 'x'));
  EXPECT_TRUE(history.Load());
  EXPECT_EQ(history.Codes(), QStringList{QStringLiteral("12345")});
}

TEST_F(PostalCodeHistoryTest, RecordMovesTheCodeUpAndReplacesTheFileWhole) {
  WriteFile(File(), "10115\r\n80331\r\n20095\r\n");
  TPostalCodeHistory history(File());
  ASSERT_TRUE(history.Load());

  // A reader of the old file keeps reading the old file: the new one is put in
  // its place, not written over it.
  QFile old(File());
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  // The surrounding blanks are trimmed, and the code that is already present moves to the front
  // instead of appearing twice. The file is written with CRLF.
  ASSERT_TRUE(history.Record(QStringLiteral(" 20095 ")));
  // The new file is put in place of the old one, so a handle opened earlier still reads the old
  // contents.
  EXPECT_EQ(old.readAll(), "10115\r\n80331\r\n20095\r\n");
  EXPECT_EQ(ReadFile(File()), "20095\r\n10115\r\n80331\r\n");
  // No temporary file is left beside the history.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ZIPs.txt")});

  ASSERT_TRUE(history.Record(QStringLiteral("50667")));
  EXPECT_EQ(ReadFile(File()), "50667\r\n20095\r\n10115\r\n80331\r\n");

  // What is no postal code is not recorded.
  QString error;
  // Empty, blank, '#' and eleven characters are each refused, and neither the list nor the file
  // changes.
  for (const char* bad : {"", "   ", "12#45", "12345678901"})
    EXPECT_FALSE(history.Record(QLatin1String(bad), &error)) << bad;
  EXPECT_EQ(history.Codes().size(), 4);
  EXPECT_EQ(ReadFile(File()), "50667\r\n20095\r\n10115\r\n80331\r\n");

  // A folder that is not there: false with the reason.
  TPostalCodeHistory nowhere(Dir.filePath(QStringLiteral("no/such/ZIPs.txt")));
  error.clear();
  // With no such folder, Record returns false and fills the error text.
  EXPECT_FALSE(nowhere.Record(QStringLiteral("10115"), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
