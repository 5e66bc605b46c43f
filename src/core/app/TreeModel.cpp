/*
 * Implements a Qt item model over a tree of owned TTreeNode objects. Each node owns its children
 * through unique_ptr and caches its row in FRow, which Renumber keeps equal to its place after
 * every insert, removal or move; indexes carry the node pointer itself. A hidden root flagged
 * FModelRoot marks the model's tree, and Contains walks up to it so changes only touch this
 * model's nodes, each inside the matching begin/end notification. Lazy nodes are filled once
 * through FLoader; drops go through PrepareDrop, FDropTest and FDropHandler.
 */
#include "core/app/TreeModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

// SetColumnCount clamps to 1..32, so every column owns one bit, column 0 being bit 0.
constexpr int kMaxColumns = 32;  // the editable columns are bits of a quint32

// Dragged nodes as the drag carries them. Within the program the drop side
// finds the nodes again through persistent indexes, which follow the nodes
// through any change of the tree while the drag is on; the paths in the data
// serve drops from elsewhere.
class TTreeMimeData : public QMimeData {
 public:
  // A QPointer, so a drop after the source model is gone reads null rather than a dangling
  // pointer.
  QPointer<TTreeModel> Source;
  QList<QPersistentModelIndex> Indexes;
};

// Depth-first, pre-order: a child is tested before its descendants and before later siblings; the
// start node itself is never tested.
TTreeNode* FindBelow(TTreeNode& node, const TTreeModel::TPredicate& predicate) {
  for (const auto& child : node.Children()) {
    if (predicate(*child)) return child.get();
    if (TTreeNode* found = FindBelow(*child, predicate)) return found;
  }
  return nullptr;
}

}  // namespace

// --- TTreeNode ---

TTreeNode::TTreeNode(const QString& text) : FText(text) {}

TTreeNode::~TTreeNode() = default;

TTreeNode* TTreeNode::Child(int row) const {
  return row >= 0 && row < ChildCount() ? FChildren[size_t(row)].get() : nullptr;
}

bool TTreeNode::IsAncestorOf(const TTreeNode* other) const {
  // Starts from other's parent, so a node is not its own ancestor, and a null other gives false.
  for (const TTreeNode* p = other ? other->FParent : nullptr; p; p = p->FParent) {
    if (p == this) return true;
  }
  return false;
}

QStringList TTreeNode::TextPath() const {
  QStringList texts;
  // Stops below the hidden model root, so the path runs from the top-level node down to this one;
  // a detached node's path starts at its own topmost ancestor.
  for (const TTreeNode* n = this; n && !n->FModelRoot; n = n->FParent)
    texts.prepend(n->FText);
  return texts;
}

TTreeNode* TTreeNode::AppendChild(std::unique_ptr<TTreeNode> child) {
  // Only for building detached subtrees: a node already in a model is refused, since adding here
  // would skip the model's insert notifications. A refused child is destroyed with the by-value
  // parameter.
  if (!child || child->FParent || child->FModelRoot || InModel()) return nullptr;
  child->FParent = this;
  child->FRow = ChildCount();
  FChildren.push_back(std::move(child));
  return FChildren.back().get();
}

QVariant TTreeNode::CellData(int column, int role) const {
  for (const TCell& cell : FCells) {
    if (cell.Column == column && cell.Role == role) return cell.Value;
  }
  return QVariant();
}

void TTreeNode::SetCellData(int column, int role, const QVariant& value) {
  auto it = std::find_if(FCells.begin(), FCells.end(), [&](const TCell& cell) {
    return cell.Column == column && cell.Role == role;
  });
  // An invalid value deletes the entry, so cleared and never set look the same to CellData.
  if (!value.isValid()) {
    if (it != FCells.end()) FCells.erase(it);
  } else if (it != FCells.end()) {
    it->Value = value;
  } else {
    FCells.push_back(TCell{column, role, value});
  }
}

bool TTreeNode::IsEditable(int column) const {
  // Example: column 3 tests mask 8 (1u << 3); columns outside 0..31 are never editable, which also
  // keeps the shift in range.
  return column >= 0 && column < kMaxColumns && (FEditableColumns & (1u << column)) != 0;
}

