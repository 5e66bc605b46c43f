// The shared tree model: lazy children, bulk insertion, check and radio rules,
// editing, structure changes and drag and drop, always under the model tester.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QMap>
#include <QMimeData>
#include <QSignalSpy>

#include "core/app/TreeModel.h"

namespace {

using TCheckKind = TTreeNode::TCheckKind;
using TPaths = QList<QList<int>>;

// The data is readable through Data() and Qt::UserRole, which the bulk and find tests match on.
std::unique_ptr<TTreeNode> MakeNode(const QString& text, const QVariant& data = QVariant()) {
  auto node = std::make_unique<TTreeNode>(text);
  node->SetData(data);
  return node;
}

// A lazy node offers children before any exist; the model's loader fills it when fetchMore is
// called.
std::unique_ptr<TTreeNode> MakeLazy(const QString& text) {
  auto node = MakeNode(text);
  node->SetLazy(true);
  return node;
}

// Texts as std::string, which a failing expectation prints readably.
std::string ChildTexts(const TTreeNode* node) {
  // Only the direct children, joined by single spaces, for example "a2 a3".
  QStringList texts;
  for (const auto& child : node->Children())
    texts << child->Text();
  return texts.join(QLatin1Char(' ')).toStdString();
}

// Every fixture test runs on the shared Model under a fatal model tester, so a broken index,
// signal or row count ends the test at once.
class TreeModelTest : public ::testing::Test {
 protected:
  // The tests decide when lazy nodes load; LazyChildren also walks the tree
  // as a view would.
  void SetUp() override { Tester.setUseFetchMore(false); }

  TTreeModel Model;
  // Declared after Model, so it is built after the model and destroyed before it.
  QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(TreeModelTest, LazyChildrenLoadOnceAndOnlyOnFetchMore) {
  QMap<QString, int> loads;
  // The loader counts calls per node text. "Empty" loads nothing, and every other node gets three
  // children.
  Model.SetLoader([&](TTreeModel& model, TTreeNode& node) {
    ++loads[node.Text()];
    if (node.Text() == QStringLiteral("Empty")) return;
    std::vector<std::unique_ptr<TTreeNode>> children;
    for (int i = 0; i < 3; ++i) {
      auto child = MakeNode(node.Text() + QLatin1Char('/') + QString::number(i));
      // This is true only when the node being loaded sits directly under the root: Books gets lazy
      // Books/0 to Books/2, whose own children are plain.
      child->SetLazy(node.Parent() == model.Root());  // two levels deep
      children.push_back(std::move(child));
    }
    model.AppendChildren(&node, std::move(children));
  });
  TTreeNode* books = Model.AppendChild(nullptr, MakeLazy(QStringLiteral("Books")));
  TTreeNode* empty = Model.AppendChild(nullptr, MakeLazy(QStringLiteral("Empty")));
  const QModelIndex booksIndex = Model.IndexFromNode(books);
  const QModelIndex emptyIndex = Model.IndexFromNode(empty);

  // A view may ask all it likes before expanding: nothing loads.
  EXPECT_TRUE(Model.hasChildren(booksIndex));
  // canFetchMore is true, yet rowCount is 0 and index(0, 0) is invalid: rows exist only after
  // fetchMore.
  EXPECT_TRUE(Model.canFetchMore(booksIndex));
  EXPECT_EQ(Model.rowCount(booksIndex), 0);
  EXPECT_FALSE(Model.index(0, 0, booksIndex).isValid());
  EXPECT_EQ(Model.data(booksIndex).toString(), QStringLiteral("Books"));
  EXPECT_TRUE(loads.isEmpty());

  QSignalSpy inserted(&Model, &QAbstractItemModel::rowsInserted);
  // One fetchMore calls the loader once and emits a single rowsInserted for rows 0 to 2 under
  // Books.
  Model.fetchMore(booksIndex);
  EXPECT_EQ(loads, (QMap<QString, int>{{QStringLiteral("Books"), 1}}));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][0].value<QModelIndex>(), booksIndex);
  EXPECT_EQ(inserted[0][2].toInt(), 2);
  EXPECT_FALSE(Model.canFetchMore(booksIndex));
  EXPECT_EQ(ChildTexts(books), "Books/0 Books/1 Books/2");

