/*
 * Runs the program's main window: the unit switch between the search tabs and the watch list, the
 * tools and window buttons, the status bar and the notification window. The constructor builds the
 * widgets; the start-up work is a set of numbered actions that InstallStartupActions adds to a
 * TStartupSequence and RunStartup runs, once again after a failed log-on that the user answered
 * with the wizard. The search tabs are TEBayFrame pages in the MainPanel stack, each linked to its
 * header in EBayTabSet through the header's tab data, and the watch list page is created by a
 * start-up action. Close-down runs from closeEvent, the destructor or a termination request, and
 * does its writes only once; two timers refresh the status bar every second and write the lists
 * every five minutes in between.
 */
#include "gui/app/QuarnMainForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app/AppCore.h"
#include "core/app/Clock.h"
#include "core/app/CloseDownSequence.h"
#include "core/app/FormatText.h"
#include "core/app/LanguageTable.h"
#include "core/app/StartupSequence.h"
#include "core/app/TerminationSignals.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageWrapper.h"
#include "core/net/NetworkSettings.h"
#include "core/search/CategoryTreeLookup.h"
#include "core/search/Gallery.h"
#include "core/shopping/Categories.h"
#include "core/shopping/CountryList.h"
#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/ShoppingListingSource.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/shopping/TimeRequest.h"
#include "gui/app/AlertWindow.h"
#include "gui/app/MakerSteps.h"
#include "gui/app/NagScreen.h"
#include "gui/app/NetMonitorForm.h"
#include "gui/app/QuarnApplication.h"
#include "gui/app/UpdateForm.h"
#include "gui/common/HintFilter.h"
#include "gui/common/TranslateComponents.h"
#include "gui/search/EBayFrame.h"
#include "gui/search/ItemListFrame.h"
#include "gui/settings/QuarnConfigForm.h"
#include "gui/settings/QuarnWizardForm.h"
#include "gui/watch/FavoritenFrame.h"

