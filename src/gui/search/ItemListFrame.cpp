#include "gui/search/ItemListFrame.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "core/net/ImageWrapper.h"
#include "core/search/ItemListTexts.h"
#include "core/shopping/SimpleItem.h"
#include "gui/common/QuarnLibGui.h"
#include "gui/search/PictureHint.h"

namespace {

using C = TItemListColumns;
using M = TItemListModel;

// Paints what the model hands over as plain colour values and flags: text
// colour, bold text, row background, the filter's red frame and row images.
class TRowDelegate : public QStyledItemDelegate {
 public:
  TRowDelegate(TItemListFrame* frame, QTreeView* view)
      : QStyledItemDelegate(frame), Frame(frame), View(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!View->wordWrap()) {
      size.setHeight(TItemListFrame::kRowHeight);
      return size;
    }
    // A wrapped row is as high as its title needs, plus a little air.
    if (index.column() != C::Title) {
      size.setHeight(0);
      return size;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int width = qMax(20, View->header()->sectionSize(C::Title) - 8 -
                                   (index.parent().isValid() ? View->indentation() : 0));
    const QRect needed =
        opt.fontMetrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, opt.text);
    size.setHeight(needed.height() + 4);
    return size;
  }

  // Where the cell at index (of the view's model) paints its row image; empty without one.
  QRect ImageRect(const QModelIndex& index) const {
    QStyleOptionViewItem opt;
    opt.initFrom(View);
    opt.rect = View->visualRect(index);
    initStyleOption(&opt, index);
    if (!(opt.features & QStyleOptionViewItem::HasDecoration)) return QRect();
    QStyle* style = View->style();
    return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, View);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant frame = index.data(M::FrameColorRole);
    if (frame.isValid()) {
      painter->save();
      painter->setPen(QColor::fromRgba(frame.toUInt()));
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
      painter->restore();
    }
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant color = index.data(M::TextColorRole);
    if (color.isValid()) option->palette.setColor(QPalette::Text, QColor::fromRgba(color.toUInt()));
    if (index.data(M::BoldRole).toBool()) option->font.setBold(true);
    const QVariant background = index.data(M::BackgroundColorRole);
    if (background.isValid()) option->backgroundBrush = QColor::fromRgba(background.toUInt());
    const QVariant image = index.data(M::ImageIndexRole);
    if (image.isValid() && image.toInt() >= 0 && image.toInt() < int(Frame->ImageCount()) &&
        !Frame->RowImage(image.toInt()).isNull()) {
      option->icon = Frame->RowImage(image.toInt());
      option->features |= QStyleOptionViewItem::HasDecoration;
      option->decorationSize = QSize(16, 16);
    }
    if (View->wordWrap()) option->features |= QStyleOptionViewItem::WrapText;
  }

 private:
  TItemListFrame* Frame;
  QTreeView* View;
};

}  // namespace

// What the view shows of the model: every row but the listings an active
// filter hides, and the groups with nothing left to show. The model sorts;
// this proxy never does.
class TVisibleRowsProxy : public QSortFilterProxyModel {
 public:
  explicit TVisibleRowsProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setRecursiveFilteringEnabled(false);  // the list starts flat
    setDynamicSortFilter(true);
  }
  // As a fresh start over the same model: a view takes that for a hundred
  // thousand rows in milliseconds, while an invalidation that keeps its
  // place row by row takes it the better part of a second.
  void Refilter() {
    QAbstractItemModel* source = sourceModel();
    setSourceModel(nullptr);
    setSourceModel(source);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QModelIndex index = sourceModel()->index(row, 0, parent);
    if (index.data(TItemListModel::KindRole).toInt() != TItemListRow::Listing)
      return !isRecursiveFilteringEnabled();  // shown when one of its listings is
    return !index.data(TItemListModel::HiddenRole).toBool();
  }
};

