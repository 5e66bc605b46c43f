// Category trees from Categories.xml, through the per-site fragments.
#include "core/shopping/Categories.h"
#include "core/shopping/CategoryFinder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Two sites; a name with ": " in it; a category with product finder.
const QByteArray kCategories =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Categories>\n"
    "  <Site ID=\"77\">\n"
    "    <Category ID=\"1\" Name=\"Auto &amp; Motorrad\">\n"
    "      <Category ID=\"11\" Name=\"Teile\">\n"
    "        <Category ID=\"111\" Name=\"Bremsscheiben\" HasProductFinder=\"TRUE\"/>\n"
    "        <Category ID=\"112\" Name=\"Bremsbel\xC3\xA4ge\"/>\n"
    "      </Category>\n"
    "    </Category>\n"
    "    <Category ID=\"2\" Name=\"Sammeln\">\n"
    "      <Category ID=\"21\" Name=\"Star Wars: Figuren\"/>\n"
    "    </Category>\n"
    "  </Site>\n"
    "  <Site ID=\"0\">\n"
    "    <Category ID=\"9\" Name=\"Cameras\"/>\n"
    "  </Site>\n"
    "</Categories>\n";

// Each test gets its own temporary directory holding Categories.xml. The tests pass the same
// directory as the fragment folder, so the fragments they cut land next to the source and vanish
// with it.
class CategoriesTest : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from kCategories. Tests that need another tree
  // overwrite the file before they construct a TCategories.
  void SetUp() override { Write(kCategories); }
  // Truncate makes shorter content replace longer content completely. The name parameter lets a
  // test overwrite a fragment in the same folder. A failed ASSERT_TRUE here ends only this helper,
  // not the test.
  void Write(const QByteArray& bytes, const QString& name = QStringLiteral("Categories.xml")) {
    QFile file(Dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // Gives an empty array for a file that cannot be opened, so checks on a missing fragment simply
  // fail.
  QByteArray Read(const QString& name) {
    QFile file(Dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString Source() const { return Dir.filePath(QStringLiteral("Categories.xml")); }

  // Removed together with its files when the fixture is destroyed.
  QTemporaryDir Dir;
};

// "2" is top level, so its ID path is just "2" and its parent id is empty; it is no leaf because
// "21" lies below it. For "111" the ids of all ancestors are joined with ':' into "1:11:111", and
// the name path shows "&amp;" decoded to "&".
TEST_F(CategoriesTest, LookupsGivePathsParentsIndexesAndChains) {
  TCategories categories(Source(), Dir.path());
  const auto top = categories.GetCategory(77, "2");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->CategoryIDPath, "2");
  EXPECT_EQ(top->CategoryNamePath, QStringLiteral("Sammeln"));
  EXPECT_TRUE(top->CategoryParentID.isEmpty());
  EXPECT_FALSE(top->LeafCategory);

  const auto leaf = categories.GetCategory(77, "111");
  ASSERT_TRUE(leaf);
  EXPECT_EQ(leaf->CategoryIDPath, "1:11:111");
  EXPECT_EQ(leaf->CategoryNamePath, QStringLiteral("Auto & Motorrad:Teile:Bremsscheiben"));
  EXPECT_EQ(leaf->CategoryParentID, "11");
  EXPECT_EQ(leaf->CategoryParentName, QStringLiteral("Teile"));
  EXPECT_TRUE(leaf->HasProductFinder);
  EXPECT_TRUE(leaf->LeafCategory);

  // Index paths count zero-based positions among siblings. "2" is the second top-level category,
  // giving {1}. "112" lies under the first top-level category (0), in its first child "11" (0),
  // and is the second child there (1), giving {0, 0, 1}.
  EXPECT_EQ(categories.GetIndexPath(77, "2"), QList<int>{1});
  EXPECT_EQ(categories.GetIndexPath(77, "112"), (QList<int>{0, 0, 1}));
  // The chain runs from the top level down to the category itself: "1", "11", "112".
  const std::vector<TCategory> chain = categories.GetCategoryChain(77, "112");
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].CategoryID, "1");
  EXPECT_EQ(chain[2].CategoryName, QString::fromUtf8("Bremsbel\xC3\xA4ge"));

  // Unknown ids, sites and ids that would break the query: nothing.
  for (const QByteArray& id : {QByteArray("999"), QByteArray(), QByteArray("1\" or \"1")}) {
    // The streamed id names the failing input. The empty id and the quoted id must fail in all
    // three lookups, just like an unknown one.
    EXPECT_FALSE(categories.GetCategory(77, id)) << id.constData();
    EXPECT_TRUE(categories.GetIndexPath(77, id).isEmpty());
    EXPECT_TRUE(categories.GetCategoryChain(77, id).empty());
  }
  // Site 3 has no Site element. Besides giving nothing, the lookup must not leave a fragment file
  // behind for it.
  EXPECT_FALSE(categories.GetCategory(3, "1"));
  EXPECT_FALSE(QFile::exists(categories.FragmentPath(3))) << "no fragment for a site without tree";
  // Site 0 is an ordinary site, found like any other.
  EXPECT_TRUE(categories.GetCategory(0, "9"));
}

