/*
 * Serves per-site category trees out of one large Categories.xml by keeping, for each site looked
 * up, a small fragment document in memory and on disk, stamped with the source file's MD5 so that
 * a stale fragment is rejected. GetSiteRoot tries the in-memory fragments first, then the fragment
 * file, then CutFragment, which copies the site's element out of the full file. SiteIndex walks
 * that site element once into a flat TSiteIndex with id and name paths, and the id lookups, chains
 * and searches go through it. ClearCache drops fragments, indexes and hash together, because the
 * indexed nodes live inside the cached fragment documents.
 */
#include "core/shopping/Categories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "core/dom/DomTools.h"
#include "core/dom/XMLDocument.h"

namespace {

// Temporarily replaces ": " in a name path while the path is split on ":", so a colon followed by
// a space inside a category name is not taken as a level boundary.
const QString kEscapedColon = QStringLiteral("#EscapedSequence#");

bool IsCategory(TDomNode node) {
  return node && node.IsElement() && node.HasLocalName("Category");
}

// An empty id names no category (not even one whose ID attribute is missing).
bool UsableID(const QByteArray& id) {
  return !id.isEmpty();
}

// A non-empty folder gets a trailing "/" so that FragmentPath can append the file name directly;
// an empty folder stays empty, which makes fragment paths relative to the working directory.
QString WithDelimiter(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

}  // namespace

// ---- TCategory ----------------------------------------------------------------

void TCategory::LoadFromNode(TDomNode node) {
  CategoryID = node.Attribute("ID").toUtf8();
  CategoryName = node.Attribute("Name");
  // The comparison ignores case, so "True" also sets the flag; any other text, including a missing
  // attribute, clears it.
  HasProductFinder =
      node.Attribute("HasProductFinder").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  // Any child element makes the category a non-leaf, whether or not that child is a Category.
  LeafCategory = !node.FirstChildElement();
}

QString TCategory::FormatPath(const QString& separator, int levelLimit, bool reverse) const {
  QString sep = separator;
  if (sep.isEmpty()) sep = reverse ? QStringLiteral(" < ") : QStringLiteral(" > ");
  QString text = CategoryNamePath;
  text.replace(QStringLiteral(": "), kEscapedColon);
  // A forward path with no level limit needs only the two replacements and no split.
  if (!reverse && levelLimit == 0) {
    text.replace(QLatin1Char(':'), sep);
    text.replace(kEscapedColon, QStringLiteral(": "));
    return text;
  }
  // Example: "Books:Art: History:Painting" reversed with limit 2 splits into Books, Art: History,
  // Painting, reverses, keeps two levels and gives "Painting < Art: History".
  QStringList parts = text.split(QLatin1Char(':'));
  for (QString& part : parts)
    part.replace(kEscapedColon, QStringLiteral(": "));
  if (reverse) std::reverse(parts.begin(), parts.end());
  // The limit is applied after reversing, so a reversed path keeps the levels nearest the
  // category.
  if (levelLimit > 0 && parts.size() > levelLimit) parts = parts.mid(0, levelLimit);
  return parts.join(sep);
}

// ---- TCategories --------------------------------------------------------------

TCategories::TCategories(const QString& fileName, const QString& fragmentFolder)
    : FFileName(fileName), FFragmentFolder(WithDelimiter(fragmentFolder)) {}

TCategories::~TCategories() = default;

void TCategories::SetFileName(const QString& fileName) {
  if (fileName == FFileName) return;
  FFileName = fileName;
  ClearCache();
}

void TCategories::SetFragmentFolder(const QString& folder) {
  const QString withDelimiter = WithDelimiter(folder);
  // The comparison is made after normalizing, so "frag" and "frag/" count as the same folder and
  // the cache is kept.
  if (withDelimiter == FFragmentFolder) return;
  FFragmentFolder = withDelimiter;
  ClearCache();
}

void TCategories::ClearCache() {
  // Bumped so that a caller who stored Generation() alongside a node can tell that the node's
  // document has been freed.
  ++FGeneration;
  FSiteIndexes.clear();
  FFragmentCache.clear();
  // The hash is dropped because a new file name or a changed file can give a different MD5; it is
  // recomputed on next use.
  FSourceHash.clear();
}

const QString& TCategories::SourceHash() {
  // The hex result is never empty, even for an unreadable file, so the hash is computed at most
  // once until ClearCache.
  if (FSourceHash.isEmpty()) {
    QCryptographicHash md5(QCryptographicHash::Md5);
    QFile file(FFileName);
    if (file.open(QIODevice::ReadOnly)) md5.addData(&file);
    FSourceHash = QString::fromLatin1(md5.result().toHex());
  }
  return FSourceHash;
}

QString TCategories::FragmentPath(int siteID) const {
  return FFragmentFolder + QStringLiteral("CategoriesFragment.%1.xml").arg(siteID);
}

TDomNode TCategories::GetSiteRoot(int siteID) {
  const QString id = QString::number(siteID);
  // Each cached fragment holds one Site element as the first child of its root; the site is
  // matched by its ID attribute.
  for (const auto& document : FFragmentCache) {
    const TDomNode site = document->DocumentElement().FirstChildElement();
    if (site && site.Attribute("ID") == id) return site;
  }
  // A fragment of the very bytes of Categories.xml is as good as the file.
  const QString path = FragmentPath(siteID);
  if (QFile::exists(path)) {
    auto fragment = std::make_unique<TXMLDocument>();
    // The hash check reads the whole Categories.xml once per run, even when the fragment ends up
    // being used.
    if (fragment->Load(path)) {
      const TDomNode root = fragment->DocumentElement();
      const TDomNode site = root ? root.FirstChildElement() : TDomNode();
      // All checks must hold; a fragment of another source file or another site is not used, and
      // the site is cut again from Categories.xml.
      if (root.HasLocalName("Fragment") && root.Attribute("OriginXMLHash") == SourceHash() &&
          site && site.HasLocalName("Site") && site.Attribute("ID") == id) {
        FFragmentCache.push_back(std::move(fragment));
        return site;
      }
    }
  }
  return CutFragment(siteID);
}

TDomNode TCategories::CutFragment(int siteID) {
  // LastError covers only the latest cut; a site missing from a readable file leaves it empty.
  FLastError.clear();
  if (!QFile::exists(FFileName)) {
    FLastError = QStringLiteral("%1 is missing").arg(QDir::toNativeSeparators(FFileName));
    return {};
  }
  TXMLDocument source;
  if (!source.Load(FFileName)) {
    FLastError = QStringLiteral("%1 cannot be read: %2")
                     .arg(QDir::toNativeSeparators(FFileName), source.ParseError().Reason);
    return {};
  }
  // Selects a direct Site child, e.g. ./Site[@ID="77"] for siteID 77.
  const QByteArray path = "./Site[@ID=\"" + QByteArray::number(siteID) + "\"]";
  const TDomNode site = source.DocumentElement().SelectSingleNode(path.constData());
  // A site absent from the file writes no fragment and caches nothing, so the next lookup loads
  // the whole file again.
  if (!site) return {};

  auto fragment = std::make_unique<TXMLDocument>();
  TDomNode root = fragment->CreateElement("Fragment");
  fragment->SetDocumentElement(root);
  root.SetAttribute("OriginXMLHash", SourceHash());
  // A deep import copies the subtree, so the fragment stays valid after the local source document
  // is destroyed at return.
  root.AppendChild(fragment->ImportNode(site, true));
  // A fragment that cannot be written is cut again next time; the lookup works now.
  QString error;
  if (!SaveXMLPretty(*fragment, FragmentPath(siteID), &error)) FLastError = error;
  // The fragment is cached even when saving failed; the returned node lives as long as that cached
  // document, until ClearCache or destruction.
  FFragmentCache.push_back(std::move(fragment));
  return FFragmentCache.back()->DocumentElement().FirstChildElement();
}

TDomNode TCategories::FindCategoryNode(int siteID, const QByteArray& categoryID) {
  if (!UsableID(categoryID)) return {};
  const TSiteIndex* index = SiteIndex(siteID);
  if (!index) return {};
  const auto it = index->ByID.constFind(categoryID);
  // Nodes and Categories share their indices, so the index stored for the id selects the element
  // directly.
  return it == index->ByID.cend() ? TDomNode() : index->Nodes[*it];
}

std::unique_ptr<TCategory> TCategories::GetCategory(int siteID, const QByteArray& categoryID) {
  if (!UsableID(categoryID)) return nullptr;
  const TSiteIndex* index = SiteIndex(siteID);
  if (!index) return nullptr;
  const auto it = index->ByID.constFind(categoryID);
  if (it == index->ByID.cend()) return nullptr;
  return std::make_unique<TCategory>(index->Categories[*it]);
}

QList<int> TCategories::GetIndexPath(int siteID, const QByteArray& categoryID) {
  QList<int> path;
  TDomNode node = FindCategoryNode(siteID, categoryID);
  // Positions among the element children: what a tree of the categories shows.
  while (node) {
    const TDomNode parent = node.Parent();
    if (!parent) break;
    int position = 0;
    for (TDomNode sibling = parent.FirstChildElement(); sibling && !(sibling == node);
         sibling = sibling.NextSiblingElement())
      ++position;
    // Example: the third child element of the second element under Site gives [1, 2]; positions
    // count every element child, not only Category ones.
    path.prepend(position);
    // The position under the Site element is prepended before the loop stops, so the path starts
    // at the top level.
    if (!IsCategory(parent)) break;
    node = parent;
  }
  return path;
}

std::vector<TCategory> TCategories::GetCategoryChain(int siteID, const QByteArray& categoryID) {
  std::vector<TCategory> chain;
  // Walks upward until the node is no longer a Category, inserting at the front so the chain runs
  // top-down; only LoadFromNode runs, so the path and parent fields stay empty. An unknown id
  // gives a null node and an empty chain.
  for (TDomNode node = FindCategoryNode(siteID, categoryID); IsCategory(node);
       node = node.Parent()) {
    TCategory category;
    category.LoadFromNode(node);
    chain.insert(chain.begin(), std::move(category));
  }
  return chain;
}

std::vector<TCategory> TCategories::FindCategories(int siteID, const TAccept& accept) {
  std::vector<TCategory> found;
  const TSiteIndex* index = SiteIndex(siteID);
  // Calling an empty std::function throws, so a null accept yields no categories instead.
  if (!index || !accept) return found;
  for (const TCategory& category : index->Categories)
    if (accept(category)) found.push_back(category);
  return found;
}

const TCategories::TSiteIndex* TCategories::SiteIndex(int siteID) {
  if (const auto it = FSiteIndexes.find(siteID); it != FSiteIndexes.end()) return it->second.get();
  const TDomNode site = GetSiteRoot(siteID);
  // A site without a tree is not cached, so every call tries GetSiteRoot again.
  if (!site) return nullptr;
  auto index = std::make_unique<TSiteIndex>();
  // Depth first in document order; a category's parent comes before it, so
  // its paths are the parent's plus its own.
  struct TLevel {
    TDomNode Next;
    int Parent;
  };
  // Each level holds the next sibling to visit at that depth and the index of the category that
  // owns the level, with -1 for the Site's direct children.
  std::vector<TLevel> stack{{site.FirstChildElement(), -1}};
  while (!stack.empty()) {
    // level refers into stack; its fields are read before the push at the end, which may
    // reallocate the vector.
    TLevel& level = stack.back();
    const TDomNode node = level.Next;
    if (!node) {
      stack.pop_back();
      continue;
    }
    // Advancing before the node is processed means that, once the node's children are popped, the
    // walk resumes at its next sibling.
    level.Next = node.NextSiblingElement();
    // A non-Category element is skipped together with its whole subtree.
    if (!node.HasLocalName("Category")) continue;
    const int parent = level.Parent;
    TCategory category;
    category.LoadFromNode(node);
    category.CategoryIDPath = category.CategoryID;
    category.CategoryNamePath = category.CategoryName;
    if (parent >= 0) {
      // above is read before the new category is pushed, so reallocation of Categories cannot
      // invalidate it while it is in use.
      const TCategory& above = index->Categories[parent];
      category.CategoryParentID = above.CategoryID;
      category.CategoryParentName = above.CategoryName;
      // Example: parent "267" named Books with child "1" named Art gives id path "267:1" and name
      // path "Books:Art".
      category.CategoryIDPath = above.CategoryIDPath + ':' + category.CategoryID;
      category.CategoryNamePath = above.CategoryNamePath + QLatin1Char(':') + category.CategoryName;
    }
    const int self = static_cast<int>(index->Categories.size());
    // Only the first category with a given id is indexed; a later duplicate stays in Categories,
    // but id lookups never return it. Empty ids are not indexed.
    if (!category.CategoryID.isEmpty() && !index->ByID.contains(category.CategoryID))
      index->ByID.insert(category.CategoryID, self);
    const bool hasChildren = !category.LeafCategory;
    index->Categories.push_back(std::move(category));
    index->Nodes.push_back(node);
    // LeafCategory is false for any child element, so a level may be pushed that yields only
    // skipped non-Category elements.
    if (hasChildren) stack.push_back({node.FirstChildElement(), self});
  }
  return FSiteIndexes.emplace(siteID, std::move(index)).first->second.get();
}

// ---- the process-wide trees ------------------------------------------------------

namespace {

std::unique_ptr<TCategories>& ProcessWideCategories() {
  // The pointer starts empty; InitCategories fills it once and ignores later arguments, and
  // DoneCategories empties it so Categories() returns nullptr until InitCategories runs again.
  static std::unique_ptr<TCategories> categories;
  return categories;
}

}  // namespace

void InitCategories(const QString& fileName, const QString& fragmentFolder) {
  auto& categories = ProcessWideCategories();
  if (!categories) categories = std::make_unique<TCategories>(fileName, fragmentFolder);
}

TCategories* Categories() {
  return ProcessWideCategories().get();
}

TDomNode GetSiteRoot(int siteID) {
  TCategories* categories = Categories();
  return categories ? categories->GetSiteRoot(siteID) : TDomNode();
}

void DoneCategories() {
  ProcessWideCategories().reset();
}
