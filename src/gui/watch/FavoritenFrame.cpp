/*
 * Builds the watch-list page: a splitter with a stacked left column and a right area. The left
 * column holds the folder tree over the thumbnail gallery; the right area holds the item list and
 * a bar of actions for checked rows. Listings come from the TFavoritesSession, whose ItemAdded and
 * ItemChanged signals feed both the list and the gallery feed. The focused tree node filters the
 * list through the session, and the gallery follows the list model. eventFilter watches the list's
 * and the tree's viewports for hovering and for dragging rows onto folders. A repeating timer runs
 * the alarm rules, and live settings reach the frame through FollowSetting.
 */
#include "gui/watch/FavoritenFrame.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/app/Clock.h"
#include "core/app/FormatText.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Settings.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/common/PanelStack.h"
#include "gui/common/QuarnLibGui.h"
#include "gui/common/TranslateComponents.h"
#include "gui/search/GalleryView.h"
#include "gui/search/ItemListFrame.h"

namespace {

// Builds the tree's node captions from the language table; when a key has no translation, the
// default TFavoriteCaptions already holds is kept.
TFavoriteCaptions Captions() {
  TFavoriteCaptions c;
  const auto text = [](const char* key, const QString& fallback) {
    const QString k = QLatin1String(key);
    return HasKey(k) ? Translate(k) : fallback;
  };
  c.All = text("ALL_FAVORITES_NODE", c.All);
  c.Unsorted = text("UNSORTED_FAVORITES_NODE", c.Unsorted);
  c.Automatic = text("AUTOMATIC_FAVORITE_DIRS_NODE", c.Automatic);
  c.Current = text("CURRENT_FAVORITES_NODE", c.Current);
  c.EndingShortly = text("ENDING_SHORTLY_FAVORITES_NODE", c.EndingShortly);
  c.Ended = text("ENDED_FAVORITES_NODE", c.Ended);
  c.MyFolders = text("MY_FAVORITE_DIRS_NODE", c.MyFolders);
  return c;
}

// Makes an auto-raised, text-only tool button whose text and tooltip are both the hint key
// prefixed with '#', the same form the panel captions and the checked-items label use.
QToolButton* Tool(QWidget* parent, const char* name, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(QLatin1Char('#') + QLatin1String(hint));
  b->setText(QLatin1Char('#') + QLatin1String(hint));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// The session is created in the initializer list because BuildLeftColumn hands its folder model to
// the tree, and most connections below read it.
TFavoritenFrame::TFavoritenFrame(const TContext& context, QWidget* parent)
    : QWidget(parent),
      FSession(std::make_unique<TFavoritesSession>(context.Scheduler, context.SiteID, Captions())),
      FAlarmSettings(context.Alarm),
      FAlarmWindow(context.AlarmWindow),
      FPictures(context.Pictures) {
  setObjectName(QStringLiteral("FavoritenFrame"));
  // Now and AskText are public members set here, so a test can replace them after construction and
  // before any dialog or clock reading happens.
  Now = [] { return QuarnClock::NowEBayOrLocal(); };
  AskText = [this](const QString& title, const QString& prompt,
                   const QString& text) -> std::optional<QString> {
    bool ok = false;
    // ok stays false when the dialog is cancelled, which becomes nullopt; an accepted empty line
    // still comes back as an empty string, and callers check for that themselves.
    const QString answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return answer;
  };

  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName(QStringLiteral("MainSplitter"));
  auto* left = new QWidget(FSplitter);
  left->setObjectName(QStringLiteral("ControllerGroupPanel"));
  // The left pane is never narrower than the gallery's minimum column width, so dragging the
  // splitter cannot crush the thumbnails.
  left->setMinimumWidth(TGalleryColumnWidths::kMinimumWidth);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(2, 2, 0, 2);
  PanelStack = new TPanelStack(left);
  PanelStack->setObjectName(QStringLiteral("PanelStack"));
  leftColumn->addWidget(PanelStack);
  auto* right = new QWidget(FSplitter);
  // BuildListArea must run before BuildLeftColumn: the left column's gallery feed follows
  // FListView's model, so FListView has to exist first.
  BuildListArea(right);
  BuildLeftColumn(context);
  // Only the list pane grows when the window widens; 290 and 900 pixels are just the starting
  // widths until LoadState restores a saved one.
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({290, 900});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FSplitter);

  // The list's rows: check boxes, the watch list's look, and always sorted.
  TItemListModel* model = FListView->Model();
  // Check boxes feed CheckedRows, which the action bar, CheckEndedItems and dragging all read.
  model->SetCheckable(true);
  // Rows are dragged onto the folders.
  model->SetDragEnabled(true);
  FListView->ItemList->setDragEnabled(true);
  // DragOnly: the list starts drags but never accepts drops itself; only the folder tree takes
  // them.
  FListView->ItemList->setDragDropMode(QAbstractItemView::DragOnly);
  FavoriteDirsTree->setAcceptDrops(true);
  // Drops arrive at the tree's viewport, not at the tree widget, so the viewport must accept them
  // and be filtered; eventFilter decides each drag there.
  FavoriteDirsTree->viewport()->setAcceptDrops(true);
  FavoriteDirsTree->viewport()->installEventFilter(this);
  // The list's viewport is filtered too, for mouse moves and leaves that drive the comment hint.
  FListView->ItemList->viewport()->installEventFilter(this);
  // A top-level label styled as a tooltip, shown without taking focus and letting mouse events
  // through, so it never steals the hover that places it.
  CommentHint = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
  CommentHint->setObjectName(QStringLiteral("CommentHint"));
  CommentHint->setWordWrap(true);
  CommentHint->setForegroundRole(QPalette::ToolTipText);
  CommentHint->setBackgroundRole(QPalette::ToolTipBase);
  CommentHint->setAutoFillBackground(true);
  CommentHint->setFrameStyle(QFrame::Box | QFrame::Plain);
  CommentHint->setMargin(3);
  CommentHint->setAttribute(Qt::WA_ShowWithoutActivating);
  CommentHint->setAttribute(Qt::WA_TransparentForMouseEvents);
  FListView->SetDisplaySettings(context.Display);
  FListView->SetPictureCache(context.Pictures);
  FLook.EBayUserName = context.EBayUserName;
  // Without live settings the values copied from the context stay fixed for the frame's whole
  // life.
  if (::TSettings* settings = context.LiveSettings)
    connect(settings, &::TSettings::changed, this,
            [this, settings](TSettingKey key) { FollowSetting(*settings, key); });
  // FLook asks the session about each row as it paints: whether the item is still pending and
  // whether it has a comment.
  FLook.IsPending = [this](const QByteArray& id) { return FSession->Items().IsPending(id); };
  FLook.HasComment = [this](const QByteArray& id) { return FSession->Store().HasComment(id); };
  // Now() is read on every styled cell, so the look of rows near or past their end follows the
  // replaceable clock.
  model->StyleOverride = [this](const TItemListRow& row, int column, int role) {
    return FLook.Style(row, column, role, Now());
  };
  model->IsFavorite = nullptr;  // every row is watched: no red for all of them
  // Checking or unchecking any row re-evaluates whether the action bar is shown.
  connect(model, &TItemListModel::CheckChanged, this, [this] { UpdateCheckActions(); });
  connect(FListView, &TItemListFrame::OnOpenItem, this, &TFavoritenFrame::OpenItem);
  // The context menu opens only over a row that resolves to an item; empty space gets none.
  connect(FListView, &TItemListFrame::OnItemContextMenu, this,
          [this](const QModelIndex& row, const QPoint& at) {
            if (const TSimpleItem* item = FListView->Model()->ItemAt(row))
              OpenItemMenu(item->ItemID(), at);
          });

  // New listings from the session go through ItemArrived, both at the start-up load and later.
  connect(FSession.get(), &TFavoritesSession::ItemAdded, this, &TFavoritenFrame::ItemArrived);
  connect(FSession.get(), &TFavoritesSession::ItemChanged, this,
          [this](TSimpleItem* item, TItemChangeKind kind) {
            FListView->Model()->ItemChanged(item->ItemID());
            // Only picture changes re-feed the gallery; other changes just repaint the row.
            if (kind == TItemChangeKind::Pictures) FGalleryFeed->AddToGallery(*item);
          });

  // A single-shot, zero-interval timer: however many ItemArrived calls happen in one turn of the
  // event loop, the sort runs once after them.
  FSortTimer.setSingleShot(true);
  FSortTimer.setInterval(0);
  connect(&FSortTimer, &QTimer::timeout, this, [this] {
    FListView->SortNow();
    // Until the session reports Loaded only the list is sorted; the gallery is also sorted when
    // the feed reports all pictures in.
    if (FSession->Loaded()) SortFavoritesGallery();
  });
  // The alarm rules run on a fixed tick taken from TAlarmWatch, starting as soon as the frame
  // exists.
  ItemAlarmTimer.setInterval(TAlarmWatch::kTickMs);
  connect(&ItemAlarmTimer, &QTimer::timeout, this, &TFavoritenFrame::AlarmTick);
  ItemAlarmTimer.start();
  // Runs last, after every widget and its '#' text exists.
  TranslateComponents(this);
}

// Stops the alarm tick and cuts the session's signals before anything is cleared, so neither a
// tick nor an arriving item reaches the list while it is being torn down.
TFavoritenFrame::~TFavoritenFrame() {
  ItemAlarmTimer.stop();
  FSession->disconnect(this);
  FGalleryFeed->CancelRequests();
  FListView->Clear();
}

// The gallery view owns the thumbnail list; this is only a shortcut to it.
TThumbList* TFavoritenFrame::Thumbs() const {
  return FGalleryView->Thumbs();
}

// Builds the folder panel and the gallery panel and stacks them in PanelStack, which the
// constructor has already created.
void TFavoritenFrame::BuildLeftColumn(const TContext& context) {
  // The folders over the gallery, two stacked panels.
  auto* dirs = new QWidget;
  auto* dirsColumn = new QVBoxLayout(dirs);
  dirsColumn->setContentsMargins(0, 0, 0, 0);
  auto* dirTools = new QHBoxLayout;
  CreateFavoriteFolderButton = Tool(dirs, "CreateFavoriteFolderButton", "FOLDER_CREATE_HINT");
  dirTools->addWidget(CreateFavoriteFolderButton);
  dirTools->addStretch(1);
  dirsColumn->addLayout(dirTools);
  FavoriteDirsTree = new QTreeView(dirs);
  FavoriteDirsTree->setObjectName(QStringLiteral("FavoriteDirsTree"));
  FavoriteDirsTree->setHeaderHidden(true);
  // The tree shows the session's folder model directly, so folder changes made through the session
  // appear without extra calls.
  FavoriteDirsTree->setModel(&FSession->Folders());
  FavoriteDirsTree->expandAll();
  FavoriteDirsTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The tree starts on the All node, so at first every watched listing passes the folder filter.
  FavoriteDirsTree->setCurrentIndex(
      FSession->Folders().IndexFromNode(FSession->Folders().Node(TFavoriteNodeKind::All)));
  dirsColumn->addWidget(FavoriteDirsTree, 1);
  connect(CreateFavoriteFolderButton, &QToolButton::clicked, this,
          &TFavoritenFrame::CreateFolderAsked);
  // Moving to another node refilters the list and then re-evaluates the checked-rows bar.
  connect(FavoriteDirsTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    ApplyFolderFilter();
    UpdateCheckActions();
  });
  connect(FavoriteDirsTree, &QTreeView::customContextMenuRequested, this,
          &TFavoritenFrame::OpenFolderMenu);
  // A new folder shows under its parent.
  connect(&FSession->Folders(), &QAbstractItemModel::rowsInserted, FavoriteDirsTree,
          [this](const QModelIndex& parent) { FavoriteDirsTree->expand(parent); });

