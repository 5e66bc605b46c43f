// The watch list's colours and images, on a clock the test sets.
#include "core/watch/FavoritesLook.h"

#include <gtest/gtest.h>

#include "core/search/ItemListColumns.h"
#include "core/search/ItemListModel.h"
#include "core/search/ItemListRow.h"
#include "core/shopping/SimpleItem.h"

namespace {

using C = TItemListColumns;
using M = TItemListModel;
using L = TFavoritesLook;

// Fixed clock handed to every Style call, so each case's end time is relative to it; 21:00 plus
// 600 seconds is 21:10 on the same day, while plus 5 hours is 02:00 on the next calendar day.
const QDateTime kNow(QDate(2026, 12, 12), QTime(21, 0));

// The user name is set in mixed case while the bidders in the leading cases are all lower or all
// upper case, so these cases show that the lead match ignores case.
TEST(FavoritesLook, EndedTodayTomorrowAndTheUsersLead) {
  TFavoritesLook look;
  look.EBayUserName = QStringLiteral("Anja-Schnaeppchen");
  // Column picks the cell; Text and Background are the expected answers for the text and
  // background colour roles, where an empty QVariant means no style at all.
  struct Case {
    const char* Name;
    QDateTime End;
    const char* Bidder;
    int Column;
    QVariant Text;
    QVariant Background;
  } cases[] = {
      {"ended", kNow.addSecs(-60), "", C::Title, L::kEndedText, QVariant()},
      {"ended today is grey, not red", kNow.addSecs(-60), "", C::Left, L::kEndedText, QVariant()},
      {"today, time left", kNow.addSecs(600), "", C::Left, L::kTodayText, QVariant()},
      {"today, end column", kNow.addSecs(600), "", C::End, L::kTodayText, QVariant()},
      {"today, other column", kNow.addSecs(600), "", C::Title, QVariant(), QVariant()},
      {"tomorrow", kNow.addSecs(5 * 3600), "", C::Left, L::kTomorrowText, QVariant()},
      {"later", kNow.addDays(3), "", C::Left, QVariant(), QVariant()},
      {"leading, running", kNow.addDays(3), "anja-schnaeppchen", C::Title, QVariant(),
       L::kLeadingRunning},
      {"leading, ended now", kNow, "ANJA-SCHNAEPPCHEN", C::Title, QVariant(), L::kLeadingEnded},
      {"someone else leads", kNow.addDays(3), "hans", C::Title, QVariant(), QVariant()},
  };
  // Each case gets a fresh item with ID "1" and its own end time and high bidder; the row only
  // points at it, and the item stays alive through both Style calls.
  for (const Case& c : cases) {
    TSimpleItem item;
    item.SetItemID("1");
    item.EndTime = c.End;
    item.HighBidder.UserID = QString::fromLatin1(c.Bidder);
    TItemListRow row;
    row.Subject = &item;
    EXPECT_EQ(look.Style(row, c.Column, M::TextColorRole, kNow), c.Text) << c.Name;
    // Both colour roles are checked for every case, and the case name goes with any failure.
    EXPECT_EQ(look.Style(row, c.Column, M::BackgroundColorRole, kNow), c.Background) << c.Name;
  }
}

TEST(FavoritesLook, PendingBeatsCommentInTheTitleColumn) {
  TFavoritesLook look;
  // ID "1" is both pending and commented, so its expected image shows which of the two the title
  // column prefers.
  look.IsPending = [](const QByteArray& id) { return id == "1"; };
  look.HasComment = [](const QByteArray& id) { return id == "1" || id == "2"; };
  TSimpleItem pending, commented, plain;
  pending.SetItemID("1");
  commented.SetItemID("2");
  plain.SetItemID("3");
  // Builds a row around the given item and asks for the image role of one column at the fixed
  // clock.
  const auto image = [&](TSimpleItem& item, int column) {
    TItemListRow row;
    row.Subject = &item;
    return look.Style(row, column, M::ImageIndexRole, kNow);
  };
  EXPECT_EQ(image(pending, C::Title), QVariant(L::kPendingImage));
  EXPECT_EQ(image(commented, C::Title), QVariant(L::kCommentImage));
  EXPECT_EQ(image(plain, C::Title), QVariant());
  EXPECT_EQ(image(commented, C::Picture), QVariant());  // the list's own rule
  // Nobody leads when the user's name is not set.
  plain.HighBidder.UserID = QString();
  TItemListRow row;
  row.Subject = &plain;
  EXPECT_EQ(look.Style(row, C::Title, M::BackgroundColorRole, kNow), QVariant());
}

}  // namespace
