/*
 * Builds and runs one search tab: a left column with the search page (site selector, category
 * tree, search modes, filter) and the gallery page, and a right column with list tools,
 * page-sequence navigation and the result list. A TSearchSession owns the listings and runs
 * TSearchActions. Its signals feed the list, the gallery feed, the busy state and the sequence
 * controls. Requests are built from the page's inputs, and a running request is shown back in
 * those inputs. The Host callbacks link the tab to the rest of the program and are each checked
 * before use. Attribute searches fetch a form page through the script modules, keep it in a cache
 * file and turn the submitted form into an action. Layout, histories and filters are saved to and
 * loaded from an ini file and text lists.
 */
#include "gui/search/EBayFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/app/Clock.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Settings.h"
#include "core/app/TextList.h"
#include "core/scrape/HTMLDocument.h"
#include "core/search/AttributeForms.h"
#include "core/search/CategoryTreeModel.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchSequences.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/CategorySearchRequest.h"
#include "core/shopping/Currency.h"
#include "core/shopping/ListingSource.h"
#include "core/shopping/SellerSearchRequest.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/shopping/Site.h"
#include "gui/common/PanelStack.h"
#include "gui/common/QuarnLibGui.h"
#include "gui/common/TranslateComponents.h"
#include "gui/search/AttributePage.h"
#include "gui/search/CategoryFinderForm.h"
#include "gui/search/CategoryTreePanel.h"
#include "gui/search/EBayFrameScript.h"
#include "gui/search/FilterPanel.h"
#include "gui/search/GalleryView.h"
#include "gui/search/ItemListFrame.h"
#include "gui/search/SearchOptionsView.h"
#include "gui/search/SiteSelector.h"
#include "gui/search/ThumbHintWindow.h"

// The session must exist before the widgets and the script binding, because the bindings and
// BindSession use it. The widgets must exist before BindSession and BindGallery, because both
// connect to the list and the gallery.
TEBayFrame::TEBayFrame(const TContext& context, QWidget* parent)
    : QWidget(parent),
      FSiteID(context.DefaultSiteID),
      FSource(context.Source),
      FCacheFolder(context.CacheFolder),
      FSettingsFolder(context.SettingsFolder) {
  setObjectName(QStringLiteral("EBayFrame"));
  // A tab without a listing source throws here, before the session or any widget is made.
  if (!context.Source) throw std::invalid_argument("a search tab needs a listing source");
  FSession = std::make_unique<TSearchSession>(context.Source, context.Settings);
  FScripts = TTabScripts::Take(context.Scripts);
  // Attribute searches read result pages at the attribute worker's addresses.
  FSession->SetWebPageAddress(
      [this](const QString& address, int page) { return FScripts->AttributeURL(address, page); });
  // The modules may open items of the tab and read its time.
  FScripts->Bind(QStringLiteral("EBayFrame"), new TEBayFrameScript(this, context.Scripts.Version));

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  MainSplitter = splitter;
  splitter->setObjectName(QStringLiteral("MainSplitter"));
  auto* left = new QWidget(splitter);
  left->setObjectName(QStringLiteral("ControllerGroupPanel"));
  // The left column is never narrower than the smallest gallery width, so small thumbnails always
  // fit.
  left->setMinimumWidth(TGalleryColumnWidths::kMinimumWidth);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(2, 2, 0, 2);
  ControllerPageControl = new QTabWidget(left);
  ControllerPageControl->setObjectName(QStringLiteral("ControllerPageControl"));
  leftColumn->addWidget(ControllerPageControl);
  EBayControllerTabSheet = new QWidget;
  EBayControllerTabSheet->setObjectName(QStringLiteral("EBayControllerTabSheet"));
  // BuildSearchPage runs first because it creates SiteSelectorButton, which becomes the corner
  // widget below. It ends with SiteChanged, which runs while FListView does not exist yet.
  BuildSearchPage(EBayControllerTabSheet);
  ControllerPageControl->addTab(EBayControllerTabSheet, QStringLiteral("#SEARCH"));
  BuildGalleryPage(context);
  ControllerPageControl->addTab(GalleryTabSheet, QStringLiteral("#GALLERY"));
  // The site selector sits at the column's top right, beside the page tabs.
  ControllerPageControl->setCornerWidget(SiteSelectorButton, Qt::TopRightCorner);

  auto* right = new QWidget(splitter);
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  SequencePanel = new QWidget(right);
  SequencePanel->setObjectName(QStringLiteral("SequencePanel"));
  auto* seqRow = new QHBoxLayout(SequencePanel);
  seqRow->setContentsMargins(2, 2, 2, 2);
  SequenceBackButton = new QToolButton(SequencePanel);
  SequenceBackButton->setObjectName(QStringLiteral("SequenceBackButton"));
  SequenceBackButton->setArrowType(Qt::LeftArrow);
  SequenceBackButton->setToolTip(QStringLiteral("#SEQUENCE_BACK_HINT"));
  SequenceList = new QComboBox(SequencePanel);
  SequenceList->setObjectName(QStringLiteral("SequenceList"));
  SequenceList->setToolTip(QStringLiteral("#SEQUENCE_LIST_HINT"));
  SequenceList->setMinimumWidth(180);
  SequenceNextButton = new QToolButton(SequencePanel);
  SequenceNextButton->setObjectName(QStringLiteral("SequenceNextButton"));
  SequenceNextButton->setArrowType(Qt::RightArrow);
  SequenceNextButton->setToolTip(QStringLiteral("#SEQUENCE_NEXT_HINT"));
  seqRow->addWidget(SequenceBackButton);
  seqRow->addWidget(SequenceList);
  seqRow->addWidget(SequenceNextButton);
  seqRow->setContentsMargins(0, 0, 0, 0);
  SequencePanel->setVisible(false);
  // The sequence panel must already exist here: BuildListTools reparents it into the list tool
  // row.
  BuildListTools(right);
  rightColumn->addWidget(ListControllerPanel);
  FListView = new TItemListFrame(right);
  rightColumn->addWidget(FListView, 1);
  // Only the right column grows when the window widens; 260 and 900 are the starting widths.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 900});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  // Back and next pass through ChooseSequence, which ignores numbers outside 1..SequenceCount, so
  // a click at either end does nothing.
  connect(SequenceBackButton, &QToolButton::clicked, this,
          [this] { ChooseSequence(CurrentSequence() - 1); });
  connect(SequenceNextButton, &QToolButton::clicked, this,
          [this] { ChooseSequence(CurrentSequence() + 1); });
  // Combo rows are 0-based and sequences 1-based, so row 0 is sequence 1. Choosing the sequence
  // already running, or a change made by UpdateSequenceControls itself, is ignored.
  connect(SequenceList, &QComboBox::activated, this, [this](int index) {
    if (FUpdatingSequenceList || index + 1 == CurrentSequence()) return;
    ChooseSequence(index + 1);
    FListView->setFocus();
  });

  BindSession();
  BindGallery();
  connect(FListView, &TItemListFrame::OnOpenItem, this,
          [this](const QByteArray& itemID) { NavigateItem(itemID, false); });
  // The list gets its display settings and picture cache before any search can add rows.
  FListView->SetDisplaySettings(context.Display);
  FListView->SetPictureCache(context.Pictures);
  // Live settings are optional; without them the tab keeps the settings it was created with.
  if (TSettings* settings = context.LiveSettings)
    connect(settings, &TSettings::changed, this,
            [this, settings](TSettingKey key) { FollowSetting(*settings, key); });
  // The filter panel works on the same model as the list, so its rules filter the rows shown.
  FFilterPanel->SetModel(FListView->Model());
  // The list reports when its order no longer matches its sort, and that report enables the
  // refresh button.
  connect(FListView, &TItemListFrame::OnSortStateChange, SortRefreshButton,
          &QToolButton::setEnabled);
  connect(SortRefreshButton, &QToolButton::clicked, this,
          [this] { SortList(QGuiApplication::keyboardModifiers()); });
  // Keeps the mode buttons in step when the model changes mode itself. ListModeButtons is indexed
  // by the mode's numeric value.
  connect(
      FListView->Model(), &TItemListModel::ListModeChanged, this,
      [this](TItemListModel::TListMode mode) { ListModeButtons[size_t(mode)]->setChecked(true); });
  connect(FListView, &TItemListFrame::OnItemContextMenu, this,
          [this](const QModelIndex& row, const QPoint& at) {
            const TSimpleItem* item = FListView->Model()->ItemAt(row);
            if (item) OpenItemContextMenu(item->ItemID(), at);
          });
  // The title filter and the panel's rules share the list's one filter.
  connect(FListView, &TItemListFrame::TitleFilterUsed, this, [this](bool active) {
    if (active) FFilterPanel->ReleaseButtons();
  });
  TItemListModel* model = FListView->Model();
  model->SetSiteID(FSiteID);
  // Each Host hook may be empty. The model's checks then answer false and AddListed does nothing.
  model->IsListed = [this](const QByteArray& id) { return Host.IsListed && Host.IsListed(id); };
  model->AddListed = [this](const QByteArray& id) {
    if (Host.AddListed) Host.AddListed(id);
  };
  model->IsViewed = [this](const QByteArray& id) { return Host.IsViewed && Host.IsViewed(id); };
  // Runs over the finished widget tree; a widget added after this call is not reached by it.
  TranslateComponents(this);
}

