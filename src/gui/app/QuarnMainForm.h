#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/search/ListedItemIDs.h"
#include "core/search/SearchActionList.h"
#include "core/search/ViewedItems.h"
#include "core/shopping/ListingSource.h"
#include "gui/app/AlertWindow.h"
#include "gui/search/EBayFrame.h"

class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QSystemTrayIcon;
class TTerminationSignals;
class TAlertWindow;
class TCategoryTreeLookup;
class TEBayFrame;
class TFavoritenFrame;
class TMakerSteps;
class TNetMonitorForm;
class TQuarnConfigForm;
class TQuarnWizardForm;
class TNagScreen;
class TStartupSequence;

// The program's main window. Creating it and calling RunStartup() brings the
// program up (the start-up sequence); destroying it runs the close-down
// sequence, which writes the settings back. It holds the two units (search
// tabs and watch list), the side bar, the status bar and the notifications,
// and offers the services the tabs use.
class TQuarnMainForm : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    QString ProgramFolder;
    QString TempFolder;  // empty: the system's temporary folder
    QStringList Arguments;
  };

  explicit TQuarnMainForm(Options options, TNagScreen* nag = nullptr, QWidget* parent = nullptr);
  ~TQuarnMainForm() override;

  // Runs the start-up sequence. False when the start failed or was aborted;
  // StartupError() then holds the message, if any.
  bool RunStartup();
  QString StartupError() const { return StartupError_; }

  // The window title of a running program; the program's name leads it
  // unless the platform adds it at the end (it has the display name Quarn).
  static QString BuildCaption();
  // A tab strip caption: the first 40 characters of the caption and "..."
  // when it is longer, with "&" doubled (the tab strip would take a single
  // one for a mnemonic).
  static constexpr int kTabCaptionLength = 40;
  static QString ShortCaption(const QString& caption);
  // The tab strip's icon of a kind of search (category, keyword, seller,
  // attribute search); none for the others.
  static QIcon SearchTypeIcon(TSearchKind kind);

  // Brings the window to the front (asked by a second instance).
  void BringToFront();

  // Search tabs. The factory makes the tabs (tests may put in their own).
  std::function<TEBayFrame*(QWidget* parent, const TEBayFrame::TContext& context)> SearchTabFactory;
  // What a new tab is made with: the program's listing source and settings.
  TEBayFrame::TContext SearchTabContext() const;
  // A new search tab after the others, made the current one unless `select` is false.
  TEBayFrame* NewSearchTab(bool select = true);
  TEBayFrame* CurrentSearchTab() const;
  TEBayFrame* SearchTabAt(int index) const;
  int SearchTabCount() const;
  void SelectSearchTab(int index);
  void CloseSearchTab(int index);
  QTabBar* TabStrip() const { return EBayTabSet; }

  void ShowSearchUnit();
  void ShowFavoritesUnit();
  bool SearchUnitShown() const;

  void AddAlertMessage(const QString& text, QWidget* tab, bool showAlways, TAlertKind kind);
  TAlertWindow* Alerts() const { return AlertWindow; }

  bool FullScreenOn() const { return FullScreen_; }
  void SetFullScreen(bool on);

  // Fills the status bar from the visible tab's status and the clock.
  void UpdateStatusBar();
  QString StatusPanelText(int panel) const;
  int StatusPanelProgress(int panel) const;

  // Item numbers seen in any result list, this run and before.
  bool IsListed(const QByteArray& itemID) const { return ListedItemIDs.IsListed(itemID); }
  void AddListed(const QByteArray& itemID) { ListedItemIDs.AddListed(itemID); }
  TListedItemIDs ListedItemIDs;
  // The searches run so far (all sessions), the saved searches, and the
  // listings opened in this run.
  TSearchActionList SearchHistory;
  TSearchActionList SearchFavorites;
  TViewedItems ViewedItems;

  // Writes the history, the watch list and the saved searches; at close it may
  // first offer to forget ended viewed listings. The files that could not be
  // written, with why.
  QStringList SaveCriticalData(bool askToClear);

  // The regions, by their component names.
  QWidget* TopPanel;
  QToolButton* UnitEBayButton;
  QToolButton* UnitFavoritesButton;
  QToolButton* FullScreenButton;
  QToolButton* MinimizeToTrayCaptionButton;
  QSystemTrayIcon* QuarnTrayIcon;
  // Hides the window behind the tray icon; a click on the icon brings it back.
  void MinimizeToTray();
  void RestoreFromTray();
  bool InTray() const;
  // Tests: use the tray even where the desktop reports none.
  bool ForceTray = false;
  QWidget* WindowRootCommandsPanel;
  QToolButton* QuarnCloseButton;
  QToolButton* QuarnMinimizeButton;
  QToolButton* ActivityButton;
  QToolButton* SearchFavoritesButton;
  QToolButton* BewertungButton;
  QToolButton* QuarnConfigButton;
  QToolButton* HelpButton;
  QToolButton* ProcessCancelButton;
  QToolButton* EBayViewRefreshButton;
  QToolButton* ToolsButton;
  QMenu* ToolsMenu;
  QAction* TMINetMontor;
  QAction* TMIShowMessageWindow;
  QAction* TMIReloadScripts;
  QWidget* EBayPanel;
  QToolButton* NewEBayFrameButton;
  QTabBar* EBayTabSet;
  QStackedWidget* MainPanel;
  QWidget* FavoritesFrame;  // the watch list (a placeholder until the start-up builds it)
  // The watch list; nullptr before the start-up has built it.
  TFavoritenFrame* FavoritesTab() const { return Favorites_; }
  // The watch list's operations for the rest of the program; without a watch
  // list they do nothing and nothing is watched.
  void AddFavorite(const QByteArray& itemID);
  void DeleteFavorite(const QByteArray& itemID);
  bool IsFavorite(const QByteArray& itemID) const;
  QWidget* SideBarGroupPanel;
  QSplitter* SidebarSplitter;
  TAlertWindow* AlertWindow;
  QTimer UpdateEBayStatusBarTimer;
  QTimer SaveCriticalDataTimer;
  // The settings dialog, modal; OK puts its values into the live settings.
  void OpenSettings();
  // Keeps a copy of the search among the saved searches; one that is there
  // already (the same search, at any depth) is not kept twice: a notification
  // says so. True when it was added.
  bool AddToSavedSearches(const TSearchAction& action);
  // The help button: the manual of the interface's language (HELP_FILE, in
  // the shipped data) with the desktop's handler; a missing manual is named.
  void ShowManual();
  // Hands the manual's address to the system (default: QDesktopServices);
  // tests replace it.
  std::function<bool(const QUrl& address)> OpenManual;
  // Runs the settings dialog (default: exec); tests answer it instead.
  std::function<int(TQuarnConfigForm& dialog)> ExecSettingsDialog;
  // Runs the first-run wizard (default: exec); tests answer it instead.
  std::function<int(TQuarnWizardForm& wizard)> ExecWizard;
  // The network monitor; a second call shows the open one.
  void OpenNetMonitor();
  TNetMonitorForm* NetMonitor() const;
  // The maker's server: log-on, modules, schema, token refresh, log-off.
  TMakerSteps& Maker() const { return *Maker_; }
  // Downloads the announced update in its window (10 s after the user's Yes).
  void StartUpdate();
  // The update window opens the downloaded file with this (default: the
  // desktop's handler); tests replace it.
  std::function<bool(const QString& file)> OpenDownloadedFile;
  // Warns the user (folders that cannot be written, files that could not be
  // kept at the close); default: a message box. Tests replace it.
  std::function<void(const QString& text)> WarnUser;
  // Runs the close-down now, without asking anything (a signal, the desktop
  // session ending); later closes do nothing more.
  void CloseDownNow() { CloseDown(false); }
  // A request to end from outside (a termination signal) or from the desktop
  // session (commit data) runs the close-down and ends the event loop.
  void EndOnRequest(TTerminationSignals& signals);
  // What the last close-down could not write (empty: everything was kept).
  const QStringList& CloseDownFailures() const { return CloseDownFailures_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Closing the window runs the close-down sequence (once; the destructor runs
  // it for a window that was never closed, without asking anything).
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr const char* kSessionTabsFile = "SessionTabs.xml";
  void SaveSessionTabs();
  void RestoreSessionTabs();
  std::unique_ptr<TCategoryTreeLookup> CategoryLookup_;
  void CloseDown(bool interactive);
  void BuildTopPanel();
  void BuildBody();
  void BuildStatusBar();
  void ApplyFixedTexts();
  void BuildFavoritesTab();
  // A listing was added to or removed from the watch list: every tab shows it.
  void UpdateListingEverywhere(const QByteArray& itemID);
  void InstallStartupActions(TStartupSequence& seq);
  // The first-run wizard, modal; true when the user finished it.
  bool RunWizard();
  // A listing was opened: it is viewed from now on.
  void RecordViewed(const TSimpleItem& item);
  void RememberNormalBounds();
  void RestoreSession();
  void SaveSession();
  void ApplyUnitSwitch();
  void TabChanged(int index);
  int IndexOfTab(const TEBayFrame* tab) const;
  void ConnectTab(TEBayFrame* tab);

  Options Options_;
  TNagScreen* Nag_ = nullptr;
  QString StartupError_;
  QRect NormalBounds_;
  bool FullScreen_ = false;
  bool ClosedDown_ = false;
  QStringList CloseDownFailures_;
  bool SideBarShown_ = false;
  Qt::WindowStates StateBeforeFullScreen_;
  QPointer<TEBayFrame> ShownTab_;
  TFavoritenFrame* Favorites_ = nullptr;
  TMakerSteps* Maker_ = nullptr;
  QPointer<TNetMonitorForm> NetMonitor_;
  QLabel* StatusTextPanels_[9] = {};
  QProgressBar* StatusProgress_[4] = {};
  std::shared_ptr<TListingSource> ListingSource_;
};