TItemListFrame::TItemListFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ItemListFrame"));
  Model_ = new TItemListModel(this);
  MakeImages();

  ItemList = new QTreeView(this);
  ItemList->setObjectName(QStringLiteral("ItemList"));
  Proxy_ = new TVisibleRowsProxy(this);
  Proxy_->setSourceModel(Model_);
  ItemList->setModel(Proxy_);
  ItemList->setItemDelegate(new TRowDelegate(this, ItemList));
  ItemList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ItemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ItemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ItemList->setAllColumnsShowFocus(true);
  ItemList->setUniformRowHeights(true);
  ItemList->setTreePosition(C::Title);  // the tree lines sit in the title column
  ItemList->setIndentation(0);
  ItemList->setRootIsDecorated(false);
  ItemList->setSortingEnabled(false);  // the model sorts; the header only asks
  ItemList->viewport()->installEventFilter(this);
  ItemList->viewport()->setMouseTracking(true);
  ItemList->installEventFilter(this);
  QuarnLibGui::ApplyListFont(ItemList);

  QHeaderView* header = ItemList->header();
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  header->setHighlightSections(false);
  header->setMinimumSectionSize(10);
  header->setMinimumHeight(kHeaderHeight);
  header->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ItemList);

  ItemListTimer = new QTimer(this);
  ItemListTimer->setObjectName(QStringLiteral("ItemListTimer"));
  ItemListTimer->setInterval(1000);
  connect(ItemListTimer, &QTimer::timeout, this, &TItemListFrame::RepaintRows);
  ItemListTimer->start();

  ShowHintTimer = new QTimer(this);
  ShowHintTimer->setObjectName(QStringLiteral("ShowHintTimer"));
  ShowHintTimer->setSingleShot(true);
  ShowHintTimer->setInterval(kShowHintDelayMs);
  connect(ShowHintTimer, &QTimer::timeout, this, &TItemListFrame::RequestHintPicture);
  PictureHint_ = new TPictureHint(this);

  BuildTitleFilter();
  BuildHeaderMenu();
  FitDefaultWidths();
  ApplyColumns();
  SetDisplaySettings(Model_->DisplaySettings());

  connect(header, &QHeaderView::sectionClicked, this, &TItemListFrame::HeaderClicked);
  header->viewport()->installEventFilter(this);
  connect(header, &QHeaderView::customContextMenuRequested, this, &TItemListFrame::ShowHeaderMenu);
  connect(header, &QHeaderView::sectionResized, this, &TItemListFrame::SectionResized);
  connect(header, &QHeaderView::sectionMoved, this, [this] {
    if (!ApplyingColumns_) Q_EMIT ColumnsChanged();
  });
  connect(ItemList->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &TItemListFrame::ColumnsChanged);
  // Scrolling moves other cells under a mouse that stays where it is.
  for (QScrollBar* bar : {ItemList->horizontalScrollBar(), ItemList->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (MouseInside_) HoverAt(MousePos_);
    });
  connect(this, &TItemListFrame::ColumnsChanged, this, &TItemListFrame::PlaceTitleFilter);
  connect(header, &QHeaderView::geometriesChanged, this, &TItemListFrame::PlaceTitleFilter);
  // The arrow tells how the rows are ordered, not which column the next sort takes.
  connect(Model_, &TItemListModel::SortChanged, this, [this](int column, bool ascending) {
    if (column != SortedColumn_ || ascending != SortedAscending_) SetSortedColumn(-1, true);
  });
  connect(Model_, &TItemListModel::OnSortStateChange, this, [this](bool outOfOrder) {
    if (outOfOrder)
      SetSortedColumn(-1, true);
    else
      SetSortedColumn(Model_->SortColumn(), Model_->SortAscending());
  });
  connect(Model_, &TItemListModel::OnSortStateChange, this, &TItemListFrame::OnSortStateChange);
  // Regrouping puts the rows in the order of their groups; an emptied list is
  // sorted by nothing.
  connect(Model_, &TItemListModel::ListModeChanged, this, [this] { SetSortedColumn(-1, true); });
  connect(Model_, &QAbstractItemModel::modelReset, this, [this] {
    if (Model_->rowCount() == 0) SetSortedColumn(-1, true);
  });
  connect(Proxy_, &QAbstractItemModel::rowsInserted, this, &TItemListFrame::RowsInserted);
  connect(Model_, &TItemListModel::FilterChanged, this, [this] {
    const QByteArray focused = FocusedItemID();
    // The fresh start takes the header's sections with it; they come back as they were.
    QHeaderView* header = ItemList->header();
    const QByteArray sections = header->saveState();
    ApplyingColumns_ = true;
    Proxy_->Refilter();
    header->restoreState(sections);
    ApplyingColumns_ = false;
    PlaceTitleFilter();
    ExpandGroups();
    if (!focused.isEmpty()) SelectItem(focused);
  });
  // Regrouping rebuilds the rows; the focused listing stays focused.
  connect(Model_, &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { FocusBeforeReset_ = FocusedItemID(); });
  connect(Proxy_, &QAbstractItemModel::modelReset, this, [this] {
    ExpandGroups();
    if (!FocusBeforeReset_.isEmpty()) SelectItem(FocusBeforeReset_);
    FocusBeforeReset_.clear();
  });
  connect(Model_, &TItemListModel::ListModeChanged, this, [this](TItemListModel::TListMode mode) {
    // Only groups need the look below them; a flat list filters faster without.
    Proxy_->setRecursiveFilteringEnabled(mode != TItemListModel::TListMode::Flat);
    ItemList->setIndentation(mode != TItemListModel::TListMode::Flat ? kGroupIndent : 0);
    ItemList->setRootIsDecorated(mode != TItemListModel::TListMode::Flat);
  });
  connect(ItemList, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    const TSimpleItem* item = Model_->ItemAt(Proxy_->mapToSource(index));
    if (item && ItemList->currentIndex().row() == index.row() &&
        ItemList->currentIndex().parent() == index.parent())
      Q_EMIT OnOpenItem(item->ItemID());
  });
}