TEBayFrame::~TEBayFrame() {
  // No answer and no list event may reach a tab that is going away; the rows
  // go before the listings they point at.
  HideThumbHint();
  // Disconnecting first stops any session signal from reaching the half-destroyed tab during the
  // cancel and reset that follow.
  FSession->disconnect(this);
  FSession->Cancel();
  FGalleryFeed->CancelRequests();
  // The list is cleared before the session is reset, because its rows point at listings the
  // session owns.
  FListView->Clear();
  FSession.reset();
}

// Points into the session, so the pointer is valid only as long as FSession lives.
TSimpleItemList* TEBayFrame::Items() const {
  return &FSession->Items();
}

namespace {

// Small painted tool icons until the program ships its own pictures.
QIcon ToolIcon(const std::function<void(QPainter&)>& paint) {
  // A transparent 16×16 canvas with a shared pen; the caller's lambda does the drawing.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x33, 0x44, 0x66), 1.4));
  paint(p);
  return QIcon(pixmap);
}

QIcon ListModeIcon(TItemListModel::TListMode mode) {
  // Four lines at y = 3, 6, 9 and 12. Their indents show the mode: Flat keeps all at 1, ByCategory
  // alternates 1 and 5, ByCategoryPath steps 1, 4, 7, 10, and ByListed uses 1, 1, 5, 5.
  return ToolIcon([mode](QPainter& p) {
    using M = TItemListModel::TListMode;
    for (int i = 0; i < 4; ++i) {
      const int y = 3 + i * 3;
      int indent = 1;
      if (mode == M::ByCategory) indent = i % 2 == 0 ? 1 : 5;
      if (mode == M::ByCategoryPath) indent = 1 + 3 * i;
      if (mode == M::ByListed) indent = i < 2 ? 1 : 5;
      p.drawLine(QPointF(indent, y), QPointF(15, y));
    }
  });
}

}  // namespace

void TEBayFrame::BuildListTools(QWidget* column) {
  ListControllerPanel = new QWidget(column);
  ListControllerPanel->setObjectName(QStringLiteral("ListControllerPanel"));
  auto* row = new QHBoxLayout(ListControllerPanel);
  row->setContentsMargins(2, 2, 2, 2);
  // The sequence panel moves from the right column into this row, to the left of the stretch.
  SequencePanel->setParent(ListControllerPanel);
  row->addWidget(SequencePanel);
  row->addStretch(1);
  const auto tool = [this](const char* name, const char* hint, const QIcon& icon) {
    auto* b = new QToolButton(ListControllerPanel);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1Char('#') + QLatin1String(hint));
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
  };
  SortRefreshButton = tool("SortRefreshButton", "SORT_REFRESH_HINT", ToolIcon([](QPainter& p) {
                             p.drawArc(QRectF(2, 2, 12, 12), 30 * 16, 300 * 16);
                             p.drawLine(QPointF(13, 2), QPointF(13, 6));
                             p.drawLine(QPointF(13, 6), QPointF(9, 6));
                           }));
  // Disabled until the list reports that its rows are out of sort order.
  SortRefreshButton->setEnabled(false);
  row->addWidget(SortRefreshButton);
  // The exclusive group keeps exactly one mode button checked at a time.
  auto* modes = new QButtonGroup(this);
  modes->setExclusive(true);
  using M = TItemListModel::TListMode;
  const struct {
    const char* Name;
    const char* Hint;
    M Mode;
  } buttons[] = {{"ListModeDefaultButton", "GROUP_MODE_DEFAULT_HINT", M::Flat},
                 {"ListModeListedGroupButton", "GROUP_MODE_LISTED_HINT", M::ByListed},
                 {"ListModeSingleKatButton", "GROUP_MODE_KAT_HINT", M::ByCategory},
                 {"ListModeCascadeKatButton", "GROUP_MODE_CASCADE_KAT_HINT", M::ByCategoryPath}};
  for (const auto& b : buttons) {
    QToolButton* button = tool(b.Name, b.Hint, ListModeIcon(b.Mode));
    button->setCheckable(true);
    modes->addButton(button);
    // Stored at the mode's own value, which lets the ListModeChanged handler find the button
    // directly.
    ListModeButtons[size_t(b.Mode)] = button;
    row->addWidget(button);
    connect(button, &QToolButton::clicked, this,
            [this, mode = b.Mode] { FListView->SetListMode(mode); });
  }
  // Flat is checked at the start to match the model's starting mode.
  ListModeButtons[size_t(M::Flat)]->setChecked(true);
  PrintItemsButton = tool("PrintItemsButton", "PRINT_ITEMS_HINT", ToolIcon([](QPainter& p) {
                            p.drawRect(QRectF(3, 6, 10, 6));
                            p.drawRect(QRectF(5, 2, 6, 4));
                          }));
  BrowserSwitchSizeButton =
      tool("BrowserSwitchSizeButton", "BROWSER_MAXIMIZE_HINT", ToolIcon([](QPainter& p) {
             p.drawRect(QRectF(2, 2, 12, 12));
             p.drawLine(QPointF(5, 8), QPointF(11, 8));
             p.drawLine(QPointF(8, 5), QPointF(8, 11));
           }));
  // Printing and the browser panel are not part of this release yet.
  PrintItemsButton->setEnabled(false);
  BrowserSwitchSizeButton->setEnabled(false);
  row->addWidget(PrintItemsButton);
  row->addWidget(BrowserSwitchSizeButton);
}

void TEBayFrame::OpenItemContextMenu(const QByteArray& itemID, const QPoint& globalPos) {
  // A listing the session no longer has gets no menu.
  TSimpleItem* item = Items()->FindByID(itemID);
  if (!item) return;
  ContextItemNumber = itemID;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ItemContextMenu"));
  // The menu deletes itself when closed. Each action is connected with the menu as context, so its
  // handler goes away with the menu.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [menu](QMenu* into, const char* key, auto action) {
    QAction* a = (into ? into : menu)->addAction(Translate(QLatin1String(key)));
    a->setObjectName(QLatin1String(key));
    QObject::connect(a, &QAction::triggered, menu, action);
    return a;
  };
  // The link, title and seller are copied here, so no handler touches the listing itself, which a
  // later search may already have freed.
  const QString link = item->ViewItemURLForNaturalSearch;
  const QString title = item->Title;
  const QString seller = item->Seller.UserID;
  add(nullptr, "OPEN_IN_NEW_TAB", [this, itemID] { NavigateItem(itemID, true); });
  // Favourite entries appear only when the host can both add and delete favourites.
  if (Host.AddFavorite && Host.DeleteFavorite) {
    menu->addSeparator();
    // The watched state is read when the menu opens. The action toggles from that state: if the
    // item was watched, the action deletes it, otherwise it adds it.
    const bool watched = Host.IsFavorite && Host.IsFavorite(itemID);
    QAction* watch = add(nullptr, "ADD_FAVORITE_ITEM", [this, itemID, watched] {
      if (watched)
        Host.DeleteFavorite(itemID);
      else
        Host.AddFavorite(itemID);
    });
    watch->setCheckable(true);
    watch->setChecked(watched);
    if (Host.AddFavoriteToFolder) {
      QMenu* folders = menu->addMenu(Translate(QStringLiteral("ADD_FAVORITE_ITEM2FAVORITE_DIR")));
      folders->setObjectName(QStringLiteral("ADD_FAVORITE_ITEM2FAVORITE_DIR"));
      add(folders, "FOLDER_CREATE_HINT",
          [this, itemID] { Host.AddFavoriteToFolder(itemID, nullptr); });
      folders->addSeparator();
      const QStringList names =
          Host.FavoriteFolderNames ? Host.FavoriteFolderNames() : QStringList();
      for (const QString& name : names) {
        QAction* a = folders->addAction(name);
        a->setToolTip(name);
        QObject::connect(a, &QAction::triggered, menu,
                         [this, itemID, name] { Host.AddFavoriteToFolder(itemID, &name); });
      }
    }
  }
  add(nullptr, "OPEN_IN_NEW_WINDOW", [link] {
    QDesktopServices::openUrl(QUrl(link));
  })->setEnabled(!link.isEmpty());
  menu->addSeparator();
  // The seller search opens a new tab when the host can, otherwise it replaces this tab's results.
  // Without a seller name the entry is disabled.
  add(nullptr, "SELLER_OTHER_ITEMS", [this, seller] {
    TSellerSearchRequest request;
    request.SiteID = FSiteID;
    request.SellerID = seller;
    const TSearchAction action(request);
    if (Host.RunInNewTab)
      Host.RunInNewTab(action);
    else
      RunSearchAction(action);
  })->setEnabled(!seller.isEmpty());
  QMenu* copy = menu->addMenu(Translate(QStringLiteral("COPY")));
  copy->setObjectName(QStringLiteral("CopyMenu"));
  // Returns a handler that holds its own copy of the text.
  const auto toClipboard = [](const QString& text) {
    return [text] { QGuiApplication::clipboard()->setText(text); };
  };
  add(copy, "ITEM_LINK", toClipboard(link))->setEnabled(!link.isEmpty());
  add(copy, "ILC_NUMBER_CAPTION", toClipboard(QString::fromUtf8(itemID)));
  add(copy, "ILC_TITLE_CAPTION", toClipboard(title));
  menu->popup(globalPos);
}