// The expected strings show how the name path is split: only the colon between "Sammeln" and
// "Star" separates levels, while the one followed by a space stays in the name. An empty separator
// means " > " forward and " < " reversed. Limit 0 keeps every level, and 1 keeps the first level,
// or the last when reversed. 5 on a two-level path keeps both.
TEST_F(CategoriesTest, FormatPathKeepsColonsInsideNames) {
  TCategory category;
  category.CategoryNamePath = QStringLiteral("Sammeln:Star Wars: Figuren");
  const struct {
    QString Separator;
    int Limit;
    bool Reverse;
    QString Expected;
  } cases[] = {
      {{}, 0, false, QStringLiteral("Sammeln > Star Wars: Figuren")},
      {{}, 2, true, QStringLiteral("Star Wars: Figuren < Sammeln")},
      {{}, 1, false, QStringLiteral("Sammeln")},
      {{}, 1, true, QStringLiteral("Star Wars: Figuren")},
      {QStringLiteral("/"), 0, false, QStringLiteral("Sammeln/Star Wars: Figuren")},
      {QStringLiteral(", "), 5, true, QStringLiteral("Star Wars: Figuren, Sammeln")},
  };
  // The streamed separator, limit and direction name the failing case.
  for (const auto& c : cases)
    EXPECT_EQ(category.FormatPath(c.Separator, c.Limit, c.Reverse), c.Expected)
        << qPrintable(c.Separator) << c.Limit << c.Reverse;
}