TItemListFrame::~TItemListFrame() {
  MouseInside_ = false;
  HideHint();
  // The delegate asks the view while it goes; take it away first.
  ItemList->setModel(nullptr);
}

void TItemListFrame::MakeImages() {
  // Small painted marks until the program ships its own row images.
  auto make = [](auto paint) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pixmap);
  };
  Images_[0] = make([](QPainter& p) {  // a picture: frame, sun and hill
    p.setPen(QColor(80, 80, 80));
    p.setBrush(QColor(200, 225, 255));
    p.drawRect(1, 3, 13, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 0));
    p.drawEllipse(9, 5, 3, 3);
    p.setBrush(QColor(60, 150, 60));
    p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(6, 7), QPoint(10, 12)}));
  });
  Images_[1] = make([](QPainter& p) {  // new: a green dot
    p.setPen(QColor(0, 110, 0));
    p.setBrush(QColor(60, 190, 60));
    p.drawEllipse(3, 3, 10, 10);
  });
  Images_[2] = make([](QPainter& p) {  // used: an amber dot
    p.setPen(QColor(150, 90, 0));
    p.setBrush(QColor(240, 170, 40));
    p.drawEllipse(3, 3, 10, 10);
  });
  Images_[4] = make([](QPainter& p) {  // being refreshed: two turning arrows
    p.setPen(QPen(QColor(40, 90, 190), 1.6));
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 40 * 16, 140 * 16);
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 220 * 16, 140 * 16);
    p.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 6));
    p.drawLine(QPointF(3.5, 13.5), QPointF(3.5, 10));
  });
  Images_[5] = make([](QPainter& p) {  // with a comment: a speech bubble
    p.setPen(QColor(120, 100, 20));
    p.setBrush(QColor(255, 235, 130));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 2, 2);
    p.drawPolygon(QPolygonF({QPointF(4, 11.5), QPointF(4, 14.5), QPointF(7.5, 11.5)}));
  });
}

// --- title filter ---