void TEBayFrame::BuildSearchPage(QWidget* column) {
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(4, 4, 4, 4);
  SiteSelectorButton = new QToolButton(column);
  SiteSelectorButton->setObjectName(QStringLiteral("SiteSelectorButton"));
  SiteSelectorButton->setToolTip(QStringLiteral("#SITE_SELECTOR_HINT"));
  SiteSelectorButton->setAutoRaise(true);
  // The selector draws on the button, which is placed later as the page widget's corner widget.
  FSiteSelector = new TSiteSelector(SiteSelectorButton, this);
  FSiteSelector->SetSiteID(FSiteID);
  // FSiteID is updated before SiteChanged runs, because SiteChanged reads it.
  connect(FSiteSelector, &TSiteSelector::OnChange, this, [this](TSiteSelector* s) {
    FSiteID = s->SiteID();
    SiteChanged();
  });

  // Three panels stacked: categories, the search pages, the filter. Each
  // folds to its caption; heights, order and folds are part of the tab's state.
  PanelStack = new TPanelStack(column);
  PanelStack->setObjectName(QStringLiteral("PanelStack"));
  FCategoryPanel = new TCategoryTreePanel;
  connect(FCategoryPanel, &TCategoryTreePanel::SearchCategoryRequested, this,
          [this](const QByteArray& id, bool newTab) { SearchCategory(id, newTab); });
  connect(FCategoryPanel, &TCategoryTreePanel::FindCategoryRequested, this,
          &TEBayFrame::FindCategory);
  // Saves a category search of the current node on the tab's current site; nothing happens without
  // the host hook.
  connect(FCategoryPanel, &TCategoryTreePanel::AddCategoryToSavedSearches, this,
          [this](const QByteArray& id) {
            TCategorySearchRequest request;
            request.SiteID = FSiteID;
            request.CategoryID = id;
            if (Host.AddToSavedSearches) Host.AddToSavedSearches(TSearchAction(request));
          });

  auto* searchContent = new QWidget;
  auto* searchColumn = new QVBoxLayout(searchContent);
  searchColumn->setContentsMargins(0, 0, 0, 0);
  SearchModePages = new QTabWidget(searchContent);
  SearchModePages->setObjectName(QStringLiteral("SearchModePages"));
  SearchModeDefaultTabSheet = new QWidget;
  SearchModeDefaultTabSheet->setObjectName(QStringLiteral("SearchModeDefaultTabSheet"));
  auto* page = new QVBoxLayout(SearchModeDefaultTabSheet);
  page->addWidget(new QLabel(QStringLiteral("#SEARCH_KEYWORDS_CAPTION")));
  STDQueryEdit = new QComboBox;
  STDQueryEdit->setObjectName(QStringLiteral("STDQueryEdit"));
  STDQueryEdit->setEditable(true);
  // Typing never adds entries to the history; AddToComboHistory does that once a search has run.
  STDQueryEdit->setInsertPolicy(QComboBox::NoInsert);
  QuarnLibGui::ApplyListFont(STDQueryEdit);
  page->addWidget(STDQueryEdit);
  STDSearchDescriptionCheck = new QCheckBox(QStringLiteral("#SEARCH_DESCRIPTION_CAPTION"));
  STDSearchDescriptionCheck->setObjectName(QStringLiteral("STDSearchDescriptionCheck"));
  STDSearchInKatCheck = new QCheckBox(QStringLiteral("#SEARCH_INKAT_CAPTION"));
  STDSearchInKatCheck->setObjectName(QStringLiteral("STDSearchInKatCheck"));
  page->addWidget(STDSearchDescriptionCheck);
  page->addWidget(STDSearchInKatCheck);
  STDOptionsTree = new TSearchOptionsView(FSettingsFolder, SearchModeDefaultTabSheet);
  page->addWidget(STDOptionsTree, 1);
  // Enter on the options (outside an editor) searches, like Enter in the query.
  connect(STDOptionsTree, &TSearchOptionsView::EnterPressed, this,
          [this] { SearchButtonClick(QGuiApplication::queryKeyboardModifiers()); });
  SearchModePages->addTab(SearchModeDefaultTabSheet, QStringLiteral("#SEARCH_MODE_DEFAULT"));

  SearchModeSellerTabSheet = new QWidget;
  SearchModeSellerTabSheet->setObjectName(QStringLiteral("SearchModeSellerTabSheet"));
  auto* sellerPage = new QVBoxLayout(SearchModeSellerTabSheet);
  sellerPage->addWidget(new QLabel(QStringLiteral("#SEARCH_SELLER_NAME_CAPTION")));
  SellerEdit = new QComboBox;
  SellerEdit->setObjectName(QStringLiteral("SellerEdit"));
  SellerEdit->setEditable(true);
  SellerEdit->setInsertPolicy(QComboBox::NoInsert);
  QuarnLibGui::ApplyListFont(SellerEdit);
  sellerPage->addWidget(SellerEdit);
  sellerPage->addStretch(1);
  SearchModePages->addTab(SearchModeSellerTabSheet, QStringLiteral("#SEARCH_MODE_SELLER"));

  SearchModeAttributeTabSheet = new QWidget;
  SearchModeAttributeTabSheet->setObjectName(QStringLiteral("SearchModeAttributeTabSheet"));
  auto* attributePage = new QVBoxLayout(SearchModeAttributeTabSheet);
  attributePage->setContentsMargins(0, 0, 0, 0);
  FAttributePage = new TAttributePage(SearchModeAttributeTabSheet);
  attributePage->addWidget(FAttributePage);
  SearchModePages->addTab(SearchModeAttributeTabSheet, QStringLiteral("#SEARCH_MODE_ATTRIBUTE"));
  // A submitted attribute form is routed to AttributeFormSubmitted, which runs it or saves it.
  connect(FAttributePage, &TAttributePage::Submitted, this, &TEBayFrame::AttributeFormSubmitted);
  connect(FCategoryPanel, &TCategoryTreePanel::AttributeFormRequested, this,
          &TEBayFrame::ShowAttributeForm);
  searchColumn->addWidget(SearchModePages, 1);
  FFilterPanel = new TFilterPanel;
  PanelStack->AddPanel(QStringLiteral("CategoryPanel"), QStringLiteral("#PANEL_CAT_CAPTION"),
                       FCategoryPanel);
  PanelStack->AddPanel(QStringLiteral("SearchPanel"), QStringLiteral("#PANEL_SEARCH_CAPTION"),
                       searchContent);
  PanelStack
      ->AddPanel(QStringLiteral("FilterPanel"), QStringLiteral("#PANEL_FILTER_CAPTION"),
                 FFilterPanel)
      ->SetMinimized(true);  // until a state says otherwise
  // Space is shared 3:2:2 among the categories, the search pages and the filter.
  PanelStack->setStretchFactor(0, 3);
  PanelStack->setStretchFactor(1, 2);
  PanelStack->setStretchFactor(2, 2);
  v->addWidget(PanelStack, 1);

  auto* buttons = new QHBoxLayout;
  SearchButton = new QPushButton(QStringLiteral("#SEARCH_CAPTION"));
  SearchButton->setObjectName(QStringLiteral("SearchButton"));
  SearchButton->setToolTip(QStringLiteral("#SEARCH_HINT"));
  // As the default button, it also takes Enter from the page's other widgets.
  SearchButton->setDefault(true);
  ResetButton = new QPushButton(QStringLiteral("#SEARCH_RESET_CAPTION"));
  ResetButton->setObjectName(QStringLiteral("ResetButton"));
  ResetButton->setToolTip(QStringLiteral("#SEARCH_RESET_HINT"));
  AddSearchToSearchFavoritesButton = new QToolButton;
  AddSearchToSearchFavoritesButton->setObjectName(
      QStringLiteral("AddSearchToSearchFavoritesButton"));
  AddSearchToSearchFavoritesButton->setToolTip(QStringLiteral("#ADD_SEARCH2SEARCH_FAVORITES"));
  AddSearchToSearchFavoritesButton->setText(QStringLiteral("+"));
  buttons->addWidget(SearchButton, 1);
  buttons->addWidget(ResetButton);
  buttons->addWidget(AddSearchToSearchFavoritesButton);
  searchColumn->addLayout(buttons);
  connect(SearchButton, &QPushButton::clicked, this,
          [this] { SearchButtonClick(QGuiApplication::queryKeyboardModifiers()); });
  connect(ResetButton, &QPushButton::clicked, this, &TEBayFrame::ResetSearchPage);
  connect(AddSearchToSearchFavoritesButton, &QToolButton::clicked, this,
          &TEBayFrame::AddSearchToSavedSearches);
  // Enter in the query or seller field presses the search button.
  STDQueryEdit->installEventFilter(this);
  SellerEdit->installEventFilter(this);
  // Fills in the site-dependent parts once the category panel and the options exist.
  SiteChanged();
}