  FGalleryView = new TGalleryView(context.GalleryTemplate);
  TThumbList* thumbs = FGalleryView->Thumbs();
  thumbs->SetThumbSize(context.ThumbSizes.TinyWidth, context.ThumbSizes.TinyHeight);
  thumbs->SetBorderSize(context.ThumbsBorderSize);
  // Every thumbnail of the watch list is bordered as listed before.
  thumbs->OnThumbState = [](const TThumb&, quint8) { return quint8(TThumb::ListedBefore); };
  // The feed fills the thumbnail list with pictures through the shared picture fetcher; it is
  // parented to the frame.
  FGalleryFeed = new TGalleryFeed(*thumbs, context.Pictures, this);
  FGalleryFeed->SetSizes(context.ThumbSizes);
  // The gallery follows the list model, so the folder filter hides thumbnails without any separate
  // call.
  FGalleryFeed->FollowList(*FListView->Model());
  connect(thumbs, &TThumbList::ThumbClicked, this, &TFavoritenFrame::OpenItem);
  connect(FGalleryView, &TGalleryView::ThumbContextMenu, this,
          [this](const QByteArray& tag, const QPoint& at) { OpenItemMenu(tag, at); });
  // A negative percent marks the feed as finished, which is when the gallery gets its sort.
  connect(FGalleryFeed, &TGalleryFeed::ProgressChanged, this, [this](int percent) {
    if (percent < 0) SortFavoritesGallery();  // all pictures are in
  });