void TItemListFrame::BuildTitleFilter() {
  QHeaderView* header = ItemList->header();
  TitleFilterPanel = new QWidget(header);
  TitleFilterPanel->setObjectName(QStringLiteral("TitleFilterPanel"));
  auto* row = new QHBoxLayout(TitleFilterPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  TitleFilterCombo = new QComboBox(TitleFilterPanel);
  TitleFilterCombo->setObjectName(QStringLiteral("TitleFilterCombo"));
  TitleFilterCombo->setEditable(true);
  TitleFilterCombo->setInsertPolicy(QComboBox::NoInsert);
  TitleFilterCombo->setToolTip(QStringLiteral("#FILTER_TITLE_HINT"));
  TitleFilterCombo->setFixedWidth(110);
  TitleFilterDeactivateButton = new QToolButton(TitleFilterPanel);
  TitleFilterDeactivateButton->setObjectName(QStringLiteral("TitleFilterDeactivateButton"));
  TitleFilterDeactivateButton->setText(QStringLiteral("x"));
  TitleFilterDeactivateButton->setToolTip(QStringLiteral("#FILTER_DEACTIVATE"));
  TitleFilterDeactivateButton->setAutoRaise(true);
  TitleFilterDeactivateButton->hide();
  row->addWidget(TitleFilterCombo);
  row->addWidget(TitleFilterDeactivateButton);
  TitleFilterPanel->setFixedHeight(std::max(header->sizeHint().height(), kHeaderHeight));
  header->setMinimumHeight(TitleFilterPanel->height());

  TitleFilterTimer_ = new QTimer(this);
  TitleFilterTimer_->setSingleShot(true);
  TitleFilterTimer_->setInterval(kTitleFilterDelayMs);
  connect(TitleFilterTimer_, &QTimer::timeout, this, &TItemListFrame::ApplyTitleFilter);
  connect(TitleFilterCombo, &QComboBox::editTextChanged, this, [this](const QString& text) {
    TitleFilterDeactivateButton->setVisible(!text.isEmpty());
    PlaceTitleFilter();
    TitleFilterTimer_->start();  // typing on restarts the pause
  });
  connect(TitleFilterDeactivateButton, &QToolButton::clicked, this, [this] {
    TitleFilterCombo->setEditText(QString());
    ApplyTitleFilter();
  });
}

void TItemListFrame::ApplyTitleFilter() {
  TitleFilterTimer_->stop();
  const QString text = TitleFilterCombo->currentText();
  if (!text.isEmpty()) {
    // In slices: typing into a list of a hundred thousand rows never waits.
    using A = TItemListModel::TFilterApply;
    Model_->SetFilterRules(
        {TItemListTexts::Lang(C::Def(C::Title).CaptionKey) + QLatin1Char('=') + text},
        TFilterMode::Restrictive, A::InSteps);
    if (!Model_->FilterActive()) Model_->SetFilterActive(true, A::InSteps);
  } else {
    Model_->SetFilterActive(false);
  }
  Q_EMIT TitleFilterUsed(!text.isEmpty());
}

void TItemListFrame::ClearTitleFilter() {
  if (TitleFilterCombo->currentText().isEmpty()) return;
  TitleFilterTimer_->stop();
  if (Model_->FilterActive()) Model_->SetFilterActive(false);
  const QSignalBlocker quiet(TitleFilterCombo);
  TitleFilterCombo->clear();
  TitleFilterCombo->setEditText(QString());
  TitleFilterDeactivateButton->hide();
  PlaceTitleFilter();
}

void TItemListFrame::PlaceTitleFilter() {
  if (!TitleFilterPanel) return;
  QHeaderView* header = ItemList->header();
  const bool shown = !header->isSectionHidden(C::Title);
  TitleFilterPanel->setVisible(shown);
  if (!shown) return;
  TitleFilterPanel->adjustSize();
  const int right = header->sectionViewportPosition(C::Title) + header->sectionSize(C::Title);
  TitleFilterPanel->move(right - TitleFilterPanel->width() - 2,
                         (header->height() - TitleFilterPanel->height()) / 2);
  TitleFilterPanel->raise();
}

// --- rows ---

void TItemListFrame::Clear() {
  PictureCellHovered(QModelIndex());
  if (PictureCache_) PictureCache_->CancelOwner(this);
  HintRequestOpen_ = false;
  HintPicture_ = QImage();
  HintPictureURL_.clear();
  Model_->Clear();
}

QModelIndex TItemListFrame::FindRow(const QByteArray& itemID) const {
  return Proxy_->mapFromSource(Model_->FindRow(itemID));
}

void TItemListFrame::SelectItem(const QByteArray& itemID) {
  const QModelIndex index = Proxy_->mapFromSource(Model_->FindRow(itemID, C::Title));
  if (!index.isValid()) return;  // not there, or hidden by the filter
  const QModelIndex current = ItemList->currentIndex();
  if (current.isValid() && current.row() == index.row() && current.parent() == index.parent())
    return;
  ItemList->setCurrentIndex(index);  // focuses and selects the row
  ItemList->scrollTo(index);
}

QByteArray TItemListFrame::FocusedItemID() const {
  const TSimpleItem* item = Model_->ItemAt(Proxy_->mapToSource(ItemList->currentIndex()));
  return item ? item->ItemID() : QByteArray();
}

void TItemListFrame::SetListMode(TItemListModel::TListMode mode) {
  Model_->SetListMode(mode);
}

void TItemListFrame::RowsInserted(const QModelIndex& parent, int first, int last) {
  // New group rows start open: the user grouped the list to see the listings.
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = Proxy_->index(row, 0, parent);
    if (index.data(TItemListModel::KindRole).toInt() != TItemListRow::Listing)
      ItemList->setExpanded(index, true);
  }
}