namespace {

// The icon comes from the parent's style, so it follows the desktop theme; a hint is a "#" key
// that the later translation pass replaces, or none.
QToolButton* MakeToolButton(QWidget* parent, const char* name, const char* hint,
                            QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  if (hint) b->setToolTip(QLatin1String(hint));
  b->setIcon(parent->style()->standardIcon(icon));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// Draws a 16 x 16 pixmap: a filled circle in the kind's colour with its letter in bold white
// 10-pixel type. A kind missing from the table gets a null QIcon, which leaves the tab without an
// icon. The pixmap is drawn again on every call.
QIcon TQuarnMainForm::SearchTypeIcon(TSearchKind searchKind) {
  // Category, keyword, seller and attribute searches; the other kinds show none.
  static const struct {
    TSearchKind Kind;
    char Letter;
    QRgb Color;
  } kKinds[] = {{TSearchKind::Category, 'K', 0xFF2E7D32},
                {TSearchKind::Keywords, 'S', 0xFF1565C0},
                {TSearchKind::Seller, 'V', 0xFFEF6C00},
                {TSearchKind::Attributes, 'A', 0xFF6A1B9A}};
  for (const auto& kind : kKinds) {
    if (kind.Kind != searchKind) continue;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgba(kind.Color));
    p.setPen(Qt::NoPen);
    // The half-pixel offset and 15-pixel diameter keep the antialiased edge inside the 16 pixels.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(kind.Letter)));
    return QIcon(pixmap);
  }
  return QIcon();
}

// The order matters: the listing source and Maker_ must exist before any tab is made, because
// SearchTabContext reads both, and the widgets must exist before the notification window and the
// start-up actions use them.
TQuarnMainForm::TQuarnMainForm(Options options, TNagScreen* nag, QWidget* parent)
    : QMainWindow(parent), Options_(std::move(options)), Nag_(nag) {
  setObjectName(QStringLiteral("QuarnMainForm"));
  resize(1100, 760);
  // SearchTabContext hands this shared pointer to every tab, so the source lives as long as the
  // last tab that holds it.
  ListingSource_ = std::make_shared<TShoppingListingSource>(HTTPThreadManager());
  Maker_ = new TMakerSteps(HTTPThreadManager(), this);
  // The scheduler takes every new connection setting while the window lives.
  NetworkSettings::Follow(AppCore().Settings, HTTPThreadManager(), this);
  connect(Maker_, &TMakerSteps::UpdateDue, this, &TQuarnMainForm::StartUpdate);
  // The dialog runners and file openers are replaceable members; the defaults run the dialogs
  // modally and open files through the desktop.
  ExecSettingsDialog = [](TQuarnConfigForm& dialog) { return dialog.exec(); };
  ExecWizard = [](TQuarnWizardForm& wizard) { return wizard.exec(); };
  Maker_->Dialogs.RunWizard = [this] { return RunWizard(); };
  OpenDownloadedFile = [](const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  };
  OpenManual = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
  // During the start-up the window is not yet visible, so the warning box has no parent and is not
  // tied to a hidden window.
  WarnUser = [this](const QString& text) {
    QMessageBox::warning(isVisible() ? this : nullptr, QStringLiteral("Quarn"), text);
  };
  // A close-down before this one (of an earlier window) closed the picture cache.
  HTTPImageWrapper().Open();
  SearchTabFactory = [](QWidget* p, const TEBayFrame::TContext& context) {
    return new TEBayFrame(context, p);
  };
  BuildTopPanel();
  BuildBody();
  BuildStatusBar();
  // Its parent is this window, but its Qt::Tool flag makes it a top-level window of its own.
  AlertWindow = new TAlertWindow(this);
  // Errors caught at an event's boundary are shown as notices.
  if (auto* app = qobject_cast<TQuarnApplication*>(qApp))
    app->OnError = [this](const QString& message) {
      AddAlertMessage(message, nullptr, true, TAlertKind::Error);
    };
  // Only a new-bid message whose tab still exists switches the view; the QPointer in the message
  // is null once that tab is deleted. The tab's index is looked up at click time, since closing
  // other tabs shifts indices. The window hides on any link click.
  connect(AlertWindow, &TAlertWindow::LinkActivated, this, [this](int index) {
    const TAlertWindow::Message& m = AlertWindow->MessageAt(index);
    if (m.Kind == TAlertKind::NewBid && m.Tab) {
      if (m.Tab == FavoritesFrame) {
        ShowFavoritesUnit();
      } else if (auto* tab = qobject_cast<TEBayFrame*>(m.Tab.data())) {
        ShowSearchUnit();
        const int i = IndexOfTab(tab);
        if (i >= 0) SelectSearchTab(i);
      }
    }
    AlertWindow->hide();
  });

  UpdateEBayStatusBarTimer.setInterval(1000);
  // 300000 ms is five minutes.
  SaveCriticalDataTimer.setInterval(300000);
  connect(&UpdateEBayStatusBarTimer, &QTimer::timeout, this, &TQuarnMainForm::UpdateStatusBar);
  connect(&SaveCriticalDataTimer, &QTimer::timeout, this, [this] {
    // Stopping and starting again makes the next five minutes count from the end of this save.
    // askToClear is false, so the periodic save never asks a question.
    SaveCriticalDataTimer.stop();
    SaveCriticalData(false);
    SaveCriticalDataTimer.start();
  });
}

void TQuarnMainForm::BuildTopPanel() {
  TopPanel = new QWidget(this);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  auto* row = new QHBoxLayout(TopPanel);
  row->setContentsMargins(4, 2, 4, 2);

  // Both unit buttons sit in an exclusive group, so toggled fires for the button that goes off and
  // the one that goes on; only the "on" signal calls ApplyUnitSwitch, once per switch.
  UnitEBayButton = MakeToolButton(TopPanel, "UnitEBayButton", "#TOP_SWITCH_EBAY_HINT",
                                  QStyle::SP_FileDialogContentsView);
  UnitFavoritesButton = MakeToolButton(TopPanel, "UnitFavoritesButton", "#TOP_SWITCH_FAV_HINT",
                                       QStyle::SP_DialogApplyButton);
  UnitEBayButton->setText(QStringLiteral("#TOP_SWITCH_EBAY_HINT"));
  UnitFavoritesButton->setText(QStringLiteral("#TOP_SWITCH_FAV_HINT"));
  auto* units = new QButtonGroup(TopPanel);
  units->setExclusive(true);
  for (QToolButton* b : {UnitEBayButton, UnitFavoritesButton}) {
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    units->addButton(b);
    row->addWidget(b);
  }
  // The search unit is checked before toggled is connected, so building the panel does not call
  // ApplyUnitSwitch before the body exists.
  UnitEBayButton->setChecked(true);
  for (QToolButton* b : {UnitEBayButton, UnitFavoritesButton}) {
    connect(b, &QToolButton::toggled, this, [this](bool on) {
      if (on) ApplyUnitSwitch();
    });
  }
  row->addSpacing(16);

  ActivityButton = MakeToolButton(TopPanel, "ActivityButton", "#TOP_BUTTON_ACTIVITY_HINT",
                                  QStyle::SP_FileDialogDetailedView);
  SearchFavoritesButton =
      MakeToolButton(TopPanel, "SearchFavoritesButton", "#TOP_BUTTON_SEARCH_FAVORITES_HINT",
                     QStyle::SP_DirOpenIcon);
  BewertungButton = MakeToolButton(TopPanel, "BewertungButton", "#BEWERTUNG_TITLE",
                                   QStyle::SP_FileDialogInfoView);
  QuarnConfigButton = MakeToolButton(TopPanel, "QuarnConfigButton", "#QUARN_CONFIG_TITLE",
                                     QStyle::SP_FileDialogListView);
  HelpButton = MakeToolButton(TopPanel, "HelpButton", nullptr, QStyle::SP_DialogHelpButton);
  ProcessCancelButton =
      MakeToolButton(TopPanel, "ProcessCancelButton", "#PROCESS_CANCEL", QStyle::SP_BrowserStop);
  EBayViewRefreshButton = MakeToolButton(TopPanel, "EBayViewRefreshButton", "#EBAY_VIEW_REFRESH",
                                         QStyle::SP_BrowserReload);
  ToolsButton =
      MakeToolButton(TopPanel, "ToolsButton", "#QUARN_TOOLS_HINT", QStyle::SP_ComputerIcon);
  for (QToolButton* b : {ActivityButton, SearchFavoritesButton})
    b->setCheckable(true);
  // Windows of later releases: present, but not yet usable.
  for (QToolButton* b : {ActivityButton, SearchFavoritesButton, BewertungButton})
    b->setEnabled(false);
  ProcessCancelButton->setEnabled(false);
  for (QToolButton* b : {ActivityButton, SearchFavoritesButton, BewertungButton, QuarnConfigButton,
                         HelpButton, ProcessCancelButton, EBayViewRefreshButton, ToolsButton})
    row->addWidget(b);
  connect(QuarnConfigButton, &QToolButton::clicked, this, &TQuarnMainForm::OpenSettings);
  connect(HelpButton, &QToolButton::clicked, this, &TQuarnMainForm::ShowManual);
  connect(ProcessCancelButton, &QToolButton::clicked, this, [this] {
    if (TEBayFrame* tab = CurrentSearchTab()) tab->CancelSearch();
  });
  connect(EBayViewRefreshButton, &QToolButton::clicked, this, [this] {
    if (TEBayFrame* tab = CurrentSearchTab()) tab->RefreshSequence();
  });

  ToolsMenu = new QMenu(this);
  ToolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
  TMINetMontor = ToolsMenu->addAction(QStringLiteral("#TOOLS_MENU_NETMONITOR"));
  TMINetMontor->setObjectName(QStringLiteral("TMINetMontor"));
  connect(TMINetMontor, &QAction::triggered, this, &TQuarnMainForm::OpenNetMonitor);
  TMIShowMessageWindow = ToolsMenu->addAction(QStringLiteral("#TOOLS_MENU_SHOW_MESSAGE_WINDOW"));
  TMIShowMessageWindow->setObjectName(QStringLiteral("TMIShowMessageWindow"));
  TMIReloadScripts = ToolsMenu->addAction(QStringLiteral("#TOOLS_MENU_RELOAD_SCRIPTS"));
  TMIReloadScripts->setObjectName(QStringLiteral("TMIReloadScripts"));
  // The menu opens just below the button, at its left edge, in screen coordinates.
  connect(ToolsButton, &QToolButton::clicked, this,
          [this] { ToolsMenu->popup(ToolsButton->mapToGlobal(QPoint(0, ToolsButton->height()))); });
  connect(TMIShowMessageWindow, &QAction::triggered, this, [this] {
    if (AlertWindow->Count() == 0)
      QMessageBox::information(this, QStringLiteral("Quarn"),
                               Translate(QStringLiteral("MSG_NO_MESSAGES")));
    else
      AlertWindow->Popup();
  });

  row->addStretch(1);
  MinimizeToTrayCaptionButton = MakeToolButton(TopPanel, "MinimizeToTrayCaptionButton",
                                               "#MINIMIZE_TO_TRAY", QStyle::SP_TitleBarMinButton);
  connect(MinimizeToTrayCaptionButton, &QToolButton::clicked, this,
          &TQuarnMainForm::MinimizeToTray);
  row->addWidget(MinimizeToTrayCaptionButton);
  // The tray icon starts hidden with the window's icon; MinimizeToTray shows it and
  // RestoreFromTray hides it again.
  QuarnTrayIcon = new QSystemTrayIcon(windowIcon(), this);
  QuarnTrayIcon->setObjectName(QStringLiteral("QuarnTrayIcon"));
  connect(QuarnTrayIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // A single or double click brings the window back; the context-menu click does not.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              RestoreFromTray();
          });
  FullScreenButton = MakeToolButton(TopPanel, "FullScreenButton", "#FULL_SCREEN_HINT",
                                    QStyle::SP_TitleBarMaxButton);
  FullScreenButton->setCheckable(true);
  // The click has already toggled the button's check mark, but SetFullScreen sets it again from
  // FullScreen_, so the button shows the real state.
  connect(FullScreenButton, &QToolButton::clicked, this, [this] { SetFullScreen(!FullScreen_); });
  row->addWidget(FullScreenButton);
  // Minimise and close buttons of the program's own, visible only in full screen, where the window
  // has no title bar.
  WindowRootCommandsPanel = new QWidget(TopPanel);
  WindowRootCommandsPanel->setObjectName(QStringLiteral("WindowRootCommandsPanel"));
  auto* rootRow = new QHBoxLayout(WindowRootCommandsPanel);
  rootRow->setContentsMargins(0, 0, 0, 0);
  QuarnMinimizeButton = MakeToolButton(WindowRootCommandsPanel, "QuarnMinimizeButton", "#MINIMIZE",
                                       QStyle::SP_TitleBarMinButton);
  QuarnCloseButton = MakeToolButton(WindowRootCommandsPanel, "QuarnCloseButton", "#CLOSE",
                                    QStyle::SP_TitleBarCloseButton);
  rootRow->addWidget(QuarnMinimizeButton);
  rootRow->addWidget(QuarnCloseButton);
  WindowRootCommandsPanel->setVisible(false);
  connect(QuarnCloseButton, &QToolButton::clicked, this, &QWidget::close);
  connect(QuarnMinimizeButton, &QToolButton::clicked, this, &QWidget::showMinimized);
  row->addWidget(WindowRootCommandsPanel);
}

