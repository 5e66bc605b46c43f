// Every option of the keyword page, set in the tab as a user sets it, reaches
// the FindItemsAdvanced request that quarn-sandbox receives, and the listings
// that come back obey it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include "core/search/SearchAction.h"
#include "core/search/SearchOptions.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/CountryList.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/search/SearchOptionsView.h"

namespace {

using O = TSearchOptionsModel::TOption;

// Starts the program over the sandbox with the built-in categories, sets options on the current
// tab's model as a user would, runs a keyword search and reads back the XML body of the
// FindItemsAdvanced request that the sandbox recorded.
class SearchOptionsRequestTest : public SearchTabFixture {
 protected:
  // Runs inside StartProgram after the standard files are copied and before the form is created,
  // so the country list is in the folder when the form starts. The options below set country codes
  // such as DE and AT.
  void PrepareFolder() override {
    QFile::copy(QStringLiteral(QUARN_BUILD_DIR "/common/CountryList.xml"),
                Folder.File(QStringLiteral("common/CountryList.xml")));
  }
  TEBayFrame* Start() {
    // Port 0 lets the sandbox pick a free port; the program reaches it through the address the
    // fixture reads back.
    StartProgram({"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"});
    return Form->CurrentSearchTab();
  }
  // Sets the options like clicks do: the group and its child checked, values typed.
  static void Set(TSearchOptionsModel* m, std::initializer_list<O> checked,
                  std::initializer_list<std::pair<O, const char*>> values = {}) {
    // Values are set before any option is checked, so an option is never checked while it still
    // holds an older value. A failed ASSERT returns from Set only, so the options after it are
    // never set while the test goes on.
    for (const auto& [option, value] : values)
      ASSERT_TRUE(m->SetValue(option, QString::fromLatin1(value)));
    for (O option : checked)
      ASSERT_TRUE(m->SetChecked(option, true));
  }
  QString Run(TEBayFrame* tab, const QString& words) {
    // Without modifiers the search runs in the same tab, which lets Run be called again on one
    // tab. A WaitFor timeout is only an EXPECT failure, so Run still returns whatever the sandbox
    // has recorded.
    tab->STDQueryEdit->setEditText(words);
    tab->SearchButtonClick(Qt::NoModifier);
    EXPECT_TRUE(WaitFor([&] { return !tab->Busy(); }));
    // The first page's request: the earliest of this search's calls.
    auto last = Sandbox->Client().Get("/sandbox/requests?call=FindItemsAdvanced");
    // Returns an empty string when there is no reply or the status is not 200, which the first
    // test rejects with ASSERT_FALSE.
    return last && last->status == 200 ? QString::fromStdString(last->body) : QString();
  }
  static QString Element(const QString& xml, const QString& name) {
    // Matches the first element of that name with no nested tags. An absent element and an empty
    // one both give an empty string, which is how the tests check that an option was not sent. For
    // example, "<PriceMin>5</PriceMin>" with "PriceMin" gives "5".
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(name));
    return re.match(xml).captured(1);
  }
};

TEST_F(SearchOptionsRequestTest, EveryOptionReachesTheRequest) {
  TEBayFrame* tab = Start();
  TSearchOptionsModel* m = tab->STDOptionsTree->Model();
  Set(m,
      {O::Price, O::PriceMin, O::PriceMax, O::Condition, O::ConditionUsed, O::ItemType,
       O::FixedPriceOnly, O::SellerType, O::CommercialSeller, O::Distance, O::World, O::LocatedIn,
       O::FreeShipping},
      {{O::PriceMin, "5"}, {O::PriceMax, "1500"}, {O::PostalCode, "10115"}, {O::Radius, "250"}});
  // The same code feeds whichever location option is checked: ItemsLocatedIn now, and
  // ItemsAvailableTo once AvailableTo is checked below.
  ASSERT_TRUE(m->SetCountry("DE"));
  const QString xml = Run(tab, QStringLiteral("neu"));
  ASSERT_FALSE(xml.isEmpty());
  // Maps each option to the element it must produce. ConditionUsed becomes Condition "Used",
  // FixedPriceOnly becomes ItemType "FixedPricedItem", CommercialSeller becomes SellerBusinessType
  // "Commercial", and Radius is sent as MaxDistance.
  const struct {
    const char* Element;
    const char* Value;
  } expected[] = {{"QueryKeywords", "neu"},
                  {"PriceMin", "5"},
                  {"PriceMax", "1500"},
                  {"Condition", "Used"},
                  {"ItemType", "FixedPricedItem"},
                  {"SellerBusinessType", "Commercial"},
                  {"PostalCode", "10115"},
                  {"MaxDistance", "250"},
                  {"ItemsLocatedIn", "DE"},
                  {"SearchFlag", "FreeShipping"}};
  for (const auto& e : expected)
    EXPECT_EQ(Element(xml, QLatin1String(e.Element)), QLatin1String(e.Value)) << e.Element;
  // With LocatedIn checked, the country is sent only as ItemsLocatedIn.
  EXPECT_TRUE(Element(xml, QStringLiteral("ItemsAvailableTo")).isEmpty());

  // Deliverable to instead of located in; a reset sends none of it.
  ASSERT_TRUE(m->SetChecked(O::AvailableTo, true));
  // Checking AvailableTo moves DE from ItemsLocatedIn to ItemsAvailableTo, so the two location
  // elements are never sent together.
  const QString available = Run(tab, QStringLiteral("neu"));
  EXPECT_EQ(Element(available, QStringLiteral("ItemsAvailableTo")), QStringLiteral("DE"));
  EXPECT_TRUE(Element(available, QStringLiteral("ItemsLocatedIn")).isEmpty());
  tab->ResetButton->click();
  const QString plain = Run(tab, QStringLiteral("neu"));
  for (const char* name : {"PriceMin", "Condition", "ItemType", "SellerBusinessType", "PostalCode",
                           "ItemsAvailableTo", "SearchFlag"})
    EXPECT_TRUE(Element(plain, QLatin1String(name)).isEmpty()) << name;
}