  // The panel captions use the same '#' form as the buttons.
  PanelStack->AddPanel(QStringLiteral("FavoriteDirsPanel"), QStringLiteral("#FAVORITE_DIRS"), dirs);
  PanelStack->AddPanel(QStringLiteral("GalleryGroupPanel"), QStringLiteral("#GALLERY"),
                       FGalleryView);
  // The gallery gets twice the folder panel's share of the extra height.
  PanelStack->setStretchFactor(0, 1);
  PanelStack->setStretchFactor(1, 2);
}

// Builds the right pane: a toolbar, the item list filling the rest, and the checked-rows bar under
// it.
void TFavoritenFrame::BuildListArea(QWidget* area) {
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(2, 2, 2, 2);
  RefreshFavoritesButton = Tool(area, "RefreshFavoritesButton", "FAVORITES_REFRESH_HINT");
  CheckEndedItemsButton = Tool(area, "CheckEndedItemsButton", "CHECK_ENDED_FAVORITES_HINT");
  tools->addWidget(RefreshFavoritesButton);
  tools->addWidget(CheckEndedItemsButton);
  tools->addStretch(1);
  column->addLayout(tools);
  FListView = new TItemListFrame(area);
  column->addWidget(FListView, 1);

  CheckActionsGroupPanel = new QWidget(area);
  CheckActionsGroupPanel->setObjectName(QStringLiteral("CheckActionsGroupPanel"));
  auto* bar = new QHBoxLayout(CheckActionsGroupPanel);
  bar->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QStringLiteral("#CHECKED_ITEMS"), CheckActionsGroupPanel);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  bar->addWidget(label);
  DeleteCheckedItemsButton =
      Tool(CheckActionsGroupPanel, "DeleteCheckedItemsButton", "DEL_FAVORITE_ITEM");
  CommentCheckedItemsButton =
      Tool(CheckActionsGroupPanel, "CommentCheckedItemsButton", "COMMENTING");
  RefreshCheckedItemsButton =
      Tool(CheckActionsGroupPanel, "RefreshCheckedItemsButton", "CHECKED_REFRESH");
  DeselectCheckedItemsButton =
      Tool(CheckActionsGroupPanel, "DeselectCheckedItemsButton", "DECHECK_ITEMS");
  for (QToolButton* b : {DeleteCheckedItemsButton, CommentCheckedItemsButton,
                         RefreshCheckedItemsButton, DeselectCheckedItemsButton})
    bar->addWidget(b);
  bar->addStretch(1);
  column->addWidget(CheckActionsGroupPanel);
  // The bar starts hidden and is shown only while at least one row is checked, or by
  // CheckEndedItems.
  CheckActionsGroupPanel->setVisible(false);

  connect(RefreshFavoritesButton, &QToolButton::clicked, this, &TFavoritenFrame::RefreshFavorites);
  connect(CheckEndedItemsButton, &QToolButton::clicked, this, &TFavoritenFrame::CheckEndedItems);
  connect(DeleteCheckedItemsButton, &QToolButton::clicked, this,
          &TFavoritenFrame::DeleteCheckedItems);
  connect(CommentCheckedItemsButton, &QToolButton::clicked, this,
          &TFavoritenFrame::CommentCheckedItems);
  connect(RefreshCheckedItemsButton, &QToolButton::clicked, this,
          &TFavoritenFrame::RefreshCheckedItems);
  connect(DeselectCheckedItemsButton, &QToolButton::clicked, this,
          &TFavoritenFrame::DeselectCheckedItems);
}