// The first lookup cuts a fragment; the next run reads only the fragment; a
// changed Categories.xml or a broken fragment makes it cut again.
TEST_F(CategoriesTest, FragmentsAreWrittenOnceReusedAndRebuilt) {
  // Fragments are named per site, here site 77, and lie in the fragment folder.
  const QString fragment = QStringLiteral("CategoriesFragment.77.xml");
  {
    // The first instance's lookup cuts the fragment. It starts with the UTF-8 byte order mark and
    // carries the source's hash, so a later run can tell whether Categories.xml has changed.
    TCategories categories(Source(), Dir.path());
    ASSERT_TRUE(categories.GetCategory(77, "21"));
    ASSERT_TRUE(QFile::exists(Dir.filePath(fragment)));
    EXPECT_TRUE(Read(fragment).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(Read(fragment).contains(categories.SourceHash().toLatin1()));
  }
  // Mark the fragment: a run that reads it sees the mark, one that cuts anew does not.
  QByteArray marked = Read(fragment);
  // Only the fragment is changed; Categories.xml still says "Star Wars: Figuren". So the new name
  // can only come from reading the fragment.
  marked.replace("Star Wars: Figuren", "Aus dem Fragment");
  Write(marked, fragment);
  {
    TCategories categories(Source(), Dir.path());
    ASSERT_TRUE(categories.GetCategory(77, "21"));
    EXPECT_EQ(categories.GetCategory(77, "21")->CategoryName, QStringLiteral("Aus dem Fragment"));
  }
  // Changing the source makes the hash stored in the fragment stale.
  QByteArray changed = kCategories;
  changed.replace("Star Wars: Figuren", "Figuren");
  Write(changed);
  // The null case leaves the fragment from the previous run, which carries the old hash, so the
  // mismatch alone must force a new cut. The other two cases overwrite it with an unclosed element
  // and with a wrong root element.
  for (const QByteArray& broken :
       {QByteArray(), QByteArray("<Fragment OriginXMLHash=\"x\""), QByteArray("<Other/>")}) {
    // isNull tells QByteArray() apart from the two contents that are written.
    if (!broken.isNull()) Write(broken, fragment);
    TCategories categories(Source(), Dir.path());
    const auto category = categories.GetCategory(77, "21");
    ASSERT_TRUE(category) << broken.constData();
    EXPECT_EQ(category->CategoryName, QStringLiteral("Figuren")) << broken.constData();
    // Each run writes the fragment again, now with the name from the changed source.
    EXPECT_TRUE(Read(fragment).contains("Figuren"));
  }
}

// Three sources are tried: no file at all, XML cut off inside a Category element, and text that is
// not XML.
TEST_F(CategoriesTest, AMissingOrBrokenFileLeavesEveryLookupEmpty) {
  for (const QByteArray& content :
       {QByteArray(), QByteArray("<Categories><Site ID=\"77\"><Category ID=\"1\""),
        QByteArray("not xml at all")}) {
    // Removing the file first makes the null case really run without a file, since SetUp and the
    // earlier rounds wrote one.
    QFile::remove(Source());
    if (!content.isNull()) Write(content);
    TCategories categories(Source(), Dir.path());
    EXPECT_FALSE(categories.GetSiteRoot(77));
    EXPECT_FALSE(categories.GetCategory(77, "1"));
    // Even a predicate that accepts everything finds nothing when there is no tree.
    EXPECT_TRUE(categories.FindCategories(77, [](const TCategory&) { return true; }).empty());
    EXPECT_FALSE(categories.LastError().isEmpty());
    // A failed source must not leave a fragment behind.
    EXPECT_FALSE(QFile::exists(categories.FragmentPath(77)));
  }
}

// The predicate sees every category once, parents before their children and siblings in file
// order, as the seen list shows. The result holds only the categories it accepted, in the same
// order, so found[0] is "111" and found[1] is "112".
TEST_F(CategoriesTest, FindCategoriesWalksInDocumentOrderWithPaths) {
  TCategories categories(Source(), Dir.path());
  std::vector<QByteArray> seen;
  const std::vector<TCategory> found = categories.FindCategories(77, [&](const TCategory& c) {
    seen.push_back(c.CategoryIDPath);
    return c.CategoryName.startsWith(QStringLiteral("Brems"));
  });
  EXPECT_EQ(seen, (std::vector<QByteArray>{"1", "1:11", "1:11:111", "1:11:112", "2", "2:21"}));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].CategoryNamePath,
            QString::fromUtf8("Auto & Motorrad:Teile:Bremsbel\xC3\xA4ge"));
  EXPECT_EQ(found[1].CategoryParentID, "11");
  // Without arguments, FormatPath joins the levels with " > ".
  EXPECT_EQ(found[1].FormatPath(),
            QString::fromUtf8("Auto & Motorrad > Teile > Bremsbel\xC3\xA4ge"));
}

// Two categories with the same id: the first in the tree is the one found. A
// category without an id is listed but cannot be looked up.
TEST_F(CategoriesTest, DuplicateAndMissingIdsDoNotConfuseTheLookups) {
  // Id 5 appears twice, nested under 1 and at top level. The third top-level category has no ID
  // attribute.
  Write(
      "<Categories><Site ID=\"77\">"
      "<Category ID=\"1\" Name=\"Erste\"><Category ID=\"5\" Name=\"Innen\"/></Category>"
      "<Category ID=\"5\" Name=\"Zweite\"/>"
      "<Category Name=\"Ohne Nummer\"><Category ID=\"6\" Name=\"Darunter\"/></Category>"
      "</Site></Categories>");
  TCategories categories(Source(), Dir.path());
  // The nested "5" comes first in document order, so it wins over the later top-level one: ID path
  // "1:5", index path {0, 0}.
  EXPECT_EQ(categories.GetCategory(77, "5")->CategoryIDPath, "1:5");
  EXPECT_EQ(categories.GetIndexPath(77, "5"), (QList<int>{0, 0}));
  // An empty id does not find the category that lacks an id.
  EXPECT_FALSE(categories.GetCategory(77, ""));
  EXPECT_TRUE(categories.GetIndexPath(77, "").isEmpty());
  const auto below = categories.GetCategory(77, "6");
  ASSERT_TRUE(below);
  // The ancestor without an id leaves an empty segment before the colon, while its name still
  // shows in the name path.
  EXPECT_EQ(below->CategoryIDPath, ":6");
  EXPECT_EQ(below->CategoryNamePath, QStringLiteral("Ohne Nummer:Darunter"));
  // All five Category elements are walked, the one without an id included.
  EXPECT_EQ(categories.FindCategories(77, [](const TCategory&) { return true; }).size(), 5u);
}