void TEBayFrame::SiteChanged() {
  // FListView is still null on the first call from BuildSearchPage; later calls keep the model on
  // the current site.
  if (FListView) FListView->Model()->SetSiteID(FSiteID);
  STDOptionsTree->Model()->SetCurrencySymbol(
      TCurrency::CurrencySymbol(TCurrency::SiteCurrency(FSiteID)));
  FCategoryPanel->SetSite(FSiteID);
  // Applied after SetSite, so the new tree bolds the running search's category. That is done only
  // when the search is on this same site.
  FCategoryPanel->SetBoldCategory(ActionCategory());
  // Attribute forms only where the site has them.
  const bool finder = FCategoryPanel->Model()->SiteHasProductFinder();
  // The attribute tab is hidden on sites without a product finder. AttributePageShown therefore
  // also checks visibility.
  SearchModePages->setTabVisible(SearchModePages->indexOf(SearchModeAttributeTabSheet), finder);
  // Without categories the tab still searches; the status bar says why the tree is empty.
  if (!FCategoryPanel->HasCategories()) Status().StatusText = FCategoryPanel->Problem();
}

QByteArray TEBayFrame::ActionCategory() const {
  // Empty unless the session runs a category request for the site shown now.
  const auto* request = dynamic_cast<const TCategorySearchRequest*>(FSession->Request());
  return request && request->SiteID == FSiteID ? request->CategoryID : QByteArray();
}