void TTreeNode::SetEditable(bool editable, int column) {
  if (column < 0 || column >= kMaxColumns) return;
  if (editable)
    FEditableColumns |= 1u << column;
  else
    FEditableColumns &= ~(1u << column);
}

void TTreeNode::Renumber(size_t from) {
  for (size_t i = from; i < FChildren.size(); ++i)
    FChildren[i]->FRow = int(i);
}

// True when the topmost ancestor is any model's hidden root; Contains instead tells whether it is
// this model's.
bool TTreeNode::InModel() const {
  const TTreeNode* top = this;
  while (top->FParent)
    top = top->FParent;
  return top->FModelRoot;
}

// --- TTreeModel: plumbing ---

TTreeModel::TTreeModel(QObject* parent)
    : QAbstractItemModel(parent), FRoot(std::make_unique<TTreeNode>()) {
  FRoot->FModelRoot = true;
}

TTreeModel::~TTreeModel() = default;

void TTreeModel::SetColumnCount(int count) {
  // Example: 0 becomes 1 and 40 becomes 32. A change resets the model because every parent's
  // column range changes.
  count = std::clamp(count, 1, kMaxColumns);
  if (count == FColumnCount) return;
  beginResetModel();
  FColumnCount = count;
  endResetModel();
}

void TTreeModel::SetHeaderLabels(const QStringList& labels) {
  FHeaderLabels = labels;
  // Announces all current columns even when the label list is shorter; headerData gives nothing
  // for unlabelled columns.
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
}

bool TTreeModel::Contains(const TTreeNode* node) const {
  if (!node) return false;
  while (node->FParent)
    node = node->FParent;
  return node == FRoot.get();
}

TTreeNode* TTreeModel::NodeFromIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  // Other models' indexes are refused before the internal pointer is read, since only this model
  // stores TTreeNode pointers there.
  return static_cast<TTreeNode*>(index.internalPointer());
}

QModelIndex TTreeModel::IndexFromNode(const TTreeNode* node, int column) const {
  // The root gets no index: an invalid QModelIndex is Qt's top level, and ParentNode maps it back
  // to the root.
  if (!node || node == FRoot.get() || column < 0 || column >= FColumnCount || !Contains(node))
    return QModelIndex();
  return createIndex(node->FRow, column, const_cast<TTreeNode*>(node));
}

TTreeNode* TTreeModel::ParentNode(const QModelIndex& parent) const {
  if (!parent.isValid()) return FRoot.get();
  return NodeFromIndex(parent);
}

// --- structure ---

TTreeNode* TTreeModel::AppendChild(TTreeNode* parent, std::unique_ptr<TTreeNode> child) {
  return InsertChild(parent, -1, std::move(child));
}

TTreeNode* TTreeModel::InsertChild(TTreeNode* parent, int row, std::unique_ptr<TTreeNode> child) {
  parent = NodeOrRoot(parent);
  // A refused child is destroyed with the by-value parameter; nothing is inserted and no signal is
  // sent.
  if (!child || child->FParent || child->FModelRoot || !Contains(parent)) return nullptr;
  const int count = parent->ChildCount();
  if (row < 0 || row > count) row = count;
  // Begin before the tree changes and end after parent and rows are set, so views see a consistent
  // tree when endInsertRows fires.
  beginInsertRows(IndexFromNode(parent), row, row);
  child->FParent = parent;
  TTreeNode* raw = child.get();
  parent->FChildren.insert(parent->FChildren.begin() + row, std::move(child));
  // Example: inserting at row 1 among three children renumbers rows 1 to 3.
  parent->Renumber(size_t(row));
  endInsertRows();
  return raw;
}

bool TTreeModel::AppendChildren(TTreeNode* parent,
                                std::vector<std::unique_ptr<TTreeNode>> children) {
  parent = NodeOrRoot(parent);
  if (!Contains(parent)) return false;
  // Unusable entries are dropped and destroyed rather than failing the batch; an empty remainder
  // still counts as success.
  children.erase(std::remove_if(children.begin(), children.end(),
                                [](const std::unique_ptr<TTreeNode>& c) {
                                  return !c || c->FParent || c->FModelRoot;
                                }),
                 children.end());
  if (children.empty()) return true;
  const int first = parent->ChildCount();
  // One notification for the block; example: three children after two existing give rows 2 to 4.
  beginInsertRows(IndexFromNode(parent), first, first + int(children.size()) - 1);
  parent->FChildren.reserve(parent->FChildren.size() + children.size());
  for (auto& child : children) {
    child->FParent = parent;
    parent->FChildren.push_back(std::move(child));
  }
  parent->Renumber(size_t(first));
  endInsertRows();
  return true;
}