// ---- the watched listings ---------------------------------------------------

void TFavoritenFrame::AddFavorite(const QByteArray& itemID) {
  // The session records the number; the list row itself arrives later through the session's
  // ItemAdded signal, while the thumbnail is shown at once and the search tabs are told.
  FSession->AddFavorite(itemID);
  Thumbs()->ShowThumb(itemID);
  ApplyFolderFilter();
  Q_EMIT FavoritesChanged(itemID);
}

void TFavoritenFrame::AddFavoriteToFolder(const QByteArray& itemID, TTreeNode* folder) {
  // The listing is watched before the folder prompt, so cancelling the prompt still keeps the
  // watch.
  AddFavorite(itemID);
  if (!folder) {
    const std::optional<QString> name =
        AskText(QString(), Translate(QStringLiteral("MSG_INPUT_FOLDER_NAME")), QString());
    if (!name || name->isEmpty()) return;
    TFavoriteFolders& folders = FSession->Folders();
    // Looking the name up first means typing an existing folder's name reuses it instead of making
    // a second folder with the same name.
    folder = folders.FindFolder(*name);
    if (!folder) folder = folders.CreateFolder(*name);
  }
  PutIntoFolder(itemID, folder);
}

void TFavoritenFrame::PutIntoFolder(const QByteArray& itemID, TTreeNode* folder) {
  // Refiltering after the move lets the list show or drop the row at once when the focused node is
  // that folder.
  FSession->Folders().PutIntoFolder(itemID, folder);
  ApplyFolderFilter();
}

void TFavoritenFrame::DeleteFavorite(const QByteArray& itemID) {
  // The thumbnail goes first, then the session entry, then the row if one is shown; the bar is
  // re-evaluated because the removed row may have been checked.
  Thumbs()->HideThumb(itemID);
  FSession->DeleteFavorite(itemID);
  if (TItemListRow* row = FListView->RowOf(itemID)) FListView->RemoveItem(row);
  UpdateCheckActions();
  Q_EMIT FavoritesChanged(itemID);
}

bool TFavoritenFrame::IsFavorite(const QByteArray& itemID) const {
  // The number is trimmed, so " 123 " and "123" match; an empty or blank number is never a
  // favorite. Only rows already in the list count, so a number added but not yet arrived gives
  // false.
  const QByteArray id = itemID.trimmed();
  return !id.isEmpty() && FListView->RowOf(id) != nullptr;
}