bool TEBayFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses in the two query fields are handled; every other event passes through
  // unchanged.
  if ((watched == STDQueryEdit || watched == SellerEdit) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The key's modifiers go along: Ctrl sends the search to a new tab, and Alt runs it without
      // the gallery.
      SearchButtonClick(key->modifiers());
      return true;  // swallowed: no beep, no insertion
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TEBayFrame::ResetSearchPage() {
  // On the attribute page only the form is reset; the keyword, option and seller fields keep their
  // values.
  if (AttributePageShown()) {
    FAttributePage->ResetForm();
    return;
  }
  STDQueryEdit->setEditText(QString());
  STDSearchDescriptionCheck->setChecked(false);
  STDSearchInKatCheck->setChecked(false);
  // The options tree is reset through its model, the same model that BuildSearchAction reads.
  STDOptionsTree->Model()->Reset();
  SellerEdit->setEditText(QString());
}

void TEBayFrame::SetSiteID(int siteID) {
  FSiteSelector->SetSiteID(siteID);
  // FSiteID is set here directly, whatever the selector reports back.
  FSiteID = siteID;
}

QString TEBayFrame::CurrentActionCaption() const {
  // Empty while the tab has run nothing.
  return CurrentAction() ? CurrentAction()->Caption() : QString();
}

// ---- the session's events --------------------------------------------------

void TEBayFrame::BindSession() {
  TSearchSession* session = FSession.get();
  connect(session, &TSearchSession::Started, this, &TEBayFrame::SearchStarted);
  connect(session, &TSearchSession::Finished, this, &TEBayFrame::SearchFinished);
  connect(session, &TSearchSession::BusyChanged, this, [this](bool busy) {
    // A busy state that ends without Finished means a cancel; clearing it here keeps the tab from
    // staying busy. FBusy prevents a second OnBusyChange.
    if (!busy && FBusy) SetBusy(false);  // cancelled: no end of search
  });
  connect(session, &TSearchSession::ItemAdded, this, &TEBayFrame::ItemAdded);
  connect(session, &TSearchSession::Cleared, this, &TEBayFrame::ListCleared);
  connect(session, &TSearchSession::ItemChanged, this,
          [this](TSimpleItem* item, TItemChangeKind kind) {
            // Every change repaints the listing's row. Only a change in pictures also reaches the
            // gallery.
            FListView->Model()->ItemChanged(item->ItemID());
            // Detail calls bring the pictures the search pages lack.
            if (kind == TItemChangeKind::Pictures) FGalleryFeed->AddToGallery(*item);
          });
  connect(session, &TSearchSession::FirstPageReceived, this, &TEBayFrame::FirstPageReceived);
  // Later pages can raise the total page count, and the sequence controls depend on that count.
  connect(session, &TSearchSession::PageReceived, this, [this] { UpdateSequenceControls(); });
  // Both messages go to the host's alert list and are dropped when there is none.
  connect(session, &TSearchSession::NoResults, this, [this](const QString& text) {
    if (Host.AddAlertMessage) Host.AddAlertMessage(text, this);
  });
  connect(session, &TSearchSession::Refused, this, [this](const QString& text) {
    if (Host.AddAlertMessage) Host.AddAlertMessage(text, this);
  });
}

void TEBayFrame::SetBusy(bool busy) {
  FBusy = busy;
  // Always emitted, so listeners must not assume the value changed.
  Q_EMIT OnBusyChange(this, busy);  // raised even when the value stays the same
}

void TEBayFrame::SetCaption(TSearchKind kind, const QString& caption) {
  // The user's text as it is: the tab strip cuts it and doubles its "&" (a
  // single one would be a mnemonic), its tool tip shows it whole.
  Q_EMIT OnCaptionChange(this, kind, caption);
}

void TEBayFrame::SearchStarted() {
  SetBusy(true);
  Q_EMIT OnSearchBegin(this);
}

void TEBayFrame::SearchFinished() {
  SetBusy(false);
  Q_EMIT OnSearchEnd(this);
}

// The session's index argument is not used; the list places the row itself.
void TEBayFrame::ItemAdded(int, TSimpleItem* item) {
  FListView->AddItem(item);
  // A listing without a picture has its blank place in the gallery at once, as
  // has one whose picture the search page named; the others come when the
  // detail calls bring their pictures.
  if (!item->HasPicture() || !item->PictureURLs.isEmpty()) FGalleryFeed->AddToGallery(*item);
}

void TEBayFrame::ListCleared() {
  // The rows point at the listings that are about to go.
  FListView->Clear();
  HideThumbHint();
  FGalleryFeed->Clear();
  // After a search run with Alt, the gallery shows the disabled message in place of thumbnails.
  if (!FGalleryEnabled) Thumbs()->ShowMessage(Translate(QStringLiteral("MSG_GALLERY_DISABLED")));
}

void TEBayFrame::FirstPageReceived() {
  // The first page gives the total page count, which decides whether the sequence panel is shown
  // at all.
  UpdateSequenceControls();
  const TBaseSearchRequest* request = FSession->Request();
  // Keywords enter the history only once a search's first page has arrived, and blank keywords
  // never do.
  if (auto* adv = dynamic_cast<const TAdvancedSearchRequest*>(request);
      adv && !adv->QueryKeywords.trimmed().isEmpty())
    QuarnLibGui::AddToComboHistory(STDQueryEdit, adv->QueryKeywords);
}

// ---- running searches ------------------------------------------------------

std::unique_ptr<TSearchAction> TEBayFrame::BuildSearchAction() {
  // The seller page builds a seller request, and every other page an advanced keyword request.
  if (SearchModePages->currentWidget() == SearchModeSellerTabSheet) {
    TSellerSearchRequest request;
    request.SiteID = FSiteID;
    request.SellerID = SellerEdit->currentText().trimmed();
    // The seller history is updated when the request is built, including when it is only saved and
    // not run.
    QuarnLibGui::AddToComboHistory(SellerEdit, SellerEdit->currentText());
    return std::make_unique<TSearchAction>(request);
  }
  TAdvancedSearchRequest request;
  request.SiteID = FSiteID;
  request.QueryKeywords = STDQueryEdit->currentText().trimmed();
  request.DescriptionSearch = STDSearchDescriptionCheck->isChecked();
  // The category is used only when "in category" is checked. With no node selected, the id stays
  // empty.
  if (STDSearchInKatCheck->isChecked()) request.CategoryID = FCategoryPanel->SelectedCategoryID();
  // The options are applied last, on top of the fields set above.
  STDOptionsTree->Model()->ApplyTo(request);
  return std::make_unique<TSearchAction>(request);
}

void TEBayFrame::SearchButtonClick(Qt::KeyboardModifiers modifiers) {
  // The attribute page has its own submit path, which ends in AttributeFormSubmitted with the same
  // modifiers.
  if (AttributePageShown()) {
    FAttributePage->SubmitForm(false, modifiers);
    return;
  }
  STDOptionsTree->EndEdit();  // what is being typed counts
  std::unique_ptr<TSearchAction> action = BuildSearchAction();
  // Ctrl sends the search to a new tab only when the host offers one; otherwise it runs here with
  // the modifiers passed on.
  if ((modifiers & Qt::ControlModifier) && Host.RunInNewTab)
    Host.RunInNewTab(*action);
  else
    RunSearchAction(*action, modifiers);
}

bool TEBayFrame::RunSearchAction(const TSearchAction& action, Qt::KeyboardModifiers modifiers) {
  // Decided before the session clears the old results, which clears the gallery.
  const bool galleryBefore = FGalleryEnabled;
  // Alt held disables the gallery for this search. Without Alt it is enabled again, even if the
  // last search had it off.
  FGalleryEnabled = !(modifiers & Qt::AltModifier);
  FGalleryFeed->SetEnabled(FGalleryEnabled);
  // On refusal the earlier gallery state is restored and the tab's inputs, caption and history
  // stay as they were.
  if (!FSession->Run(action)) {  // the session said why
    FGalleryEnabled = galleryBefore;
    FGalleryFeed->SetEnabled(galleryBefore);
    return false;
  }
  // A successful run updates the inputs, the caption, the sequence controls and the history. It
  // switches to the gallery page only when the gallery is on.
  ShowActionInputs();
  SetCaption(CurrentAction()->Kind(), CurrentAction()->Caption());
  UpdateSequenceControls();
  if (Host.AddToHistory) Host.AddToHistory(*CurrentAction());
  if (FGalleryEnabled) ControllerPageControl->setCurrentWidget(GalleryTabSheet);
  return true;
}

void TEBayFrame::ShowActionInputs() {
  // The search page shows what runs.
  ShowRequestInputs(FSession->Request());
}

bool TEBayFrame::LoadSearchAction(const TSearchAction& action) {
  // Only search requests can be shown. Other actions, and requests that fail to build, leave the
  // page untouched and return false.
  if (!action.IsSearchRequest()) return false;
  std::unique_ptr<TBaseSearchRequest> request;
  try {
    request = action.CreateRequest();
  } catch (const std::exception& error) {
    qWarning("A stored search cannot be shown: %s", error.what());
    return false;
  } catch (...) {
    return false;
  }
  ShowRequestInputs(request.get());
  // True only when a request was actually built and shown.
  return request != nullptr;
}

void TEBayFrame::ShowRequestInputs(const TBaseSearchRequest* request) {
  // A null request changes nothing.
  if (!request) return;
  // A negative site id keeps the current site.
  if (request->SiteID >= 0) SetSiteID(request->SiteID);
  // A category request selects its category in the tree and bolds it. Any other request removes
  // the bold.
  if (auto* category = dynamic_cast<const TCategorySearchRequest*>(request)) {
    if (!category->CategoryID.isEmpty()) SelectCategory(category->CategoryID);
    FCategoryPanel->SetBoldCategory(category->CategoryID);
  } else {
    FCategoryPanel->SetBoldCategory(QByteArray());
  }
  if (auto* adv = dynamic_cast<const TAdvancedSearchRequest*>(request)) {
    STDQueryEdit->setEditText(adv->QueryKeywords);
    STDSearchDescriptionCheck->setChecked(adv->DescriptionSearch);
    // "In category" is checked exactly when the request carries a category id.
    STDSearchInKatCheck->setChecked(!adv->CategoryID.isEmpty());
    // Any open edit is ended with false before the request's options are loaded, so the request's
    // values replace what was being typed.
    STDOptionsTree->EndEdit(false);
    STDOptionsTree->Model()->LoadFrom(*adv);
    SearchModePages->setCurrentWidget(SearchModeDefaultTabSheet);
  } else if (auto* seller = dynamic_cast<const TSellerSearchRequest*>(request)) {
    SellerEdit->setEditText(seller->SellerID);
    SearchModePages->setCurrentWidget(SearchModeSellerTabSheet);
  }
}

// A categoryID of 0 or less means no category. For example, 123 becomes the id "123".
void TEBayFrame::SearchKeywords(const QString& query, qint64 categoryID) {
  TAdvancedSearchRequest request;
  request.SiteID = FSiteID;
  request.QueryKeywords = query;
  if (categoryID > 0) request.CategoryID = QByteArray::number(categoryID);
  RunSearchAction(TSearchAction(request));
}

void TEBayFrame::SearchCategory(const QByteArray& categoryID, bool newTab) {
  TCategorySearchRequest request;
  request.SiteID = FSiteID;
  request.CategoryID = categoryID;
  const TSearchAction action(request);
  // A new tab is used only when the caller asks for one and the host offers it; otherwise the
  // search replaces this tab's results.
  if (newTab && Host.RunInNewTab)
    Host.RunInNewTab(action);
  else
    RunSearchAction(action);
}

// False when the current site's tree has no such category.
bool TEBayFrame::SelectCategory(const QByteArray& categoryID) {
  return FCategoryPanel->SelectCategory(categoryID);
}

void TEBayFrame::FindCategory() {
  // The text carried by FindCategoryRequested is not passed on; the finder is simply opened for
  // this tab.
  TCategoryFinderForm::Instance()->OpenFor(this);
}

void TEBayFrame::SearchSeller(const QString& sellerID) {
  TSellerSearchRequest request;
  request.SiteID = FSiteID;
  request.SellerID = sellerID;
  RunSearchAction(TSearchAction(request));
}

void TEBayFrame::RunSequence(int n) {
  FListView->ClearTitleFilter();  // a new run of pages starts unfiltered by title
  // The session loads the chosen run of pages. The controls are updated right away, since the
  // current sequence has changed.
  FSession->RunSequence(n);
  UpdateSequenceControls();
}

void TEBayFrame::ChooseSequence(int n) {
  // The range is 1..SequenceCount and the running sequence is excluded. With 3 sequences and the
  // third running, Next asks for 4 and nothing happens.
  if (n < 1 || n > FSession->SequenceCount() || n == CurrentSequence()) return;
  RunSequence(n);
}

void TEBayFrame::UpdateSequenceControls() {
  const auto ranges = SequencePageRanges(Status().TotalPages, FSession->Settings().SequenceSize);
  // The panel appears only when the pages split into more than one sequence.
  SequencePanel->setVisible(ranges.size() > 1);
  // The flag makes the combo's activated handler ignore changes made here.
  FUpdatingSequenceList = true;
  // The rows are rebuilt only when the number of sequences changes. Each row shows the sequence
  // number and its first and last page.
  if (SequenceList->count() != ranges.size()) {
    SequenceList->clear();
    for (int i = 0; i < ranges.size(); ++i)
      SequenceList->addItem(TranslateFormat(QStringLiteral("SEQUENCE_LIST_ITEM"),
                                            {i + 1, ranges[i].first, ranges[i].second}));
  }
  SequenceList->setCurrentIndex(CurrentSequence() - 1);
  FUpdatingSequenceList = false;
  // Back is enabled from sequence 2 on, and Next up to the second-to-last sequence.
  SequenceBackButton->setEnabled(CurrentSequence() > 1);
  SequenceNextButton->setEnabled(CurrentSequence() < ranges.size());
}

void TEBayFrame::RefreshSequence() {
  FSession->Refresh();
  UpdateSequenceControls();
}

void TEBayFrame::CancelSearch() {
  FSession->Cancel();
  // Gallery requests are cancelled separately, as they are not part of the session.
  FGalleryFeed->CancelRequests();
  // Busy is cleared here only if it is still set, so a BusyChanged that already cleared it
  // produces no second signal.
  if (FBusy) SetBusy(false);
}

void TEBayFrame::ClearResults() {
  FSession->Clear();
  // No results means no sequences, so the panel is hidden without waiting for the page count.
  SequencePanel->setVisible(false);
}

void TEBayFrame::ShowScriptError(const QString& message) {
  qWarning("A script module failed: %s", qPrintable(message));
  // Always logged; shown to the user only when the host offers a way.
  if (Host.ShowScriptError) Host.ShowScriptError(message);
}

// A script error is reported and gives an empty address, which callers treat as "no page to open".
QString TEBayFrame::ItemAddress(const QByteArray& itemID) {
  try {
    return FScripts->SiteViewItemURL(FSiteID, QString::fromLatin1(itemID));
  } catch (const EScriptError& e) {
    ShowScriptError(e.Message());
    return QString();
  }
}

// ---- attribute searches ----------------------------------------------------

bool TEBayFrame::AttributePageShown() const {
  // Both checks are needed: a hidden tab can still be the current widget.
  return SearchModePages->currentWidget() == SearchModeAttributeTabSheet &&
         SearchModePages->isTabVisible(SearchModePages->indexOf(SearchModeAttributeTabSheet));
}

void TEBayFrame::AddSearchToSavedSearches() {
  // On the attribute page, saving goes through the form's submit with forSaving true, and ends in
  // AttributeFormSubmitted.
  if (AttributePageShown()) {
    FAttributePage->SubmitForm(true, QGuiApplication::queryKeyboardModifiers());
    return;
  }
  // Ends any open option edit so its value is part of the saved request.
  STDOptionsTree->EndEdit();
  if (Host.AddToSavedSearches) Host.AddToSavedSearches(*BuildSearchAction());
}

void TEBayFrame::ShowAttributeForm(const QByteArray& categoryID) {
  // The attribute page is shown and its panel unfolded first, so a message or form set below is
  // visible.
  SearchModePages->setCurrentWidget(SearchModeAttributeTabSheet);
  if (TCollapsiblePanel* panel = PanelStack->Panel(QStringLiteral("SearchPanel")))
    panel->SetMinimized(false);
  const QString failed = Translate(QStringLiteral("ATTRIBUTES_CREATING_FAILED"));
  const QString file = AttributeForms::CacheFile(FCacheFolder, QString::fromLatin1(categoryID));
  // Set before any fetch starts, so AttributeFormReady can tell whether a late answer still
  // belongs to the form being shown.
  FFormCategory = categoryID;
  // An empty cache path means no form can be made for this category.
  if (file.isEmpty()) {
    FAttributePage->ShowMessage(failed);
    return;
  }
  // Made earlier in this run: shown without asking any module.
  if (QFile::exists(file) && FAttributePage->ShowFormFile(file)) return;
  QString address;
  try {
    // A script error leaves the address empty, so the user also sees the failure message below.
    address = FScripts->SiteCategoryListingURL(FSiteID, QString::fromLatin1(categoryID));
  } catch (const EScriptError& e) {
    ShowScriptError(e.Message());
  }
  if (address.trimmed().isEmpty()) {
    FAttributePage->ShowMessage(failed);
    return;
  }
  FAttributePage->ShowMessage(Translate(QStringLiteral("ATTRIBUTES_CREATING")));
  try {
    // The attribute page owns the call: cancelling the search leaves it be.
    FSource->FetchWebPage(address, 1, FAttributePage, [this, categoryID, file](TWebPage& page) {
      AttributeFormReady(categoryID, file, page);
    });
  } catch (const std::exception& e) {
    // A fetch that throws at once shows the failure; failures reported later arrive in
    // AttributeFormReady as page.Failed.
    qWarning("The attribute form cannot be fetched: %s", e.what());
    FAttributePage->ShowMessage(failed);
  }
}

void TEBayFrame::AttributeFormReady(const QByteArray& categoryID, const QString& file,
                                    TWebPage& page) {
  // Another category's form was asked for meanwhile: this one is kept for later.
  const bool shown = categoryID == FFormCategory;
  const QString failed = Translate(QStringLiteral("ATTRIBUTES_CREATING_FAILED"));
  QString html;
  if (!page.Failed) {
    try {
      html = FScripts->AttributeHTML(QString::fromUtf8(page.Body));
    } catch (const EScriptError& e) {
      if (shown) ShowScriptError(e.Message());
    }
  } else {
    qWarning("The listing page of category %s did not arrive: %s", categoryID.constData(),
             qPrintable(page.Error));
  }
  // The embedded page takes up to 2 MB of text; a form is a few kilobytes.
  if (html.trimmed().isEmpty() || html.size() > kMaxAttributeFormChars) {
    if (shown) FAttributePage->ShowMessage(failed);
    return;
  }
  QString error;
  // The cache folder is created on demand. A failed write is only logged and the form is still
  // shown, so it is simply fetched again next time.
  QDir().mkpath(QFileInfo(file).absolutePath());
  if (!AttributeForms::WriteForm(file, html, &error))
    qWarning("The attribute form cannot be kept in %s: %s", qPrintable(file), qPrintable(error));
  if (shown) FAttributePage->ShowForm(html, file);
}

void TEBayFrame::AttributeFormSubmitted(const QString& address,
                                        std::shared_ptr<THTMLDocument> document, bool forSaving,
                                        Qt::KeyboardModifiers modifiers) {
  // The chosen attributes, described by the attribute worker over the form
  // as the user filled it in.
  auto engine = std::make_shared<THTSQL>();
  // The engine reads the submitted document, so the description reflects the values the user
  // entered.
  engine->AttachDocument(document);
  QString caption;
  try {
    caption = FScripts->AttributeDescription(engine);
  } catch (const EScriptError& e) {
    ShowScriptError(e.Message());
    return;  // the user action ends here
  }
  // Without a description the form's title (its category) names the search.
  QString title;
  if (document) {
    // Only the first title element is taken, with its whitespace collapsed.
    for (const TDomNode& element : document->Elements()) {
      if (element.HasLocalName("title")) {
        title = element.Text().simplified();
        break;
      }
    }
  }
  const std::unique_ptr<TSearchAction> action =
      AttributeForms::MakeAction(FSiteID, address, caption, title);
  // Saving takes precedence over everything else. Otherwise Ctrl sends the search to a new tab
  // when the host offers one, and the search runs here as the last resort.
  if (forSaving) {
    if (Host.AddToSavedSearches) Host.AddToSavedSearches(*action);
  } else if ((modifiers & Qt::ControlModifier) && Host.RunInNewTab) {
    Host.RunInNewTab(*action);
  } else {
    RunSearchAction(*action, modifiers);
  }
}

void TEBayFrame::NavigateItem(const QByteArray& itemID, bool newTab) {
  // Ctrl held: a new browser tab as well.
  newTab = newTab || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
  // An empty address or no host hook opens nothing, but the item is still selected and marked as
  // viewed.
  const QString address = ItemAddress(itemID);
  if (!address.isEmpty() && Host.OpenItemPage) Host.OpenItemPage(address, newTab);
  FListView->SelectItem(itemID);
  // The viewed record and the green repaint need both the listing and the host hook.
  if (TSimpleItem* item = Items()->FindByID(itemID); item && Host.RecordViewed) {
    Host.RecordViewed(*item);
    FListView->Model()->ItemChanged(item->ItemID());  // repaint it green
  }
  // The thumbnail is marked as viewed even when the host records nothing.
  Thumbs()->SetState(itemID, TThumb::Viewed);
}

void TEBayFrame::CopyStateTo(TEBayFrame* other) {
  // A null target is ignored.
  if (!other) return;
  other->MainSplitter->setSizes(MainSplitter->sizes());
  PanelStack->CopyStateTo(*other->PanelStack);
  // The columns are copied through an in-memory ini, using the same format SaveState writes.
  TIniFile columns;
  FListView->SaveColumns(columns);
  other->FListView->LoadColumns(columns);
  FFilterPanel->CopyStateTo(*other->FFilterPanel);
  for (int i = 0; i < STDQueryEdit->count(); ++i)
    QuarnLibGui::AddToComboHistory(other->STDQueryEdit, STDQueryEdit->itemText(i));
  for (int i = 0; i < SellerEdit->count(); ++i)
    QuarnLibGui::AddToComboHistory(other->SellerEdit, SellerEdit->itemText(i));
  // Only the on states are copied, so the target's own settings are never switched off.
  if (GalleryShowBlankImagesButton->isChecked()) other->SetGalleryShowBlanks(true);
  if (Thumbs()->LargeMode()) {
    // The widths go over before SetGalleryLarge, so the target sizes its column from this tab's
    // widths.
    other->FGalleryWidths = FGalleryWidths;
    other->SetGalleryLarge(true);
  }
  // The site goes last, after the layout and histories.
  other->SetSiteID(FSiteID);
}

void TEBayFrame::SaveState(const QString& fileName) {
  // The ini is read from the file first, so keys written by other parts survive the SaveAs below.
  TIniFile ini(fileName);  // sections of others (gallery, browser) stay
  // Only the left column's width is stored; the right column takes the rest when loading.
  ini.WriteInteger(QStringLiteral("Panels"), QStringLiteral("ControllerPage"),
                   MainSplitter->sizes().value(0));
  ini.WriteBool(QStringLiteral("Gallery"), QStringLiteral("ShowBlanks"),
                GalleryShowBlankImagesButton->isChecked());
  ini.WriteBool(QStringLiteral("Gallery"), QStringLiteral("BigThumbs"), Thumbs()->LargeMode());
  PanelStack->SaveState(ini);
  FListView->SaveColumns(ini);
  QString error;
  if (!ini.SaveAs(fileName, &error))
    qWarning("Could not write the tab's state: %s", qPrintable(error));
  // Without a settings folder only the ini is written.
  if (FSettingsFolder.isEmpty()) return;
  // An emptied list leaves the file as it was: only the user's own deletion
  // of the file forgets it.
  const struct {
    const char* File;
    QStringList Lines;
  } lists[] = {{"STDQuerys.txt", QuarnLibGui::ComboItems(STDQueryEdit).mid(0, kHistoryLimit)},
               {"Sellers.txt", QuarnLibGui::ComboItems(SellerEdit).mid(0, kHistoryLimit)},
               {"InvertFilters.txt", FFilterPanel->InvertHistory().mid(0, kHistoryLimit)},
               {"AddFilters.txt", FFilterPanel->RuleLines()}};
  // The histories are cut to kHistoryLimit entries, while the filter rules are saved whole. An
  // empty list is not written.
  for (const auto& list : lists)
    if (!list.Lines.isEmpty() &&
        !TextList::Save(FSettingsFolder + QLatin1String(list.File), list.Lines, &error))
      qWarning("Could not write %s: %s", list.File, qPrintable(error));
}

void TEBayFrame::LoadState(const QString& fileName) {
  const TIniFile ini(fileName);
  const int left = ini.ReadInteger(QStringLiteral("Panels"), QStringLiteral("ControllerPage"), 0);
  // A width of 0 or less (missing or broken) keeps the current layout.
  if (left > 0) SetLeftColumnWidth(left);
  if (ini.ReadBool(QStringLiteral("Gallery"), QStringLiteral("ShowBlanks"), false))
    SetGalleryShowBlanks(true);
  if (ini.ReadBool(QStringLiteral("Gallery"), QStringLiteral("BigThumbs"), false)) {
    // Loaded large mode begins with the minimum as the small width and the restored column width
    // as the large width, and then switches to large thumbnails.
    FGalleryWidths.SmallWidth = TGalleryColumnWidths::kMinimumWidth;
    FGalleryWidths.LargeWidth = LeftColumnWidth();
    SetGalleryLarge(true);
  }
  PanelStack->LoadState(ini);
  FListView->LoadColumns(ini);
  if (FSettingsFolder.isEmpty()) return;
  const auto load = [this](const char* file, int limit) {
    return TextList::Load(FSettingsFolder + QLatin1String(file), limit);
  };
  // A list only replaces the defaults when it is not empty. Histories are limited to kHistoryLimit
  // lines and rules to 1000.
  if (const QStringList queries = load("STDQuerys.txt", kHistoryLimit); !queries.isEmpty())
    QuarnLibGui::SetComboItems(STDQueryEdit, queries);
  if (const QStringList sellers = load("Sellers.txt", kHistoryLimit); !sellers.isEmpty())
    QuarnLibGui::SetComboItems(SellerEdit, sellers);
  if (const QStringList words = load("InvertFilters.txt", kHistoryLimit); !words.isEmpty())
    FFilterPanel->SetInvertHistory(words);
  if (const QStringList rules = load("AddFilters.txt", 1000); !rules.isEmpty())
    FFilterPanel->SetRuleLines(rules);
}

// ---- the gallery -----------------------------------------------------------

namespace {

QIcon GalleryIcon(int kind) {
  return ToolIcon([kind](QPainter& p) {
    // Kinds 0 to 3 match the tiny, big, blank and refresh buttons; any other value draws the
    // refresh icon.
    switch (kind) {
      case 0:  // small thumbnails
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 3; ++x)
            p.drawRect(QRectF(1.5 + x * 4.7, 1.5 + y * 4.7, 3.2, 3.2));
        break;
      case 1:  // large thumbnails
        p.drawRect(QRectF(1.5, 1.5, 13, 9.5));
        p.drawLine(QPointF(1.5, 13.5), QPointF(14.5, 13.5));
        break;
      case 2:  // thumbnails without a picture too
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(1.5, 13.5), QPointF(14.5, 2.5));
        break;
      default:  // the list's order
        p.drawLine(QPointF(3, 2), QPointF(3, 14));
        p.drawLine(QPointF(1, 11), QPointF(3, 14));
        p.drawLine(QPointF(5, 11), QPointF(3, 14));
        for (int i = 0; i < 3; ++i)
          p.drawRect(QRectF(7.5, 1.5 + i * 4.7, 7, 3.2));
    }
  });
}

}  // namespace