std::unique_ptr<TTreeNode> TTreeModel::TakeNode(TTreeNode* node) {
  if (!node || node == FRoot.get() || !Contains(node)) return nullptr;
  TTreeNode* parent = node->FParent;
  const int row = node->FRow;
  beginRemoveRows(IndexFromNode(parent), row, row);
  // Ownership passes to the caller with the whole subtree; reset parent and row let it pass
  // InsertChild's checks again.
  std::unique_ptr<TTreeNode> taken = std::move(parent->FChildren[size_t(row)]);
  parent->FChildren.erase(parent->FChildren.begin() + row);
  parent->Renumber(size_t(row));
  taken->FParent = nullptr;
  taken->FRow = 0;
  endRemoveRows();
  return taken;
}

void TTreeModel::RemoveChildren(TTreeNode* parent) {
  parent = NodeOrRoot(parent);
  if (!Contains(parent) || parent->FChildren.empty()) return;
  beginRemoveRows(IndexFromNode(parent), 0, parent->ChildCount() - 1);
  // Deleted only after endRemoveRows: the views let go of them there.
  std::vector<std::unique_ptr<TTreeNode>> gone = std::move(parent->FChildren);
  parent->FChildren.clear();
  endRemoveRows();
}

void TTreeModel::Clear() {
  beginResetModel();
  std::vector<std::unique_ptr<TTreeNode>> gone = std::move(FRoot->FChildren);
  FRoot->FChildren.clear();
  endResetModel();
}

bool TTreeModel::MoveNode(TTreeNode* node, TTreeNode* newParent, int row) {
  newParent = NodeOrRoot(newParent);
  if (!node || node == FRoot.get() || !Contains(node) || !Contains(newParent)) return false;
  // A node cannot move into itself or its own subtree, which would cut that subtree off from the
  // root.
  if (newParent == node || node->IsAncestorOf(newParent)) return false;
  TTreeNode* oldParent = node->FParent;
  const int from = node->FRow;
  const int count = newParent->ChildCount();
  if (row < 0 || row > count) row = count;
  const bool sameParent = oldParent == newParent;
  // Destination rows count before removal, so row from or from+1 leaves the node where it is, and
  // beginMoveRows refuses such a move.
  if (sameParent && (row == from || row == from + 1)) return true;  // already there
  if (!beginMoveRows(IndexFromNode(oldParent), from, from, IndexFromNode(newParent), row))
    return false;
  std::unique_ptr<TTreeNode> moving = std::move(oldParent->FChildren[size_t(from)]);
  oldParent->FChildren.erase(oldParent->FChildren.begin() + from);
  // row counts the children before the move; the node's own place is gone now.
  const int to = sameParent && row > from ? row - 1 : row;
  moving->FParent = newParent;
  newParent->FChildren.insert(newParent->FChildren.begin() + to, std::move(moving));
  if (sameParent) {
    // Within one parent every row between the two places changed; starting at the lower one covers
    // them all.
    newParent->Renumber(size_t(std::min(from, to)));
  } else {
    // Across parents both lists shift: the old one from the vacated row, the new one from the
    // insert row.
    oldParent->Renumber(size_t(from));
    newParent->Renumber(size_t(to));
  }
  endMoveRows();
  return true;
}

// --- changes ---

void TTreeModel::SetText(TTreeNode* node, const QString& text) {
  // Unchanged text sends no signal, so same-value writes wake no listener.
  if (!node || node == FRoot.get() || !Contains(node) || node->FText == text) return;
  node->FText = text;
  const QModelIndex index = IndexFromNode(node);
  Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  Q_EMIT NodeChanged(node, 0, Qt::EditRole);
}