  // A second fetchMore does not call the loader again, and the three rows remain.
  Model.fetchMore(booksIndex);
  EXPECT_EQ(loads[QStringLiteral("Books")], 1);
  EXPECT_EQ(Model.rowCount(booksIndex), 3);

  // A lazy node with nothing to load stops offering children once loaded.
  EXPECT_TRUE(Model.hasChildren(emptyIndex));
  Model.fetchMore(emptyIndex);
  EXPECT_FALSE(Model.hasChildren(emptyIndex));
  EXPECT_FALSE(Model.canFetchMore(emptyIndex));

  // A tester that fetches like a view walks the tree again after every
  // change: still every lazy node loads exactly once.
  QAbstractItemModelTester walker(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Each change makes the walker tester walk the tree again, fetching as a view would. It loads
  // Books/0 to Books/2 once each, while Books/3 was added plain and never loads.
  Model.AppendChild(nullptr, MakeNode(QStringLiteral("Toys")));
  Model.AppendChild(books, MakeNode(QStringLiteral("Books/3")));
  const QMap<QString, int> once{{QStringLiteral("Books"), 1},
                                {QStringLiteral("Empty"), 1},
                                {QStringLiteral("Books/0"), 1},
                                {QStringLiteral("Books/1"), 1},
                                {QStringLiteral("Books/2"), 1}};
  EXPECT_EQ(loads, once);
  // Books/2 was loaded by the walker and so has its three children.
  EXPECT_EQ(Model.rowCount(Model.IndexFromNode(books->Child(2))), 3);
  EXPECT_FALSE(books->Child(3)->IsLazy());
}

// Fifteen thousand children added in one AppendChildren call must arrive as one
// rowsAboutToBeInserted and one rowsInserted covering rows 0 to 14999.
TEST_F(TreeModelTest, BulkAppendIsOneInsertion) {
  TTreeNode* categories = Model.AppendChild(nullptr, MakeNode(QStringLiteral("Categories")));
  const QModelIndex parent = Model.IndexFromNode(categories);
  QSignalSpy aboutToInsert(&Model, &QAbstractItemModel::rowsAboutToBeInserted);
  QSignalSpy inserted(&Model, &QAbstractItemModel::rowsInserted);

  constexpr int kCount = 15000;
  std::vector<std::unique_ptr<TTreeNode>> nodes;
  for (int i = 0; i < kCount; ++i)
    nodes.push_back(MakeNode(QStringLiteral("Category %1").arg(i), i));
  ASSERT_TRUE(Model.AppendChildren(categories, std::move(nodes)));

  ASSERT_EQ(aboutToInsert.size(), 1);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][0].value<QModelIndex>(), parent);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), kCount - 1);
  EXPECT_EQ(Model.rowCount(parent), kCount);
  // The first, a middle and the last row are checked: each node's Row, Parent, text, UserRole data
  // and index must match its place.
  for (int row : {0, 7000, kCount - 1}) {
    const QModelIndex index = Model.index(row, 0, parent);
    TTreeNode* node = Model.NodeFromIndex(index);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Row(), row);
    EXPECT_EQ(node->Parent(), categories);
    EXPECT_EQ(index.data().toString(), QStringLiteral("Category %1").arg(row));
    EXPECT_EQ(index.data(Qt::UserRole).toInt(), row);
    EXPECT_EQ(Model.IndexFromNode(node), index);
  }

  // A second batch goes after the first, again in one piece.
  std::vector<std::unique_ptr<TTreeNode>> more;
  more.push_back(MakeNode(QStringLiteral("Late 1")));
  more.push_back(MakeNode(QStringLiteral("Late 2")));
  // The second batch goes after the first, at rows 15000 and 15001.
  ASSERT_TRUE(Model.AppendChildren(categories, std::move(more)));
  ASSERT_EQ(inserted.size(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), kCount);
  EXPECT_EQ(inserted[1][2].toInt(), kCount + 1);
  EXPECT_EQ(categories->Child(kCount + 1)->Row(), kCount + 1);
  EXPECT_EQ(Model.index(kCount + 1, 0, parent).data().toString(), QStringLiteral("Late 2"));
}