// Stacks the top panel, the tab strip and a splitter holding the side bar and the page stack, one
// below the other.
void TQuarnMainForm::BuildBody() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(TopPanel);

  EBayPanel = new QWidget(central);
  EBayPanel->setObjectName(QStringLiteral("EBayPanel"));
  auto* strip = new QHBoxLayout(EBayPanel);
  strip->setContentsMargins(4, 0, 4, 0);
  NewEBayFrameButton =
      MakeToolButton(EBayPanel, "NewEBayFrameButton", nullptr, QStyle::SP_FileDialogNewFolder);
  NewEBayFrameButton->setToolTip(QStringLiteral("Neue eBay-Ansicht öffnen"));
  // The tab bar holds only the headers; the pages live in MainPanel and are linked through each
  // header's tab data.
  EBayTabSet = new QTabBar(EBayPanel);
  EBayTabSet->setObjectName(QStringLiteral("EBayTabSet"));
  EBayTabSet->setTabsClosable(true);
  EBayTabSet->setExpanding(false);
  EBayTabSet->setElideMode(Qt::ElideNone);
  EBayTabSet->setDocumentMode(true);
  strip->addWidget(NewEBayFrameButton);
  strip->addWidget(EBayTabSet, 1);
  column->addWidget(EBayPanel);
  connect(NewEBayFrameButton, &QToolButton::clicked, this, [this] { NewSearchTab(); });
  connect(EBayTabSet, &QTabBar::currentChanged, this, &TQuarnMainForm::TabChanged);
  connect(EBayTabSet, &QTabBar::tabCloseRequested, this, &TQuarnMainForm::CloseSearchTab);

  SidebarSplitter = new QSplitter(Qt::Horizontal, central);
  SidebarSplitter->setObjectName(QStringLiteral("SidebarSplitter"));
  SideBarGroupPanel = new QWidget(SidebarSplitter);
  SideBarGroupPanel->setObjectName(QStringLiteral("SideBarGroupPanel"));
  // The side bar starts hidden; the event filter notes its first Show, so SaveSession stores a
  // width only once the bar has really had one.
  SideBarGroupPanel->setVisible(false);
  SideBarGroupPanel->installEventFilter(this);
  MainPanel = new QStackedWidget(SidebarSplitter);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  // An empty page that BuildFavoritesTab replaces with the watch list frame; ApplyUnitSwitch can
  // show it before that happens.
  FavoritesFrame = new QWidget(MainPanel);
  FavoritesFrame->setObjectName(QStringLiteral("FavoritenFrame"));
  MainPanel->addWidget(FavoritesFrame);
  SidebarSplitter->setStretchFactor(1, 1);
  column->addWidget(SidebarSplitter, 1);
  setCentralWidget(central);
}

void TQuarnMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("EbayStatusBar"));
  bar->setSizeGripEnabled(true);
  // Nine panels: 0 the status text, 1 to 3 progress bars, 4 to 7 counters and 8 the clock; each
  // hint sits at its panel's index.
  static const char* const kHints[9] = {nullptr,
                                        "#STATUS_LIST_PROGRESS_HINT",
                                        "#STATUS_ITEM_PROGRESS_HINT",
                                        "#STATUS_PICTURE_PROGRESS_HINT",
                                        "#STATUS_PAGES_PROCESSED_HINT",
                                        "#STATUS_PAGES_COUNT_HINT",
                                        "#STATUS_ITEMS_LISTED_HINT",
                                        "#STATUS_ITEMS_FOUND_HINT",
                                        "#STATUS_CLOCK_HINT"};
  for (int i = 0; i < 9; ++i) {
    QWidget* panel = nullptr;
    if (i >= 1 && i <= 3) {
      auto* p = new QProgressBar(bar);
      p->setRange(0, 100);
      p->setFixedWidth(90);
      p->setMaximumHeight(16);
      p->setTextVisible(false);
      StatusProgress_[i] = p;
      panel = p;
    } else {
      auto* l = new QLabel(bar);
      l->setMinimumWidth(i == 0 ? 200 : (i == 8 ? 190 : 50));
      l->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
      StatusTextPanels_[i] = l;
      panel = l;
    }
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    if (kHints[i]) panel->setToolTip(QLatin1String(kHints[i]));
    // Panel 0 stretches on the left; the others are added as permanent widgets at the right, in
    // index order.
    if (i == 0)
      bar->addWidget(panel, 1);
    else
      bar->addPermanentWidget(panel);
  }
}

// The application-wide filter goes first, so the window gets no more events from other windows
// while it is torn down, and OnError stops calling into it.
TQuarnMainForm::~TQuarnMainForm() {
  qApp->removeEventFilter(this);
  if (auto* app = qobject_cast<TQuarnApplication*>(qApp)) app->OnError = nullptr;
  // A window that goes without being closed still keeps its data, but asks nothing.
  CloseDown(false);
  // The global lookup is cleared only while it is still this window's, not one that a later window
  // set.
  if (CategoryLookup_ && &TCategoryLookup::Current() == CategoryLookup_.get())
    TCategoryLookup::SetCurrent(nullptr);
  // The category trees came with this window's start-up and go with it.
  if (CategoryLookup_) DoneCategories();
}

void TQuarnMainForm::closeEvent(QCloseEvent* event) {
  CloseDown(true);
  QMainWindow::closeEvent(event);
}

// closeEvent, the destructor and a termination request can all arrive here; the flag lets only the
// first one write. interactive false means no question and no warning box, only log lines.
void TQuarnMainForm::CloseDown(bool interactive) {
  if (ClosedDown_) return;
  ClosedDown_ = true;
  // One step that fails must not cost the writes of the others.
  auto guarded = [](const char* what, std::function<void()> action) {
    return [what, action = std::move(action)] {
      try {
        action();
      } catch (...) {
        qCritical("Could not %s: %s", what, qPrintable(TQuarnApplication::CurrentExceptionText()));
      }
    };
  };
  // Each action is wrapped by guarded, so an exception in one is logged and the following actions
  // still run.
  TCloseDownSequence close;
  close.AddAction(
      2, guarded("keep the window state", [this] {
        // The timers stop first, so no periodic save runs between the steps of the close-down.
        for (QTimer* t : {&UpdateEBayStatusBarTimer, &SaveCriticalDataTimer})
          t->stop();
        Maker_->StopTokenRefresh();
        SaveSession();
        if (TEBayFrame* tab = CurrentSearchTab())
          tab->SaveState(AppCore().Folders.SettingsFolder + QStringLiteral("EBayFrame.ini"));
        if (Favorites_)
          Favorites_->SaveState(AppCore().Folders.SettingsFolder +
                                QStringLiteral("FavoritesFrame.ini"));
        SaveSessionTabs();
        // The network monitor sets the scheduler's limits directly.
        AppCore().Settings.SetNetwork(NetworkSettings::Read());
      }));
  // The failure list is emptied before the actions run; each action adds its own "file: error"
  // lines.
  CloseDownFailures_.clear();
  close.AddAction(4, guarded("write the listed items", [this] {
                    QString error;
                    const QString file =
                        AppCore().Folders.SettingsFolder + QStringLiteral("ListedItems.txt");
                    if (!ListedItemIDs.Save(file, &error)) {
                      qWarning("Could not write the listed items: %s", qPrintable(error));
                      CloseDownFailures_ << file + QStringLiteral(": ") + error;
                    }
                  }));
  close.AddAction(5, guarded("write the lists", [this, interactive] {
                    CloseDownFailures_ << SaveCriticalData(interactive);
                  }));
  close.AddAction(7, guarded("log off", [this] { Maker_->LogOff(); }));
  try {
    // A failed run with an empty message adds nothing; a message of the sequence itself goes at
    // the top of the list, under the preferences file's name.
    if (!close.Run() && !close.ErrorMessage().isEmpty()) {
      qWarning("Could not write the settings: %s", qPrintable(close.ErrorMessage()));
      CloseDownFailures_.prepend(AppCore().Folders.PrefsFile + QStringLiteral(": ") +
                                 close.ErrorMessage());
    }
  } catch (...) {
    qCritical("Could not write the settings: %s",
              qPrintable(TQuarnApplication::CurrentExceptionText()));
    CloseDownFailures_ << TQuarnApplication::CurrentExceptionText();
  }
  // Nothing is lost without a word: the user hears what could not be kept.
  if (!CloseDownFailures_.isEmpty()) {
    const QString text = Translate(QStringLiteral("MSG_SETTINGS_NOT_SAVED")) +
                         QStringLiteral("\n\n") + CloseDownFailures_.join(QLatin1Char('\n'));
    qCritical("%s", qPrintable(text));
    // Without interactive the text is only logged.
    if (interactive && WarnUser) WarnUser(text);
  }
}

