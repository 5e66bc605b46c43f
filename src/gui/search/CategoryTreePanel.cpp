/*
 * Shows a site's category tree under a search box and turns clicks on the small icons in front of
 * each row into requests to the owning tab. The constructor puts a TCategoryTreeModel behind a
 * QTreeView and gives the model a decorator, Dress, which draws each node's icon strip, tooltip
 * and bold font. Mouse events on the tree's viewport go through eventFilter. IconLeft turns a
 * point into an offset inside the row's icon strip; from that offset the code picks the search
 * icon or the attribute form icon. FHotCategory holds the attribute icon under the mouse, and
 * SetHotCategory repaints only the node losing the highlight and the node gaining it. The context
 * menu and the favourites button both act on the tree's current index, read at the moment they are
 * used.
 */
#include "gui/search/CategoryTreePanel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "core/search/CategoryTreeModel.h"
#include "core/shopping/Categories.h"

namespace {

// The search icon in front of every category: a small magnifier.
const QIcon& SearchIcon() {
  // Built once by the lambda on first call and then shared by the search button and every node's
  // icon strip.
  static const QIcon icon = [] {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2f, 0x5f, 0xa8), 2));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(QColor(0x2f, 0x5f, 0xa8), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    p.end();
    return QIcon(pixmap);
  }();
  return icon;
}

// The attribute form icon of categories with a product finder: a small form
// with check boxes; brighter while the mouse is over it.
QPixmap AttributeIcon(bool hot) {
  // A new pixmap on each call: hot picks the orange ink and pale fill, otherwise the purple set is
  // used.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = hot ? QColor(0xe6, 0x7e, 0x22) : QColor(0x6a, 0x1b, 0x9a);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(hot ? QColor(0xff, 0xf3, 0xe0) : QColor(0xf3, 0xe5, 0xf5));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
  // Three check box rows, 3.5 pixels apart (y = 4, 7.5, 11), each a 2.2-pixel box followed by a
  // line out to x = 12.
  for (int row = 0; row < 3; ++row) {
    const qreal y = 4 + row * 3.5;
    p.drawRect(QRectF(4, y, 2.2, 2.2));
    p.drawLine(QPointF(7.5, y + 1.1), QPointF(12, y + 1.1));
  }
  p.end();
  return pixmap;
}

// A node's icons side by side: the search icon, then the attribute icon when
// the category has a form (else nothing), so every row's text starts alike.
QIcon NodeIcons(bool finder, bool hot) {
  // The strip is always kIconsWidth (36) wide: 16 pixels of search icon at 0, a 4-pixel gap, and
  // 16 pixels from kAttributeIconLeft (20). A node without a form keeps that width with blank
  // space, so its text lines up with the others.
  QPixmap pixmap(TCategoryTreePanel::kIconsWidth, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.drawPixmap(0, 0, SearchIcon().pixmap(16, 16));
  if (finder) p.drawPixmap(TCategoryTreePanel::kAttributeIconLeft, 0, AttributeIcon(hot));
  p.end();
  return QIcon(pixmap);
}

// Called through the model's decorator whenever a node is dressed; it sets the icons, the tooltip
// and the font in one pass.
void Dress(TTreeNode& node, bool bold, bool hot) {
  node.SetCellData(0, Qt::DecorationRole,
                   NodeIcons(TCategoryTreeModel::HasProductFinder(&node), hot));
  // The tooltip is the node's text followed by its data in parentheses.
  node.SetCellData(0, Qt::ToolTipRole,
                   QStringLiteral("%1 (%2)").arg(node.Text(), node.Data().toString()));
  if (bold) {
    QFont font;
    font.setBold(true);
    node.SetCellData(0, Qt::FontRole, font);
  } else {
    // An empty QVariant removes the bold font, so a node that is no longer the bold category falls
    // back to the view's font.
    node.SetCellData(0, Qt::FontRole, QVariant());
  }
}

}  // namespace