void TTreeModel::SetCellData(TTreeNode* node, int column, int role, const QVariant& value) {
  if (!node || node == FRoot.get() || !Contains(node)) return;
  node->SetCellData(column, role, value);
  const QModelIndex index = IndexFromNode(node, column);
  // A column beyond the count has no index, so only NodeChanged reports it; the value is kept and
  // shows if the count grows.
  if (index.isValid()) Q_EMIT dataChanged(index, index, {role});
  Q_EMIT NodeChanged(node, column, role);
}

bool TTreeModel::SetCheckState(TTreeNode* node, Qt::CheckState state) {
  if (!node || node == FRoot.get() || !Contains(node)) return false;
  if (node->FCheckKind == TTreeNode::TCheckKind::None) return false;
  // Setting the state already held succeeds without any signal.
  if (node->FCheckState == state) return true;
  std::vector<TTreeNode*> changed;
  // Checking a radio unchecks only the radios of the same FRadioGroup under the same parent;
  // unchecking one touches nothing else.
  if (node->FCheckKind == TTreeNode::TCheckKind::Radio && state == Qt::Checked) {
    for (const auto& sibling : node->FParent->FChildren) {
      TTreeNode* s = sibling.get();
      if (s != node && s->FCheckKind == TTreeNode::TCheckKind::Radio &&
          s->FRadioGroup == node->FRadioGroup && s->FCheckState != Qt::Unchecked) {
        s->FCheckState = Qt::Unchecked;
        changed.push_back(s);
      }
    }
  }
  node->FCheckState = state;
  changed.push_back(node);
  // Every state is final before anybody hears of it, so a listener never sees
  // two radios of a group checked.
  for (TTreeNode* n : changed) {
    const QModelIndex index = IndexFromNode(n);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT NodeChanged(n, 0, Qt::CheckStateRole);
  }
  return true;
}

void TTreeModel::NodeDataChanged(TTreeNode* node) {
  if (!node || node == FRoot.get() || !Contains(node)) return;
  Q_EMIT dataChanged(IndexFromNode(node, 0), IndexFromNode(node, FColumnCount - 1));
}

// --- finding ---

TTreeNode* TTreeModel::FindNode(const TPredicate& predicate, TTreeNode* from) const {
  from = NodeOrRoot(from);
  // An empty predicate or a start node of another tree finds nothing.
  if (!predicate || !Contains(from)) return nullptr;
  return FindBelow(*from, predicate);
}

TTreeNode* TTreeModel::FindPath(const QStringList& texts, TTreeNode* from, bool load) {
  TTreeNode* node = NodeOrRoot(from);
  if (!Contains(node)) return nullptr;
  for (const QString& text : texts) {
    // With load set, each level is fetched before it is searched, so a path can reach nodes not
    // loaded yet; the first child with a matching text wins.
    if (load) Load(node);
    auto it = std::find_if(node->FChildren.begin(), node->FChildren.end(),
                           [&](const std::unique_ptr<TTreeNode>& c) { return c->FText == text; });
    if (it == node->FChildren.end()) return nullptr;
    node = it->get();
  }
  return node;
}

QList<int> TTreeModel::PathOf(const TTreeNode* node) const {
  QList<int> path;
  if (!Contains(node)) return path;
  // Rows from the top level down. Example: the third child of the first top-level node gives [0,
  // 2]; the root and nodes outside the model give an empty list.
  for (; node->FParent; node = node->FParent)
    path.prepend(node->FRow);
  return path;
}

// Inverse of PathOf: an empty path gives the hidden root, and any row out of range gives nullptr.
TTreeNode* TTreeModel::NodeFromPath(const QList<int>& path) const {
  TTreeNode* node = FRoot.get();
  for (int row : path) {
    node = node->Child(row);
    if (!node) return nullptr;
  }
  return node;
}

// --- lazy children ---

void TTreeModel::Load(TTreeNode* node) {
  node = NodeOrRoot(node);
  if (!node->FLazy || !Contains(node)) return;
  // Cleared first: whatever the loader asks of the model meanwhile, the node
  // loads once.
  node->FLazy = false;
  // Without a loader the node simply stops being lazy and stays empty.
  if (FLoader) FLoader(*this, *node);
}

// --- QAbstractItemModel ---

