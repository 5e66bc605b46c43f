#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/dom/DomNode.h"

class TXMLDocument;

// One category of a site's tree, as the lookups hand it out: its own id, name
// and flags, and (where the lookup fills them) the ids and names of the path
// from the top level down, joined by ":", and its parent.
class TCategory {
 public:
  QByteArray CategoryID;
  QByteArray CategoryIDPath;
  QString CategoryName;
  QString CategoryNamePath;
  QByteArray CategoryParentID;
  QString CategoryParentName;
  bool HasProductFinder = false;
  bool LeafCategory = false;

  // Id, name and flags of a "Category" element; paths and parent stay as they are.
  void LoadFromNode(TDomNode node);

  // The name path for reading: levels joined by separator (empty: " > ", or
  // " < " reversed), at most levelLimit levels (0: all), from the category
  // upwards when reversed. A ": " inside a name is part of the name.
  QString FormatPath(const QString& separator = QString(), int levelLimit = 0,
                     bool reverse = false) const;
};

// The category trees of all sites, read from Categories.xml. The file is large,
// so the first lookup of a site cuts that site's part out of it and saves it
// beside as "CategoriesFragment.<site>.xml", stamped with the MD5 of the file it
// came from; later lookups (in this run and the next) read only the fragment,
// until Categories.xml changes. A fragment that does not load, is not a
// fragment, or comes from other bytes is ignored and cut again.
//
// A missing or broken Categories.xml leaves every lookup empty: the program
// works without categories.
class TCategories {
 public:
  using TAccept = std::function<bool(const TCategory& category)>;

  TCategories(const QString& fileName, const QString& fragmentFolder);
  ~TCategories();
  TCategories(const TCategories&) = delete;
  TCategories& operator=(const TCategories&) = delete;

  const QString& FileName() const { return FFileName; }
  const QString& FragmentFolder() const { return FFragmentFolder; }
  // A different file or folder forgets every loaded fragment.
  void SetFileName(const QString& fileName);
  void SetFragmentFolder(const QString& folder);
  // Forgets the loaded fragments and the file's MD5; every element handed out
  // before is gone then, and Generation() counts up.
  void ClearCache();
  quint64 Generation() const { return FGeneration; }
  // Lower-case hex MD5 of Categories.xml's bytes (of no bytes when it cannot be
  // read), computed once.
  const QString& SourceHash();
  // The fragment file of a site.
  QString FragmentPath(int siteID) const;
  // Why the last cut of a fragment failed (a missing or broken file); empty otherwise.
  const QString& LastError() const { return FLastError; }

  // The "Site" element of the site; none when the site has no tree.
  TDomNode GetSiteRoot(int siteID);
  // The first category of the site with this id; none when there is none.
  TDomNode FindCategoryNode(int siteID, const QByteArray& categoryID);
  // The category with its paths and parent; none when it is not found.
  std::unique_ptr<TCategory> GetCategory(int siteID, const QByteArray& categoryID);
  // The child positions from the top level down to the category (as a tree
  // control opens it); empty when it is not found.
  QList<int> GetIndexPath(int siteID, const QByteArray& categoryID);
  // The categories from the top level down to the category (ids, names and
  // flags only); empty when it is not found.
  std::vector<TCategory> GetCategoryChain(int siteID, const QByteArray& categoryID);
  // Every category of the site that accept takes, in document order, with
  // paths and parent filled.
  std::vector<TCategory> FindCategories(int siteID, const TAccept& accept);

  // A site's categories in document order, each with its paths and parent,
  // built on the first use of the site and kept until the cache is cleared.
  struct TSiteIndex {
    std::vector<TCategory> Categories;
    std::vector<TDomNode> Nodes;  // the element of each category
    QHash<QByteArray, int> ByID;  // the first category with the id
  };
  // Nullptr when the site has no tree.
  const TSiteIndex* SiteIndex(int siteID);

 private:
  TDomNode CutFragment(int siteID);

  QString FFileName;
  QString FFragmentFolder;
  QString FSourceHash;
  QString FLastError;
  quint64 FGeneration = 0;
  std::vector<std::unique_ptr<TXMLDocument>> FFragmentCache;
  std::map<int, std::unique_ptr<TSiteIndex>> FSiteIndexes;
};

// The process-wide category trees: created by the first call (start-up, with
// the site data folder's Categories.xml and that folder for the fragments);
// later calls change nothing.
void InitCategories(const QString& fileName, const QString& fragmentFolder);
// The process-wide trees; nullptr before InitCategories.
TCategories* Categories();
// The site's "Site" element in the process-wide trees; none without them.
TDomNode GetSiteRoot(int siteID);
// Ends the process-wide trees (tests; InitCategories may then run again).
void DoneCategories();
