#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class TTreeModel;

// One node of a TTreeModel. A node owns its children; the model owns the root.
// Nodes are built detached (with their own children if wanted) and handed to
// the model, which from then on makes every change to the tree structure so
// that the views hear of it. The setters below do not notify anybody: use them
// before the node is in a model, or go through the model's setters after.
class TTreeNode {
 public:
  enum class TCheckKind { None, CheckBox, Radio };

  explicit TTreeNode(const QString& text = QString());
  virtual ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeNode* Parent() const { return FParent; }
  // The position among the parent's children (0 for the root).
  int Row() const { return FRow; }
  int ChildCount() const { return int(FChildren.size()); }
  TTreeNode* Child(int row) const;
  const std::vector<std::unique_ptr<TTreeNode>>& Children() const { return FChildren; }
  // True for this node's children, grandchildren and so on (not for itself).
  bool IsAncestorOf(const TTreeNode* other) const;
  // The texts from the top level down to this node (empty for the root).
  QStringList TextPath() const;

  // Builds a detached subtree; a node already in a model takes children only
  // through TTreeModel::AppendChild, and this returns nullptr for it.
  TTreeNode* AppendChild(std::unique_ptr<TTreeNode> child);

  // Column 0's display and edit text.
  const QString& Text() const { return FText; }
  void SetText(const QString& text) { FText = text; }
  // The caller's value, answered for Qt::UserRole in every column.
  const QVariant& Data() const { return FData; }
  void SetData(const QVariant& data) { FData = data; }
  // Any other value by column and role: tool tips, icons and fonts (as the
  // caller's QVariant), the texts of further columns. A value here wins over
  // Text and Data. An invalid value removes the entry.
  QVariant CellData(int column, int role) const;
  void SetCellData(int column, int role, const QVariant& value);

  TCheckKind CheckKind() const { return FCheckKind; }
  void SetCheckKind(TCheckKind kind) { FCheckKind = kind; }
  Qt::CheckState CheckState() const { return FCheckState; }
  void SetCheckState(Qt::CheckState state) { FCheckState = state; }
  // Radio nodes exclude each other among the siblings of the same group only,
  // so one parent can hold several groups.
  int RadioGroup() const { return FRadioGroup; }
  void SetRadioGroup(int group) { FRadioGroup = group; }

  bool IsEditable(int column = 0) const;
  void SetEditable(bool editable, int column = 0);
  bool IsEnabled() const { return FEnabled; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  bool IsSelectable() const { return FSelectable; }
  void SetSelectable(bool selectable) { FSelectable = selectable; }
  bool IsDragEnabled() const { return FDragEnabled; }
  void SetDragEnabled(bool enabled) { FDragEnabled = enabled; }
  bool IsDropEnabled() const { return FDropEnabled; }
  void SetDropEnabled(bool enabled) { FDropEnabled = enabled; }

  // Children not loaded yet: the model's loader adds them the first time a
  // view asks for them. Such a node shows an expander before it is loaded.
  bool IsLazy() const { return FLazy; }
  void SetLazy(bool lazy) { FLazy = lazy; }

 private:
  friend class TTreeModel;
  struct TCell {
    int Column;
    int Role;
    QVariant Value;
  };

  void Renumber(size_t from = 0);
  bool InModel() const;

  TTreeNode* FParent = nullptr;
  int FRow = 0;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
  QString FText;
  QVariant FData;
  std::vector<TCell> FCells;
  TCheckKind FCheckKind = TCheckKind::None;
  Qt::CheckState FCheckState = Qt::Unchecked;
  int FRadioGroup = 0;
  quint32 FEditableColumns = 0;  // bit n: column n
  bool FEnabled = true;
  bool FSelectable = true;
  bool FDragEnabled = false;
  bool FDropEnabled = false;
  bool FLazy = false;
  bool FModelRoot = false;
};

// A drop on the tree, as the drop handler and the drop test see it.
struct TTreeDrop {
  // The dragged nodes as row paths from the top level, in tree order.
  QList<QList<int>> Paths;
  // The dragged nodes themselves when the drag started in this very model;
  // empty for a drag from elsewhere, whose paths mean nothing here.
  QList<TTreeNode*> Nodes;
  TTreeNode* Target = nullptr;  // the node dropped on, or between whose children
  int Row = -1;                 // -1: onto Target; else before Target's child at Row
  Qt::DropAction Action = Qt::IgnoreAction;
};

// A tree of TTreeNode for the category tree, the options, the saved searches
// and the watch-list folders. Children of a lazy node come from the loader
// the first time a view fetches them, so a tree of many thousand nodes costs
// only what is shown. Check boxes and radio buttons follow their rules in
// setData; drag and drop carries node paths and leaves moving to the drop
// handler, because only the owner knows what a move means for its data.
class TTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum TRole {
    CheckKindRole = Qt::UserRole + 1,  // int: TTreeNode::TCheckKind, for nodes with one
    FirstFreeRole,                     // callers' own cell roles start here
  };

