#include "core/search/ViewedItems.h"

#include "core/app/Clock.h"
#include "core/shopping/SimpleItem.h"

#include <climits>

namespace {

bool HasEnded(const TSimpleItem& item, const QDateTime& now) {
  return item.EndTime.isValid() && item.EndTime <= now;
}

}  // namespace

TViewedItems::TViewedItems() = default;
TViewedItems::~TViewedItems() = default;

void TViewedItems::RecordViewed(const TSimpleItem& item) {
  // A listing without an end time was never completed by eBay's answer; the
  // side bar could show nothing sensible for it.
  if (!item.EndTime.isValid() || item.ItemID().isEmpty()) return;
  const QByteArray itemID = item.ItemID();
  if (CountNewViews && !FViewedItems.contains(itemID) && FViewedCount < INT_MAX) ++FViewedCount;
  auto copy = std::make_shared<TSimpleItem>();
  copy->Assign(item);
  FViewedItems.insert(itemID, std::move(copy));
  FViewedOrder.append(itemID);
  if (OnAddThumb) OnAddThumb(itemID, item.GalleryURL);
}

bool TViewedItems::IsViewed(const QByteArray& itemID) const {
  const QByteArray trimmed = itemID.trimmed();
  return !trimmed.isEmpty() && FViewedItems.contains(trimmed);
}

const TSimpleItem* TViewedItems::ViewedItem(const QByteArray& itemID) const {
  const auto it = FViewedItems.constFind(itemID);
  return it == FViewedItems.constEnd() ? nullptr : it.value().get();
}

int TViewedItems::CountEndedViewed() const {
  const QDateTime now = QuarnClock::NowEBayOrLocal();
  int count = 0;
  for (const auto& item : FViewedItems)
    if (HasEnded(*item, now)) ++count;
  return count;
}

void TViewedItems::ClearEndedViewed() {
  const QDateTime now = QuarnClock::NowEBayOrLocal();
  // In the order they were opened; the copy goes with the first place, so a
  // number opened twice is found once.
  QList<QByteArray> ended;
  for (const QByteArray& itemID : std::as_const(FViewedOrder)) {
    const auto it = FViewedItems.constFind(itemID);
    if (it == FViewedItems.constEnd() || !HasEnded(*it.value(), now)) continue;
    if (OnHideThumb) OnHideThumb(itemID);
    FViewedItems.erase(it);
    ended.append(itemID);
  }
  // Only the first place of each: as DeleteViewed does.
  for (const QByteArray& itemID : std::as_const(ended))
    FViewedOrder.removeOne(itemID);
}

void TViewedItems::ClearAllViewed() {
  if (OnClearThumbs) OnClearThumbs();
  FViewedOrder.clear();
  FViewedItems.clear();
}

void TViewedItems::DeleteViewed(const QByteArray& itemID) {
  // The first place only: the later ones of a number opened twice stay.
  FViewedOrder.removeOne(itemID);
  if (!FViewedItems.remove(itemID)) return;
  if (OnHideThumb) OnHideThumb(itemID);
}
