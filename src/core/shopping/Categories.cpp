#include "core/shopping/Categories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "core/dom/DomTools.h"
#include "core/dom/XMLDocument.h"

namespace {

const QString kEscapedColon = QStringLiteral("#EscapedSequence#");

bool IsCategory(TDomNode node) {
  return node && node.IsElement() && node.HasLocalName("Category");
}

// Ids go into an XPath literal: one with a quote (or nothing) names no category.
bool UsableID(const QByteArray& id) {
  return !id.isEmpty() && !id.contains('"');
}

QString WithDelimiter(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

// The category of an element with the id and name paths of its ancestors.
TCategory WithPaths(TDomNode node) {
  TCategory category;
  category.LoadFromNode(node);
  category.CategoryIDPath = category.CategoryID;
  category.CategoryNamePath = category.CategoryName;
  bool first = true;
  for (TDomNode up = node.Parent(); IsCategory(up); up = up.Parent()) {
    const QByteArray id = up.Attribute("ID").toUtf8();
    const QString name = up.Attribute("Name");
    if (first) {
      category.CategoryParentID = id;
      category.CategoryParentName = name;
      first = false;
    }
    category.CategoryIDPath.prepend(id + ':');
    category.CategoryNamePath.prepend(name + QLatin1Char(':'));
  }
  return category;
}

}  // namespace

// ---- TCategory ----------------------------------------------------------------

void TCategory::LoadFromNode(TDomNode node) {
  CategoryID = node.Attribute("ID").toUtf8();
  CategoryName = node.Attribute("Name");
  HasProductFinder =
      node.Attribute("HasProductFinder").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  LeafCategory = !node.FirstChildElement();
}

QString TCategory::FormatPath(const QString& separator, int levelLimit, bool reverse) const {
  QString sep = separator;
  if (sep.isEmpty()) sep = reverse ? QStringLiteral(" < ") : QStringLiteral(" > ");
  QString text = CategoryNamePath;
  text.replace(QStringLiteral(": "), kEscapedColon);
  if (!reverse && levelLimit == 0) {
    text.replace(QLatin1Char(':'), sep);
    text.replace(kEscapedColon, QStringLiteral(": "));
    return text;
  }
  QStringList parts = text.split(QLatin1Char(':'));
  for (QString& part : parts)
    part.replace(kEscapedColon, QStringLiteral(": "));
  if (reverse) std::reverse(parts.begin(), parts.end());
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
  if (withDelimiter == FFragmentFolder) return;
  FFragmentFolder = withDelimiter;
  ClearCache();
}

void TCategories::ClearCache() {
  FFragmentCache.clear();
  FSourceHash.clear();
}

const QString& TCategories::SourceHash() {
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
  for (const auto& document : FFragmentCache) {
    const TDomNode site = document->DocumentElement().FirstChildElement();
    if (site && site.Attribute("ID") == id) return site;
  }
  // A fragment of the very bytes of Categories.xml is as good as the file.
  const QString path = FragmentPath(siteID);
  if (QFile::exists(path)) {
    auto fragment = std::make_unique<TXMLDocument>();
    if (fragment->Load(path)) {
      const TDomNode root = fragment->DocumentElement();
      const TDomNode site = root ? root.FirstChildElement() : TDomNode();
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
  const QByteArray path = "./Site[@ID=\"" + QByteArray::number(siteID) + "\"]";
  const TDomNode site = source.DocumentElement().SelectSingleNode(path.constData());
  if (!site) return {};

  auto fragment = std::make_unique<TXMLDocument>();
  TDomNode root = fragment->CreateElement("Fragment");
  fragment->SetDocumentElement(root);
  root.SetAttribute("OriginXMLHash", SourceHash());
  root.AppendChild(fragment->ImportNode(site, true));
  // A fragment that cannot be written is cut again next time; the lookup works now.
  QString error;
  if (!SaveXMLPretty(*fragment, FragmentPath(siteID), &error)) FLastError = error;
  FFragmentCache.push_back(std::move(fragment));
  return FFragmentCache.back()->DocumentElement().FirstChildElement();
}

TDomNode TCategories::FindCategoryNode(int siteID, const QByteArray& categoryID) {
  if (!UsableID(categoryID)) return {};
  const TDomNode site = GetSiteRoot(siteID);
  if (!site) return {};
  const QByteArray path = ".//Category[@ID=\"" + categoryID + "\"]";
  return site.SelectSingleNode(path.constData());
}

std::unique_ptr<TCategory> TCategories::GetCategory(int siteID, const QByteArray& categoryID) {
  const TDomNode node = FindCategoryNode(siteID, categoryID);
  if (!node) return nullptr;
  return std::make_unique<TCategory>(WithPaths(node));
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
    path.prepend(position);
    if (!IsCategory(parent)) break;
    node = parent;
  }
  return path;
}

std::vector<TCategory> TCategories::GetCategoryChain(int siteID, const QByteArray& categoryID) {
  std::vector<TCategory> chain;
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
  const TDomNode site = GetSiteRoot(siteID);
  if (!site || !accept) return found;
  // Depth first in document order, with the categories above on a stack.
  std::vector<TCategory> above;
  std::function<void(TDomNode)> walk = [&](TDomNode parent) {
    for (TDomNode node = parent.FirstChildElement(); node; node = node.NextSiblingElement()) {
      if (!node.HasLocalName("Category")) continue;
      TCategory category;
      category.LoadFromNode(node);
      category.CategoryIDPath = category.CategoryID;
      category.CategoryNamePath = category.CategoryName;
      if (!above.empty()) {
        const TCategory& parentCategory = above.back();
        category.CategoryParentID = parentCategory.CategoryID;
        category.CategoryParentName = parentCategory.CategoryName;
        category.CategoryIDPath.prepend(parentCategory.CategoryIDPath + ':');
        category.CategoryNamePath.prepend(parentCategory.CategoryNamePath + QLatin1Char(':'));
      }
      if (accept(category)) found.push_back(category);
      if (!category.LeafCategory) {
        above.push_back(std::move(category));
        walk(node);
        above.pop_back();
      }
    }
  };
  walk(site);
  return found;
}