TEST_F(SearchOptionsRequestTest, TheListingsObeyTheOptions) {
  TEBayFrame* tab = Start();
  TSearchOptionsModel* m = tab->STDOptionsTree->Model();
  // Each listing below is checked against every option set here: Buy It Now only, not an auction,
  // free shipping, and a price from 20 to 300.
  Set(m, {O::Price, O::PriceMin, O::PriceMax, O::ItemType, O::FixedPriceOnly, O::FreeShipping},
      {{O::PriceMin, "20"}, {O::PriceMax, "300"}});
  Run(tab, QStringLiteral("neu"));
  TSimpleItemList* items = tab->Items();
  ASSERT_GT(items->Count(), 0);
  for (int i = 0; i < items->Count(); ++i) {
    const TSimpleItem* item = items->Items(i);
    SCOPED_TRACE(item->Title.toStdString());
    EXPECT_TRUE(item->IsBuyItNow());
    EXPECT_FALSE(item->IsAuction());
    EXPECT_EQ(item->ShippingServiceCost, 0);
    // Prices are held in Money::kScale units, so the typed values 20 and 300 are compared as 20 *
    // kScale and 300 * kScale.
    EXPECT_GE(item->BuyItNowPrice, 20 * Money::kScale);
    EXPECT_LE(item->BuyItNowPrice, 300 * Money::kScale);
  }

  tab->ResetButton->click();
  // The reset clears the price, type and shipping options first, so these are the only options on
  // for this search.
  Set(m, {O::Condition, O::ConditionNew, O::SellerType, O::PrivateSeller});
  Run(tab, QStringLiteral("neu"));
  ASSERT_GT(items->Count(), 0);
  // items points to the same list object, which the new search has refilled.
  for (int i = 0; i < items->Count(); ++i)
    EXPECT_EQ(items->Items(i)->Condition, TItemCondition::New)
        << items->Items(i)->Title.toStdString();

  // The tab shows a search's options again when it is loaded back.
  TAdvancedSearchRequest request;
  request.SiteID = 77;
  request.QueryKeywords = QStringLiteral("lampe");
  request.PriceMax = 99 * Money::kScale;
  request.ItemsLocatedIn = "AT";
  // Loading the request sets the tree from it. PriceMax 99 * kScale shows as "99", and a missing
  // PriceMin leaves that box unchecked while its Price group is checked. ItemsLocatedIn "AT"
  // checks LocatedIn with country AT, and a missing condition leaves Condition unchecked.
  ASSERT_TRUE(tab->RunSearchAction(TSearchAction(request)));
  EXPECT_TRUE(m->IsChecked(O::Price));
  EXPECT_FALSE(m->IsChecked(O::PriceMin));
  EXPECT_EQ(m->Value(O::PriceMax), QStringLiteral("99"));
  EXPECT_TRUE(m->IsChecked(O::LocatedIn));
  EXPECT_EQ(m->CountryCode(), "AT");
  EXPECT_FALSE(m->IsChecked(O::Condition));
  // The loaded request also starts a search; waiting until the tab is no longer busy lets the
  // fixture tear down a quiet form.
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
}

}  // namespace