TEST_F(TreeModelTest, CheckBoxesAreFreeAndRadiosExcludeTheirGroup) {
  // States in the order r1 r2 s1 s2 c1 c2 plain o1: X checked, . unchecked, - none.
  // r and s are two radio groups under one parent, o1 a radio of r's group
  // number under another parent.
  const std::string kStart = "X.X.X.-X";
  struct TCase {
    const char* Label;
    const char* Node;
    int State;
    bool Accepted;
    const char* States;
    const char* Changed;  // in the order the model reports them
  };
  // Changed lists nodes in the order NodeChanged reports them, and each refused case expects both
  // the states and the report to stay unchanged.
  const TCase cases[] = {
      {"checking a radio unchecks its group", "r2", Qt::Checked, true, ".XX.X.-X", "r1 r2"},
      {"a checked radio cannot be clicked off", "r1", Qt::Unchecked, false, "X.X.X.-X", ""},
      {"checking the checked radio changes nothing", "r1", Qt::Checked, true, "X.X.X.-X", ""},
      {"the other group under the parent stays", "s2", Qt::Checked, true, "X..XX.-X", "s1 s2"},
      {"a check box goes on alone", "c2", Qt::Checked, true, "X.X.XX-X", "c2"},
      {"a check box goes off alone", "c1", Qt::Unchecked, true, "X.X...-X", "c1"},
      {"a node without a check box refuses", "plain", Qt::Checked, false, "X.X.X.-X", ""},
      {"a state out of range is refused", "c2", 7, false, "X.X.X.-X", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QMap<QString, TTreeNode*> nodes;
    QList<TTreeNode*> order;
    // Sets the kind, radio group and state before appending, and records the node both by name and
    // in the order the state strings use.
    auto add = [&](TTreeNode* parent, const char* name, TCheckKind kind, int group, bool on) {
      auto node = MakeNode(QString::fromLatin1(name));
      node->SetCheckKind(kind);
      node->SetRadioGroup(group);
      node->SetCheckState(on ? Qt::Checked : Qt::Unchecked);
      TTreeNode* added = model.AppendChild(parent, std::move(node));
      nodes[added->Text()] = added;
      order << added;
    };
    TTreeNode* options = model.AppendChild(nullptr, MakeNode(QStringLiteral("Options")));
    TTreeNode* other = model.AppendChild(nullptr, MakeNode(QStringLiteral("Other")));
    add(options, "r1", TCheckKind::Radio, 0, true);
    add(options, "r2", TCheckKind::Radio, 0, false);
    add(options, "s1", TCheckKind::Radio, 1, true);
    add(options, "s2", TCheckKind::Radio, 1, false);
    add(options, "c1", TCheckKind::CheckBox, 0, true);
    add(options, "c2", TCheckKind::CheckBox, 0, false);
    add(options, "plain", TCheckKind::None, 0, false);
    // o1 has r's group number 0 but sits under Other, so checking r2 leaves o1 checked: a group
    // binds only siblings.
    add(other, "o1", TCheckKind::Radio, 0, true);
    auto states = [&] {
      QString s;
      for (const TTreeNode* node : order) {
        // An invalid check state marks a node without a check box and is shown as '-'.
        const QVariant state = model.IndexFromNode(node).data(Qt::CheckStateRole);
        s += !state.isValid()               ? QLatin1Char('-')
             : state.toInt() == Qt::Checked ? QLatin1Char('X')
                                            : QLatin1Char('.');
      }
      return s.toStdString();
    };
    ASSERT_EQ(states(), kStart);

    QStringList reported, repainted;
    QObject::connect(&model, &TTreeModel::NodeChanged, [&](TTreeNode* node, int column, int role) {
      EXPECT_EQ(column, 0);
      EXPECT_EQ(role, int(Qt::CheckStateRole));
      reported << node->Text();
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                       EXPECT_EQ(from, to);
                       EXPECT_EQ(roles, QList<int>{Qt::CheckStateRole});
                       repainted << model.NodeFromIndex(from)->Text();
                     });
    const QModelIndex target = model.IndexFromNode(nodes[QString::fromLatin1(c.Node)]);
    // A fresh model per case keeps one case's clicks from reaching the next.
    EXPECT_EQ(model.setData(target, c.State, Qt::CheckStateRole), c.Accepted);
    EXPECT_EQ(states(), c.States);
    EXPECT_EQ(reported.join(QLatin1Char(' ')).toStdString(), c.Changed);
    EXPECT_EQ(repainted, reported);
  }
}

// Only column 0 of a radio or check-box node carries the user-checkable flag, a check state and
// CheckKindRole; a plain node has no CheckKindRole value.
TEST_F(TreeModelTest, CheckKindShowsInFlagsAndRoles) {
  auto radio = MakeNode(QStringLiteral("radio"));
  radio->SetCheckKind(TCheckKind::Radio);
  auto box = MakeNode(QStringLiteral("box"));
  box->SetCheckKind(TCheckKind::CheckBox);
  Model.SetColumnCount(2);
  const QModelIndex r = Model.IndexFromNode(Model.AppendChild(nullptr, std::move(radio)));
  const QModelIndex b = Model.IndexFromNode(Model.AppendChild(nullptr, std::move(box)));
  const QModelIndex p =
      Model.IndexFromNode(Model.AppendChild(nullptr, MakeNode(QStringLiteral("plain"))));

  EXPECT_TRUE(Model.flags(r) & Qt::ItemIsUserCheckable);
  EXPECT_TRUE(Model.flags(b) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(Model.flags(p) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(Model.flags(r.siblingAtColumn(1)) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(r.data(TTreeModel::CheckKindRole).toInt(), int(TCheckKind::Radio));
  EXPECT_EQ(b.data(TTreeModel::CheckKindRole).toInt(), int(TCheckKind::CheckBox));
  EXPECT_FALSE(p.data(TTreeModel::CheckKindRole).isValid());
  EXPECT_FALSE(r.siblingAtColumn(1).data(Qt::CheckStateRole).isValid());

  // The program itself may switch a radio off, which a click may not.
  ASSERT_TRUE(Model.SetCheckState(Model.NodeFromIndex(r), Qt::Checked));
  EXPECT_TRUE(Model.SetCheckState(Model.NodeFromIndex(r), Qt::Unchecked));
  EXPECT_EQ(r.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// A node is editable only in the one column given to SetEditable, and setData must use EditRole on
// that cell. An accepted edit emits one NodeChanged carrying the column and EditRole, and one
// dataChanged for the index; a refused edit emits neither.
TEST_F(TreeModelTest, EditsOnlyEditableCells) {
  struct TCase {
    const char* Label;
    int EditableColumn;  // -1: read-only
    int Column;
    int Role;
    bool Accepted;
    const char* Text;   // column 0 afterwards
    const char* Value;  // column 1 afterwards
  };
  const TCase cases[] = {
      {"editable text", 0, 0, Qt::EditRole, true, "new", "10"},
      {"read-only node", -1, 0, Qt::EditRole, false, "old", "10"},
      {"editable value column", 1, 1, Qt::EditRole, true, "old", "new"},
      {"only the editable column", 1, 0, Qt::EditRole, false, "old", "10"},
      {"display role is no edit", 0, 0, Qt::DisplayRole, false, "old", "10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetColumnCount(2);
    auto made = MakeNode(QStringLiteral("old"));
    made->SetCellData(1, Qt::DisplayRole, QStringLiteral("10"));
    if (c.EditableColumn >= 0) made->SetEditable(true, c.EditableColumn);
    TTreeNode* node = model.AppendChild(nullptr, std::move(made));
    const QModelIndex index = model.IndexFromNode(node, c.Column);
    // The editable flag appears only on the cell whose column was made editable.
    EXPECT_EQ(bool(model.flags(index) & Qt::ItemIsEditable), c.EditableColumn == c.Column);

    QSignalSpy changed(&model, &TTreeModel::NodeChanged);
    QSignalSpy repainted(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.setData(index, QStringLiteral("new"), c.Role), c.Accepted);
    EXPECT_EQ(model.IndexFromNode(node, 0).data().toString().toStdString(), c.Text);
    EXPECT_EQ(model.IndexFromNode(node, 1).data().toString().toStdString(), c.Value);
    EXPECT_EQ(model.IndexFromNode(node, 1).data(Qt::EditRole).toString().toStdString(), c.Value);
    ASSERT_EQ(changed.size(), c.Accepted ? 1 : 0);
    ASSERT_EQ(repainted.size(), c.Accepted ? 1 : 0);
    if (c.Accepted) {
      EXPECT_EQ(changed[0][0].value<TTreeNode*>(), node);
      EXPECT_EQ(changed[0][1].toInt(), c.Column);
      EXPECT_EQ(changed[0][2].toInt(), int(Qt::EditRole));
      EXPECT_EQ(repainted[0][0].value<QModelIndex>(), index);
    }
  }
}

// A persistent index is kept for each node through moves, removals, a take and reinsertion, and a
// clear. expectFollowing checks that each living node's index still names it at its current row
// and that the indexes of removed nodes are invalid.
TEST_F(TreeModelTest, RemoveAndMoveKeepIndexesValid) {
  TTreeNode* a = Model.AppendChild(nullptr, MakeNode(QStringLiteral("A")));
  TTreeNode* b = Model.AppendChild(nullptr, MakeNode(QStringLiteral("B")));
  TTreeNode* a1 = Model.AppendChild(a, MakeNode(QStringLiteral("a1")));
  TTreeNode* a2 = Model.AppendChild(a, MakeNode(QStringLiteral("a2")));
  TTreeNode* a3 = Model.AppendChild(a, MakeNode(QStringLiteral("a3")));
  TTreeNode* b1 = Model.AppendChild(b, MakeNode(QStringLiteral("b1")));
  TTreeNode* b1x = Model.AppendChild(b1, MakeNode(QStringLiteral("b1x")));
  const QList<TTreeNode*> all{a, b, a1, a2, a3, b1, b1x};
  QList<QPersistentModelIndex> kept;
  for (TTreeNode* node : all)
    kept << QPersistentModelIndex(Model.IndexFromNode(node));
  // Every index still held names its own node at the node's place now.
  auto expectFollowing = [&](const QList<TTreeNode*>& alive) {
    for (int i = 0; i < all.size(); ++i) {
      if (!alive.contains(all[i])) {
        EXPECT_FALSE(kept[i].isValid()) << "node " << i;
        continue;
      }
      SCOPED_TRACE(qPrintable(all[i]->Text()));
      ASSERT_TRUE(kept[i].isValid());
      EXPECT_EQ(Model.NodeFromIndex(kept[i]), all[i]);
      EXPECT_EQ(kept[i], Model.IndexFromNode(all[i]));
      EXPECT_EQ(kept[i].row(), all[i]->Row());
    }
  };

  QSignalSpy moved(&Model, &QAbstractItemModel::rowsMoved);
  // Without a row, the node is appended: there is one rowsMoved, and b then holds b1 a1.
  ASSERT_TRUE(Model.MoveNode(a1, b));
  EXPECT_EQ(moved.size(), 1);
  EXPECT_EQ(ChildTexts(a), "a2 a3");
  EXPECT_EQ(ChildTexts(b), "b1 a1");
  EXPECT_EQ(a1->Parent(), b);
  expectFollowing(all);

  ASSERT_TRUE(Model.MoveNode(a3, a, 0));
  EXPECT_EQ(ChildTexts(a), "a3 a2");
  ASSERT_TRUE(Model.MoveNode(a3, a, 2));  // counted before the move: to the end
  EXPECT_EQ(ChildTexts(a), "a2 a3");
  // b1 moves together with its child b1x, leaving a1 alone under b.
  ASSERT_TRUE(Model.MoveNode(b1, a, 1));
  EXPECT_EQ(ChildTexts(a), "a2 b1 a3");
  EXPECT_EQ(ChildTexts(b), "a1");
  expectFollowing(all);
  ASSERT_TRUE(Model.MoveNode(a2, a, 2));  // down, before a3
  EXPECT_EQ(ChildTexts(a), "b1 a2 a3");
  expectFollowing(all);

  // Into its own subtree, onto itself, the root: refused; a move in place: no move.
  moved.clear();
  EXPECT_FALSE(Model.MoveNode(a, b1x));
  EXPECT_FALSE(Model.MoveNode(a, a));
  EXPECT_FALSE(Model.MoveNode(Model.Root(), b));
  EXPECT_TRUE(Model.MoveNode(b1, a, 1));
  EXPECT_EQ(moved.size(), 0);
  EXPECT_EQ(ChildTexts(a), "b1 a2 a3");

  // Removing a2 invalidates only its own index.
  ASSERT_TRUE(Model.RemoveNode(a2));
  expectFollowing({a, b, a1, a3, b1, b1x});
  // A taken subtree stays whole and can go back in elsewhere.
  std::unique_ptr<TTreeNode> taken = Model.TakeNode(b1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Parent(), nullptr);
  EXPECT_EQ(ChildTexts(taken.get()), "b1x");
  expectFollowing({a, b, a1, a3});
  // InsertChild returns the node it inserted, here b1 again, with b1x still below it.
  EXPECT_EQ(Model.InsertChild(b, 0, std::move(taken)), b1);
  EXPECT_EQ(ChildTexts(b), "b1 a1");
  EXPECT_EQ(Model.IndexFromNode(b1x).parent(), Model.IndexFromNode(b1));
  expectFollowing({a, b, a1, a3});  // the old indexes of b1 stay gone

  // The root cannot be removed.
  EXPECT_FALSE(Model.RemoveNode(Model.Root()));
  // Removing b also removes a1 and the reinserted b1 and b1x, leaving a and a3, and a is now at
  // row 0.
  ASSERT_TRUE(Model.RemoveNode(b));
  expectFollowing({a, a3});
  EXPECT_EQ(kept[0].row(), 0);
  // RemoveChildren empties a but keeps a itself; Clear then removes every node and invalidates
  // every kept index.
  Model.RemoveChildren(a);
  expectFollowing({a});
  EXPECT_EQ(Model.rowCount(kept[0]), 0);
  Model.Clear();
  expectFollowing({});
  EXPECT_EQ(Model.rowCount(), 0);
}

// The loader adds Phones under whatever node it loads and counts its calls, so loads shows whether
// a search caused any loading.
TEST_F(TreeModelTest, FindingDoesNotLoadLazyChildren) {
  int loads = 0;
  Model.SetLoader([&](TTreeModel& model, TTreeNode& node) {
    ++loads;
    model.AppendChild(&node, MakeNode(QStringLiteral("Phones")));
  });
  TTreeNode* books = Model.AppendChild(nullptr, MakeNode(QStringLiteral("Books")));
  TTreeNode* novels = Model.AppendChild(books, MakeNode(QStringLiteral("Novels")));
  TTreeNode* deepCrime = Model.AppendChild(novels, MakeNode(QStringLiteral("Crime"), 1));
  TTreeNode* topCrime = Model.AppendChild(nullptr, MakeNode(QStringLiteral("Crime"), 2));
  TTreeNode* electronics = Model.AppendChild(nullptr, MakeLazy(QStringLiteral("Electronics")));
  auto text = [](const char* t) {
    return [t](const TTreeNode& node) { return node.Text() == QLatin1String(t); };
  };

  // Depth first: the Crime under Books comes before the top-level one.
  EXPECT_EQ(Model.FindNode(text("Crime")), deepCrime);
  // FindNode accepts any predicate; this one matches the data value 2, which only the top-level
  // Crime has.
  EXPECT_EQ(Model.FindNode([](const TTreeNode& n) { return n.Data().toInt() == 2; }), topCrime);
  EXPECT_EQ(Model.FindNode(text("Crime"), novels), deepCrime);
  EXPECT_EQ(Model.FindNode(text("Books"), books), nullptr);  // below from, not from itself
  EXPECT_EQ(Model.FindNode(text("Phones")), nullptr);
  EXPECT_EQ(
      Model.FindPath({QStringLiteral("Books"), QStringLiteral("Novels"), QStringLiteral("Crime")}),
      deepCrime);
  // Without the load flag, the path search stops at the lazy Electronics and leaves it unloaded.
  EXPECT_EQ(Model.FindPath({QStringLiteral("Electronics"), QStringLiteral("Phones")}), nullptr);
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(electronics->IsLazy());
  EXPECT_EQ(deepCrime->TextPath(), (QStringList{QStringLiteral("Books"), QStringLiteral("Novels"),
                                                QStringLiteral("Crime")}));

  // Asked to, the path search loads what lies on its way, once.
  const QStringList phones{QStringLiteral("Electronics"), QStringLiteral("Phones")};
  // With true as the third argument, the search loads Electronics on its way and finds Phones. A
  // second search finds the same node without loading again.
  TTreeNode* found = Model.FindPath(phones, nullptr, true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Parent(), electronics);
  EXPECT_EQ(Model.FindPath(phones, nullptr, true), found);
  EXPECT_EQ(loads, 1);
}

// A drop only passes the dragged rows' paths and nodes to a handler; the model moves nothing
// unless the handler does. Drops are refused without a handler, for any action but MoveAction, and
// for data without the model's MIME type.
TEST_F(TreeModelTest, DraggedNodesReachTheDropHandler) {
  Model.SetColumnCount(2);
  Model.Root()->SetDropEnabled(true);
  auto folder = [&](const char* name) {
    auto node = MakeNode(QString::fromLatin1(name));
    node->SetDropEnabled(true);
    return Model.AppendChild(nullptr, std::move(node));
  };
  TTreeNode* f1 = folder("F1");
  TTreeNode* f2 = folder("F2");
  QList<TTreeNode*> searches;
  for (const char* name : {"s1", "s2", "s3"}) {
    auto node = MakeNode(QString::fromLatin1(name));
    node->SetDragEnabled(true);
    searches << Model.AppendChild(f1, std::move(node));
  }
  TTreeNode* s1 = searches[0];
  TTreeNode* s3 = searches[2];
  // The root's drop flag shows on the invalid index, and it is the only flag there.
  EXPECT_EQ(Model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
  EXPECT_TRUE(Model.flags(Model.IndexFromNode(s1)) & Qt::ItemIsDragEnabled);
  EXPECT_FALSE(Model.flags(Model.IndexFromNode(s1)) & Qt::ItemIsDropEnabled);
  EXPECT_TRUE(Model.flags(Model.IndexFromNode(f2)) & Qt::ItemIsDropEnabled);

  // A selection of two whole rows, in no particular order.
  std::unique_ptr<QMimeData> mime(
      Model.mimeData({Model.IndexFromNode(s3, 1), Model.IndexFromNode(s1, 0),
                      Model.IndexFromNode(s3, 0), Model.IndexFromNode(s1, 1)}));
  ASSERT_NE(mime, nullptr);
  ASSERT_TRUE(mime->hasFormat(TTreeModel::kMimeType));
  const QModelIndex onF2 = Model.IndexFromNode(f2);
  EXPECT_FALSE(Model.canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, onF2));  // no handler

  QList<TTreeDrop> drops;
  Model.SetDropHandler([&](TTreeModel&, const TTreeDrop& drop) {
    drops << drop;
    return true;
  });
  EXPECT_TRUE(Model.canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, onF2));
  EXPECT_FALSE(Model.canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, onF2));
  QMimeData text;
  text.setText(QStringLiteral("s1"));
  EXPECT_FALSE(Model.canDropMimeData(&text, Qt::MoveAction, -1, -1, onF2));
  EXPECT_FALSE(Model.dropMimeData(&text, Qt::MoveAction, -1, -1, onF2));

  ASSERT_TRUE(Model.dropMimeData(mime.get(), Qt::MoveAction, -1, -1, onF2));
  ASSERT_EQ(drops.size(), 1);
  // Four indexes over two rows give one entry per row, here in tree order. A path lists rows from
  // the root down: s1 is row 0 under F1, which is row 0 of the root.
  EXPECT_EQ(drops[0].Paths, (TPaths{{0, 0}, {0, 2}}));
  EXPECT_EQ(drops[0].Nodes, (QList<TTreeNode*>{s1, s3}));
  EXPECT_EQ(drops[0].Target, f2);
  EXPECT_EQ(drops[0].Row, -1);
  EXPECT_EQ(drops[0].Action, Qt::MoveAction);
  // The model moved nothing itself.
  EXPECT_EQ(ChildTexts(f1), "s1 s2 s3");
  EXPECT_EQ(f2->ChildCount(), 0);

  // The same data from outside this model: the paths only.
  QMimeData copy;
  // A copy of the bytes alone loses the link to the dragged nodes, so the handler gets paths but
  // no nodes. Row 1 on the invalid index targets the root at row 1.
  copy.setData(TTreeModel::kMimeType, mime->data(TTreeModel::kMimeType));
  ASSERT_TRUE(Model.dropMimeData(&copy, Qt::MoveAction, 1, 0, QModelIndex()));
  EXPECT_EQ(drops[1].Paths, (TPaths{{0, 0}, {0, 2}}));
  EXPECT_TRUE(drops[1].Nodes.isEmpty());
  EXPECT_EQ(drops[1].Target, Model.Root());
  EXPECT_EQ(drops[1].Row, 1);
  TTreeModel other;
  other.AppendChild(nullptr, MakeNode(QStringLiteral("X")));
  // Data from another model's drag also gives paths only, here {0} for X.
  std::unique_ptr<QMimeData> foreign(other.mimeData({other.IndexFromNode(other.Root()->Child(0))}));
  ASSERT_TRUE(Model.dropMimeData(foreign.get(), Qt::MoveAction, -1, -1, onF2));
  EXPECT_EQ(drops[2].Paths, (TPaths{{0}}));
  EXPECT_TRUE(drops[2].Nodes.isEmpty());

  // The drag follows its nodes when the tree changes meanwhile.
  ASSERT_TRUE(Model.MoveNode(s3, f1, 0));
  // After s3 moved to row 0 of F1, the same drag reports s1 and s3 at their new paths {0,1} and
  // {0,0}: the nodes keep the drag's order, and the paths follow the nodes.
  ASSERT_TRUE(Model.dropMimeData(mime.get(), Qt::MoveAction, -1, -1, onF2));
  EXPECT_EQ(drops[3].Nodes, (QList<TTreeNode*>{s1, s3}));
  EXPECT_EQ(drops[3].Paths, (TPaths{{0, 1}, {0, 0}}));

  // The drop test keeps a folder out of itself; the views drop without
  // asking first, so dropMimeData refuses too.
  Model.SetDropTest([](const TTreeModel&, const TTreeDrop& drop) {
    for (const TTreeNode* node : drop.Nodes) {
      if (node == drop.Target || node->IsAncestorOf(drop.Target)) return false;
    }
    return true;
  });
  // Dropping onto s1, one of the dragged nodes, fails the drop test, so neither call accepts it
  // and no fifth drop is recorded.
  const QModelIndex onS1 = Model.IndexFromNode(s1);
  EXPECT_FALSE(Model.canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, onS1));
  EXPECT_FALSE(Model.dropMimeData(mime.get(), Qt::MoveAction, -1, -1, onS1));
  EXPECT_EQ(drops.size(), 4);

  // A handler that moves.
  Model.SetDropHandler([](TTreeModel& model, const TTreeDrop& drop) {
    int row = drop.Row;
    for (TTreeNode* node : drop.Nodes) {
      model.MoveNode(node, drop.Target, row);
      if (row >= 0) ++row;
    }
    return true;
  });
  // The handler moves each node under F2, raising the row after each move so the nodes keep the
  // drag's order: row 0 gives "s1 s3" in F2 and leaves s2 alone in F1.
  ASSERT_TRUE(Model.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, onF2));
  EXPECT_EQ(ChildTexts(f2), "s1 s3");
  EXPECT_EQ(ChildTexts(f1), "s2");
}

}  // namespace
