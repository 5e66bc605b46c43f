#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "core/script/TabScripts.h"
#include "core/search/DisplaySettings.h"
#include "core/search/FrameStatus.h"
#include "core/search/GalleryFeed.h"
#include "core/search/SearchSession.h"
#include "core/shopping/SearchKind.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class EShopping;
class TItemListFrame;
class TSearchAction;
class TBaseSearchRequest;
class TSimpleItem;
class TListingSource;
class TSimpleItemList;
class TSiteSelector;
class TCategoryTreePanel;
class TFilterPanel;
class TSearchOptionsView;
class TPanelStack;
class TGalleryView;
class TThumbList;
class THTTPImageWrapper;
class THTMLDocument;
class TAttributePage;
class TSettings;
enum class TSettingKey;
struct TWebPage;

// A search tab. The main window holds several in its tab strip; each owns its
// inputs, its search session and its result list. It turns the inputs into a
// search action and shows what its session does with it: the pages of a
// sequence, the listings completed by detail calls, the progress in Status
// and through the signals.
class TEBayFrame : public QWidget {
  Q_OBJECT
 public:
  // What a tab is made with: where listings come from and how it asks.
  struct TContext {
    // The program's live settings, which the tab follows while it lives
    // (display, sequence size, gallery border); nullptr: the values below stay.
    TSettings* LiveSettings = nullptr;
    std::shared_ptr<TListingSource> Source;
    TSearchSettings Settings;
    TDisplaySettings Display;
    int DefaultSiteID = 77;
    // Where the input histories and filter lists live (with a trailing "/");
    // empty: they are kept only while the tab lives.
    QString SettingsFolder;
    // The gallery: the picture cache its thumbnails come from (nullptr: none),
    // the page it shows them in, their two sizes and their border width.
    THTTPImageWrapper* Pictures = nullptr;
    QString GalleryTemplate;
    TThumbSizes ThumbSizes;
    int ThumbsBorderSize = 2;
    // The script modules (no folder: the tab has none).
    TTabScripts::TSettings Scripts;
    // Where this run keeps its attribute forms (with a trailing "/").
    QString CacheFolder;
  };

  // The longest attribute form the attribute page shows (the embedded page
  // takes up to 2 MB of text at once).
  static constexpr int kMaxAttributeFormChars = 1'000'000;
  // Input histories are kept to this many entries.
  static constexpr int kHistoryLimit = 100;

  // What the tab needs of the main window; an unset service does nothing.
  struct THost {
    std::function<void(const QString& text, TEBayFrame* tab)> AddAlertMessage;
    // Opens an item's page (in a new browser tab when asked).
    std::function<void(const QString& address, bool newTab)> OpenItemPage;
    // A script module failed during a user action: the user is told.
    std::function<void(const QString& message)> ShowScriptError;
    std::function<void(const TSearchAction& action)> AddToHistory;
    std::function<void(const TSearchAction& action)> RunInNewTab;
    std::function<void(const TSimpleItem& item)> RecordViewed;
    std::function<bool(const QByteArray& itemID)> IsListed;
    std::function<void(const QByteArray& itemID)> AddListed;
    std::function<bool(const QByteArray& itemID)> IsViewed;
    std::function<void(const TSearchAction& action)> AddToSavedSearches;
    std::function<bool(const QByteArray& itemID)> IsFavorite;
    std::function<void(const QByteArray& itemID)> AddFavorite;
    std::function<void(const QByteArray& itemID)> DeleteFavorite;
    std::function<QStringList()> FavoriteFolderNames;
    // Into the named folder; nullptr: the user names one.
    std::function<void(const QByteArray& itemID, const QString* folder)> AddFavoriteToFolder;
  };

  explicit TEBayFrame(const TContext& context, QWidget* parent = nullptr);
  ~TEBayFrame() override;

  THost Host;

