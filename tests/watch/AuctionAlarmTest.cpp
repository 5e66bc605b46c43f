// When a watched auction's alarm rises and what its window counts down, on
// a clock the test sets.
#include "core/watch/AuctionAlarm.h"

#include <gtest/gtest.h>

#include "core/shopping/Currency.h"
#include "core/shopping/SimpleItem.h"

namespace {

// A fixed local time used as now throughout, so no result depends on when the test runs.
const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 0, 0));

TEST(AuctionAlarm, RisesOnceWithinTheMinutesBeforeTheEnd) {
  // {true, 5} switches alarms on with a five-minute window. The time left is cut to whole seconds
  // and rises when it is at least 1 and under 300. For example, 299900 ms gives 299 and rises,
  // 300500 ms gives 300 and does not, and 900 ms gives 0 and does not.
  struct Case {
    const char* Name;
    qint64 LeftMs;  // end - now
    bool Rises;
  } cases[] = {
      {"299 seconds", 299000, true},
      {"300 seconds: not yet", 300000, false},
      {"299.9 seconds", 299900, true},
      {"300.5 seconds counts as 300", 300500, false},
      {"under a second counts as none", 900, false},
      {"ending now", 0, false},
      {"ended", -60000, false},
  };
  for (const Case& c : cases) {
    // A fresh watch per case, since a watch that has alarmed a number does not raise it again.
    TAlarmWatch watch;
    const QList<QByteArray> due =
        watch.Tick({{"1", kNow.addMSecs(c.LeftMs)}}, kNow, TAlarmWatch::TSettings{true, 5});
    EXPECT_EQ(due.size(), c.Rises ? 1 : 0) << c.Name;
    EXPECT_EQ(watch.IsAlarmed("1"), c.Rises) << c.Name;
  }
}

TEST(AuctionAlarm, OncePerSessionInRowOrderAndOnlyWhenSwitchedOn) {
  TAlarmWatch watch;
  const QList<TAlarmWatch::TRow> rows = {{"3", kNow.addSecs(100)},
                                         {"1", kNow.addSecs(50)},
                                         {"2", kNow.addSecs(4000)},
                                         {"4", QDateTime()}};
  // Switched off, nothing is due and nothing is marked, as the next tick still raises both.
  EXPECT_TRUE(watch.Tick(rows, kNow, {false, 5}).isEmpty());  // switched off
  // Due numbers come back in row order, "3" before "1" though "1" ends sooner. "2" is outside the
  // window, and "4" has no end time.
  EXPECT_EQ(watch.Tick(rows, kNow, {true, 5}), (QList<QByteArray>{"3", "1"}));
  // The windows were closed: ten seconds later nothing rises again.
  EXPECT_TRUE(watch.Tick(rows, kNow.addSecs(10), {true, 5}).isEmpty());
  // A longer window takes the third; a new session (a new watch) alarms again.
  EXPECT_EQ(watch.Tick(rows, kNow, {true, 120}), (QList<QByteArray>{"2"}));
  TAlarmWatch restarted;
  EXPECT_EQ(restarted.Tick(rows, kNow.addSecs(10), {true, 5}), (QList<QByteArray>{"3", "1"}));
}

TEST(AuctionAlarm, CountdownShowsMinutesAndSecondsBelowTheHour) {
  using C = TAlarmWatch::TCountdown;
  // Whole hours and days are dropped, keeping minutes and seconds: 3600+320 s gives 5:20, two days
  // and 59 s gives 0:59, and 4.5 s is cut to 0:04. An end at or before now, or no end, gives
  // nothing.
  EXPECT_EQ(TAlarmWatch::Countdown(kNow.addSecs(3600 + 5 * 60 + 20), kNow), (C{5, 20}));
  EXPECT_EQ(TAlarmWatch::Countdown(kNow.addSecs(2 * 86400 + 59), kNow), (C{0, 59}));
  EXPECT_EQ(TAlarmWatch::Countdown(kNow.addMSecs(4500), kNow), (C{0, 4}));
  EXPECT_FALSE(TAlarmWatch::Countdown(kNow, kNow).has_value());
  EXPECT_FALSE(TAlarmWatch::Countdown(kNow.addSecs(-1), kNow).has_value());
  EXPECT_FALSE(TAlarmWatch::Countdown(QDateTime(), kNow).has_value());
}

TEST(AuctionAlarm, FlashesOnlyWhileMinimisedAndStopsForGood) {
  // The first Tick decides: flashing starts only if the window is minimised then, and once seen
  // not minimised it stays off for good.
  TAlarmFlash opened;  // a window that opens normally never flashes
  EXPECT_FALSE(opened.Tick(false));
  EXPECT_FALSE(opened.Tick(true));
  TAlarmFlash minimised;
  EXPECT_TRUE(minimised.Tick(true));
  EXPECT_TRUE(minimised.Tick(true));
  EXPECT_FALSE(minimised.Tick(false));  // the user looked at it
  EXPECT_FALSE(minimised.Tick(true));
  EXPECT_FALSE(minimised.Active());
}

TEST(AuctionAlarm, InfoShowsAnAuctionsFiguresAndDashesOtherwise) {
  // The German locale gives a decimal comma and a trailing euro sign with the "%.2n" format passed
  // in.
  const QLocale de(QLocale::German, QLocale::Germany);
  TSimpleItem auction;
  auction.ListingType = TListingType::Chinese;
  auction.CurrentPrice = 125000;  // 12.50
  auction.BidCount = 7;
  auction.HighBidder.UserID = QStringLiteral("hans");
  auction.CurrencyID = TCurrencyCode::EUR;
  // With no Buy It Now price set, that figure shows as "-".
  EXPECT_EQ(TAlarmInfo::Of(auction, QStringLiteral("%.2n"), de),
            (TAlarmInfo{QStringLiteral("12,50 \u20AC"), QStringLiteral("7"), QStringLiteral("-"),
                        QStringLiteral("hans")}));
  // 300000 shows as 30,00, on the same scale as 125000 showing 12,50.
  auction.BuyItNowPrice = 300000;
  EXPECT_EQ(TAlarmInfo::Of(auction, QStringLiteral("%.2n"), de).BuyItNow,
            QStringLiteral("30,00 \u20AC"));
  TSimpleItem fixed;
  // For a fixed-price listing, price, bids and high bidder show "-" and only Buy It Now has a
  // figure.
  fixed.ListingType = TListingType::FixedPriceItem;
  fixed.BuyItNowPrice = 99000;
  fixed.CurrencyID = TCurrencyCode::USD;
  const TAlarmInfo info = TAlarmInfo::Of(fixed, QStringLiteral("%.2n"), QLocale::c());
  EXPECT_EQ(info.Price, QStringLiteral("-"));
  EXPECT_EQ(info.Bids, QStringLiteral("-"));
  EXPECT_EQ(info.HighBidder, QStringLiteral("-"));
  // 99000 gives 9.90 with the C locale's decimal point, followed by a space and TCurrency's symbol
  // for USD.
  EXPECT_EQ(info.BuyItNow, QStringLiteral("9.90 ") + TCurrency::CurrencySymbol(TCurrencyCode::USD));
}

}  // namespace