void TEBayFrame::BuildGalleryPage(const TContext& context) {
  GalleryTabSheet = new QWidget;
  GalleryTabSheet->setObjectName(QStringLiteral("GalleryTabSheet"));
  auto* v = new QVBoxLayout(GalleryTabSheet);
  v->setContentsMargins(0, 2, 0, 0);
  v->setSpacing(2);
  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(2, 0, 2, 0);
  // Each button is added to the tool row in the order it is created; checkable decides whether it
  // keeps a pressed state.
  const auto tool = [this, tools](const char* name, const char* hint, int icon, bool checkable) {
    auto* b = new QToolButton(GalleryTabSheet);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1Char('#') + QLatin1String(hint));
    b->setIcon(GalleryIcon(icon));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    tools->addWidget(b);
    return b;
  };
  GalleryTinyThumbsButton = tool("GalleryTinyThumbsButton", "GALLERY_TINY_THUMBS_HINT", 0, true);
  GalleryBigThumbsButton = tool("GalleryBigThumbsButton", "GALLERY_BIG_THUMBS_HINT", 1, true);
  // The exclusive group keeps exactly one of the two thumbnail sizes checked, with tiny as the
  // start.
  auto* sizes = new QButtonGroup(this);
  sizes->setExclusive(true);
  sizes->addButton(GalleryTinyThumbsButton);
  sizes->addButton(GalleryBigThumbsButton);
  GalleryTinyThumbsButton->setChecked(true);
  GalleryShowBlankImagesButton =
      tool("GalleryShowBlankImagesButton", "GALLERY_DISPLAY_BLANK_THUMBS_HINT", 2, true);
  GallerySortRefreshButton =
      tool("GallerySortRefreshButton", "GALLERY_SORT_REFRESH_HINT", 3, false);
  tools->addStretch(1);
  v->addLayout(tools);

  FThumbSizes = context.ThumbSizes;
  FGalleryView = new TGalleryView(context.GalleryTemplate, GalleryTabSheet);
  v->addWidget(FGalleryView, 1);
  TThumbList* thumbs = FGalleryView->Thumbs();
  // The tiny size applies from the start, matching the checked button.
  thumbs->SetThumbSize(FThumbSizes.TinyWidth, FThumbSizes.TinyHeight);
  thumbs->SetBorderSize(context.ThumbsBorderSize);
  // The feed fills the thumbnail list from the picture cache, sized by FThumbSizes.
  FGalleryFeed = new TGalleryFeed(*thumbs, context.Pictures, this);
  FGalleryFeed->SetSizes(FThumbSizes);

  connect(GalleryTinyThumbsButton, &QToolButton::clicked, this, [this] { SetGalleryLarge(false); });
  connect(GalleryBigThumbsButton, &QToolButton::clicked, this, [this] { SetGalleryLarge(true); });
  // toggled also fires on programmatic changes; SetGalleryShowBlanks relies on that.
  connect(GalleryShowBlankImagesButton, &QToolButton::toggled, this,
          [this](bool on) { SetGalleryShowBlanks(on); });
  connect(GallerySortRefreshButton, &QToolButton::clicked, thumbs,
          qOverload<>(&TThumbList::Refresh));
}

