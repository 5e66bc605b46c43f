/*
 * Ties the favourites store and folder tree to an item list that fetches listing details through
 * the scheduler. Loading and adding numbers queue detail requests built by CreateFavoritesRequest,
 * and the item list's callbacks are forwarded as Qt signals. The first finished request sets
 * FLoaded once. Without a scheduler the store still changes but nothing is fetched.
 * ApplyFolderFilter turns the chosen tree node into row visibility on a list model.
 */
#include "core/watch/FavoritesSession.h"

#include <QPointer>

#include "core/search/ItemListModel.h"
#include "core/shopping/MultipleItemsDetailDataRequest.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"

TFavoritesSession::TFavoritesSession(THTTPThreadManager* scheduler, int siteID,
                                     const TFavoriteCaptions& captions, QObject* parent)
    : QObject(parent),
      FScheduler(scheduler),
      FSiteID(siteID),
      FFolders(captions),
      FItems(std::make_unique<TSimpleItemList>(scheduler)) {
  // The favourites ask for their details themselves, with more of them.
  FItems->SetAutoFetchDetails(false);
  FItems->OnItemAdded = [this](TSimpleItemList*, int, TSimpleItem* item) {
    Q_EMIT ItemAdded(item);
  };
  FItems->OnItemChanged = [this](TSimpleItemList*, TItemChangeKind kind, TSimpleItem* item, int) {
    Q_EMIT ItemChanged(item, kind);
  };
}

TFavoritesSession::~TFavoritesSession() {
  // The callbacks capture this; clearing them before CancelAll keeps FItems from calling into the
  // session from here on.
  FItems->OnItemAdded = nullptr;
  FItems->OnItemChanged = nullptr;
  FItems->CancelAll();
}

std::unique_ptr<TMultipleItemsDetailDataRequest> TFavoritesSession::CreateFavoritesRequest() {
  auto request = std::make_unique<TMultipleItemsDetailDataRequest>();
  request->SiteID = FSiteID;
  for (const char* part : {"Details", "ItemSpecifics", "ShippingCosts"})
    request->IncludeSelector.Add(QLatin1String(part));
  // The QPointer check skips the callback once the session is gone. FLoaded only goes from false
  // to true, so LoadedChanged is emitted at most once per session.
  QPointer<TFavoritesSession> self(this);
  request->OnFinished = [self](TBaseMultipleItemsRequest*) {
    if (!self || self->FLoaded) return;
    self->FLoaded = true;
    Q_EMIT self->LoadedChanged();
  };
  return request;
}

void TFavoritesSession::LoadFavorites(const QString& fileName) {
  QString error;
  const QList<QByteArray> numbers = FStore.Load(fileName, &error);
  if (!error.isEmpty()) qWarning("The watch list cannot be read: %s", qPrintable(error));
  // A missing file, a read error or an empty list sends no request; the error is only logged, not
  // returned.
  if (numbers.isEmpty() || !FScheduler) return;
  // One run: every number goes out together, in calls of the batch size.
  FItems->ItemItemizeBegin(CreateFavoritesRequest().release());
  for (const QByteArray& number : numbers)
    FItems->ItemItemize(number);
  FItems->ItemItemizeEnd();
}

bool TFavoritesSession::SaveFavorites(const QString& fileName, bool hasRows, QString* error) {
  return FStore.Save(fileName, hasRows, error);
}

void TFavoritesSession::AddFavorite(const QByteArray& itemID) {
  if (itemID.isEmpty()) return;
  // A number already in the item list is not fetched again. The store is updated either way, and
  // Add ignores a number that is already watched.
  if (FScheduler && !FItems->FindByID(itemID)) {
    FItems->ItemItemizeBegin(CreateFavoritesRequest().release());
    FItems->ItemItemize(itemID);
    FItems->ItemItemizeEnd();
  }
  FStore.Add(itemID);
}

void TFavoritesSession::DeleteFavorite(const QByteArray& itemID) {
  // Only the store and the folders forget the number; its listing stays in FItems.
  FStore.Remove(itemID);
}

bool TFavoritesSession::Update(const QByteArray& itemID) {
  TSimpleItem* item = FItems->FindByID(itemID);
  if (!item || !FScheduler) return false;
  item->Update();
  return true;
}

void TFavoritesSession::ApplyFolderFilter(TItemListModel& model, const TTreeNode* chosen,
                                          const QDateTime& now) {
  const TFavoriteDirNode* node = TFavoriteFolders::DirNode(chosen);
  // A node that is not a folder-tree node falls back to All, which shows every row.
  if (!node) node = FFolders.Node(TFavoriteNodeKind::All);
  const QSet<QByteArray> sorted = FFolders.Union();
  // The union is computed once for the whole pass. Each row's current visibility goes in as
  // shownNow, so Automatic folders keeps it.
  model.ApplyFolderVisibility([&](const TItemListRow& row) {
    return TFavoriteFolders::Visible(*node, row.Subject->ItemID(), row.Subject->EndTime, now,
                                     !row.FolderHidden, sorted);
  });
}