// The dialog is prefilled with the stored comment when there is one; the caller decides whether to
// save the answer.
std::optional<QString> TFavoritenFrame::EditComment(const QByteArray& itemID) {
  const TFavorites& store = FSession->Store();
  return AskText(Translate(QStringLiteral("INPUT_COMMENT_TITLE")),
                 Translate(QStringLiteral("INPUT_COMMENT_HINT")),
                 store.HasComment(itemID) ? store.Comment(itemID) : QString());
}

void TFavoritenFrame::ItemArrived(TSimpleItem* item) {
  // The row and its thumbnail are added before refiltering, so the new row is judged against the
  // focused folder at once.
  FListView->AddItem(item);
  FGalleryFeed->AddToGallery(*item);
  ApplyFolderFilter();
  // Restarting only when idle keeps a burst of arrivals down to one sort.
  if (!FSortTimer.isActive()) FSortTimer.start();
  if (!FSession->Loaded()) return;  // the quiet load at start-up
  Q_EMIT AlertMessage(TranslateFormat(QStringLiteral("MSG_FAVORITE_IS_ADDED"),
                                      {item->ItemID().toLongLong(), item->Title}),
                      false);
}

TTreeNode* TFavoritenFrame::FocusedFolderNode() const {
  return FSession->Folders().NodeFromIndex(FavoriteDirsTree->currentIndex());
}

void TFavoritenFrame::ApplyFolderFilter() {
  // The thumbnails follow through the list's FilterChanged.
  FSession->ApplyFolderFilter(*FListView->Model(), FocusedFolderNode(), Now());
}

void TFavoritenFrame::LoadFavorites(const QString& fileName) {
  FSession->LoadFavorites(fileName);
  // The tree is expanded again so folders read from the file show open.
  FavoriteDirsTree->expandAll();
}

bool TFavoritenFrame::SaveFavorites(const QString& fileName, QString* error) {
  QString why;
  // The session is told whether any rows are currently shown; the save decision itself is the
  // session's.
  const bool hasRows = FListView->Model()->ShownCount() > 0;
  if (FSession->SaveFavorites(fileName, hasRows, &why)) return true;
  // A failed save is logged and, if the caller passed an error string, reported through it; the
  // result is false either way.
  qWarning("Could not write the watch list: %s", qPrintable(why));
  if (error) *error = why;
  return false;
}

void TFavoritenFrame::SaveState(const QString& fileName) {
  TIniFile ini(fileName);
  // The left pane's width is stored under Panels/ControllerPage; value(0) gives 0 when the
  // splitter has no panes.
  ini.WriteInteger(QStringLiteral("Panels"), QStringLiteral("ControllerPage"),
                   FSplitter->sizes().value(0));
  PanelStack->SaveState(ini);
  FListView->SaveColumns(ini);
  QString error;
  if (!ini.SaveAs(fileName, &error))
    qWarning("Could not write the watch list's state: %s", qPrintable(error));
}

void TFavoritenFrame::LoadState(const QString& fileName) {
  const TIniFile ini(fileName);
  const int left = ini.ReadInteger(QStringLiteral("Panels"), QStringLiteral("ControllerPage"), 0);
  // A missing or zero width keeps the 290-pixel starting size.
  if (left > 0) QuarnLibGui::SetLeadingSize(FSplitter, left);
  PanelStack->LoadState(ini);
  FListView->LoadColumns(ini);
}

// ---- checks -----------------------------------------------------------------

void TFavoritenFrame::RefreshFavorites() {
  // Asks the session to update every shown listing row that has an item; rows hidden by the folder
  // filter are not updated.
  FListView->Model()->ForEachRow([this](TItemListRow& row) {
    if (row.IsListing() && row.Subject && !row.IsHidden()) FSession->Update(row.Subject->ItemID());
  });
}

void TFavoritenFrame::CheckEndedItems() {
  const QDateTime now = Now();
  TItemListModel* model = FListView->Model();
  bool any = false;
  model->ForEachRow([&](TItemListRow& row) {
    if (!row.IsListing() || !row.Subject || row.IsHidden()) return;
    // An invalid end time never counts as ended. For example, an end at 12:00 with Now at 12:01
    // checks the row, while an end at 12:01 leaves it unchecked.
    if (row.Subject->EndTime.isValid() && now > row.Subject->EndTime) {
      model->SetChecked(&row, true);
      any = true;
    }
  });
  // The bar is forced visible only when this pass checked something; rows checked before stay as
  // they were.
  if (any) CheckActionsGroupPanel->setVisible(true);
}