TThumbList* TEBayFrame::Thumbs() const {
  return FGalleryView->Thumbs();
}

void TEBayFrame::BindGallery() {
  TThumbList* thumbs = Thumbs();
  // The feed follows the list model, so the gallery follows the list's rows.
  FGalleryFeed->FollowList(*FListView->Model());
  // The thumbnail list asks this tab for each thumbnail's state, passing the thumbnail's tag as
  // the item id.
  thumbs->OnThumbState = [this](const TThumb& thumb, quint8 current) {
    return ThumbState(thumb.Tag, current);
  };
  connect(thumbs, &TThumbList::ThumbClicked, this,
          [this](const QByteArray& tag) { NavigateItem(tag, false); });
  connect(thumbs, &TThumbList::ThumbHovered, this, &TEBayFrame::ShowThumbHint);
  connect(thumbs, &TThumbList::ThumbLeft, this, &TEBayFrame::HideThumbHint);
  // The hint is hidden first, so it does not cover the menu.
  connect(FGalleryView, &TGalleryView::ThumbContextMenu, this,
          [this](const QByteArray& tag, const QPoint& at) {
            HideThumbHint();
            OpenItemContextMenu(tag, at);
          });
  connect(FGalleryFeed, &TGalleryFeed::ProgressChanged, this,
          [this](int percent) { Status().ImageProgress = percent; });
  // Refreshes only when the list is back in order and Ctrl is held, that is, after a header click
  // with Ctrl.
  connect(FListView, &TItemListFrame::OnSortStateChange, this, [this](bool outOfOrder) {
    // A header click with Ctrl held orders the gallery as well.
    if (!outOfOrder && (QGuiApplication::keyboardModifiers() & Qt::ControlModifier))
      Thumbs()->Refresh();
  });
  connect(MainSplitter, &QSplitter::splitterMoved, this, [this] {
    // Moved may replace the dragged width, for example with a mode's limit; the splitter is set
    // again only when the value differs.
    const int kept = FGalleryWidths.Moved(LeftColumnWidth(), Thumbs()->LargeMode());
    if (kept != LeftColumnWidth()) SetLeftColumnWidth(kept);
  });
  // The hint belongs to the gallery under the mouse: it goes with the page.
  connect(ControllerPageControl, &QTabWidget::currentChanged, this, &TEBayFrame::HideThumbHint);
}