// Start-up makes the process-wide trees once; later calls keep the first.
TEST_F(CategoriesTest, TheProcessWideTreesAreMadeOnce) {
  // Clears any trees another test in the same process may have made, so the test starts from a
  // known state: no trees and an empty site root.
  DoneCategories();
  EXPECT_EQ(Categories(), nullptr);
  EXPECT_FALSE(GetSiteRoot(77));
  InitCategories(Source(), Dir.path());
  // The second call, with other paths, must not replace the trees made by the first.
  InitCategories(QStringLiteral("/elsewhere/Categories.xml"), QStringLiteral("/elsewhere"));
  ASSERT_NE(Categories(), nullptr);
  EXPECT_EQ(Categories()->FileName(), Source());
  // The folder is stored with a trailing slash, although Dir.path() is passed without one.
  EXPECT_TRUE(Categories()->FragmentFolder().endsWith(QLatin1Char('/')));
  EXPECT_EQ(GetSiteRoot(77).Attribute("ID"), QStringLiteral("77"));
  // Leaves the process without trees for later tests.
  DoneCategories();
}

// The finder's words: whole words, any case, "*" and "?" as wildcards, quoted
// phrases with any whitespace, and every word in the path for more than one.
TEST_F(CategoriesTest, FinderTermsMatchWholeWordsPhrasesAndPaths) {
  // Category 21 has three spaces between "Star" and "Wars", for the phrase case.
  Write(
      "<Categories><Site ID=\"77\">"
      "<Category ID=\"1\" Name=\"Auto &amp; Motorrad\">"
      "  <Category ID=\"11\" Name=\"Automobilia\"/>"
      "  <Category ID=\"12\" Name=\"Teile\"><Category ID=\"121\" Name=\"Bremsen\"/></Category>"
      "</Category>"
      "<Category ID=\"2\" Name=\"Sammeln\">"
      "  <Category ID=\"21\" Name=\"Star   Wars: Figuren\"/>"
      "  <Category ID=\"22\" Name=\"Starter-Sets\"/>"
      "  <Category ID=\"23\" Name=\"Teile f\xC3\xBCr Sammler\"/>"
      "</Category>"
      "</Site></Categories>");
  TCategories categories(Source(), Dir.path());
  // For "teile auto", "12" matches because "teile" is in its name and both words are in "Auto &
  // Motorrad:Teile". "121" has both words in its path but neither in its name "Bremsen". "1" lacks
  // "teile" in its path, and "23" lacks "auto".
  const struct {
    const char* Query;
    std::vector<QByteArray> Ids;
  } cases[] = {
      {"auto", {"1"}},            // a whole word, not "Automobilia"
      {"AUTO*", {"1", "11"}},     // any case, "*" runs on
      {"star", {"21"}},           // not "Starter-Sets"
      {"\"star wars\"", {"21"}},  // a phrase; its space matches a run of spaces
      {"bremse?", {"121"}},       // "?" is at most one character
      {"teile auto", {"12"}},     // one word in the name, both in the path
      {"teile sammeln", {"23"}}, {"f\xC3\xBCr", {"23"}},  // words with umlauts
      {"kameras", {}},           {"   ", {}},
  };
  // Each query must parse, and its hits are compared as ids in walk order.
  for (const auto& c : cases) {
    TCategoryFinderQuery query;
    ASSERT_TRUE(query.Parse(QString::fromUtf8(c.Query))) << c.Query;
    std::vector<QByteArray> ids;
    for (const TCategory& found : query.Find(categories, 77))
      ids.push_back(found.CategoryID);
    EXPECT_EQ(ids, c.Ids) << c.Query;
  }
}