// A termination signal and the session manager's request for data both take the same path: the
// immediate close-down, then the end of the event loop.
void TQuarnMainForm::EndOnRequest(TTerminationSignals& signals) {
  const auto endNow = [this] {
    CloseDownNow();
    QApplication::quit();
  };
  connect(&signals, &TTerminationSignals::Requested, this, [endNow](int number) {
    qInfo("Quarn ends on signal %d", number);
    endNow();
  });
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [endNow](QSessionManager&) { endNow(); });
}

// Example: with the display name "Quarn" the caption is version, beta text, " - ", slogan, " - ",
// address; with any other display name "Quarn " goes in front.
QString TQuarnMainForm::BuildCaption() {
  const TAppCore& core = AppCore();
  const QString caption = core.Version.DisplayedVersion() + core.Version.BetaText() +
                          QStringLiteral(" - ") + Translate(QStringLiteral("QUARN_SLOGAN")) +
                          QStringLiteral(" - ") + QLatin1String(kMakerWebAddress);
  // The program gives itself the display name "Quarn" (see main), and the
  // desktop's platform integration ends every window title with it ("... —
  // Quarn"): said here as well, the name would show twice.
  const QString name = QStringLiteral("Quarn");
  return QGuiApplication::applicationDisplayName() == name ? caption
                                                           : name + QLatin1Char(' ') + caption;
}

