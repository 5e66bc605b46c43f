#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "core/app/TreeModel.h"

class TCategories;

// A site's category tree as a tree model that opens lazily: the top level is
// made when the site is set, a category's children when a view first opens
// it. Showing the tree and opening it at one category never walks the rest.
// Each node's text is the category's name and its value (Data) the id.
class TCategoryTreeModel : public TTreeModel {
  Q_OBJECT
 public:
  // Dresses a node as it is made or when the bold category moves to or from
  // it (fonts and icons belong to the window layer).
  using TDecorator = std::function<void(TCategoryTreeModel& model, TTreeNode& node, bool bold)>;

  explicit TCategoryTreeModel(QObject* parent = nullptr);

  void SetDecorator(TDecorator decorator) { FDecorator = std::move(decorator); }

  // Shows the site's tree from the given trees (nullptr: none); without a
  // tree the model is empty and Problem() says why.
  void SetSite(int siteID, TCategories* categories);
  int SiteID() const { return FSiteID; }
  bool HasTree() const { return FHasTree; }
  const QString& Problem() const { return FProblem; }
  TCategories* Categories() const { return FCategories; }

  // The node of the category; with load, the branches on the way are opened
  // (made); without, none when a branch on the way is not made yet.
  TTreeNode* NodeOfCategory(const QByteArray& categoryID, bool load);
  static QByteArray CategoryOf(const TTreeNode* node);
  // Whether the node's category has an attribute search form.
  static bool HasProductFinder(const TTreeNode* node);
  // Whether the site's tree says it has attribute search forms at all.
  bool SiteHasProductFinder() const { return FSiteHasFinder; }

  // The category shown bold (the current search's); empty: none.
  void SetBoldCategory(const QByteArray& categoryID);
  const QByteArray& BoldCategory() const { return FBoldCategory; }
  // How many category nodes have been made since the site was set.
  int LoadedNodeCount() const { return FLoadedNodes; }

 private:
  void LoadChildren(TTreeNode& node);
  void Decorate(TTreeNode* node, bool bold);

  TCategories* FCategories = nullptr;
  quint64 FGeneration = 0;
  int FSiteID = -1;
  bool FHasTree = false;
  bool FSiteHasFinder = false;
  QString FProblem;
  QByteArray FBoldCategory;
  int FLoadedNodes = 0;
  TDecorator FDecorator;
};