  TSearchSession& Session() const { return *FSession; }
  TFrameStatus& Status() { return FSession->Status(); }
  const TFrameStatus& Status() const { return FSession->Status(); }
  TSimpleItemList* Items() const;
  TItemListFrame* ListView() const { return FListView; }
  const TSearchAction* CurrentAction() const { return FSession->Action(); }
  int SiteID() const { return FSiteID; }
  void SetSiteID(int siteID);
  int CurrentSequence() const { return FSession->CurrentSequence(); }
  bool GalleryEnabled() const { return FGalleryEnabled; }
  bool Busy() const { return FBusy; }
  // The full caption of the current search; empty before the first search.
  virtual QString CurrentActionCaption() const;

  // The main window tells the tab when it becomes visible or hidden.
  virtual void Shown() {}
  virtual void Hidden() {}

  // A new action from the search page's inputs (keyword or seller page).
  std::unique_ptr<TSearchAction> BuildSearchAction();
  // The search button: with Ctrl the action runs in a new tab, otherwise here.
  void SearchButtonClick(Qt::KeyboardModifiers modifiers);
  // Runs an action here; Alt held turns the gallery off for this search. An
  // action that cannot be run (damaged) runs nothing and says why; false then.
  bool RunSearchAction(const TSearchAction& action,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void SearchKeywords(const QString& query, qint64 categoryID = 0);
  // Fills the search page from a stored search without running it (site,
  // category, keywords and options, or the seller); false when the action
  // holds no search that can be shown.
  bool LoadSearchAction(const TSearchAction& action);
  void SearchSeller(const QString& sellerID);
  // A search in one category of the tab's site; with newTab in a new tab.
  void SearchCategory(const QByteArray& categoryID, bool newTab = false);
  // Opens the category tree at the category; false when the site has no such one.
  bool SelectCategory(const QByteArray& categoryID);
  // Shows a category's attribute search form on the attribute page: the
  // run's cached form, or one the attribute worker makes from the category's
  // listing page (fetched now).
  void ShowAttributeForm(const QByteArray& categoryID);
  TAttributePage* AttributePage() const { return FAttributePage; }
  // Whether the attribute page is the search page in front.
  bool AttributePageShown() const;
  // The add-to-saved-searches button: the search of the inputs, or the
  // attribute form's (submitted for saving) when the attribute page is shown.
  void AddSearchToSavedSearches();
  // Opens the category finder for this tab (the category search box's button).
  void FindCategory();
  TCategoryTreePanel* CategoryPanel() const { return FCategoryPanel; }
  TGalleryView* GalleryView() const { return FGalleryView; }
  TThumbList* Thumbs() const;
  TGalleryFeed* GalleryFeed() const { return FGalleryFeed; }
  // The gallery's thumbnail size: large or small (the two size buttons).
  void SetGalleryLarge(bool large);
  void SetGalleryShowBlanks(bool show);
  // Sorts the list; with Ctrl the gallery takes the list's order too.
  void SortList(Qt::KeyboardModifiers modifiers);
  // Shows the hint of a gallery thumbnail beside it (the mouse rests on it).
  void ShowThumbHint(const QByteArray& itemID);
  void HideThumbHint();
  TFilterPanel* FilterPanel() const { return FFilterPanel; }

  void RunSequence(int n);
  virtual void RefreshSequence();
  virtual void CancelSearch();
  void ClearResults();
  // Opens a listing: selects its row and records it as viewed.
  void NavigateItem(const QByteArray& itemID, bool newTab = false);
  // The address of an item's page on the tab's site, from the EBayCommon
  // module ("" without it; a module error is reported and gives "").
  QString ItemAddress(const QByteArray& itemID);
  TTabScripts& Scripts() { return *FScripts; }
  // The menu of a listing (its row or its thumbnail) at a screen position.
  void OpenItemContextMenu(const QByteArray& itemID, const QPoint& globalPos);
  // Copies what a new tab takes over from this one: the column widths and
  // panels, the list's columns and sort, the filter rules, the histories and
  // the site.
  virtual void CopyStateTo(TEBayFrame* other);
  // The tab's layout ("Panels", the panel stack, "ItemList") in an INI file,
  // and the histories and filter lists beside it in the settings folder.
  virtual void SaveState(const QString& fileName);
  virtual void LoadState(const QString& fileName);

  // The widgets, by their component names.
  QTabWidget* ControllerPageControl;  // the left column: search and gallery pages
  QWidget* EBayControllerTabSheet;
  QWidget* GalleryTabSheet;
  QToolButton* GalleryTinyThumbsButton;
  QToolButton* GalleryBigThumbsButton;
  QToolButton* GalleryShowBlankImagesButton;
  QToolButton* GallerySortRefreshButton;
  QToolButton* SiteSelectorButton;
  TPanelStack* PanelStack;
  QSplitter* MainSplitter;  // the left column and the result list
  QTabWidget* SearchModePages;
  QWidget* SearchModeDefaultTabSheet;
  QWidget* SearchModeSellerTabSheet;
  QWidget* SearchModeAttributeTabSheet;
  QToolButton* AddSearchToSearchFavoritesButton;
  QComboBox* STDQueryEdit;
  QCheckBox* STDSearchDescriptionCheck;
  QCheckBox* STDSearchInKatCheck;
  TSearchOptionsView* STDOptionsTree;
  QComboBox* SellerEdit;
  QPushButton* SearchButton;
  QPushButton* ResetButton;
  QWidget* ListControllerPanel;  // the tools above the list
  QWidget* SequencePanel;
  QToolButton* SortRefreshButton;
  std::array<QToolButton*, 4> ListModeButtons{};  // by TItemListModel::TListMode
  QToolButton* PrintItemsButton;
  QToolButton* BrowserSwitchSizeButton;
  // The listing the item menu was opened for.
  QByteArray ContextItemNumber;
  QToolButton* SequenceBackButton;
  QComboBox* SequenceList;
  QToolButton* SequenceNextButton;

 Q_SIGNALS:
  void OnCaptionChange(TEBayFrame* tab, TSearchKind kind, const QString& caption);
  void OnBusyChange(TEBayFrame* tab, bool busy);
  void OnSearchBegin(TEBayFrame* tab);
  void OnSearchEnd(TEBayFrame* tab);

 protected:
  virtual void SearchStarted();
  virtual void SearchFinished();
  virtual void ItemAdded(int index, TSimpleItem* item);
  virtual void ListCleared();
  virtual void FirstPageReceived();
  void SetBusy(bool busy);
  void SetCaption(TSearchKind kind, const QString& caption);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A live setting changed: the tab shows and uses the new value (a running
  // search keeps its sequence size; the next one takes the new).
  void FollowSetting(const TSettings& settings, TSettingKey key);
  void BuildSearchPage(QWidget* column);
  void BuildListTools(QWidget* column);
  void BuildGalleryPage(const TContext& context);
  void BindGallery();
  quint8 ThumbState(const QByteArray& itemID, quint8 current) const;
  int LeftColumnWidth() const;
  void SetLeftColumnWidth(int width);
  void BindSession();
  void ShowActionInputs();
  void ShowRequestInputs(const TBaseSearchRequest* request);
  void UpdateSequenceControls();
  void ChooseSequence(int n);
  void ResetSearchPage();
  void SiteChanged();
  QByteArray ActionCategory() const;
  void AttributeFormReady(const QByteArray& categoryID, const QString& file, TWebPage& page);
  void AttributeFormSubmitted(const QString& address, std::shared_ptr<THTMLDocument> document,
                              bool forSaving, Qt::KeyboardModifiers modifiers);
  void ShowScriptError(const QString& message);

  std::unique_ptr<TSearchSession> FSession;
  TItemListFrame* FListView = nullptr;
  TSiteSelector* FSiteSelector = nullptr;
  TCategoryTreePanel* FCategoryPanel = nullptr;
  TFilterPanel* FFilterPanel = nullptr;
  TGalleryView* FGalleryView = nullptr;
  TGalleryFeed* FGalleryFeed = nullptr;
  TThumbSizes FThumbSizes;
  TGalleryColumnWidths FGalleryWidths;
  int FSiteID = 77;
  std::unique_ptr<TTabScripts> FScripts;
  std::shared_ptr<TListingSource> FSource;
  QString FCacheFolder;
  TAttributePage* FAttributePage = nullptr;
  QByteArray FFormCategory;  // the category whose form the attribute page is to show
  QString FSettingsFolder;
  bool FGalleryEnabled = true;
  bool FBusy = false;
  bool FUpdatingSequenceList = false;
};