void TFavoritenFrame::DeleteCheckedItems() {
  // The numbers are gathered first because DeleteFavorite removes rows from the model, which would
  // disturb iterating CheckedRows directly.
  QList<QByteArray> ids;
  for (const TItemListRow* row : FListView->Model()->CheckedRows())
    ids << row->Subject->ItemID();
  for (const QByteArray& id : ids)
    DeleteFavorite(id);
  // All checked rows are gone, so the bar is hidden directly.
  CheckActionsGroupPanel->setVisible(false);
}

void TFavoritenFrame::CommentCheckedItems() {
  // One dialog serves every checked row; cancelling leaves every comment as it was.
  const std::optional<QString> text = EditComment(QByteArray());
  if (!text) return;
  for (const TItemListRow* row : FListView->Model()->CheckedRows()) {
    FSession->Store().SetComment(row->Subject->ItemID(), *text);
    // Each row is repainted so its comment marker reflects the new text.
    FListView->Model()->ItemChanged(row->Subject->ItemID());
  }
}

void TFavoritenFrame::RefreshCheckedItems() {
  // Only checked rows are updated; their checks stay on.
  for (const TItemListRow* row : FListView->Model()->CheckedRows())
    FSession->Update(row->Subject->ItemID());
}

void TFavoritenFrame::DeselectCheckedItems() {
  TItemListModel* model = FListView->Model();
  for (TItemListRow* row : model->CheckedRows())
    model->SetChecked(row, false);
  // No checked rows remain, so the bar is hidden without asking the model.
  CheckActionsGroupPanel->setVisible(false);
}

void TFavoritenFrame::UpdateCheckActions() {
  CheckActionsGroupPanel->setVisible(!FListView->Model()->CheckedRows().isEmpty());
}

void TFavoritenFrame::SortFavoritesGallery() {
  // Once one sort has run too long, automatic sorting stays off for the rest of the frame's life.
  if (FGallerySortDisabled) return;
  QElapsedTimer timer;
  timer.start();
  Thumbs()->Refresh();
  const qint64 elapsed = timer.elapsed();
  // For example, a refresh taking 1500 ms exceeds the 1000 ms limit: sorting is switched off and
  // the alert reports 1.5 seconds, with true so it is always shown.
  if (elapsed <= kGallerySortLimitMs) return;
  FGallerySortDisabled = true;
  Q_EMIT AlertMessage(TranslateFormat(QStringLiteral("MSG_FAVORITE_GALLERY_SORT_TOO_LONG"),
                                      {double(elapsed) / 1000.0}),
                      true);
}

void TFavoritenFrame::AlarmTick() {
  QList<TAlarmWatch::TRow> rows;
  // Collects the number and end time of every listing row, including rows hidden by the folder
  // filter, because alarms do not depend on the focused folder.
  FListView->Model()->ForEachRow([&rows](TItemListRow& row) {
    if (row.IsListing() && row.Subject) rows.append({row.Subject->ItemID(), row.Subject->EndTime});
  });
  // Tick returns the numbers that are due; a number the session no longer knows is skipped without
  // an alarm.
  for (const QByteArray& id : FAlarms.Tick(rows, Now(), FAlarmSettings))
    if (TSimpleItem* item = FSession->Items().FindByID(id)) {
      Q_EMIT AlarmDue(item);
      LaunchAlarm(id);
    }
}

TAuctionAlarm* TFavoritenFrame::LaunchAlarm(const QByteArray& itemID) {
  // The listing is marked as alarmed before its window opens, so the watch records it also when
  // LaunchAlarm is called directly rather than from AlarmTick.
  FAlarms.MarkAlarmed(itemID);
  // The window looks its item up through the session by number, gets the current window settings
  // and the picture fetcher, and is parented to the frame.
  auto* alarm = new TAuctionAlarm(
      itemID, [this](const QByteArray& id) { return FSession->Items().FindByID(id); }, FAlarmWindow,
      FPictures, this);
  // The window shares the frame's clock function as it is at this moment.
  alarm->Now = Now;
  connect(alarm, &TAuctionAlarm::OpenItem, this, &TFavoritenFrame::OpenItem);
  alarm->Launch();
  return alarm;
}

// ---- menus --------------------------------------------------------------------

void TFavoritenFrame::CreateFolderAsked() {
  const std::optional<QString> name =
      AskText(QString(), Translate(QStringLiteral("MSG_INPUT_FOLDER_NAME")), QString());
  // A cancelled or empty name creates nothing.
  if (name && !name->isEmpty()) FSession->Folders().CreateFolder(*name);
}