void TItemListFrame::ExpandGroups() {
  if (Model_->ListMode() != TItemListModel::TListMode::Flat) ItemList->expandAll();
}

void TItemListFrame::RepaintRows() {
  // The whole visible part, not only the time-left column: the day names roll
  // over at midnight, listings opened meanwhile turn green and detail answers
  // fill in cells, and a screenful of rows paints in a few milliseconds.
  ItemList->viewport()->update();
}

// --- settings ---

void TItemListFrame::SetDisplaySettings(const TDisplaySettings& display) {
  Model_->SetDisplaySettings(display);
  const bool wrap = display.UseWordWrap;
  if (wrap == ItemList->wordWrap() && ItemList->uniformRowHeights() == !wrap) return;
  ItemList->setWordWrap(wrap);
  ItemList->setUniformRowHeights(!wrap);
  ItemList->doItemsLayout();
}

void TItemListFrame::RetranslateCaptions() {
  Q_EMIT Model_->headerDataChanged(Qt::Horizontal, 0, C::kCount - 1);
  BuildHeaderMenu();
}

// --- columns ---

void TItemListFrame::FitDefaultWidths() {
  // The initial widths were chosen for a small font; the list's font here may
  // be wider. Each column that shows a formatted value gets at least the room
  // of a long example; widths from the user's settings come later and win.
  const QFontMetrics metrics(ItemList->font());
  const auto word = [](const char* key, const char* fallback) {
    return HasKey(QLatin1String(key)) ? Translate(QLatin1String(key)) : QLatin1String(fallback);
  };
  QStringList dayTimes;
  for (const auto& [key, fallback] :
       {std::pair{"TODAY", "Today"}, std::pair{"TOMORROW", "Tomorrow"},
        std::pair{"YESTERDAY", "Yesterday"}})
    dayTimes << word(key, fallback) + QStringLiteral(" 23:59");
  dayTimes << QStringLiteral("Wed 30.12. 23:59");
  const struct {
    int Column;
    QStringList Examples;
  } examples[] = {
      {C::Price, {QStringLiteral("12,345.67 / 12,399.99 \u20AC")}},
      {C::BuyItNow, {QStringLiteral("12,345.67 / 12,399.99 \u20AC")}},
      {C::Shipping, {QStringLiteral("123.99 \u20AC")}},
      {C::Left, {QStringLiteral("10d 23h 59m")}},
      {C::End, dayTimes},
      {C::Listed, dayTimes},
  };
  const int margin = 2 * ItemList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
  for (const auto& e : examples) {
    int width = 0;
    for (const QString& text : e.Examples)
      width = std::max(width, metrics.horizontalAdvance(text) + margin);
    int& current = Model_->Columns().Columns[size_t(e.Column)].Width;
    current = C::ClampWidth(e.Column, std::max(current, width));
  }
}

void TItemListFrame::ApplyColumns() {
  ApplyingColumns_ = true;
  QHeaderView* header = ItemList->header();
  const TItemListColumns& columns = Model_->Columns();
  const auto order = columns.DisplayOrder();
  for (int position = 0; position < C::kCount; ++position)
    header->moveSection(header->visualIndex(order[size_t(position)]), position);
  for (int c = 0; c < C::kCount; ++c) {
    const TItemListColumns::TColumn& column = columns.Columns[size_t(c)];
    header->resizeSection(c, C::ClampWidth(c, column.Width));
    header->setSectionHidden(c, !column.Visible);
  }
  ShowSortIndicator();
  ApplyingColumns_ = false;
  BuildHeaderMenu();
  Q_EMIT ColumnsChanged();
}

void TItemListFrame::ReadColumns() {
  QHeaderView* header = ItemList->header();
  TItemListColumns& columns = Model_->Columns();
  for (int c = 0; c < C::kCount; ++c) {
    TItemListColumns::TColumn& column = columns.Columns[size_t(c)];
    column.Visible = !header->isSectionHidden(c);
    // A hidden section reports no width; it keeps the one it had.
    if (column.Visible) column.Width = header->sectionSize(c);
    column.Position = header->visualIndex(c);
  }
}