  // The format of dragged nodes: their row paths as a QDataStream of QList<QList<int>>.
  static constexpr QLatin1String kMimeType{"application/x-quarn-tree-nodes"};

  using TLoader = std::function<void(TTreeModel& model, TTreeNode& node)>;
  using TDropHandler = std::function<bool(TTreeModel& model, const TTreeDrop& drop)>;
  using TDropTest = std::function<bool(const TTreeModel& model, const TTreeDrop& drop)>;
  using TPredicate = std::function<bool(const TTreeNode& node)>;

  explicit TTreeModel(QObject* parent = nullptr);
  ~TTreeModel() override;

  TTreeNode* Root() const { return FRoot.get(); }
  // Changing the column count resets the model.
  void SetColumnCount(int count);
  int ColumnCount() const { return FColumnCount; }
  void SetHeaderLabels(const QStringList& labels);

  // nullptr for an invalid index or one of another model.
  TTreeNode* NodeFromIndex(const QModelIndex& index) const;
  // An invalid index for the root and for nodes not in this model.
  QModelIndex IndexFromNode(const TTreeNode* node, int column = 0) const;
  bool Contains(const TTreeNode* node) const;

  // --- structure; a parent of nullptr means the root ---
  // The child added, or nullptr when the parent is not in this model.
  TTreeNode* AppendChild(TTreeNode* parent, std::unique_ptr<TTreeNode> child);
  TTreeNode* InsertChild(TTreeNode* parent, int row, std::unique_ptr<TTreeNode> child);
  // All of them with one insertion, so a view lays out once.
  bool AppendChildren(TTreeNode* parent, std::vector<std::unique_ptr<TTreeNode>> children);
  // Takes the node with its subtree out of the tree.
  std::unique_ptr<TTreeNode> TakeNode(TTreeNode* node);
  bool RemoveNode(TTreeNode* node) { return TakeNode(node) != nullptr; }
  // Removes every child; a node that should load again is then SetLazy.
  void RemoveChildren(TTreeNode* parent);
  // Removes every node below the root.
  void Clear();
  // Moves the node to newParent before the child now at row (-1: at the
  // end). False when the node or the parent is not in this model or the
  // parent lies inside the moved subtree.
  bool MoveNode(TTreeNode* node, TTreeNode* newParent, int row = -1);

  // --- changes that the views hear of; each emits NodeChanged ---
  void SetText(TTreeNode* node, const QString& text);
  void SetCellData(TTreeNode* node, int column, int role, const QVariant& value);
  // Checking a radio node unchecks the checked radios of its group.
  bool SetCheckState(TTreeNode* node, Qt::CheckState state);
  // The node's row needs repainting after setters on the node itself.
  void NodeDataChanged(TTreeNode* node);

  // --- finding; neither loads lazy children unless asked to ---
  // The first node below from (not from itself), depth first, that matches.
  TTreeNode* FindNode(const TPredicate& predicate, TTreeNode* from = nullptr) const;
  // The node reached by following child texts from `from` down; with load,
  // lazy nodes on the way load their children.
  TTreeNode* FindPath(const QStringList& texts, TTreeNode* from = nullptr, bool load = false);
  QList<int> PathOf(const TTreeNode* node) const;
  TTreeNode* NodeFromPath(const QList<int>& path) const;

  // --- lazy children ---
  void SetLoader(TLoader loader) { FLoader = std::move(loader); }
  // Loads the node's children now if it is lazy (what fetchMore does).
  void Load(TTreeNode* node);

  // --- drag and drop ---
  void SetDropHandler(TDropHandler handler) { FDropHandler = std::move(handler); }
  void SetDropTest(TDropTest test) { FDropTest = std::move(test); }
  void SetSupportedDropActions(Qt::DropActions actions) { FDropActions = actions; }

  // --- QAbstractItemModel ---
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override { return FDropActions; }
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 Q_SIGNALS:
  // A node's text, cell, or check state changed through this model; radio
  // nodes unchecked by a sibling report too.
  void NodeChanged(TTreeNode* node, int column, int role);

 private:
  TTreeNode* NodeOrRoot(TTreeNode* node) const { return node ? node : FRoot.get(); }
  TTreeNode* ParentNode(const QModelIndex& parent) const;
  // The drop as the handler would see it; false when this model takes no such drop.
  bool PrepareDrop(const QMimeData* data, Qt::DropAction action, int row, const QModelIndex& parent,
                   TTreeDrop& drop) const;

  std::unique_ptr<TTreeNode> FRoot;
  int FColumnCount = 1;
  QStringList FHeaderLabels;
  TLoader FLoader;
  TDropHandler FDropHandler;
  TDropTest FDropTest;
  Qt::DropActions FDropActions = Qt::MoveAction;
};
