// "quarn-cli categories": a site's category tree from Categories.xml, a
// category's paths and chain, and the category finder's results, so the
// shipped data can be checked without the window.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "cli/CliCommand.h"
#include "core/shopping/Categories.h"
#include "core/shopping/CategoryFinder.h"

namespace {

// Site starts at -1, which means "not given": ParseOptions fails when it is still negative after
// the loop. Empty strings in the other fields mean the option was not given, and RunCategories
// falls back to a default for File and Fragments.
struct TCategoriesOptions {
  int Site = -1;
  QString Find;
  QByteArray Path;
  QString File;
  QString Fragments;
};

// Prints the problem and the usage line on stderr. It returns 2, the exit code for bad arguments;
// PrintFinds uses the same code for an unparsable query.
int Usage(const QString& problem) {
  std::fprintf(stderr, "quarn-cli categories: %s\n", qPrintable(problem));
  std::fprintf(stderr,
               "usage: quarn-cli categories --site N [--find WORDS] [--path ID]"
               " [--file Categories.xml] [--fragments FOLDER]\n");
  return 2;
}

// Every option takes a value, so the arguments are read in pairs and a repeated option keeps its
// last value. For example, "--site 3 --find lamp --site 77" gives Site 77 and Find "lamp".
bool ParseOptions(const QStringList& args, TCategoriesOptions& o, QString& problem) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // An option at the end with no value after it fails here, before i is advanced past the end.
    if (i + 1 >= args.size()) {
      problem = QStringLiteral("missing value for ") + a;
      return false;
    }
    const QString v = args[++i];
    bool ok = true;
    if (a == QLatin1String("--site"))
      o.Site = v.toInt(&ok);
    else if (a == QLatin1String("--find"))
      o.Find = v;
    else if (a == QLatin1String("--path"))
      o.Path = v.trimmed().toUtf8();
    else if (a == QLatin1String("--file"))
      o.File = v;
    else if (a == QLatin1String("--fragments"))
      o.Fragments = v;
    else {
      problem = QStringLiteral("unknown option ") + a;
      return false;
    }
    // ok is cleared only by toInt, so "--site abc" fails here. "--site -3" parses as a number but
    // still fails because a site id cannot be negative.
    if (!ok || (a == QLatin1String("--site") && o.Site < 0)) {
      problem = QStringLiteral("not a site id: ") + v;
      return false;
    }
  }
  // Reached only when no option failed, so problem is still empty unless --site was never given.
  if (o.Site < 0) problem = QStringLiteral("--site is required (an eBay site id, 0 or more)");
  return problem.isEmpty();
}

// Encodes names as UTF-8 for printf's %s, whatever the local 8-bit encoding that qPrintable would
// use.
QByteArray Out(const QString& text) {
  return text.toUtf8();
}

// Joins the index path with dots, for example {3, 0, 12} gives "3.0.12". An empty path prints as
// an empty string.
QString IndexPathText(const QList<int>& path) {
  QStringList parts;
  for (int i : path)
    parts << QString::number(i);
  return parts.join(QLatin1Char('.'));
}

// One pass over the site's categories. The depth of a category is the number of ':' in its id path
// plus one, so "20081:37903:1" counts as depth 3. A category is top level when it has no parent id
// and no ':' in its id path. The caller has already checked that SiteIndex is not null.
int PrintSummary(TCategories& categories, int site) {
  const TCategories::TSiteIndex* index = categories.SiteIndex(site);
  int depth = 0, leaves = 0, finders = 0;
  QList<const TCategory*> top;
  for (const TCategory& c : index->Categories) {
    depth = std::max<int>(depth, c.CategoryIDPath.count(':') + 1);
    // The bools add 0 or 1, so leaves and finders end up as counts.
    leaves += c.LeafCategory;
    finders += c.HasProductFinder;
    if (c.CategoryParentID.isEmpty() && !c.CategoryIDPath.contains(':')) top << &c;
  }
  const TDomNode root = categories.GetSiteRoot(site);
  // The site-wide note is added only when the root's ProductFinderSupport attribute equals "true",
  // compared case-insensitively.
  std::printf(
      "site %d: %zu categories, %d top level, %d leaves, depth %d, %d with attribute "
      "search%s\n",
      site, index->Categories.size(), int(top.size()), leaves, depth, finders,
      root.Attribute("ProductFinderSupport").compare(QLatin1String("true"), Qt::CaseInsensitive) ==
              0
          ? " (site supports attribute search)"
          : "");
  // Top-level categories are printed in the order the site index holds them.
  for (const TCategory* c : top)
    std::printf("%s\t%s\n", c->CategoryID.constData(), Out(c->CategoryName).constData());
  return 0;
}