void TItemListFrame::SaveColumns(TIniFile& ini) {
  ReadColumns();
  Model_->SaveColumns(ini);
}

void TItemListFrame::LoadColumns(const TIniFile& ini) {
  ReadColumns();  // the current state is what unset keys keep
  Model_->LoadColumns(ini);
  ApplyColumns();
}

void TItemListFrame::HeaderClicked(int column) {
  // The release that ends a double click comes as a second click: the first
  // one sorted already.
  if (HeaderDoubleClicked_) {
    ShowSortIndicator();  // the header turned its arrow by itself
    return;
  }
  Model_->SetSortColumn(column, column == SortedColumn_ ? !SortedAscending_ : true);
  Model_->SortNow();
  ShowSortIndicator();
}

void TItemListFrame::SetSortedColumn(int column, bool ascending) {
  SortedColumn_ = column;
  SortedAscending_ = ascending;
  ShowSortIndicator();
}

void TItemListFrame::ShowSortIndicator() {
  // -1: no arrow at all.
  ItemList->header()->setSortIndicator(SortedColumn_,
                                       SortedAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TItemListFrame::SectionResized(int column, int oldSize, int newSize) {
  Q_UNUSED(oldSize);
  if (ApplyingColumns_ || newSize == 0) return;  // 0: the section was hidden
  const int clamped = C::ClampWidth(column, newSize);
  if (clamped != newSize) {
    ItemList->header()->resizeSection(column, clamped);
    return;
  }
  Model_->Columns().Columns[size_t(column)].Width = newSize;
  if (ItemList->wordWrap() && column == C::Title) ItemList->doItemsLayout();
  Q_EMIT ColumnsChanged();
}

void TItemListFrame::BuildHeaderMenu() {
  if (!HeaderMenu_) HeaderMenu_ = new QMenu(this);
  HeaderMenu_->clear();
  QHeaderView* header = ItemList->header();
  for (int c = 0; c < C::kCount; ++c) {
    QAction* action = HeaderMenu_->addAction(Model_->headerData(c, Qt::Horizontal).toString());
    action->setCheckable(true);
    action->setChecked(!header->isSectionHidden(c));
    action->setData(c);
    connect(action, &QAction::toggled, this,
            [this, c](bool checked) { SetColumnVisible(c, checked); });
  }
}

void TItemListFrame::ShowHeaderMenu(const QPoint& pos) {
  BuildHeaderMenu();
  HeaderMenu_->popup(ItemList->header()->mapToGlobal(pos));
}

void TItemListFrame::SetColumnVisible(int column, bool visible) {
  QHeaderView* header = ItemList->header();
  if (header->isSectionHidden(column) == !visible) return;
  // The last visible column stays: a list without columns cannot be got back.
  if (!visible && header->count() - header->hiddenSectionCount() <= 1) {
    if (HeaderMenu_) {
      const QList<QAction*> actions = HeaderMenu_->actions();
      if (column < actions.size()) {
        const QSignalBlocker block(actions[column]);
        actions[column]->setChecked(true);
      }
    }
    return;
  }
  header->setSectionHidden(column, !visible);
  TItemListColumns::TColumn& state = Model_->Columns().Columns[size_t(column)];
  state.Visible = visible;
  if (visible) header->resizeSection(column, C::ClampWidth(column, state.Width));
  Q_EMIT ColumnsChanged();
}

const TSimpleItem* TItemListFrame::ItemAtView(const QModelIndex& viewIndex) const {
  return viewIndex.isValid() ? Model_->ItemAt(Proxy_->mapToSource(viewIndex)) : nullptr;
}

QRect TItemListFrame::RowImageRect(const QModelIndex& viewIndex) const {
  if (!viewIndex.isValid()) return QRect();
  return static_cast<const TRowDelegate*>(ItemList->itemDelegate())->ImageRect(viewIndex);
}

// --- mouse and keys ---

bool TItemListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ItemList && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const QByteArray id = FocusedItemID();
      if (Model_->RowOf(id)) {
        Q_EMIT OnOpenItem(id);
        return true;
      }
    }
  } else if (watched == ItemList->header()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress)
      HeaderDoubleClicked_ = false;
    else if (event->type() == QEvent::MouseButtonDblClick)
      HeaderDoubleClicked_ = true;
  } else if (watched == ItemList->viewport()) {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton || mouse->button() == Qt::MiddleButton) {
        const QModelIndex index =
            Proxy_->mapToSource(ItemList->indexAt(mouse->position().toPoint()));
        if (Model_->ItemAt(index))
          Q_EMIT OnItemContextMenu(index.siblingAtColumn(0), mouse->globalPosition().toPoint());
      }
    } else if (event->type() == QEvent::MouseMove) {
      MousePos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      MouseInside_ = true;
      HoverAt(MousePos_);
    } else if (event->type() == QEvent::Leave) {
      MouseInside_ = false;
      PictureCellHovered(QModelIndex());
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TItemListFrame::event(QEvent* event) {
  // A hint over another program's window, or over another tab, would stay
  // there, above it all.
  if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) HideHint();
  return QWidget::event(event);
}