QModelIndex TTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= FColumnCount) return QModelIndex();
  // Only column 0 has children; any other column of a parent gives no index.
  if (parent.isValid() && parent.column() != 0) return QModelIndex();
  const TTreeNode* p = ParentNode(parent);
  TTreeNode* child = p ? p->Child(row) : nullptr;
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TTreeModel::parent(const QModelIndex& child) const {
  const TTreeNode* node = NodeFromIndex(child);
  if (!node) return QModelIndex();
  TTreeNode* p = node->FParent;
  // Top-level nodes have the hidden root as parent, shown to Qt as an invalid index; parent
  // indexes always use column 0.
  if (!p || p == FRoot.get()) return QModelIndex();
  return createIndex(p->FRow, 0, p);
}

QModelIndex TTreeModel::sibling(int row, int column, const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return QModelIndex();
  // Same row only changes the column, so the node pointer is reused without a lookup.
  if (row == index.row()) {
    if (column < 0 || column >= FColumnCount) return QModelIndex();
    return createIndex(row, column, index.internalPointer());
  }
  return this->index(row, column, parent(index));
}

int TTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  const TTreeNode* node = ParentNode(parent);
  return node ? node->ChildCount() : 0;
}

int TTreeModel::columnCount(const QModelIndex&) const {
  return FColumnCount;
}

bool TTreeModel::hasChildren(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return false;
  const TTreeNode* node = ParentNode(parent);
  // Lazy nodes claim children before loading, so views draw an expander and later call fetchMore.
  return node && (!node->FChildren.empty() || node->FLazy);
}

bool TTreeModel::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return false;
  const TTreeNode* node = ParentNode(parent);
  return node && node->FLazy;
}

void TTreeModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() && parent.column() != 0) return;
  if (TTreeNode* node = ParentNode(parent)) Load(node);
}

QVariant TTreeModel::data(const QModelIndex& index, int role) const {
  const TTreeNode* node = NodeFromIndex(index);
  if (!node) return QVariant();
  const int column = index.column();
  // A stored cell for this column and role wins over every built-in value below, even column 0's
  // text.
  QVariant cell = node->CellData(column, role);
  if (cell.isValid()) return cell;
  const bool checkable = node->FCheckKind != TTreeNode::TCheckKind::None;
  switch (role) {
    case Qt::DisplayRole:
      return column == 0 ? QVariant(node->FText) : QVariant();
    case Qt::EditRole:
      // Further columns edit their display value, which is where setData stores edits.
      return column == 0 ? QVariant(node->FText) : node->CellData(column, Qt::DisplayRole);
    case Qt::CheckStateRole:
      return column == 0 && checkable ? QVariant(int(node->FCheckState)) : QVariant();
    case Qt::UserRole:
      return node->FData;
    case CheckKindRole:
      return column == 0 && checkable ? QVariant(int(node->FCheckKind)) : QVariant();
    default:
      return QVariant();
  }
}

bool TTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TTreeNode* node = NodeFromIndex(index);
  // Disabled nodes take no change from views; the model's own setters ignore FEnabled.
  if (!node || !node->FEnabled) return false;
  const int column = index.column();
  if (role == Qt::CheckStateRole) {
    if (column != 0) return false;
    bool ok = false;
    const int state = value.toInt(&ok);
    // Example: 1 (Qt::PartiallyChecked) passes for a check box but is refused for a radio below.
    if (!ok || state < Qt::Unchecked || state > Qt::Checked) return false;
    // A radio goes off only when another of its group goes on.
    if (node->FCheckKind == TTreeNode::TCheckKind::Radio && state != Qt::Checked) return false;
    return SetCheckState(node, Qt::CheckState(state));
  }
  if (role != Qt::EditRole || !node->IsEditable(column)) return false;
  if (column == 0) {
    SetText(node, value.toString());
    return true;
  }
  // Further columns keep the edited value as their display value; an edit
  // value of its own would now be stale.
  node->SetCellData(column, Qt::EditRole, QVariant());
  node->SetCellData(column, Qt::DisplayRole, value);
  Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  Q_EMIT NodeChanged(node, column, Qt::EditRole);
  return true;
}