void TFavoritenFrame::OpenFolderMenu(const QPoint& at) {
  const QModelIndex index = FavoriteDirsTree->indexAt(at);
  if (index.isValid()) FavoriteDirsTree->setCurrentIndex(index);  // selects on right click
  TFavoriteDirNode* node = TFavoriteFolders::DirNode(FocusedFolderNode());
  // Only user folders get a menu; the built-in nodes such as All or Unsorted get none.
  if (!node || node->Kind() != TFavoriteNodeKind::UserFolder) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("FavoriteDirsMenu"));
  // Deleted on close, so opening many menus does not pile up QMenu objects under the frame.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(Translate(QStringLiteral("RENAME")), this, [this, node] {
    const std::optional<QString> name =
        AskText(QString(), Translate(QStringLiteral("MSG_INPUT_FOLDER_NAME")), node->Caption());
    if (name) FSession->Folders().RenameFolder(node, *name);
  });
  menu->addAction(Translate(QStringLiteral("CLEAR")), this, [this, node] {
    FSession->Folders().ClearFolder(node);
    ApplyFolderFilter();
  });
  menu->addAction(Translate(QStringLiteral("DELETE")), this, [this, node] {
    FSession->Folders().DeleteFolder(node);
    ApplyFolderFilter();
  });
  // at is in viewport coordinates, as customContextMenuRequested gives it, so it is mapped to
  // global before the popup.
  menu->popup(FavoriteDirsTree->viewport()->mapToGlobal(at));
}

void TFavoritenFrame::OpenItemMenu(const QByteArray& itemID, const QPoint& at) {
  // at is used as a global position here, as both the list's and the gallery's context-menu
  // signals pass it.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ItemContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* del = menu->addAction(Translate(QStringLiteral("DEL_FAVORITE_ITEM")), this,
                                 [this, itemID] { DeleteFavorite(itemID); });
  del->setObjectName(QStringLiteral("DEL_FAVORITE_ITEM"));
  QAction* comment = menu->addAction(Translate(QStringLiteral("COMMENTING")), this, [this, itemID] {
    if (const std::optional<QString> text = EditComment(itemID)) {
      FSession->Store().SetComment(itemID, *text);
      FListView->Model()->ItemChanged(itemID);
    }
  });
  comment->setObjectName(QStringLiteral("COMMENTING"));
  menu->addSeparator();
  menu->popup(at);
}

// ---- dragging rows onto folders --------------------------------------------

QList<QByteArray> TFavoritenFrame::DraggedItemIDs() const {
  // The focused row decides: if it is checked, the drag carries every checked row, otherwise just
  // the focused one, and nothing when no row is focused.
  QList<QByteArray> ids;
  const QByteArray focused = FListView->FocusedItemID();
  const TItemListRow* row = focused.isEmpty() ? nullptr : FListView->RowOf(focused);
  if (row && row->Checked) {
    for (const TItemListRow* checked : FListView->Model()->CheckedRows())
      ids << checked->Subject->ItemID();
  } else if (!focused.isEmpty()) {
    ids << focused;
  }
  return ids;
}

bool TFavoritenFrame::DropRowsOnFolder(TTreeNode* target) {
  // The target node and the folder focused in the tree together decide whether the drop is allowed
  // and what it does.
  TFavoriteFolders& folders = FSession->Folders();
  const TFavoriteDirNode* node = TFavoriteFolders::DirNode(target);
  TFavoriteDirNode* chosen = TFavoriteFolders::DirNode(FocusedFolderNode());
  if (!TFavoriteFolders::CanDrop(node, chosen)) return false;
  // Dropping onto Unsorted takes the rows out of the focused folder; dropping onto any other node
  // that accepts them puts them into that node.
  const bool takeOut = node->Kind() == TFavoriteNodeKind::Unsorted;
  for (const QByteArray& id : DraggedItemIDs()) {
    if (takeOut)
      folders.RemoveFromFolder(id, chosen);
    else
      folders.PutIntoFolder(id, target);
  }
  ApplyFolderFilter();
  return true;
}

// --- comment hint ---

void TFavoritenFrame::HoverAt(const QPoint& pos) {
  // Shows the comment of the row whose title image the mouse is over, and hides it everywhere
  // else.
  QTreeView* view = FListView->ItemList;
  const QModelIndex cell = view->indexAt(pos);
  const TSimpleItem* item = FListView->ItemAtView(cell);
  // Only the image area of the title cell triggers the hint; anywhere else hides it.
  if (!item || cell.column() != TItemListColumns::Title ||
      !FListView->RowImageRect(cell).contains(pos)) {
    HideCommentHint();
    return;
  }
  // Moves within the same row's image keep the current hint without redoing its layout.
  if (item->ItemID() == FCommentHintID) return;
  HideCommentHint();
  FCommentHintID = item->ItemID();
  // The row is recorded even when it has no comment, so further moves over it return early instead
  // of asking the store again.
  if (!FSession->Store().HasComment(FCommentHintID)) return;
  // Below the title cell, 20 pixels in from its left edge, no wider than it.
  const QRect rect = view->visualRect(cell);
  CommentHint->setText(FSession->Store().Comment(FCommentHintID));
  // The hint is at least 40 pixels wide even for a very narrow title column.
  CommentHint->setMaximumWidth(qMax(40, rect.width()));
  CommentHint->adjustSize();
  // visualRect is in viewport coordinates, so the point is mapped to global before moving the
  // top-level label.
  CommentHint->move(view->viewport()->mapToGlobal(QPoint(rect.left() + 20, rect.bottom() + 1)));
  CommentHint->show();
}

