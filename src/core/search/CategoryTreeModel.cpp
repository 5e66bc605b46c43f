/*
 * Makes tree nodes on demand from the elements of a site's category document. Each node keeps its
 * element's raw handle in a cell role so that LoadChildren can reach the element's children later;
 * the trees' generation recorded in SetSite guards those handles. NodeOfCategory follows the
 * row-index path TCategories gives, opening lazy branches when asked. The decorator runs when a
 * node is made and when the bold category moves.
 */
#include "core/search/CategoryTreeModel.h"

#include "core/app/LanguageTable.h"
#include "core/shopping/Categories.h"

namespace {

// The element behind a node, kept in a cell role of its own.
constexpr int kElementRole = TTreeModel::FirstFreeRole;
// Whether the category has an attribute search form (a product finder).
constexpr int kFinderRole = TTreeModel::FirstFreeRole + 1;

bool IsTrue(const QString& text) {
  return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The handle is stored as a quintptr; a node without the role gives a null element.
TDomNode ElementOf(const TTreeNode& node) {
  const QVariant value = node.CellData(0, kElementRole);
  return value.isValid() ? TDomNode(reinterpret_cast<_xmlNode*>(value.value<quintptr>()))
                         : TDomNode();
}

QString NoCategoriesText(int siteID) {
  const QString key = QStringLiteral("MSG_NO_CATEGORIES");
  // Falls back to untranslated text when the language table lacks the key.
  return HasKey(key) ? TranslateFormat(key, {siteID})
                     : QStringLiteral("No categories for eBay site %1").arg(siteID);
}

}  // namespace

TCategoryTreeModel::TCategoryTreeModel(QObject* parent) : TTreeModel(parent) {
  // The base model's loader hook; opening a lazy node makes its children here.
  SetLoader([this](TTreeModel&, TTreeNode& node) { LoadChildren(node); });
}

void TCategoryTreeModel::SetSite(int siteID, TCategories* categories) {
  FSiteID = siteID;
  FCategories = categories;
  // Everything is reset before the checks, so a failed SetSite leaves an empty model with Problem
  // set, never the previous site's nodes.
  Clear();
  FLoadedNodes = 0;
  FHasTree = false;
  FSiteHasFinder = false;
  FProblem.clear();
  if (!categories) {
    FProblem = NoCategoriesText(siteID);
    return;
  }
  FGeneration = categories->Generation();
  if (!categories->GetSiteRoot(siteID)) {
    FProblem = NoCategoriesText(siteID);
    if (!categories->LastError().isEmpty())
      FProblem += QStringLiteral(": ") + categories->LastError();
    return;
  }
  FHasTree = true;
  // Only a case-insensitive "true" counts; a missing attribute gives false.
  FSiteHasFinder = IsTrue(categories->GetSiteRoot(siteID).Attribute("ProductFinderSupport"));
  LoadChildren(*Root());
}

void TCategoryTreeModel::LoadChildren(TTreeNode& node) {
  // After the trees forgot their documents the elements behind the nodes are gone.
  if (!FCategories || FCategories->Generation() != FGeneration) return;
  const TDomNode element = &node == Root() ? FCategories->GetSiteRoot(FSiteID) : ElementOf(node);
  if (!element) return;
  std::vector<std::unique_ptr<TTreeNode>> children;
  for (TDomNode child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
    auto n = std::make_unique<TTreeNode>(child.Attribute("Name"));
    const QByteArray id = child.Attribute("ID").toUtf8();
    n->SetData(id);
    n->SetCellData(0, kElementRole, QVariant::fromValue(quintptr(child.Handle())));
    if (IsTrue(child.Attribute("HasProductFinder"))) n->SetCellData(0, kFinderRole, true);
    // Only elements with child elements are lazy, so leaves have nothing to open.
    n->SetLazy(bool(child.FirstChildElement()));
    // Boldness is decided when the node is made, so the bold category gets its look even if its
    // branch is opened after SetBoldCategory.
    if (FDecorator) FDecorator(*this, *n, !FBoldCategory.isEmpty() && id == FBoldCategory);
    children.push_back(std::move(n));
  }
  FLoadedNodes += int(children.size());
  AppendChildren(&node, std::move(children));
}

QByteArray TCategoryTreeModel::CategoryOf(const TTreeNode* node) {
  return node ? node->Data().toByteArray() : QByteArray();
}

bool TCategoryTreeModel::HasProductFinder(const TTreeNode* node) {
  return node && node->CellData(0, kFinderRole).toBool();
}

TTreeNode* TCategoryTreeModel::NodeOfCategory(const QByteArray& categoryID, bool load) {
  if (!FHasTree || categoryID.isEmpty()) return nullptr;
  // Row indexes from the root: {2, 0} means the third top-level category, then its first child.
  const QList<int> path = FCategories->GetIndexPath(FSiteID, categoryID);
  if (path.isEmpty()) return nullptr;
  TTreeNode* node = Root();
  for (int row : path) {
    if (node->IsLazy()) {
      if (!load) return nullptr;  // not made yet: it is dressed when it is
      Load(node);
    }
    // A row past the node's children means the path does not fit the nodes made, so nothing is
    // found.
    if (row >= node->ChildCount()) return nullptr;
    node = node->Child(row);
  }
  // The final id check makes sure a matching path really ended on the requested category.
  return CategoryOf(node) == categoryID ? node : nullptr;
}

void TCategoryTreeModel::SetBoldCategory(const QByteArray& categoryID) {
  if (categoryID == FBoldCategory) return;
  // Without loading, a category whose branch was never opened is skipped; LoadChildren marks it
  // when it is made.
  Decorate(NodeOfCategory(FBoldCategory, false), false);
  FBoldCategory = categoryID;
  Decorate(NodeOfCategory(FBoldCategory, false), true);
}

void TCategoryTreeModel::Decorate(TTreeNode* node, bool bold) {
  if (!node || !FDecorator) return;
  FDecorator(*this, *node, bold);
  // The decorator changes the node directly, so views are told afterwards.
  NodeDataChanged(node);
}
