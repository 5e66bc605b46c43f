// The lazy category tree: made as it is opened, found again by index paths,
// the bold category dressed whenever its node exists.
#include "core/search/CategoryTreeModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/shopping/Categories.h"

namespace {

class CategoryTreeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile file(Dir.filePath(QStringLiteral("Categories.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<Categories><Site ID=\"77\">"
        "<Category ID=\"1\" Name=\"Auto\"><Category ID=\"11\" Name=\"Teile\">"
        "<Category ID=\"111\" Name=\"Bremsen\"/></Category></Category>"
        "<Category ID=\"2\" Name=\"Sammeln\"><Category ID=\"21\" Name=\"Figuren\"/>"
        "<Category ID=\"22\" Name=\"M\xC3\xBCnzen\"/></Category>"
        "</Site></Categories>");
    file.close();
    Categories = std::make_unique<TCategories>(file.fileName(), Dir.path());
    Model.SetDecorator([this](TCategoryTreeModel&, TTreeNode& node, bool bold) {
      node.SetCellData(0, Qt::UserRole + 50, bold);
      Dressed << node.Text() + (bold ? QStringLiteral("*") : QString());
    });
  }
  static bool Bold(const TTreeNode* node) {
    return node && node->CellData(0, Qt::UserRole + 50).toBool();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TCategories> Categories;
  TCategoryTreeModel Model;
  QStringList Dressed;
};

TEST_F(CategoryTreeModelTest, OpensLazilyAndFindsCategoriesByTheirPath) {
  Model.SetSite(77, Categories.get());
  ASSERT_TRUE(Model.HasTree());
  EXPECT_EQ(Model.rowCount(), 2);
  EXPECT_EQ(Model.LoadedNodeCount(), 2);
  EXPECT_TRUE(Model.hasChildren(Model.index(0, 0)));
  EXPECT_EQ(Model.NodeOfCategory("111", false), nullptr);  // not made yet
  TTreeNode* leaf = Model.NodeOfCategory("111", true);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->TextPath(), QStringList({"Auto", "Teile", "Bremsen"}));
  EXPECT_EQ(TCategoryTreeModel::CategoryOf(leaf), "111");
  EXPECT_FALSE(Model.hasChildren(Model.IndexFromNode(leaf)));
  EXPECT_EQ(Model.LoadedNodeCount(), 4);  // "Sammeln" stays closed
  EXPECT_EQ(Model.NodeOfCategory("999", true), nullptr);

  // The bold category: dressed now if its node exists, else when it is made.
  Model.SetBoldCategory("22");
  EXPECT_FALSE(Dressed.contains(QString::fromUtf8("M\xC3\xBCnzen*")));
  TTreeNode* coins = Model.NodeOfCategory("22", true);
  EXPECT_TRUE(Bold(coins));
  Model.SetBoldCategory("111");
  EXPECT_FALSE(Bold(coins));
  EXPECT_TRUE(Bold(leaf));

  // Another site without a tree: empty, with the reason.
  Model.SetSite(0, Categories.get());
  EXPECT_FALSE(Model.HasTree());
  EXPECT_EQ(Model.rowCount(), 0);
  EXPECT_TRUE(Model.Problem().contains(QStringLiteral("0")));
  Model.SetSite(77, nullptr);
  EXPECT_FALSE(Model.Problem().isEmpty());
}

// After the trees forgot their documents, unopened branches stay closed
// instead of reaching into freed elements.
TEST_F(CategoryTreeModelTest, ForgottenDocumentsAreNotTouched) {
  Model.SetSite(77, Categories.get());
  Categories->ClearCache();
  EXPECT_EQ(Model.NodeOfCategory("111", true), nullptr);
  Model.SetSite(77, Categories.get());
  EXPECT_NE(Model.NodeOfCategory("111", true), nullptr);
}

}  // namespace