void TFavoritenFrame::HideCommentHint() {
  FCommentHintID.clear();
  CommentHint->hide();
}

bool TFavoritenFrame::event(QEvent* event) {
  // A tooltip-style label would otherwise stay on screen after the window loses focus or the frame
  // is hidden.
  if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) HideCommentHint();
  return QWidget::event(event);
}

bool TFavoritenFrame::eventFilter(QObject* watched, QEvent* event) {
  // List viewport events are only observed for the hint, then passed on so the list still gets
  // them.
  if (watched == FListView->ItemList->viewport()) {
    if (event->type() == QEvent::MouseMove)
      HoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (event->type() == QEvent::Leave)
      HideCommentHint();
    return QWidget::eventFilter(watched, event);
  }
  if (watched != FavoriteDirsTree->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      const TTreeNode* node =
          FSession->Folders().NodeFromIndex(FavoriteDirsTree->indexAt(drag->position().toPoint()));
      // Only rows of this list, and only onto a node that takes them.
      const bool ok = drag->source() == FListView->ItemList &&
                      TFavoriteFolders::CanDrop(TFavoriteFolders::DirNode(node),
                                                TFavoriteFolders::DirNode(FocusedFolderNode()));
      // A move over a node that cannot take the rows is ignored rather than ending the drag, so
      // the user can move on to a node that does.
      if (event->type() == QEvent::DragEnter && drag->source() == FListView->ItemList)
        drag->acceptProposedAction();  // moves over other nodes are judged one by one
      else if (ok)
        drag->acceptProposedAction();
      else
        drag->ignore();
      // True: the tree's own drag handling never runs on its viewport.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // Drops from anywhere else are not handled here and go on to the viewport.
      if (drop->source() != FListView->ItemList) return false;
      TTreeNode* node =
          FSession->Folders().NodeFromIndex(FavoriteDirsTree->indexAt(drop->position().toPoint()));
      if (DropRowsOnFolder(node))
        drop->acceptProposedAction();
      else
        drop->ignore();
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// Copies the alarm switch and its minutes from the current config.
TAlarmWatch::TSettings TFavoritenFrame::AlarmSettingsOf(const ::TSettings& settings) {
  return {settings.Config().AlarmActivate, settings.Config().AlarmMinutes};
}

TAuctionAlarm::TSettings TFavoritenFrame::AlarmWindowSettingsOf(const ::TSettings& settings) {
  const TConfigTable& config = settings.Config();
  TAuctionAlarm::TSettings window;
  window.Minimized = config.AlarmMinimized;
  window.Sound = config.AlarmSound;
  // A configured sound file that does not exist falls back to the defaults' file, checked each
  // time the settings are read.
  window.WaveFile = QFile::exists(config.AlarmWaveFile) ? config.AlarmWaveFile
                                                        : settings.Defaults().AlarmWaveFile;
  window.PriceFormat = config.PriceFormat;
  window.PictureWidth = config.BigThumbWidth;
  window.PictureHeight = config.BigThumbHeight;
  return window;
}

// Updates only the part a changed key affects, then re-applies the display settings when that key
// is one of theirs.
void TFavoritenFrame::FollowSetting(const ::TSettings& settings, TSettingKey key) {
  const TConfigTable& config = settings.Config();
  switch (key) {
    case TSettingKey::AlarmActivate:
    case TSettingKey::AlarmMinutes:
      FAlarmSettings = AlarmSettingsOf(settings);
      break;
    case TSettingKey::AlarmMinimized:
    case TSettingKey::AlarmSound:
    case TSettingKey::AlarmWaveFile:
      FAlarmWindow = AlarmWindowSettingsOf(settings);
      break;
    case TSettingKey::ThumbsBorderSize:
      // Guarded for a change arriving while the gallery view does not exist yet.
      if (FGalleryView) FGalleryView->Thumbs()->SetBorderSize(config.ThumbsBorderSize);
      break;
    case TSettingKey::EBayUserName:
      // Who leads is drawn from the name: every row again.
      FLook.EBayUserName = config.EBayUserName;
      // The whole viewport is repainted because each row's look depends on the name.
      FListView->ItemList->viewport()->update();
      break;
    case TSettingKey::PriceFormat:
      // The price format is part of the alarm window settings, so those are rebuilt as well.
      FAlarmWindow = AlarmWindowSettingsOf(settings);
      break;
    default:
      break;
  }
  // Runs for every key, so a key handled above that is also a display key updates both.
  if (TDisplaySettings::Shows(key))
    FListView->SetDisplaySettings(TDisplaySettings::FromConfig(config));
}
