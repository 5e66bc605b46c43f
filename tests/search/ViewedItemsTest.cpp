/*
 * Tests the store of viewed listings: each opened listing is kept as a copy by number, every
 * opening is appended to an order that keeps repeats, and the gallery hooks are told to add, hide
 * or clear thumbnails. The clock is global: SetUp fixes the local source at kNow and leaves the
 * eBay source unset, and one test sets the eBay source to see it decide which listings have ended.
 * Deleting a number and clearing ended listings remove only the first place of a number opened
 * more than once.
 */
#include "core/search/ViewedItems.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "core/app/Clock.h"
#include "core/shopping/SimpleItem.h"

namespace {

// A fixed moment returned by the local clock, so end times can be set just before, at or after
// now.
const QDateTime kNow(QDate(2024, 3, 5), QTime(12, 0));

std::unique_ptr<TSimpleItem> Listing(const char* itemID, const QDateTime& endTime,
                                     const char* title = "Leica M6") {
  auto item = std::make_unique<TSimpleItem>();
  item->SetItemID(itemID);
  item->EndTime = endTime;
  item->Title = QString::fromUtf8(title);
  item->GalleryURL = QStringLiteral("http://pics/") + QLatin1String(itemID) + ".jpg";
  return item;
}

// The side bar's gallery as the hooks see it.
class ViewedItemsTest : public ::testing::Test {
 protected:
  // The clock sources are static state shared by all tests; each test starts from the local clock
  // at kNow and no eBay clock. The hooks record their calls as text in Calls.
  void SetUp() override {
    QuarnClock::SetLocalSource([] { return kNow; });
    QuarnClock::SetEBaySource(nullptr);
    Viewed.CountNewViews = true;
    Viewed.OnAddThumb = [this](const QByteArray& id, const QString& url) {
      Calls << QStringLiteral("add ") + QString::fromLatin1(id) + QLatin1Char(' ') + url;
    };
    Viewed.OnHideThumb = [this](const QByteArray& id) {
      Calls << QStringLiteral("hide ") + QString::fromLatin1(id);
    };
    Viewed.OnClearThumbs = [this] { Calls << QStringLiteral("clear"); };
  }
  // Resets the global clock sources so later tests do not see kNow.
  void TearDown() override {
    QuarnClock::SetLocalSource(nullptr);
    QuarnClock::SetEBaySource(nullptr);
  }

