/*
 * Checks the text that TItemListTexts::CellText builds for each list column of a TSimpleItem. The
 * fixture sets a fixed time, the English language table and a US locale. Each test sets fields on
 * a fresh item or flags on the shared Display settings, then compares cell strings through the
 * Cell helper. Table-driven cases use SCOPED_TRACE so that a failure names its row.
 */
#include "core/search/ItemListTexts.h"

#include <gtest/gtest.h>

#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/search/ItemListColumns.h"
#include "core/shopping/SimpleItem.h"

namespace {

using C = TItemListColumns;

// English texts, US number format, and a fixed eBay clock: Monday 20 July
// 2009, 12:00 local time.
class ItemListTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language table is loaded before any cell is built, because expected words such as
    // "Tomorrow", "Ended" and "(3 items)" are the English ones.
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
    // The eBay clock source returns the same Now that Cell passes to CellText, so code reading
    // either one sees the same moment. TearDown resets the source and clears the table so later
    // tests start clean.
    QuarnClock::SetEBaySource([this] { return Now; });
  }
  void TearDown() override {
    QuarnClock::SetEBaySource({});
    LanguageTable().Clear();
  }

  QString Cell(const TSimpleItem& item, int column) const {
    // Every cell uses the fixture's Now, the US locale (comma grouping, dot decimals) and the
    // current Display flags, which a test may change between calls.
    return TItemListTexts::CellText(item, column, Now, Us, Display);
  }

  QDateTime Now{QDate(2009, 7, 20), QTime(12, 0)};
  TDisplaySettings Display;
  QLocale Us{QLocale::English, QLocale::UnitedStates};
};

void Auction(TSimpleItem& item, TMoney price, TMoney shipping, TCurrencyCode currency) {
  // A Chinese listing type makes the item an auction, so its amount appears in the Price and Bids
  // columns and not in BuyItNow.
  item.ListingType = TListingType::Chinese;
  item.CurrentPrice = price;
  item.ShippingServiceCost = shipping;
  item.CurrencyID = currency;
}

