#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#include "core/shopping/ShoppingEnums.h"
#include "core/watch/FavoriteFolders.h"
#include "core/watch/Favorites.h"

class THTTPThreadManager;
class TItemListModel;
class TMultipleItemsDetailDataRequest;
class TSimpleItem;
class TSimpleItemList;

// The watch list without a window: the store of watched numbers with their
// comments and folders, and the listings that eBay sends for them. Nothing of
// a listing is stored: the numbers of the store are asked for again at every
// start, in multiple-item calls, and a listing appears when its answer comes.
// The favourites tab shows what this holds; the main window adds and removes
// through it.
class TFavoritesSession : public QObject {
  Q_OBJECT
 public:
  // scheduler: where the calls run (nullptr: the listings are never asked for).
  TFavoritesSession(THTTPThreadManager* scheduler, int siteID,
                    const TFavoriteCaptions& captions = TFavoriteCaptions(),
                    QObject* parent = nullptr);
  ~TFavoritesSession() override;

  TFavorites& Store() { return FStore; }
  const TFavorites& Store() const { return FStore; }
  TFavoriteFolders& Folders() { return FFolders; }
  TSimpleItemList& Items() const { return *FItems; }
  int SiteID() const { return FSiteID; }
  void SetSiteID(int siteID) { FSiteID = siteID; }
  // The first call for watched listings (at a normal start the one that
  // loads the store) has been answered in full.
  bool Loaded() const { return FLoaded; }

  // A new multiple-item call with the details a watched listing shows.
  std::unique_ptr<TMultipleItemsDetailDataRequest> CreateFavoritesRequest();
  // Reads the store and asks for all its listings in one run of calls. A
  // missing file is an empty watch list.
  void LoadFavorites(const QString& fileName);
  // Writes the store (see TFavorites::Save); hasRows: listings are shown.
  bool SaveFavorites(const QString& fileName, bool hasRows, QString* error = nullptr);

  // Watches the number and asks for its listing (unless it is here already).
  void AddFavorite(const QByteArray& itemID);
  // Stops watching; the listing stays in the list, for its row to go.
  void DeleteFavorite(const QByteArray& itemID);
  // Asks for the listing's data again; false when it has not arrived.
  bool Update(const QByteArray& itemID);
  // Shows the rows of model that belong under the chosen node of the folder
  // tree (nullptr: All) at the moment now, and hides the others.
  void ApplyFolderFilter(TItemListModel& model, const TTreeNode* chosen, const QDateTime& now);

 Q_SIGNALS:
  // A watched listing arrived (a row for it is due).
  void ItemAdded(TSimpleItem* item);
  void ItemChanged(TSimpleItem* item, TItemChangeKind kind);
  void LoadedChanged();

 private:
  THTTPThreadManager* FScheduler;
  int FSiteID;
  TFavoriteFolders FFolders;
  TFavorites FStore{FFolders};
  std::unique_ptr<TSimpleItemList> FItems;
  bool FLoaded = false;
};