// A pattern that does not parse must report an error and drop the terms of the earlier successful
// parse.
TEST(CategoryFinder, AnInvalidPatternIsAnErrorNotACrash) {
  TCategoryFinderQuery query;
  // A successful parse comes first, so that IsEmpty below shows the old terms were cleared.
  ASSERT_TRUE(query.Parse(QStringLiteral("teile")));
  for (const char* text : {"a(b", "[abc", "x{2,1}", "x)"}) {
    EXPECT_FALSE(query.Parse(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(query.Error().isEmpty()) << text;
    EXPECT_TRUE(query.IsEmpty()) << text;  // the old terms are gone, nothing is searched
  }
  // An empty query on a TCategories without a file finds nothing. The temporary built by
  // make_unique lives until the end of the full expression.
  EXPECT_EQ(
      TCategoryFinderQuery().Find(*std::make_unique<TCategories>(QString(), QString()), 77).size(),
      0u);
}
}  // namespace

namespace {

// The real trees of sites 77 and 0, when the shared data is at hand.
TEST(RealCategories, LookupsOnTheRealTrees) {
  // QUARN_SHARED_DIR is a string literal pasted together with the relative path.
  const QString real = QStringLiteral(QUARN_SHARED_DIR "/data/RealCategories.xml");
  if (!QFile::exists(real))
    GTEST_SKIP() << "../shared/data/RealCategories.xml not found: the real category file is not "
                    "part of the repository";
  // Fragments go to a temporary folder, so the test writes nothing next to the real file.
  QTemporaryDir fragments;
  TCategories categories(real, fragments.path());
  for (const int site : {77, 0}) {
    SCOPED_TRACE(site);
    int count = 0;
    int productFinders = 0;
    // The predicate counts every category but returns only leaves.
    const std::vector<TCategory> leaves = categories.FindCategories(site, [&](const TCategory& c) {
      ++count;
      if (c.HasProductFinder) ++productFinders;
      return c.LeafCategory;
    });
    EXPECT_GT(count, 10000);
    ASSERT_FALSE(leaves.empty());
    // Every leaf found by the walk is found again by id, with the same paths.
    for (size_t i = 0; i < leaves.size(); i += leaves.size() / 25 + 1) {
      const auto again = categories.GetCategory(site, leaves[i].CategoryID);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->CategoryIDPath, leaves[i].CategoryIDPath);
      EXPECT_EQ(again->CategoryNamePath, leaves[i].CategoryNamePath);
      // A chain holds one category per level, so its length is the number of colons in the ID path
      // plus one.
      EXPECT_EQ(int(categories.GetCategoryChain(site, leaves[i].CategoryID).size()),
                int(leaves[i].CategoryIDPath.count(':')) + 1);
    }
  }
  EXPECT_EQ(categories.GetCategory(77, "353")->CategoryName,
            QString::fromUtf8("Antiquit\xC3\xA4ten & Kunst"));
  // Category 157119 lies at the first position on each of four levels.
  EXPECT_EQ(categories.GetIndexPath(77, "157119"), (QList<int>{0, 0, 0, 0}));
}

}  // namespace

namespace {

// The shipped trees: every site's lookups and the finder work on them, in
// the site's language.
TEST(ShippedCategories, LookupsAndFinderOnTheShippedTrees) {
  // QUARN_BUILD_DIR is pasted into the path; the test is skipped when the build did not produce
  // the file.
  const QString shipped = QStringLiteral(QUARN_BUILD_DIR "/SiteData/Categories.xml");
  if (!QFile::exists(shipped)) GTEST_SKIP() << "the build has not made " << qPrintable(shipped);
  QTemporaryDir fragments;
  TCategories categories(shipped, fragments.path());
  const struct {
    int Site;
    const char* Words;
  } cases[] = {{77, "auto*"}, {0, "\"video games\""}, {3, "garden"}, {193, "uhren"}};
  // Each site is searched with words in its own language.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Site);
    // SiteIndex exposes the site's list of categories directly. Its last entry must be found again
    // by id with the same name path.
    const TCategories::TSiteIndex* index = categories.SiteIndex(c.Site);
    ASSERT_TRUE(index);
    ASSERT_GT(index->Categories.size(), 1000u);
    const TCategory& last = index->Categories.back();
    const auto again = categories.GetCategory(c.Site, last.CategoryID);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->CategoryNamePath, last.CategoryNamePath);
    // The index path has one entry per level, like the chain.
    EXPECT_EQ(categories.GetIndexPath(c.Site, last.CategoryID).size(),
              last.CategoryIDPath.count(':') + 1);
    TCategoryFinderQuery query;
    ASSERT_TRUE(query.Parse(QString::fromUtf8(c.Words)));
    // Parse must succeed, and each site's words must find at least one category.
    EXPECT_FALSE(query.Find(categories, c.Site).empty()) << c.Words;
  }
}

}  // namespace
