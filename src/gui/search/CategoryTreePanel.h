#pragma once

#include <QByteArray>
#include <QWidget>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;
class TCategories;
class TCategoryTreeModel;

// The category panel of a search tab: the category search box and the tree
// of the tab's site. The tree opens lazily over the site's category elements,
// so showing it and opening a branch never walks the whole tree. Each node's
// search icon runs a category search; the node of the current search is bold.
class TCategoryTreePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TCategoryTreePanel(QWidget* parent = nullptr);

  // The icons in front of a category: the search icon at 0, the attribute
  // form icon (categories with a product finder) at kAttributeIconLeft.
  static constexpr int kAttributeIconLeft = 20;
  static constexpr int kIconsWidth = 36;

  // Shows the site's tree from the process-wide categories; without a tree
  // the panel is empty and Problem() says why.
  void SetSite(int siteID);
  // The same with trees of the caller's (tests, tools).
  void SetSite(int siteID, TCategories* categories);
  int SiteID() const;
  bool HasCategories() const;
  const QString& Problem() const;

  // The focused node's category; empty when none is.
  QByteArray SelectedCategoryID() const;
  QString SelectedCategoryName() const;
  // Opens the tree at the category, selects it and scrolls it into the
  // middle; false when the site's tree has no such category.
  bool SelectCategory(const QByteArray& categoryID);
  // The category painted bold (the current search's); empty: none.
  void SetBoldCategory(const QByteArray& categoryID);
  const QByteArray& BoldCategory() const;
  // How many nodes the tree has made so far (it makes them as they are opened).
  int LoadedNodeCount() const;

  TCategoryTreeModel* Model() const { return FModel; }

  QLineEdit* KatSearchEdit;
  QToolButton* KatSearchButton;
  QToolButton* AddCategoryToSearchFavoritesButton;
  QTreeView* CategoryTree;
  QMenu* KatContextMenu;

 Q_SIGNALS:
  // A node's search icon was pressed (with Ctrl: in a new tab).
  void SearchCategoryRequested(const QByteArray& categoryID, bool newTab);
  // The category search box's button (or Enter in the box).
  void FindCategoryRequested(const QString& text);
  void AddCategoryToSavedSearches(const QByteArray& categoryID);
  // A category's attribute form icon was pressed.
  void AttributeFormRequested(const QByteArray& categoryID);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowContextMenu(const QPoint& pos);
  // Where pos lies from the start of its row's icons; -1 off the rows.
  int IconLeft(const QPoint& pos) const;
  bool IsOnSearchIcon(const QPoint& pos) const;
  // The category whose attribute form icon is at pos; empty when none is.
  QByteArray AttributeCategoryAt(const QPoint& pos) const;
  void SetHotCategory(const QByteArray& categoryID);

  TCategoryTreeModel* FModel;
  QByteArray FHotCategory;  // the attribute icon under the mouse
};