TEST_F(ItemListTexts, PriceCellsFollowFormatShippingAndCurrencySettings) {
  struct Case {
    const char* Name;
    TMoney Price;
    TMoney Shipping;
    TCurrencyCode Currency;
    bool WithShip;
    bool OnlyForeign;
    const char* PriceText;
    const char* ShipText;
  };
  // Amounts are in ten-thousandths: 100000 shows as 10.00, and with PriceWithShip 100000 + 45000 =
  // 145000 adds "/ 14.50". A zero price shows as a bare "0", and an empty Shipping cell means zero
  // shipping. 12345000 becomes "1,234.50" with US grouping. ShowOnlyForeignCurrency drops only the
  // euro sign and keeps the pound. PHP has no symbol and leaves no trailing blank.
  const Case cases[] = {
      {"price and shipping", 100000, 45000, TCurrencyCode::EUR, true, false, "10.00 / 14.50 \u20AC",
       "4.50 \u20AC"},
      {"shipping not added", 100000, 45000, TCurrencyCode::EUR, false, false, "10.00 \u20AC",
       "4.50 \u20AC"},
      {"zero price, no shipping", 0, 0, TCurrencyCode::EUR, true, false, "0 \u20AC", ""},
      {"thousands", 12345000, 0, TCurrencyCode::USD, true, false, "1,234.50 US-$", ""},
      {"euro left out", 100000, 0, TCurrencyCode::EUR, true, true, "10.00", ""},
      {"pound kept", 100000, 20000, TCurrencyCode::GBP, false, true, "10.00 \u00A3", "2.00 \u00A3"},
      {"no symbol, no blank", 100000, 0, TCurrencyCode::PHP, true, false, "10.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Display belongs to the fixture and carries over between loop rounds, so each case sets both
    // flags.
    Display.PriceWithShip = c.WithShip;
    Display.ShowOnlyForeignCurrency = c.OnlyForeign;
    TSimpleItem item;
    Auction(item, c.Price, c.Shipping, c.Currency);
    EXPECT_EQ(Cell(item, C::Price), QString::fromUtf8(c.PriceText));
    EXPECT_EQ(Cell(item, C::Shipping), QString::fromUtf8(c.ShipText));
  }
}

TEST_F(ItemListTexts, AuctionAndBuyItNowColumnsShowOnlyTheirKind) {
  TSimpleItem auction;
  Auction(auction, 50000, 0, TCurrencyCode::EUR);
  auction.BidCount = 3;
  EXPECT_EQ(Cell(auction, C::Bids), QStringLiteral("3"));
  EXPECT_EQ(Cell(auction, C::BuyItNow), QString());

  TSimpleItem fixed;
  fixed.ListingType = TListingType::FixedPriceItem;
  fixed.BuyItNowPrice = 125000;
  fixed.CurrencyID = TCurrencyCode::EUR;
  EXPECT_EQ(Cell(fixed, C::Bids), QString());
  // A fixed-price item leaves the auction Price cell empty, even though it has a BuyItNowPrice.
  EXPECT_EQ(Cell(fixed, C::Price), QString());
  EXPECT_EQ(Cell(fixed, C::BuyItNow), QString::fromUtf8("12.50 \u20AC"));

  // A user-chosen format applies to every amount.
  Display.PriceFormat = QStringLiteral("%.0f");
  // The user format replaces the default two decimals, so 125000 (12.50) is shown as 13.
  EXPECT_EQ(Cell(fixed, C::BuyItNow), QString::fromUtf8("13 \u20AC"));
}

TEST_F(ItemListTexts, TimeLeftCountsDaysHoursMinutesUntilTheEnd) {
  struct Case {
    const char* Name;
    qint64 SecondsLeft;
    const char* Text;
  };
  // The first case is ((2*24+3)*60+10)*60 = 184200 seconds, which shows as 2d 3h 10m. Leftover
  // seconds are cut, not rounded. Zero or negative time left shows "Ended".
  const Case cases[] = {
      {"2 d 3 h 10 m", ((2 * 24 + 3) * 60 + 10) * 60, "2d 3h 10m"},
      {"seconds are cut", 59, "0d 0h 0m"},
      // Exactly two days to go is not the end yet.
      {"exactly two days", 2 * 86400, "2d 0h 0m"},
      {"exactly one hour", 3600, "0d 1h 0m"},
      {"ends now", 0, "Ended"},
      {"ended yesterday", -86400, "Ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimpleItem item;
    item.EndTime = Now.addSecs(c.SecondsLeft);
    EXPECT_EQ(Cell(item, C::Left), QString::fromLatin1(c.Text));
  }
  TSimpleItem noEnd;
  // An item whose EndTime was never set has an empty Left cell.
  EXPECT_EQ(Cell(noEnd, C::Left), QString());
  EXPECT_EQ(TItemListTexts::GroupCountText(3), QStringLiteral("(3 items)"));
}

TEST_F(ItemListTexts, EndAndStartTimesNameNearDaysAndShowDayNamesOtherwise) {
  struct Case {
    const char* Name;
    QDateTime When;
    bool DayName;
    const char* End;
    const char* Start;
  };
  // Now is Monday 20 July 2009, so the 21st is "Tomorrow" and the 19th is "Yesterday". The 23rd
  // gets "Thu" only in the End column; the Listed column never shows the day name. Dates use dd.MM
  // even with the US locale.
  const Case cases[] = {
      {"tomorrow", QDateTime(QDate(2009, 7, 21), QTime(14, 5)), true, "Tomorrow 14:05",
       "Tomorrow 14:05"},
      {"today", QDateTime(QDate(2009, 7, 20), QTime(0, 1)), true, "Today 00:01", "Today 00:01"},
      {"yesterday late", QDateTime(QDate(2009, 7, 19), QTime(23, 59)), true, "Yesterday 23:59",
       "Yesterday 23:59"},
      {"later day", QDateTime(QDate(2009, 7, 23), QTime(9, 26)), true, "Thu 23.07 09:26",
       "23.07 09:26"},
      {"day name off", QDateTime(QDate(2009, 7, 18), QTime(9, 26)), false, "18.07 09:26",
       "18.07 09:26"},
      {"not set", QDateTime(), true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Display.ShowDayName = c.DayName;
    TSimpleItem item;
    item.EndTime = c.When;
    item.StartTime = c.When;
    EXPECT_EQ(Cell(item, C::End), QString::fromLatin1(c.End));
    EXPECT_EQ(Cell(item, C::Listed), QString::fromLatin1(c.Start));
  }
}

TEST_F(ItemListTexts, LocationUsersAndConditionCells) {
  struct Case {
    const char* Postal;
    const char* Location;
    const char* Country;
    const char* Text;
  };
  // The postal code and place are joined by a space, and the country follows after " / ". Each
  // empty part is dropped together with its separator.
  const Case cases[] = {
      {"80331", "Muenchen", "DE", "80331 Muenchen / DE"},
      {"", "Muenchen", "DE", "Muenchen / DE"},
      {"80331", "", "DE", "80331 / DE"},
      {"", "", "DE", "DE"},
      {"80331", "Muenchen", "", "80331 Muenchen"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    TSimpleItem item;
    item.PostalCode = c.Postal;
    item.Location = QLatin1String(c.Location);
    item.Country = QLatin1String(c.Country);
    EXPECT_EQ(Cell(item, C::Location), QLatin1String(c.Text)) << c.Text;
  }

  TSimpleItem item;
  item.SetItemID("110012345678");
  item.Seller.UserID = QStringLiteral("seller-1");
  item.HighBidder.UserID = QStringLiteral("bidder-9");
  item.Condition = TItemCondition::Used;
  EXPECT_EQ(Cell(item, C::Number), QStringLiteral("110012345678"));
  EXPECT_EQ(Cell(item, C::Seller), QStringLiteral("seller-1"));
  EXPECT_EQ(Cell(item, C::HighBidder), QStringLiteral("bidder-9"));
  EXPECT_EQ(Cell(item, C::State), QStringLiteral("Used"));
  item.HighBidder.UserAnonymized = true;
  // An anonymized high bidder shows "- anonym -" instead of the stored UserID.
  EXPECT_EQ(Cell(item, C::HighBidder), QStringLiteral("- anonym -"));
  // These columns stay empty for a plain item like this one.
  for (int empty : {int(C::Dest), int(C::LocationInfo), int(C::Picture), int(C::Category)})
    EXPECT_EQ(Cell(item, empty), QString()) << empty;
}

}  // namespace
