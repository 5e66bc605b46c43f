/*
 * Answers the watch list's text colour, background and image roles for one cell from the row's
 * listing, the moment now, and the injected user name and callbacks. Every case not covered
 * returns an invalid QVariant, so the list falls back to its own rule.
 */
#include "core/watch/FavoritesLook.h"

#include "core/search/ItemListColumns.h"
#include "core/search/ItemListModel.h"
#include "core/search/ItemListRow.h"
#include "core/shopping/SimpleItem.h"

QVariant TFavoritesLook::Style(const TItemListRow& row, int column, int role,
                               const QDateTime& now) const {
  using C = TItemListColumns;
  using M = TItemListModel;
  const TSimpleItem* item = row.Subject;
  if (!row.IsListing() || !item) return QVariant();
  const QDateTime& end = item->EndTime;
  switch (role) {
    case M::TextColorRole: {
      // Ended grey applies to every column; the today and tomorrow colours apply only to the
      // time-left and end columns.
      if (end.isValid() && now > end) return kEndedText;
      if (!end.isValid() || (column != C::Left && column != C::End)) return QVariant();
      const QDate day = end.toLocalTime().date();
      const QDate today = now.toLocalTime().date();
      if (day == today) return kTodayText;
      if (day == today.addDays(1)) return kTomorrowText;
      return QVariant();
    }
    case M::BackgroundColorRole: {
      const QString& bidder = item->HighBidder.UserID;
      if (EBayUserName.isEmpty() || bidder.compare(EBayUserName, Qt::CaseInsensitive) != 0)
        return QVariant();
      // At the exact end time the background already shows the ended colour, while the text turns
      // grey only after it.
      return end.isValid() && now >= end ? kLeadingEnded : kLeadingRunning;
    }
    case M::ImageIndexRole:
      if (column != C::Title) return QVariant();
      // The pending image wins over the comment image when both apply.
      if (IsPending && IsPending(item->ItemID())) return kPendingImage;
      if (HasComment && HasComment(item->ItemID())) return kCommentImage;
      return QVariant();
    default:
      return QVariant();
  }
}