QVariant TTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  if (section < 0 || section >= FColumnCount || section >= FHeaderLabels.size()) return QVariant();
  return FHeaderLabels[section];
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the root, so drops onto empty space follow the root's
  // FDropEnabled.
  if (!index.isValid()) return FRoot->FDropEnabled ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
  const TTreeNode* node = NodeFromIndex(index);
  if (!node) return Qt::NoItemFlags;
  Qt::ItemFlags f;
  if (node->FEnabled) f |= Qt::ItemIsEnabled;
  if (node->FSelectable) f |= Qt::ItemIsSelectable;
  if (index.column() == 0 && node->FCheckKind != TTreeNode::TCheckKind::None)
    f |= Qt::ItemIsUserCheckable;
  if (node->IsEditable(index.column())) f |= Qt::ItemIsEditable;
  if (node->FDragEnabled) f |= Qt::ItemIsDragEnabled;
  if (node->FDropEnabled) f |= Qt::ItemIsDropEnabled;
  return f;
}

// --- drag and drop ---

QStringList TTreeModel::mimeTypes() const {
  return {kMimeType};
}

QMimeData* TTreeModel::mimeData(const QModelIndexList& indexes) const {
  // A selected row brings one index per column: one entry per node, in tree order.
  std::vector<std::pair<QList<int>, TTreeNode*>> nodes;
  for (const QModelIndex& index : indexes) {
    TTreeNode* node = NodeFromIndex(index);
    if (!node) continue;
    if (std::none_of(nodes.begin(), nodes.end(), [&](const auto& n) { return n.second == node; }))
      nodes.emplace_back(PathOf(node), node);
  }
  if (nodes.empty()) return nullptr;
  // Sorting by row path gives tree order: parents before their children, upper rows first.
  std::sort(nodes.begin(), nodes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  auto* mime = new TTreeMimeData;
  mime->Source = const_cast<TTreeModel*>(this);
  QList<QList<int>> paths;
  for (const auto& [path, node] : nodes) {
    paths.append(path);
    // Persistent indexes follow the nodes if rows change while the drag is on.
    mime->Indexes.append(QPersistentModelIndex(IndexFromNode(node)));
  }
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << paths;
  mime->setData(kMimeType, bytes);
  return mime;
}

bool TTreeModel::PrepareDrop(const QMimeData* data, Qt::DropAction action, int row,
                             const QModelIndex& parent, TTreeDrop& drop) const {
  if (!FDropHandler || !data || !data->hasFormat(kMimeType)) return false;
  // IgnoreAction always passes so a view can test a drop; other actions must be among
  // FDropActions.
  if (action != Qt::IgnoreAction && !(FDropActions & action)) return false;
  TTreeNode* target = ParentNode(parent);
  if (!target) return false;
  drop.Target = target;
  // A row past the end is clamped to the child count; any negative row becomes -1, a drop onto the
  // target itself.
  drop.Row = row < 0 ? -1 : std::min(row, target->ChildCount());
  drop.Action = action;

  const auto* own = dynamic_cast<const TTreeMimeData*>(data);
  // Live nodes are used; nodes deleted since the drag began have invalid persistent indexes and
  // are skipped, so Nodes and Paths can be shorter than the drag.
  if (own && own->Source == this) {
    for (const QPersistentModelIndex& index : own->Indexes) {
      if (TTreeNode* node = NodeFromIndex(index)) {
        drop.Nodes.append(node);
        drop.Paths.append(PathOf(node));
      }
    }
  } else {
    // Foreign drops carry paths only; drop.Nodes stays empty.
    const QByteArray bytes = data->data(kMimeType);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in >> drop.Paths;
    // A malformed or truncated payload refuses the drop.
    if (in.status() != QDataStream::Ok) return false;
  }
  if (drop.Paths.isEmpty()) return false;
  return !FDropTest || FDropTest(*this, drop);
}

bool TTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                 const QModelIndex& parent) const {
  TTreeDrop drop;
  return PrepareDrop(data, action, row, parent, drop);
}

bool TTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                              const QModelIndex& parent) {
  // Views drop without asking canDropMimeData first, so the same test runs here.
  TTreeDrop drop;
  if (!PrepareDrop(data, action, row, parent, drop)) return false;
  // IgnoreAction succeeds without calling the handler.
  if (action == Qt::IgnoreAction) return true;
  return FDropHandler(*this, drop);
}