// --- picture hint ---

void TItemListFrame::SetPictureCache(THTTPImageWrapper* cache) {
  if (cache == PictureCache_) return;
  HideHint();
  if (PictureCache_) PictureCache_->CancelOwner(this);
  HintRequestOpen_ = false;
  PictureCache_ = cache;
}

void TItemListFrame::HoverAt(const QPoint& pos) {
  const QModelIndex index = Proxy_->mapToSource(ItemList->indexAt(pos));
  PictureCellHovered(index.column() == C::Picture ? index : QModelIndex());
}

void TItemListFrame::PictureCellHovered(const QModelIndex& index) {
  const TSimpleItem* item = index.isValid() ? Model_->ItemAt(index) : nullptr;
  if (!item) {  // another column, no row or a group row
    HideHint();
    return;
  }
  if (item->ItemID() == HoveredID_) return;
  HideHint();
  HoveredID_ = item->ItemID();
  if (!item->HasPicture()) return;
  const QRect cell = ItemList->visualRect(Proxy_->mapFromSource(index));
  HintPos_ = ItemList->viewport()->mapToGlobal(cell.bottomLeft());
  ShowHintTimer->start();
}

void TItemListFrame::RequestHintPicture() {
  if (!PictureCache_ || HoveredID_.isEmpty()) return;
  const TItemListRow* row = Model_->RowOf(HoveredID_);
  if (!row || !row->Subject || row->Subject->PictureURLs.isEmpty()) return;
  const QString url = row->Subject->PictureURLs.first();
  // Back on the row whose picture came last: decoding a large picture takes a
  // noticeable moment, and it is still here.
  if (url == HintPictureURL_ && !HintPicture_.isNull()) {
    HintPictureReady(HoveredID_, url, HintPicture_);
    return;
  }
  // Only the hovered listing's picture is wanted.
  WithdrawHintRequest();
  THTTPImageRequest request;
  request.URL = url;
  request.Tag = QString::fromLatin1(HoveredID_);
  request.Resize = false;
  request.Owner = this;
  request.OnBitmapReady = [this](THTTPImageWrapper&, THTTPImageRequest& r,
                                 const TImageBitmap& bitmap) {
    HintRequestOpen_ = false;
    // The bitmap goes with the call: the picture is copied (and made ready to paint).
    const QImage picture =
        QImage(bitmap.Bits(), bitmap.Width, bitmap.Height, bitmap.Stride, QImage::Format_ARGB32)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    HintPictureReady(r.Tag.toLatin1(), r.URL, picture);
  };
  request.OnFailed = [this](THTTPImageWrapper&, THTTPImageRequest&, const QString&) {
    HintRequestOpen_ = false;  // no picture, no hint
  };
  HintRequestOpen_ = true;
  // A picture already in the cache comes before this returns.
  PictureCache_->RequestImage(std::move(request));
}

void TItemListFrame::HintPictureReady(const QByteArray& itemID, const QString& url,
                                      const QImage& picture) {
  if (picture.isNull()) return;
  HintPicture_ = picture;
  HintPictureURL_ = url;
  if (itemID != HoveredID_ || !window()->isActiveWindow()) return;
  PictureHint_->ShowPicture(HintPicture_, HintPos_);
}

void TItemListFrame::HideHint() {
  ShowHintTimer->stop();
  HoveredID_.clear();
  WithdrawHintRequest();
  PictureHint_->hide();
}

void TItemListFrame::WithdrawHintRequest() {
  if (!HintRequestOpen_) return;
  HintRequestOpen_ = false;
  if (PictureCache_) PictureCache_->CancelOwner(this);
}