// Example: a 45-character caption becomes its first 40 characters plus "..."; "R&D" becomes
// "R&&D", which the tab bar shows as "R&D" instead of treating "&" as a shortcut mark.
QString TQuarnMainForm::ShortCaption(const QString& caption) {
  // Cut first, then doubled: the 40 characters are the user's, and no "&&"
  // is split into a lone "&".
  QString shown = caption.size() > kTabCaptionLength
                      ? caption.left(kTabCaptionLength) + QStringLiteral("...")
                      : caption;
  return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// These numbered actions interleave with those of TMakerSteps (18 to 21, 23 and 31); steps 23 and
// 31 each get an action from both.
void TQuarnMainForm::InstallStartupActions(TStartupSequence& seq) {
  seq.OnStatus = [this](const QString& text) {
    if (Nag_) Nag_->SetBootStatus(text);
  };
  // The start screen is hidden while the warning shows, so it cannot cover the box.
  seq.OnFolderProblems = [this](const QString& text) {
    if (Nag_) Nag_->hide();
    if (WarnUser) WarnUser(text);
    if (Nag_) Nag_->show();
  };
  seq.OnXmlMissing = [] {
    QMessageBox::critical(nullptr, QStringLiteral("Quarn"),
                          Translate(QStringLiteral("MSG_NO_MSXML")));
  };
  seq.AddAction(3, [] { InstallShoppingApiAppID(); });
  // After the wizard an empty language table means no language was chosen, and the one in the
  // settings is loaded.
  seq.RunWizard = [this] {
    RunWizard();
    // Closed before a language was chosen: the one of the settings.
    if (LanguageTable().Count() == 0) LoadLanguage(AppCore().Settings.Config().Language);
  };
  Maker_->InstallStartupActions(seq);
  seq.AddAction(7, [this] {
    if (Nag_) Nag_->SetVersion(AppCore().Version.DisplayedVersion(), AppCore().Version.BetaText());
  });
  seq.AddAction(15, [this] {
    const TFolders& folders = AppCore().Folders;
    // The language code comes from the loaded table, "de" when it has none.
    const QString language = HasKey(QStringLiteral("LANG_CODE"))
                                 ? Translate(QStringLiteral("LANG_CODE"))
                                 : QStringLiteral("de");
    InitCountryList(folders.CommonFolder + QStringLiteral("CountryList.xml"), language);
    InitCategories(folders.SiteDataFolder + QStringLiteral("Categories.xml"),
                   folders.FragmentFolder);
    // The result lists group by the real category paths from now on.
    CategoryLookup_ = std::make_unique<TCategoryTreeLookup>(*Categories());
    TCategoryLookup::SetCurrent(CategoryLookup_.get());
  });
  seq.AddAction(16, [] { NetworkSettings::Apply(AppCore().Settings.Network()); });
  seq.AddAction(17, [this] {
    setWindowTitle(BuildCaption());
    QuarnTrayIcon->setToolTip(QStringLiteral("Quarn ") + AppCore().Version.DisplayedVersion());
  });
  // The first tab is made only after the log-on steps, so its context already holds the server's
  // address; step 23's watch list follows it.
  seq.AddAction(22, [this] {
    NewSearchTab();
    // The first tab stays: it has no close button.
    EBayTabSet->setTabButton(0, QTabBar::RightSide, nullptr);
    // Installed on the application, the filter sees key releases of every window, so F11 works
    // wherever the focus is.
    qApp->installEventFilter(this);
  });
  // The watch list frame must exist before step 28 loads the watched numbers into it.
  seq.AddAction(23, [this] { BuildFavoritesTab(); });
  seq.AddAction(24, [this] {
    StartEBayTimeRequest(HTTPThreadManager());
    // Only the application object sees the hint events of every window.
    qApp->installEventFilter(new THintFilter(this));
  });
  seq.AddAction(25, [this] {
    ListedItemIDs.Load(AppCore().Folders.SettingsFolder + QStringLiteral("ListedItems.txt"));
  });
  seq.AddAction(26, [this] {
    SearchHistory.LoadFromFile(AppCore().Folders.SettingsFolder +
                               QStringLiteral("SearchHistory.xml"));
  });
  seq.AddAction(28, [this] {
    if (Favorites_)
      Favorites_->LoadFavorites(AppCore().Folders.SettingsFolder +
                                QStringLiteral("FavoriteItems.txt"));
  });
  seq.AddAction(29,
                [this] { SearchFavorites.LoadSearchFavorites(AppCore().Folders.SettingsFolder); });
  // The window's place comes first, then the first tab's state, then the saved tabs fill it and
  // open more; the fixed texts are applied last, so the translation pass also reaches the tabs
  // just created.
  seq.AddAction(30, [this] {
    RestoreSession();
    if (TEBayFrame* first = SearchTabCount() > 0 ? SearchTabAt(0) : nullptr)
      first->LoadState(AppCore().Folders.SettingsFolder + QStringLiteral("EBayFrame.ini"));
    if (Favorites_)
      Favorites_->LoadState(AppCore().Folders.SettingsFolder +
                            QStringLiteral("FavoritesFrame.ini"));
    RestoreSessionTabs();
    ApplyFixedTexts();
  });
  // The status bar is filled at once, so it is not blank for the first second before the timer
  // fires.
  seq.AddAction(31, [this] {
    TMIReloadScripts->setVisible(false);
    UpdateStatusBar();
    UpdateEBayStatusBarTimer.start();
    SaveCriticalDataTimer.start();
  });
}

// The fingerprint decides sameness, so the same inputs found again are refused with a notice and
// false; a new search is cloned, and the list holds its own copy.
bool TQuarnMainForm::AddToSavedSearches(const TSearchAction& action) {
  // Saved twice, the same search would only be found twice in the list.
  if (SearchFavorites.FindFingerprint(action.Fingerprint())) {
    AddAlertMessage(Translate(QStringLiteral("MSG_SEARCH_FAVORITE_EXIST")), nullptr, true,
                    TAlertKind::Notice);
    return false;
  }
  SearchFavorites.Add(action.Clone());
  return true;
}

// The help file is the data folder plus a file name taken from the language table; a missing file
// and a file the desktop cannot open each give a warning naming the path.
void TQuarnMainForm::ShowManual() {
  const QString file = AppCore().Folders.DataFolder + Translate(QStringLiteral("HELP_FILE"));
  if (!QFileInfo(file).isFile()) {
    WarnUser(TranslateFormat(QStringLiteral("MSG_HELP_FILE_MISSING"), {file}));
    return;
  }
  if (!OpenManual(QUrl::fromLocalFile(file)))
    WarnUser(TranslateFormat(QStringLiteral("MSG_HELP_FILE_NOT_OPENED"), {file}));
}

void TQuarnMainForm::ApplyFixedTexts() {
  AlertWindow->SetTexts(
      Translate(QStringLiteral("CLOSE")), Translate(QStringLiteral("MESSAGE_NEXT")),
      Translate(QStringLiteral("MESSAGE_PREV")), Translate(QStringLiteral("MESSAGE_POS_FORMAT")));
  HelpButton->setToolTip(Translate(QStringLiteral("HELP_BUTTON_HINT")));
  TranslateComponents(this);
  TranslateComponents(ToolsMenu);
}

// Each pass builds a new sequence and installs every action again; StartupError_ keeps the message
// of the last pass only.
bool TQuarnMainForm::RunStartup() {
  for (;;) {
    TStartupSequence seq({Options_.ProgramFolder, Options_.TempFolder, Options_.Arguments, {}});
    InstallStartupActions(seq);
    const bool ok = seq.Run();
    StartupError_ = seq.ErrorMessage();
    // After a failed log-on behind a proxy the user went through the wizard:
    // everything again, with the new settings.
    if (ok || !Maker_->RestartRequested()) return ok;
  }
}

// The timer is stopped in case StartUpdate was called another way, so the download cannot start a
// second time.
void TQuarnMainForm::StartUpdate() {
  Maker_->LaunchUpdateClient.stop();
  const TMakerApi& api = Maker_->Api();
  // Without a file named by the server there is nothing to download, and nothing is shown.
  if (api.UpdateFile().isEmpty()) return;
  TUpdateForm window(this);
  window.setWindowTitle(
      TranslateFormat(QStringLiteral("UCL_DOWNLOAD_QUARN"), {api.LatestVersion()}));
  window.show();
  window.move(screen()->availableGeometry().center() - window.rect().center());
  // Download returns the path of the downloaded file, or an empty string when it did not complete;
  // the window's FailureText then says why.
  const QString file = window.Download({api.UpdateFile(), api.LatestVersion(), api.UpdateFileSize(),
                                        api.UpdateFileMd5(), AppCore().Folders.UpdateFolder},
                                       HTTPThreadManager());
  window.close();
  const TMakerSteps::TDialogs& dialogs = Maker_->Dialogs;
  if (file.isEmpty()) {
    qWarning("The update did not complete: %s", qPrintable(window.FailureText()));
    if (dialogs.Information)
      dialogs.Information(Translate(QStringLiteral("UCL_DOWNLOAD_CANCELED")));
    return;
  }
  if (dialogs.Information)
    dialogs.Information(Translate(QStringLiteral("UCL_DOWNLOAD_COMPLETE")) +
                        QStringLiteral("\n- ") + Translate(QStringLiteral("UCL_DOWNLOAD_INSTALL")) +
                        QStringLiteral("\n- ") + Translate(QStringLiteral("UCL_QUARN_CLOSE")));
  // On Linux the "installer" is a package or an archive: the desktop's
  // handler for it takes over, and the program makes way.
  if (OpenDownloadedFile && !OpenDownloadedFile(file))
    qWarning("Could not open the update %s", qPrintable(file));
  // Closing runs closeEvent and so the close-down with its writes, before the installer takes
  // over.
  close();
}

// The start screen steps aside during the modal wizard; only Accepted counts as finished.
bool TQuarnMainForm::RunWizard() {
  if (Nag_) Nag_->hide();
  TQuarnWizardForm wizard(AppCore(), this);
  const bool finished = ExecWizard(wizard) == QDialog::Accepted;
  if (Nag_) Nag_->show();
  return finished;
}

void TQuarnMainForm::OpenSettings() {
  TAppCore& core = AppCore();
  // The dialog shows the limits the network monitor may have set since.
  core.Settings.SetNetwork(NetworkSettings::Read());
  TQuarnConfigForm dialog(core.Settings, core.Folders.CommonFolder + QStringLiteral("Lang.ini"),
                          this);
  // OK changes the live settings; the tabs, the watch list and the scheduler
  // follow them by themselves.
  ExecSettingsDialog(dialog);
}

TNetMonitorForm* TQuarnMainForm::NetMonitor() const {
  return NetMonitor_;
}

// Only one monitor exists at a time; a second menu click brings the open one to the front. The
// scheduler reports at once, so the counters do not wait for the next regular record.
void TQuarnMainForm::OpenNetMonitor() {
  if (!NetMonitor_) {
    NetMonitor_ = new TNetMonitorForm(HTTPThreadManager(), this);
    NetMonitor_->show();
    NetMonitor_->move(geometry().center() - NetMonitor_->rect().center());
    HTTPThreadManager().ReportStatistics();
  }
  NetMonitor_->raise();
  NetMonitor_->activateWindow();
}

void TQuarnMainForm::RecordViewed(const TSimpleItem& item) {
  // The maker's server hears how many listings were opened for the first time.
  if (!ViewedItems.IsViewed(item.ItemID())) Maker_->Api().CountViewed();
  ViewedItems.RecordViewed(item);
}

// Each file is tried on its own, so one failed write does not stop the others; the result is a
// list of "file: error" lines, empty when all were written.
QStringList TQuarnMainForm::SaveCriticalData(bool askToClear) {
  const QString folder = AppCore().Folders.SettingsFolder;
  QStringList failures;
  const auto failed = [&failures](const QString& file, const QString& error) {
    qWarning("Could not write %s: %s", qPrintable(file), qPrintable(error));
    failures << file + QStringLiteral(": ") + error;
  };
  QString error;
  const QString history = folder + QStringLiteral("SearchHistory.xml");
  if (!SearchHistory.SaveToFile(history, &error)) failed(history, error);
  const QString watched = folder + QStringLiteral("FavoriteItems.txt");
  if (Favorites_ && !Favorites_->SaveFavorites(watched, &error)) failed(watched, error);
  const int ended = ViewedItems.CountEndedViewed();
  // The question comes only with askToClear and at least 50 ended listings among those viewed:
  // with 49 it is never asked.
  if (askToClear && ended >= 50 &&
      QMessageBox::question(
          this, Translate(QStringLiteral("CONFIRM")),
          TranslateFormat(QStringLiteral("MSG_CLEAR_ENDED_VIEWED_ITEMS"), {ended}),
          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    ViewedItems.ClearEndedViewed();
  if (!SearchFavorites.SaveSearchFavorites(folder, &error))
    failed(folder + QStringLiteral("SearchFavorites.xml"), error);
  return failures;
}

// ---- search tabs -----------------------------------------------------------

void TQuarnMainForm::ConnectTab(TEBayFrame* tab) {
  // Every handler looks the tab's index up again when the signal arrives, because closing a tab
  // shifts the indices; a tab no longer in the bar (-1) is ignored.
  connect(tab, &TEBayFrame::OnCaptionChange, this,
          [this](TEBayFrame* t, TSearchKind kind, const QString& caption) {
            const int i = IndexOfTab(t);
            if (i < 0) return;
            EBayTabSet->setTabText(i, ShortCaption(caption));
            // A cut caption in full, with its "&" as the user wrote them.
            EBayTabSet->setTabToolTip(i, caption.size() > kTabCaptionLength ? caption : QString());
            EBayTabSet->setTabIcon(i, SearchTypeIcon(kind));
          });
  connect(tab, &TEBayFrame::OnBusyChange, this, [this](TEBayFrame* t, bool busy) {
    // The cancel button follows only the current tab, and only while the search unit is shown.
    if (t == CurrentSearchTab() && SearchUnitShown()) ProcessCancelButton->setEnabled(busy);
  });
  connect(tab, &TEBayFrame::OnSearchBegin, this, [this](TEBayFrame* t) {
    const int i = IndexOfTab(t);
    // A searching tab's caption turns red and returns to the palette's text colour at the end.
    if (i >= 0) EBayTabSet->setTabTextColor(i, Qt::red);
  });
  connect(tab, &TEBayFrame::OnSearchEnd, this, [this](TEBayFrame* t) {
    const int i = IndexOfTab(t);
    if (i >= 0) EBayTabSet->setTabTextColor(i, palette().color(QPalette::WindowText));
  });
}

// The numbers are copied from the configuration when the tab is made; LiveSettings gives the tab
// the settings object itself for changes made later.
TEBayFrame::TContext TQuarnMainForm::SearchTabContext() const {
  TEBayFrame::TContext context;
  context.Source = ListingSource_;
  const TConfigTable& config = AppCore().Settings.Config();
  context.LiveSettings = &AppCore().Settings;
  context.Settings.SequenceSize = config.SequenceSize;
  context.Display = TDisplaySettings::FromConfig(config);
  context.DefaultSiteID = config.DefaultSiteID;
  context.SettingsFolder = AppCore().Folders.SettingsFolder;
  context.Pictures = &HTTPImageWrapper();
  context.GalleryTemplate = AppCore().Folders.CommonFolder + QStringLiteral("galleryTemplate.html");
  context.ThumbSizes = {config.TinyThumbWidth, config.TinyThumbHeight, config.BigThumbWidth,
                        config.BigThumbHeight};
  context.ThumbsBorderSize = config.ThumbsBorderSize;
  context.Scripts = {AppCore().Folders.ModulesFolder, Maker_->Api().ApiBaseUrl(),
                     AppCore().Version.VersionString};
  context.CacheFolder = AppCore().Folders.CacheFolder;
  // Attribute searches read eBay's result pages with the server's patterns
  // of the current log-on.
  context.Settings.WebResultPatterns = [maker = QPointer<TMakerSteps>(Maker_)] {
    // The patterns are read at each call, so they follow the current log-on's client; once Maker_
    // is gone the QPointer is null and both patterns are empty.
    if (!maker) return std::pair<QString, QString>();
    return std::pair{maker->Api().GetValue(QStringLiteral("page_count_fetch")),
                     maker->Api().GetValue(QStringLiteral("item_number_from_list_fetch"))};
  };
  context.Settings.WebPagePriority = config.ListPageRequestPriority;
  return context;
}

// The current tab is taken before the new one is added; the new tab then copies its state. The
// very first tab has none to copy.
TEBayFrame* TQuarnMainForm::NewSearchTab(bool select) {
  TEBayFrame* templateTab = SearchTabCount() > 0 ? CurrentSearchTab() : nullptr;
  TEBayFrame* tab = SearchTabFactory(MainPanel, SearchTabContext());
  // The tab reaches the window only through these Host functions: alerts, history, viewed and
  // listed marks, saved searches and the watch list.
  tab->Host.AddAlertMessage = [this](const QString& text, TEBayFrame* t) {
    AddAlertMessage(text, t, false, TAlertKind::Notice);
  };
  tab->Host.AddToHistory = [this](const TSearchAction& a) { SearchHistory.AddToHistory(a); };
  tab->Host.ShowScriptError = [this](const QString& message) {
    QMessageBox::critical(this, QStringLiteral("Quarn"), message);
  };
  tab->Host.RunInNewTab = [this](const TSearchAction& a) { NewSearchTab()->RunSearchAction(a); };
  tab->Host.RecordViewed = [this](const TSimpleItem& item) { RecordViewed(item); };
  tab->Host.IsViewed = [this](const QByteArray& id) { return ViewedItems.IsViewed(id); };
  tab->Host.IsListed = [this](const QByteArray& id) { return IsListed(id); };
  tab->Host.AddListed = [this](const QByteArray& id) { AddListed(id); };
  tab->Host.AddToSavedSearches = [this](const TSearchAction& a) { AddToSavedSearches(a); };
  tab->Host.IsFavorite = [this](const QByteArray& id) { return IsFavorite(id); };
  tab->Host.AddFavorite = [this](const QByteArray& id) { AddFavorite(id); };
  tab->Host.DeleteFavorite = [this](const QByteArray& id) { DeleteFavorite(id); };
  // An absent folder list and an absent watch list both give an empty list.
  tab->Host.FavoriteFolderNames = [this] {
    return Favorites_ ? Favorites_->Session().Folders().FolderNames().value_or(QStringList())
                      : QStringList();
  };
  tab->Host.AddFavoriteToFolder = [this](const QByteArray& id, const QString* folder) {
    if (!Favorites_) return;
    Favorites_->AddFavoriteToFolder(
        id, folder ? Favorites_->Session().Folders().FindFolder(*folder) : nullptr);
  };
  // The list model asks the same question to mark watched rows.
  tab->ListView()->Model()->IsFavorite = [this](const QByteArray& id) { return IsFavorite(id); };
  MainPanel->addWidget(tab);
  ConnectTab(tab);
  // Numbers are given once: closing a tab does not renumber the others.
  const QString caption = TranslateFormat(QStringLiteral("EBAY_VIEW"), {SearchTabCount() + 1});
  const int index = EBayTabSet->addTab(caption);
  // The header keeps the page as a QObject pointer; SearchTabAt casts it back, and this is the
  // only link between a header index and its page.
  EBayTabSet->setTabData(index, QVariant::fromValue(static_cast<QObject*>(tab)));
  // Bringing a tab to the front touches every widget of every tab (the page
  // stack turns their updates off and on): restoring many tabs must not.
  if (select) {
    EBayTabSet->setCurrentIndex(index);
    TabChanged(index);
  }
  // The state is copied after the tab was selected, and the search unit comes to the front only
  // for a selected tab.
  if (templateTab) {
    templateTab->CopyStateTo(tab);
    if (select) ShowSearchUnit();
  }
  return tab;
}

// An index outside the bar, such as -1 when no tab exists, gives an invalid variant and so a null
// pointer.
TEBayFrame* TQuarnMainForm::SearchTabAt(int index) const {
  return qobject_cast<TEBayFrame*>(EBayTabSet->tabData(index).value<QObject*>());
}

int TQuarnMainForm::SearchTabCount() const {
  return EBayTabSet->count();
}

TEBayFrame* TQuarnMainForm::CurrentSearchTab() const {
  return SearchTabAt(EBayTabSet->currentIndex());
}

// A linear scan over the headers; -1 when the tab is not in the bar.
int TQuarnMainForm::IndexOfTab(const TEBayFrame* tab) const {
  for (int i = 0; i < EBayTabSet->count(); ++i) {
    if (SearchTabAt(i) == tab) return i;
  }
  return -1;
}

void TQuarnMainForm::SelectSearchTab(int index) {
  EBayTabSet->setCurrentIndex(index);
}

// ShownTab_ is the one tab told it is shown: the old one hears Hidden before the new one hears
// Shown. In the watch unit only ShownTab_ changes; ApplyUnitSwitch brings the page to the front
// later.
void TQuarnMainForm::TabChanged(int index) {
  TEBayFrame* tab = SearchTabAt(index);
  if (!tab || tab == ShownTab_) return;
  if (ShownTab_) ShownTab_->Hidden();
  ShownTab_ = tab;
  if (SearchUnitShown()) {
    MainPanel->setCurrentWidget(tab);
    tab->Shown();
    ProcessCancelButton->setEnabled(tab->Busy());
  }
}

// The first tab never closes.
void TQuarnMainForm::CloseSearchTab(int index) {
  TEBayFrame* tab = SearchTabAt(index);
  if (!tab || index == 0) return;  // the first tab stays
  // ShownTab_ is cleared before removeTab, whose currentChanged signal calls TabChanged; the
  // closing tab then gets no Hidden call.
  if (tab == ShownTab_) ShownTab_ = nullptr;
  EBayTabSet->removeTab(index);
  tab->CancelSearch();
  tab->deleteLater();
  // Called again for the case where removeTab changed no current index; when the current tab is
  // already shown it returns at once.
  TabChanged(EBayTabSet->currentIndex());
}

// ---- units -----------------------------------------------------------------

bool TQuarnMainForm::SearchUnitShown() const {
  // The unit shown is read from the check state of its button.
  return UnitEBayButton->isChecked();
}

void TQuarnMainForm::ShowSearchUnit() {
  // Checking the button fires toggled and so ApplyUnitSwitch; a button already checked changes
  // nothing.
  if (!UnitEBayButton->isChecked()) UnitEBayButton->setChecked(true);
}

void TQuarnMainForm::ShowFavoritesUnit() {
  if (!UnitFavoritesButton->isChecked()) UnitFavoritesButton->setChecked(true);
}

// The tab strip shows only in the search unit; the current tab hears Shown or Hidden, and refresh
// and cancel are enabled only in the search unit.
void TQuarnMainForm::ApplyUnitSwitch() {
  const bool search = UnitEBayButton->isChecked();
  EBayPanel->setVisible(search);
  TEBayFrame* tab = CurrentSearchTab();
  if (search && tab) {
    MainPanel->setCurrentWidget(tab);
    tab->Shown();
  } else if (tab) {
    tab->Hidden();
  }
  if (!search) MainPanel->setCurrentWidget(FavoritesFrame);
  EBayViewRefreshButton->setEnabled(search);
  ProcessCancelButton->setEnabled(search && tab && tab->Busy());
}

// ---- notifications, status bar ---------------------------------------------

void TQuarnMainForm::AddAlertMessage(const QString& text, QWidget* tab, bool showAlways,
                                     TAlertKind kind) {
  // Each notice goes to the notification window, with its tab for the link.
  AlertWindow->AddMessage(text, tab, showAlways, kind);
}

// In the watch unit, or without a tab, a default TFrameStatus fills the panels.
void TQuarnMainForm::UpdateStatusBar() {
  TFrameStatus status;
  if (TEBayFrame* tab = CurrentSearchTab(); tab && SearchUnitShown()) status = tab->Status();
  StatusTextPanels_[0]->setText(status.StatusText);
  // Index 0 is unused, so the array's indices match the panel numbers. A negative progress shows
  // the bar at 0 with its text off: -1 gives an empty bar and StatusPanelProgress returns -1, 40
  // gives a bar at 40.
  const int progress[4] = {0, status.ListProgress, status.DetailsProgress, status.ImageProgress};
  for (int i = 1; i <= 3; ++i) {
    StatusProgress_[i]->setValue(qMax(0, progress[i]));
    StatusProgress_[i]->setTextVisible(progress[i] >= 0);
  }
  // The counter texts fill panels 4 to 7 in order.
  const QStringList counters = status.CounterPanelTexts();
  for (int i = 0; i < 4; ++i)
    StatusTextPanels_[4 + i]->setText(counters[i]);

  const QDateTime ebay = QuarnClock::EBayNow();
  // In the interface's language, whatever the machine's is: German texts
  // beside an English date read oddly (German is the interface's default).
  const QLocale locale(HasKey(QStringLiteral("LANG_CODE")) ? Translate(QStringLiteral("LANG_CODE"))
                                                           : QStringLiteral("de"));
  // Without a known eBay time the local time is shown, under the local label.
  const QDateTime shown = ebay.isValid() ? ebay : QuarnClock::LocalNow();
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QLatin1Char('t'));  // the zone name adds nothing here
  StatusTextPanels_[8]->setText(
      TranslateOrKey(ebay.isValid() ? QStringLiteral("TIME_SOURCE_EBAY")
                                    : QStringLiteral("TIME_SOURCE_LOCAL")) +
      QStringLiteral(": ") + locale.toString(shown.date(), QLocale::ShortFormat) +
      QLatin1Char(' ') + locale.toString(shown.time(), timeFormat.trimmed()));
}

QString TQuarnMainForm::StatusPanelText(int panel) const {
  return StatusTextPanels_[panel] ? StatusTextPanels_[panel]->text() : QString();
}

// The text flag set in UpdateStatusBar doubles as the sign of a real value: a bar without text
// reads as -1, as does a panel with no bar.
int TQuarnMainForm::StatusPanelProgress(int panel) const {
  QProgressBar* p = StatusProgress_[panel];
  return p && p->isTextVisible() ? p->value() : -1;
}

// ---- full screen, session, keys --------------------------------------------

void TQuarnMainForm::SetFullScreen(bool on) {
  // With the state already as asked, only the button is corrected, since its click has toggled it.
  if (on == FullScreen_) {
    FullScreenButton->setChecked(on);
    return;
  }
  // The normal bounds and the state without the full-screen flag are kept before the switch, so
  // leaving full screen can return to them.
  if (on) {
    RememberNormalBounds();
    StateBeforeFullScreen_ = windowState() & ~Qt::WindowFullScreen;
    FullScreen_ = true;
    showFullScreen();
  } else {
    FullScreen_ = false;
    setWindowState(StateBeforeFullScreen_);
    if (StateBeforeFullScreen_ == Qt::WindowNoState && NormalBounds_.isValid())
      setGeometry(NormalBounds_);
  }
  FullScreenButton->setChecked(FullScreen_);
  WindowRootCommandsPanel->setVisible(FullScreen_);
}

// Only a normal, non-full-screen geometry is kept, so a maximised or full-screen size never
// becomes the saved one; moves and resizes keep it current.
void TQuarnMainForm::RememberNormalBounds() {
  if (windowState() == Qt::WindowNoState && !FullScreen_) NormalBounds_ = geometry();
}

void TQuarnMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RememberNormalBounds();
}

void TQuarnMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  RememberNormalBounds();
}