quint8 TEBayFrame::ThumbState(const QByteArray& itemID, quint8 current) const {
  // Precedence: watched, then viewed, then listed before. When none applies, the thumbnail keeps
  // its current state.
  if (Host.IsFavorite && Host.IsFavorite(itemID)) return TThumb::Watched;
  if (Host.IsViewed && Host.IsViewed(itemID)) return TThumb::Viewed;
  if (const TItemListRow* row = FListView->RowOf(itemID); row && row->ListedBefore)
    return TThumb::ListedBefore;
  return current;
}

int TEBayFrame::LeftColumnWidth() const {
  // Zero when the splitter reports no sizes.
  return MainSplitter->sizes().value(0);
}

void TEBayFrame::SetLeftColumnWidth(int width) {
  QuarnLibGui::SetLeadingSize(MainSplitter, width);
}

void TEBayFrame::SetGalleryLarge(bool large) {
  TThumbList* thumbs = Thumbs();
  (large ? GalleryBigThumbsButton : GalleryTinyThumbsButton)->setChecked(true);
  const int current = LeftColumnWidth();
  int width = current;
  if (large) {
    // Room for one large thumbnail beside the scroll bar and the frame.
    const int minimum = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + FThumbSizes.BigWidth +
                        2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 15;
    width = FGalleryWidths.ToLarge(current, minimum);
    thumbs->SetThumbSize(FThumbSizes.BigWidth, FThumbSizes.BigHeight);
  } else {
    width = FGalleryWidths.ToSmall(current);
    thumbs->SetThumbSize(FThumbSizes.TinyWidth, FThumbSizes.TinyHeight);
  }
  // The splitter is touched only when the width really changes; the thumbnails are then resized
  // and redrawn.
  if (width != current) SetLeftColumnWidth(width);
  thumbs->SetLargeMode(large);
  thumbs->Refresh();
}

void TEBayFrame::SetGalleryShowBlanks(bool show) {
  // A button in the other state is set first; its toggled signal calls this again with equal
  // states, so SetShowBlanks runs exactly once.
  if (GalleryShowBlankImagesButton->isChecked() != show)
    GalleryShowBlankImagesButton->setChecked(show);  // comes back through toggled
  else
    Thumbs()->SetShowBlanks(show);
}

void TEBayFrame::SortList(Qt::KeyboardModifiers modifiers) {
  FListView->SortNow();
  // Ctrl also reorders the gallery to match the sorted list.
  if (modifiers & Qt::ControlModifier) Thumbs()->Refresh();
}

void TEBayFrame::ShowThumbHint(const QByteArray& itemID) {
  // Only for the window the user works in.
  if (!window()->isActiveWindow()) return;
  const TItemListRow* row = FListView->RowOf(itemID);
  // Rows without a listing get no hint.
  if (!row || !row->Subject) return;
  const TItemListModel* model = FListView->Model();
  // The content, including the current time, is built now. The site is the listing's own when it
  // has one, otherwise the tab's.
  const TThumbHintContent content = TThumbHintContent::Build(
      *row->Subject, row->Subject->Site ? row->Subject->Site->SiteID : FSiteID,
      QuarnClock::NowEBayOrLocal(), model->Locale(), model->DisplaySettings(), model->Lookup());
  // The rectangle arrives later, so the tab is held by QPointer and checked again when the answer
  // comes.
  QPointer<TEBayFrame> self(this);
  FGalleryView->RequestThumbRect(itemID, [self, itemID, content](const QRect& rect) {
    // The mouse may have moved on while the page answered.
    if (!self || rect.isEmpty() || self->Thumbs()->HoveredTag() != itemID) return;
    TGalleryView* view = self->FGalleryView;
    // The hint goes 3 pixels to the right of the thumbnail, and never above the gallery's top
    // edge.
    const int top = std::max(rect.top(), 0);  // not above the gallery
    TThumbHint* hint = TThumbHint::Instance();
    hint->SetContent(content);
    hint->ShowAt(view->mapToGlobal(QPoint(rect.left() + rect.width() + 3, top)));
  });
}

void TEBayFrame::HideThumbHint() {
  // One hint window is shared by all tabs, so hiding it here also hides one opened by another tab.
  TThumbHint* hint = TThumbHint::Instance();
  if (hint->isVisible()) hint->hide();
}

void TEBayFrame::FollowSetting(const TSettings& settings, TSettingKey key) {
  const TConfigTable& config = settings.Config();
  // Display settings are rebuilt only when the key affects them. The border and sequence size
  // apply only to their own keys.
  if (TDisplaySettings::Shows(key))
    FListView->SetDisplaySettings(TDisplaySettings::FromConfig(config));
  if (key == TSettingKey::ThumbsBorderSize && FGalleryView)
    FGalleryView->Thumbs()->SetBorderSize(config.ThumbsBorderSize);
  if (key == TSettingKey::SequenceSize) FSession->SetSequenceSize(config.SequenceSize);
}