  TViewedItems Viewed;
  QStringList Calls;
};

TEST_F(ViewedItemsTest, ListingsWithoutEndTimeOrNumberAreNotRecorded) {
  // A null end time keeps this listing out; the next one has an empty number.
  Viewed.RecordViewed(*Listing("110", QDateTime()));
  Viewed.RecordViewed(*Listing("", kNow.addDays(1)));
  EXPECT_FALSE(Viewed.IsViewed(QByteArray("110")));
  EXPECT_EQ(Viewed.Count(), 0);
  EXPECT_TRUE(Viewed.ViewedOrder().isEmpty());
  EXPECT_EQ(Viewed.ViewedCount(), 0);
  EXPECT_TRUE(Calls.isEmpty());
}

TEST_F(ViewedItemsTest, OpeningAListingTwiceCountsItOnceAndKeepsTheNewestCopy) {
  std::unique_ptr<TSimpleItem> first = Listing("110", kNow.addDays(1));
  Viewed.RecordViewed(*first);
  first.reset();  // the search tab is cleared: the copy lives on
  Viewed.RecordViewed(*Listing("110", kNow.addDays(1), "Leica M6 TTL"));
  Viewed.RecordViewed(*Listing("220", kNow.addDays(1)));

  EXPECT_EQ(Viewed.ViewedCount(), 2);
  EXPECT_EQ(Viewed.Count(), 2);
  // The order keeps each opening, while Count and ViewedCount count numbers once.
  EXPECT_EQ(Viewed.ViewedOrder(), QList<QByteArray>({"110", "110", "220"}));
  ASSERT_NE(Viewed.ViewedItem("110"), nullptr);
  EXPECT_EQ(Viewed.ViewedItem("110")->Title, "Leica M6 TTL");
  EXPECT_EQ(Viewed.ViewedItem("999"), nullptr);
  // The gallery is asked each time; it keeps a thumbnail it already has.
  EXPECT_EQ(Calls, QStringList({"add 110 http://pics/110.jpg", "add 110 http://pics/110.jpg",
                                "add 220 http://pics/220.jpg"}));

  // Spaces around a number are ignored, yet spaces alone match no listing.
  EXPECT_TRUE(Viewed.IsViewed(QByteArray(" 110 ")));
  EXPECT_FALSE(Viewed.IsViewed(QByteArray("  ")));
  EXPECT_FALSE(Viewed.IsViewed(QByteArray("111")));

  // Before the side bar counts, nothing is counted.
  TViewedItems quiet;
  quiet.RecordViewed(*Listing("330", kNow.addDays(1)));
  EXPECT_EQ(quiet.ViewedCount(), 0);
  EXPECT_TRUE(quiet.IsViewed(QByteArray("330")));
}

TEST_F(ViewedItemsTest, ClearingEndedListingsKeepsTheRunningOnes) {
  Viewed.RecordViewed(*Listing("110", kNow.addSecs(-60)));
  Viewed.RecordViewed(*Listing("220", kNow.addSecs(3600)));
  // A listing ending exactly at kNow counts as ended, so 110 and 330 give 2.
  Viewed.RecordViewed(*Listing("330", kNow));  // ends this very moment
  Viewed.RecordViewed(*Listing("110", kNow.addSecs(-60)));
  Calls.clear();

  EXPECT_EQ(Viewed.CountEndedViewed(), 2);
  Viewed.ClearEndedViewed();
  EXPECT_EQ(Viewed.Count(), 1);
  EXPECT_TRUE(Viewed.IsViewed(QByteArray("220")));
  EXPECT_FALSE(Viewed.IsViewed(QByteArray("110")));
  // Only the first place of the number opened twice goes.
  EXPECT_EQ(Viewed.ViewedOrder(), QList<QByteArray>({"220", "110"}));
  // The number opened twice is hidden once.
  EXPECT_EQ(Calls, QStringList({"hide 110", "hide 330"}));
  EXPECT_EQ(Viewed.CountEndedViewed(), 0);

  // Once eBay's clock is known it decides, not the local one.
  QuarnClock::SetEBaySource([] { return kNow.addSecs(7200); });
  // Two hours ahead on the eBay clock, 220, ending in one hour, has now ended.
  EXPECT_EQ(Viewed.CountEndedViewed(), 1);
  Viewed.ClearEndedViewed();
  EXPECT_EQ(Viewed.Count(), 0);
  EXPECT_EQ(Viewed.ViewedOrder(), QList<QByteArray>({"110"}));
}

// Forgetting a listing takes its copy and thumbnail, but of the places of a
// number opened more than once only the first.
TEST_F(ViewedItemsTest, ForgettingTakesOnlyTheFirstPlaceOfANumber) {
  const struct {
    const char* Name;
    std::function<void(TViewedItems&)> Forget;
    QList<QByteArray> Order;
    QStringList Hidden;
    QList<QByteArray> Stored;
  } cases[] = {
      {"one number",
       [](TViewedItems& v) { v.DeleteViewed("110"); },
       {"220", "110", "330", "220", "110"},
       {"110"},
       {"220", "330"}},
      {"the same number twice",
       [](TViewedItems& v) {
         // The second call finds no copy left, so no hook runs, yet it still takes the next place
         // of 110 from the order.
         v.DeleteViewed("110");
         v.DeleteViewed("110");
       },
       {"220", "330", "220", "110"},
       {"110"},
       {"220", "330"}},
      {"a number opened once",
       [](TViewedItems& v) { v.DeleteViewed("330"); },
       {"110", "220", "110", "220", "110"},
       {"330"},
       {"110", "220"}},
      {"the ended ones",
       [](TViewedItems& v) { v.ClearEndedViewed(); },
       {"110", "330", "220", "110"},
       {"110", "220"},
       {"330"}},
  };
  for (const auto& c : cases) {
    TViewedItems viewed;
    QStringList hidden;
    viewed.OnHideThumb = [&hidden](const QByteArray& id) { hidden << QString::fromLatin1(id); };
    // 110 and 220 have ended, 330 runs.
    for (const char* id : {"110", "220", "110", "330", "220", "110"})
      viewed.RecordViewed(*Listing(id, qstrcmp(id, "330") ? kNow.addSecs(-60) : kNow.addDays(1)));
    c.Forget(viewed);
    EXPECT_EQ(viewed.ViewedOrder(), c.Order) << c.Name;
    EXPECT_EQ(hidden, c.Hidden) << c.Name;
    EXPECT_EQ(viewed.Count(), c.Stored.size()) << c.Name;
    for (const QByteArray& id : c.Stored)
      EXPECT_TRUE(viewed.IsViewed(id)) << c.Name << ": " << id.constData();
  }
}

TEST_F(ViewedItemsTest, DeletingAndClearingForgetListingsAndTheirThumbnails) {
  Viewed.RecordViewed(*Listing("110", kNow.addDays(1)));
  Viewed.RecordViewed(*Listing("220", kNow.addDays(1)));
  Viewed.RecordViewed(*Listing("110", kNow.addDays(1)));
  Calls.clear();

  // An unknown number changes nothing and calls no hook.
  Viewed.DeleteViewed("110");
  Viewed.DeleteViewed("999");
  EXPECT_FALSE(Viewed.IsViewed(QByteArray("110")));
  EXPECT_EQ(Viewed.ViewedOrder(), QList<QByteArray>({"220", "110"}));
  EXPECT_EQ(Calls, QStringList({"hide 110"}));

  // Viewing it again later counts as a first view again.
  Viewed.RecordViewed(*Listing("110", kNow.addDays(1)));
  // 110, 220, then 110 again after its deletion make three views counted.
  EXPECT_EQ(Viewed.ViewedCount(), 3);

  Calls.clear();
  Viewed.ClearAllViewed();
  EXPECT_EQ(Viewed.Count(), 0);
  EXPECT_TRUE(Viewed.ViewedOrder().isEmpty());
  EXPECT_EQ(Calls, QStringList({"clear"}));

  // Without hooks nothing fails.
  TViewedItems bare;
  // No hooks are set, so every call below runs with empty callbacks.
  bare.RecordViewed(*Listing("110", kNow.addSecs(-1)));
  bare.ClearEndedViewed();
  bare.RecordViewed(*Listing("110", kNow.addDays(1)));
  bare.DeleteViewed("110");
  bare.ClearAllViewed();
  EXPECT_EQ(bare.Count(), 0);
}

}  // namespace