// Width and height are taken only when positive; otherwise the current size stays.
void TQuarnMainForm::RestoreSession() {
  const TSessionSettings& s = AppCore().Settings.Session();
  QRect bounds = geometry();
  if (s.Width > 0) bounds.setWidth(s.Width);
  if (s.Height > 0) bounds.setHeight(s.Height);
  // A coordinate that was never stored (no key, or no number) reads as the
  // default; any other value is a place, a negative one too: a screen left of
  // or above the primary one.
  const TSessionSettings notStored;
  // The stored place is tried on a copy first, so an unreachable one can be dropped.
  QRect placed = bounds;
  if (s.Left != notStored.Left) placed.moveLeft(s.Left);
  if (s.Top != notStored.Top) placed.moveTop(s.Top);
  // A place on no screen there is now (one unplugged since) would leave the
  // window out of reach: it keeps its own place then.
  bool reachable = false;
  // Example: a stored Left of -1600 from a monitor left of the primary one, now unplugged: no
  // screen intersects, and the window keeps its current place with the stored size.
  for (const QScreen* screen : QGuiApplication::screens())
    reachable = reachable || screen->availableGeometry().intersects(placed);
  if (reachable) bounds = placed;
  setGeometry(bounds);
  // A full-screen start right after has normal bounds to come back to.
  NormalBounds_ = bounds;
  if (s.FullScreen)
    SetFullScreen(true);
  else if (s.Maximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

// The searches of the open tabs, in tab order, so the next start shows them
// again (their inputs, not their results: those would be stale).
void TQuarnMainForm::SaveSessionTabs() {
  // A tab without a current search is skipped, so empty tabs are not written.
  TSearchActionList tabs;
  for (int i = 0; i < SearchTabCount(); ++i)
    if (const TSearchAction* action = SearchTabAt(i)->CurrentAction()) tabs.Add(action->Clone());
  QString error;
  if (!tabs.SaveToFile(AppCore().Folders.SettingsFolder + QLatin1String(kSessionTabsFile), &error))
    qWarning("Could not write the open tabs: %s", qPrintable(error));
}

// A missing or unreadable file leaves the tabs as they are.
void TQuarnMainForm::RestoreSessionTabs() {
  TSearchActionList tabs;
  if (!tabs.LoadFromFile(AppCore().Folders.SettingsFolder + QLatin1String(kSessionTabsFile)))
    return;
  int shown = 0;
  for (int i = 0; i < tabs.Count(); ++i) {
    const TSearchAction* action = tabs.Items(i);
    if (!action) continue;
    // shown counts the searches that loaded; until one has, each search is tried in the first tab,
    // and after that each goes into a new tab that is not selected.
    TEBayFrame* tab =
        shown == 0 && SearchTabCount() > 0 ? SearchTabAt(0) : NewSearchTab(/*select=*/false);
    if (tab->LoadSearchAction(*action)) ++shown;
  }
  // The first tab is selected once all are made, so the page stack switches only once.
  if (SearchTabCount() > 0) SelectSearchTab(0);
}

void TQuarnMainForm::SaveSession() {
  TSessionSettings s = AppCore().Settings.Session();
  RememberNormalBounds();
  // In full screen the maximised flag comes from the state kept before it, so the next start can
  // return to it as well.
  s.Maximized = FullScreen_ ? bool(StateBeforeFullScreen_ & Qt::WindowMaximized) : isMaximized();
  s.FullScreen = FullScreen_;
  s.Left = NormalBounds_.left();
  s.Top = NormalBounds_.top();
  s.Width = NormalBounds_.width();
  s.Height = NormalBounds_.height();
  s.SideBarVisible = SideBarGroupPanel->isVisible();
  // A side bar that never showed has no width of its own: keep the stored one.
  if (SideBarShown_) s.SideBarWidth = SideBarGroupPanel->width();
  AppCore().Settings.SetSession(s);
}

// The filter watches the side bar and, from step 22, the whole application.
bool TQuarnMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SideBarGroupPanel && event->type() == QEvent::Show) SideBarShown_ = true;
  // Releasing F11 in any window of the program switches full screen; auto-repeat is ignored, so
  // holding the key does not switch back and forth, and the event goes no further.
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F11 && !key->isAutoRepeat()) {
      SetFullScreen(!FullScreen_);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TQuarnMainForm::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// ---- the watch list ----------------------------------------------------------

void TQuarnMainForm::BuildFavoritesTab() {
  // Runs once; later calls return at once.
  if (Favorites_) return;
  const TAppCore& core = AppCore();
  const TConfigTable& config = core.Settings.Config();
  TFavoritenFrame::TContext context;
  context.LiveSettings = &AppCore().Settings;
  context.Scheduler = &HTTPThreadManager();
  context.Pictures = &HTTPImageWrapper();
  context.GalleryTemplate = core.Folders.CommonFolder + QStringLiteral("galleryTemplate.html");
  context.ThumbSizes = {config.TinyThumbWidth, config.TinyThumbHeight, config.BigThumbWidth,
                        config.BigThumbHeight};
  context.ThumbsBorderSize = config.ThumbsBorderSize;
  context.Display = TDisplaySettings::FromConfig(config);
  context.SiteID = config.DefaultSiteID;
  context.EBayUserName = config.EBayUserName;
  context.Alarm = TFavoritenFrame::AlarmSettingsOf(core.Settings);
  context.AlarmWindow = TFavoritenFrame::AlarmWindowSettingsOf(core.Settings);
  auto* frame = new TFavoritenFrame(context, MainPanel);
  // The frame takes the old page's place in the stack, and FavoritesFrame points at it afterwards,
  // so the notification link's comparison finds the watch list.
  const int at = MainPanel->indexOf(FavoritesFrame);
  MainPanel->insertWidget(at, frame);
  MainPanel->removeWidget(FavoritesFrame);
  FavoritesFrame->deleteLater();
  FavoritesFrame = frame;
  Favorites_ = frame;
  connect(frame, &TFavoritenFrame::AlertMessage, this,
          [this](const QString& text, bool showAlways) {
            AddAlertMessage(text, Favorites_, showAlways, TAlertKind::Notice);
          });
  connect(frame, &TFavoritenFrame::FavoritesChanged, this,
          &TQuarnMainForm::UpdateListingEverywhere);
  connect(frame, &TFavoritenFrame::OpenItem, this, [this](const QByteArray& id) {
    // The watch list comes to the front, out of the tray or its minimised state.
    if (InTray())
      RestoreFromTray();
    else if (isMinimized())
      showNormal();
    ShowFavoritesUnit();
    Favorites_->ListView()->SelectItem(id);
    // The listing counts as viewed only when it has already arrived.
    if (const TSimpleItem* item = Favorites_->Session().Items().FindByID(id)) RecordViewed(*item);
  });
  // If the watch unit was chosen before the frame existed, it now comes to the front.
  ApplyUnitSwitch();
}

// ForceTray hides the window even when no tray is reported; an icon without a pixmap gets a
// standard one, so the tray entry stays visible.
void TQuarnMainForm::MinimizeToTray() {
  // Without a tray to come back from, the window is only minimised.
  if (!QSystemTrayIcon::isSystemTrayAvailable() && !ForceTray) {
    showMinimized();
    return;
  }
  if (QuarnTrayIcon->icon().isNull())
    QuarnTrayIcon->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  QuarnTrayIcon->show();
  hide();
}

void TQuarnMainForm::RestoreFromTray() {
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  QuarnTrayIcon->hide();
}

// In the tray means the icon is shown and the window is hidden.
bool TQuarnMainForm::InTray() const {
  return QuarnTrayIcon->isVisible() && !isVisible();
}

void TQuarnMainForm::AddFavorite(const QByteArray& itemID) {
  // The number is trimmed; a blank one, or a call before the watch list exists, does nothing.
  if (Favorites_ && !itemID.trimmed().isEmpty()) Favorites_->AddFavorite(itemID.trimmed());
}

void TQuarnMainForm::DeleteFavorite(const QByteArray& itemID) {
  if (Favorites_ && !itemID.trimmed().isEmpty()) Favorites_->DeleteFavorite(itemID.trimmed());
}

// The number is passed as it is, without trimming.
bool TQuarnMainForm::IsFavorite(const QByteArray& itemID) const {
  return Favorites_ && Favorites_->IsFavorite(itemID);
}

void TQuarnMainForm::UpdateListingEverywhere(const QByteArray& itemID) {
  // Added: red everywhere once its listing is here; removed: green (seen).
  const bool watched = Favorites_ && Favorites_->Session().Store().Contains(itemID);
  // Every tab's row and thumbnail are refreshed: a number in the store is marked watched, one no
  // longer in it viewed.
  for (int i = 0; i < SearchTabCount(); ++i) {
    TEBayFrame* tab = SearchTabAt(i);
    tab->ListView()->Model()->ItemChanged(itemID);
    tab->Thumbs()->SetState(itemID, watched ? TThumb::Watched : TThumb::Viewed);
  }
}
