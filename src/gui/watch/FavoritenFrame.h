#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/search/DisplaySettings.h"
#include "core/search/GalleryFeed.h"
#include "core/watch/AuctionAlarm.h"
#include "core/watch/FavoritesLook.h"
#include "core/watch/FavoritesSession.h"
#include "gui/watch/AuctionAlarmWindow.h"

class QLabel;
class QSplitter;
class QToolButton;
class QTreeView;
class THTTPImageWrapper;
class THTTPThreadManager;
class TGalleryView;
class TItemListFrame;
class TPanelStack;
class TSimpleItem;
class TThumbList;
class TTreeNode;

// The watch list: the watched listings in the result list, chosen by the
// folder tree on the left, with their gallery below it. It holds no search
// page: listings come from the favourites session, which asks eBay for the
// stored numbers at start-up and for every number added later.
class TSettings;
enum class TSettingKey;

class TFavoritenFrame : public QWidget {
  Q_OBJECT
 public:
  struct TContext {
    // The program's live settings, which the watch list follows while it
    // lives (alarm, display, the user's name, gallery border); nullptr: the
    // values below stay.
    ::TSettings* LiveSettings = nullptr;
    THTTPThreadManager* Scheduler = nullptr;
    THTTPImageWrapper* Pictures = nullptr;
    QString GalleryTemplate;
    TThumbSizes ThumbSizes;
    int ThumbsBorderSize = 2;
    TDisplaySettings Display;
    int SiteID = 77;
    QString EBayUserName;
    TAlarmWatch::TSettings Alarm;
    TAuctionAlarm::TSettings AlarmWindow;
  };
  // A sorted gallery that took longer than this is no longer sorted by itself.
  static constexpr qint64 kGallerySortLimitMs = 1000;

  explicit TFavoritenFrame(const TContext& context, QWidget* parent = nullptr);
  ~TFavoritenFrame() override;

  TFavoritesSession& Session() { return *FSession; }
  TItemListFrame* ListView() const { return FListView; }
  TGalleryView* GalleryView() const { return FGalleryView; }
  // The alarm and alarm window settings of the live settings; a configured
  // sound that is not there gives way to the shipped one.
  static TAlarmWatch::TSettings AlarmSettingsOf(const ::TSettings& settings);
  static TAuctionAlarm::TSettings AlarmWindowSettingsOf(const ::TSettings& settings);
  TThumbList* Thumbs() const;

  // --- what the main window and the search tabs use ---
  void AddFavorite(const QByteArray& itemID);
  // Watches the number and puts it into folder; without one the user is
  // asked for a folder name (an existing folder of that name is taken, else
  // one is made; no name: the listing stays unsorted).
  void AddFavoriteToFolder(const QByteArray& itemID, TTreeNode* folder);
  void PutIntoFolder(const QByteArray& itemID, TTreeNode* folder);
  void DeleteFavorite(const QByteArray& itemID);
  // A row for the number has arrived.
  bool IsFavorite(const QByteArray& itemID) const;
  // Asks for a comment; the text when confirmed.
  std::optional<QString> EditComment(const QByteArray& itemID);
  void ApplyFolderFilter();
  void LoadFavorites(const QString& fileName);
  bool SaveFavorites(const QString& fileName, QString* error = nullptr);
  void SaveState(const QString& fileName);
  void LoadState(const QString& fileName);

  // --- the checked rows and their bar ---
  void RefreshFavorites();
  void CheckEndedItems();
  void DeleteCheckedItems();
  void CommentCheckedItems();
  void RefreshCheckedItems();
  void DeselectCheckedItems();
  void UpdateCheckActions();
  void SortFavoritesGallery();
  bool GallerySortDisabled() const { return FGallerySortDisabled; }

  // Rows dragged from the list dropped on a node of the folder tree: the
  // checked rows when the focused row is checked, else the focused row; onto
  // a folder they are added to it, onto Unsorted they leave the chosen
  // folder. False when the node takes no rows.
  bool DropRowsOnFolder(TTreeNode* target);
  // The numbers a drag from the list carries, by the rule above.
  QList<QByteArray> DraggedItemIDs() const;

  // The alarm's rules run every ten seconds; here at once (tests).
  void AlarmTick();
  // Opens the alarm window of a watched listing.
  TAuctionAlarm* LaunchAlarm(const QByteArray& itemID);
  const TAlarmWatch& Alarms() const { return FAlarms; }

  // Asks the user for a line of text (a folder name, a comment); nullopt:
  // cancelled. Replaceable, so tests answer without a dialog.
  std::function<std::optional<QString>(const QString& title, const QString& prompt,
                                       const QString& text)>
      AskText;
  // The moment the folder and alarm rules go by (the eBay clock by default).
  std::function<QDateTime()> Now;

  // The widgets, by their component names.
  TPanelStack* PanelStack;
  QTreeView* FavoriteDirsTree;
  QToolButton* CreateFavoriteFolderButton;
  QToolButton* RefreshFavoritesButton;
  QToolButton* CheckEndedItemsButton;
  QWidget* CheckActionsGroupPanel;
  QToolButton* DeleteCheckedItemsButton;
  QToolButton* CommentCheckedItemsButton;
  QToolButton* RefreshCheckedItemsButton;
  QToolButton* DeselectCheckedItemsButton;
  QTimer ItemAlarmTimer;
  // The comment of the row whose title image the mouse is on.
  QLabel* CommentHint;
  // The mouse moved to pos (the list's viewport): the comment hint follows.
  void HoverAt(const QPoint& pos);

 Q_SIGNALS:
  // A notice for the main window's alert list.
  void AlertMessage(const QString& text, bool showAlways);
  // A watched auction is about to end.
  void AlarmDue(TSimpleItem* item);
  // The watch list changed: search tabs repaint their watched rows.
  void FavoritesChanged(const QByteArray& itemID);
  // A listing is to be opened (a thumbnail or row was clicked).
  void OpenItem(const QByteArray& itemID);

 private:
  void FollowSetting(const ::TSettings& settings, TSettingKey key);
  void BuildLeftColumn(const TContext& context);
  void BuildListArea(QWidget* area);
  void ItemArrived(TSimpleItem* item);
  TTreeNode* FocusedFolderNode() const;
  void OpenFolderMenu(const QPoint& at);
  void OpenItemMenu(const QByteArray& itemID, const QPoint& at);
  void CreateFolderAsked();
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void HideCommentHint();

  std::unique_ptr<TFavoritesSession> FSession;
  TItemListFrame* FListView = nullptr;
  TGalleryView* FGalleryView = nullptr;
  TGalleryFeed* FGalleryFeed = nullptr;
  QSplitter* FSplitter = nullptr;
  TFavoritesLook FLook;
  TAlarmWatch FAlarms;
  TAlarmWatch::TSettings FAlarmSettings;
  TAuctionAlarm::TSettings FAlarmWindow;
  THTTPImageWrapper* FPictures = nullptr;
  bool FGallerySortDisabled = false;
  // Listings arrive by the hundred at start-up: the list (and the gallery)
  // is sorted once per turn of the event loop, not once per listing.
  QTimer FSortTimer;
  QByteArray FCommentHintID;  // the row last hinted
};