// The model is parented to the panel, so it lives exactly as long as the panel.
TCategoryTreePanel::TCategoryTreePanel(QWidget* parent)
    : QWidget(parent), FModel(new TCategoryTreeModel(this)) {
  setObjectName(QStringLiteral("CategoryTreePanel"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* row = new QHBoxLayout;
  KatSearchEdit = new QLineEdit(this);
  KatSearchEdit->setObjectName(QStringLiteral("KatSearchEdit"));
  KatSearchEdit->setToolTip(QStringLiteral("#KAT_SEARCH_EDIT_HINT"));
  KatSearchEdit->setClearButtonEnabled(true);
  KatSearchButton = new QToolButton(this);
  KatSearchButton->setObjectName(QStringLiteral("KatSearchButton"));
  KatSearchButton->setToolTip(QStringLiteral("#KAT_SEARCH_BUTTON_HINT"));
  KatSearchButton->setIcon(SearchIcon());
  AddCategoryToSearchFavoritesButton = new QToolButton(this);
  AddCategoryToSearchFavoritesButton->setObjectName(
      QStringLiteral("AddCategoryToSearchFavoritesButton"));
  AddCategoryToSearchFavoritesButton->setToolTip(QStringLiteral("#ADD_KAT2SEARCH_FAVORITES"));
  AddCategoryToSearchFavoritesButton->setText(QStringLiteral("+"));
  AddCategoryToSearchFavoritesButton->setEnabled(false);
  row->addWidget(KatSearchEdit, 1);
  row->addWidget(KatSearchButton);
  row->addWidget(AddCategoryToSearchFavoritesButton);
  v->addLayout(row);

  CategoryTree = new QTreeView(this);
  CategoryTree->setObjectName(QStringLiteral("CategoryTree"));
  CategoryTree->setModel(FModel);
  CategoryTree->setHeaderHidden(true);
  CategoryTree->setUniformRowHeights(true);
  CategoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  CategoryTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter sits on the viewport rather than the tree, because that is the widget that receives
  // the mouse events.
  CategoryTree->viewport()->installEventFilter(this);
  v->addWidget(CategoryTree, 1);

  KatContextMenu = new QMenu(this);
  KatContextMenu->setObjectName(QStringLiteral("KatContextMenu"));
  // Adds a menu action whose object name is the key. The handler reads the current category only
  // when the action fires and copies nothing when no category is selected.
  const auto copy = [this](const QString& key, auto text) {
    QAction* a = KatContextMenu->addAction(QLatin1Char('#') + key);
    a->setObjectName(key);
    connect(a, &QAction::triggered, this, [this, text] {
      const QByteArray id = SelectedCategoryID();
      if (!id.isEmpty()) QGuiApplication::clipboard()->setText(text(id));
    });
  };
  copy(QStringLiteral("COPY_CAT_NUMBER"),
       [](const QByteArray& id) { return QString::fromUtf8(id); });
  copy(QStringLiteral("COPY_CAT_TITLE"),
       [this](const QByteArray&) { return SelectedCategoryName(); });
  // Looks the id up in the model's categories for the model's site; an unknown id copies an empty
  // string.
  copy(QStringLiteral("COPY_CAT_PATH"), [this](const QByteArray& id) {
    const auto category = FModel->Categories()->GetCategory(FModel->SiteID(), id);
    return category ? category->FormatPath() : QString();
  });

  // The icon size must equal kIconsWidth, otherwise the 36-pixel strip would be scaled down into
  // 16 pixels and the hit ranges below would no longer match it.
  CategoryTree->setIconSize(QSize(kIconsWidth, 16));
  // Tracking makes MouseMove arrive without a button held, which the hover highlight of the
  // attribute icon depends on.
  CategoryTree->viewport()->setMouseTracking(true);
  // The decorator reads FHotCategory, so a node dressed later, for example when its branch is
  // opened, still shows the current hover state.
  FModel->SetDecorator([this](TCategoryTreeModel&, TTreeNode& node, bool bold) {
    Dress(node, bold,
          !FHotCategory.isEmpty() && TCategoryTreeModel::CategoryOf(&node) == FHotCategory);
  });
  connect(CategoryTree, &QWidget::customContextMenuRequested, this,
          &TCategoryTreePanel::ShowContextMenu);
  // The favourites button follows the current node: it is enabled only while that node has a
  // category id.
  connect(CategoryTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    AddCategoryToSearchFavoritesButton->setEnabled(!SelectedCategoryID().isEmpty());
  });
  connect(AddCategoryToSearchFavoritesButton, &QToolButton::clicked, this, [this] {
    const QByteArray id = SelectedCategoryID();
    if (!id.isEmpty()) Q_EMIT AddCategoryToSavedSearches(id);
  });
  connect(KatSearchButton, &QToolButton::clicked, this,
          [this] { Q_EMIT FindCategoryRequested(KatSearchEdit->text()); });
  // Enter in the box clicks the button, so both ways emit the same FindCategoryRequested.
  connect(KatSearchEdit, &QLineEdit::returnPressed, KatSearchButton, &QToolButton::click);
}

void TCategoryTreePanel::SetSite(int siteID) {
  SetSite(siteID, Categories());
}

void TCategoryTreePanel::SetSite(int siteID, TCategories* categories) {
  FModel->SetSite(siteID, categories);
  // A new tree drops the old current node, so the button is disabled until a node is chosen again.
  AddCategoryToSearchFavoritesButton->setEnabled(false);
}

int TCategoryTreePanel::SiteID() const {
  return FModel->SiteID();
}

bool TCategoryTreePanel::HasCategories() const {
  return FModel->HasTree();
}

const QString& TCategoryTreePanel::Problem() const {
  return FModel->Problem();
}

const QByteArray& TCategoryTreePanel::BoldCategory() const {
  return FModel->BoldCategory();
}

int TCategoryTreePanel::LoadedNodeCount() const {
  return FModel->LoadedNodeCount();
}

QByteArray TCategoryTreePanel::SelectedCategoryID() const {
  const TTreeNode* node = FModel->NodeFromIndex(CategoryTree->currentIndex());
  return TCategoryTreeModel::CategoryOf(node);
}

QString TCategoryTreePanel::SelectedCategoryName() const {
  const TTreeNode* node = FModel->NodeFromIndex(CategoryTree->currentIndex());
  return node ? node->Text() : QString();
}

// Returns false when the model gives no node for the id. If the node is already current, nothing
// is expanded or scrolled.
bool TCategoryTreePanel::SelectCategory(const QByteArray& categoryID) {
  TTreeNode* node = FModel->NodeOfCategory(categoryID, true);
  if (!node) return false;
  const QModelIndex index = FModel->IndexFromNode(node);
  if (CategoryTree->currentIndex() == index) return true;
  // Every ancestor is expanded, walking up from the direct parent, so the node is visible before
  // it becomes current and is scrolled to.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    CategoryTree->expand(up);
  CategoryTree->setCurrentIndex(index);
  CategoryTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

void TCategoryTreePanel::SetBoldCategory(const QByteArray& categoryID) {
  FModel->SetBoldCategory(categoryID);
}

void TCategoryTreePanel::ShowContextMenu(const QPoint& pos) {
  const QModelIndex index = CategoryTree->indexAt(pos);
  // A right-click below the last row shows no menu. Otherwise the clicked row becomes current so
  // the copy actions act on it.
  if (!index.isValid()) return;
  CategoryTree->setCurrentIndex(index);
  KatContextMenu->popup(CategoryTree->viewport()->mapToGlobal(pos));
}

// Offset of pos from where the row's icons begin: pos.x minus the row's left edge minus (focus
// frame margin + 1). With a row starting at 40, a margin of 2 and a click at x = 50, the result is
// 50 − 40 − 3 = 7, which is on the search icon.
int TCategoryTreePanel::IconLeft(const QPoint& pos) const {
  const QModelIndex index = CategoryTree->indexAt(pos);
  if (!index.isValid()) return -1;
  // The decoration starts a few pixels into the cell (the style's margin).
  const QRect item = CategoryTree->visualRect(index);
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, CategoryTree) + 1;
  return pos.x() - item.left() - margin;
}

bool TCategoryTreePanel::IsOnSearchIcon(const QPoint& pos) const {
  const int x = IconLeft(pos);
  // Accepts −4 to 17: the 16-pixel icon plus a little slack on both sides. This never overlaps the
  // attribute range that starts at 19.
  return x >= -4 && x < 18;
}

QByteArray TCategoryTreePanel::AttributeCategoryAt(const QPoint& pos) const {
  const int x = IconLeft(pos);
  // Accepts kAttributeIconLeft − 1 up to kAttributeIconLeft + 16, which is 19 to 36. For example,
  // x = 25 falls inside.
  if (x < kAttributeIconLeft - 1 || x >= kAttributeIconLeft + 17) return QByteArray();
  const TTreeNode* node = FModel->NodeFromIndex(CategoryTree->indexAt(pos));
  // The blank space where a node without a product finder would have its form icon is not a hit.
  return TCategoryTreeModel::HasProductFinder(node) ? TCategoryTreeModel::CategoryOf(node)
                                                    : QByteArray();
}

void TCategoryTreePanel::SetHotCategory(const QByteArray& categoryID) {
  // Returns early when nothing changed, so moving the mouse inside the same icon repaints nothing.
  if (categoryID == FHotCategory) return;
  const QByteArray before = FHotCategory;
  FHotCategory = categoryID;
  // Repaints only the node that loses the highlight and the node that gains it. The comparison
  // runs after FHotCategory is updated, so the old one gets the plain icon and the new one the hot
  // icon. Only categories with a form ever become hot, hence finder is true.
  for (const QByteArray& id : {before, categoryID}) {
    TTreeNode* node = FModel->NodeOfCategory(id, false);
    if (!node) continue;
    FModel->SetCellData(node, 0, Qt::DecorationRole,
                        NodeIcons(true, !FHotCategory.isEmpty() && id == FHotCategory));
  }
  // The pointing-hand cursor is shown only while the mouse is over a form icon.
  CategoryTree->viewport()->setCursor(categoryID.isEmpty() ? Qt::ArrowCursor
                                                           : Qt::PointingHandCursor);
}

bool TCategoryTreePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == CategoryTree->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      // Every mouse move re-tests the point; when it is off any form icon, the hot category
      // becomes empty.
      SetHotCategory(AttributeCategoryAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
    } else if (event->type() == QEvent::Leave) {
      // Leaving the viewport clears the highlight, which a mouse move can no longer do.
      SetHotCategory(QByteArray());
    } else if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      if (mouse->button() == Qt::LeftButton) {
        // The form icon is tested first. The two ranges do not overlap, so a release lands on at
        // most one icon.
        if (const QByteArray form = AttributeCategoryAt(pos); !form.isEmpty()) {
          Q_EMIT AttributeFormRequested(form);
        } else if (IsOnSearchIcon(pos)) {
          const TTreeNode* node = FModel->NodeFromIndex(CategoryTree->indexAt(pos));
          // The search uses the node's own data as the id, and a node without one emits nothing.
          // Ctrl held asks for a new tab.
          const QByteArray id = node ? node->Data().toByteArray() : QByteArray();
          if (!id.isEmpty())
            Q_EMIT SearchCategoryRequested(id, mouse->modifiers() & Qt::ControlModifier);
        }
      }
    }
  }
  // The event always goes on to the base class, so the tree still handles its own selecting and
  // expanding on the same click.
  return QWidget::eventFilter(watched, event);
}