// GetCategory hands back an owned copy, or null when the id is unknown on that site; null ends the
// command with exit code 1.
int PrintPath(TCategories& categories, int site, const QByteArray& id) {
  const std::unique_ptr<TCategory> category = categories.GetCategory(site, id);
  if (!category) {
    std::fprintf(stderr, "quarn-cli categories: site %d has no category %s\n", site,
                 id.constData());
    return 1;
  }
  std::printf("id         %s\n", category->CategoryID.constData());
  std::printf("name       %s\n", Out(category->CategoryName).constData());
  std::printf("id path    %s\n", category->CategoryIDPath.constData());
  std::printf("name path  %s\n", Out(category->CategoryNamePath).constData());
  std::printf("path       %s\n", Out(category->FormatPath()).constData());
  // The second form passes an empty string, 2 and true; whatever that returns is printed under
  // "reversed".
  std::printf("reversed   %s\n", Out(category->FormatPath(QString(), 2, true)).constData());
  std::printf("parent     %s %s\n", category->CategoryParentID.constData(),
              Out(category->CategoryParentName).constData());
  std::printf("index path %s\n", qPrintable(IndexPathText(categories.GetIndexPath(site, id))));
  std::printf("leaf       %s\n", category->LeafCategory ? "yes" : "no");
  std::printf("attributes %s\n", category->HasProductFinder ? "yes" : "no");
  std::puts("chain");
  // Each later entry of the chain is indented two more spaces: the first by 0, the second by 2,
  // the third by 4.
  int level = 0;
  for (const TCategory& c : categories.GetCategoryChain(site, id))
    std::printf("  %*s%s\t%s\n", 2 * level++, "", c.CategoryID.constData(),
                Out(c.CategoryName).constData());
  return 0;
}

// A query that does not parse exits with 2, like bad arguments. Otherwise the exit code is 1 when
// nothing matched and 0 when at least one category did.
int PrintFinds(TCategories& categories, int site, const QString& text) {
  TCategoryFinderQuery query;
  if (!query.Parse(text)) {
    std::fprintf(stderr, "quarn-cli categories: %s\n", qPrintable(query.Error()));
    return 2;
  }
  const std::vector<TCategory> found = query.Find(categories, site);
  std::printf("%zu categories match %s\n", found.size(),
              qPrintable(query.Patterns().join(QLatin1Char(' '))));
  for (const TCategory& c : found)
    std::printf("%s\t%s\n", c.CategoryID.constData(), Out(c.FormatPath()).constData());
  return found.empty() ? 1 : 0;
}

int RunCategories(const QStringList& args) {
  TCategoriesOptions o;
  QString problem;
  if (!ParseOptions(args, o, problem)) return Usage(problem);
  // Without --file, the data file is SiteData/Categories.xml next to the executable. Without
  // --fragments, the fragments folder is the data file's own folder.
  const QString file = o.File.isEmpty()
                           ? QCoreApplication::applicationDirPath() + "/SiteData/Categories.xml"
                           : o.File;
  const QString fragments = o.Fragments.isEmpty() ? QFileInfo(file).absolutePath() : o.Fragments;
  TCategories categories(file, fragments);
  // No index for the site: a non-empty LastError means loading failed, and an empty one means the
  // file simply has no such site.
  if (!categories.SiteIndex(o.Site)) {
    if (!categories.LastError().isEmpty())
      std::fprintf(stderr, "quarn-cli categories: %s\n", qPrintable(categories.LastError()));
    else
      std::fprintf(stderr, "quarn-cli categories: %s has no categories for site %d\n",
                   qPrintable(QDir::toNativeSeparators(file)), o.Site);
    return 1;
  }
  if (!categories.LastError().isEmpty())  // e.g. the fragment could not be written
    std::fprintf(stderr, "quarn-cli categories: warning: %s\n", qPrintable(categories.LastError()));
  // --path runs first. When it fails, or when no --find was given, its exit code ends the command;
  // otherwise the finder runs after it.
  if (!o.Path.isEmpty()) {
    const int rc = PrintPath(categories, o.Site, o.Path);
    if (rc != 0 || o.Find.isEmpty()) return rc;
  }
  if (!o.Find.isEmpty()) return PrintFinds(categories, o.Site, o.Find);
  // Reached only when neither --path nor --find was given, so this prints the summary.
  return o.Path.isEmpty() ? PrintSummary(categories, o.Site) : 0;
}

// Registers the command under "categories" with its description, its usage text and RunCategories
// as the handler.
const TCliCommand::Registrar kRegistrar(
    {"categories", "show a site's categories, a category's paths, or find categories",
     "--site N [--find WORDS] [--path ID] [--file Categories.xml] [--fragments FOLDER]",
     RunCategories});

}  // namespace
