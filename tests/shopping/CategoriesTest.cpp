// Category trees from Categories.xml, through the per-site fragments.
#include "core/shopping/Categories.h"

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

class CategoriesTest : public ::testing::Test {
 protected:
  void SetUp() override { Write(kCategories); }
  void Write(const QByteArray& bytes, const QString& name = QStringLiteral("Categories.xml")) {
    QFile file(Dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QByteArray Read(const QString& name) {
    QFile file(Dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString Source() const { return Dir.filePath(QStringLiteral("Categories.xml")); }

  QTemporaryDir Dir;
};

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

  EXPECT_EQ(categories.GetIndexPath(77, "2"), QList<int>{1});
  EXPECT_EQ(categories.GetIndexPath(77, "112"), (QList<int>{0, 0, 1}));
  const std::vector<TCategory> chain = categories.GetCategoryChain(77, "112");
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].CategoryID, "1");
  EXPECT_EQ(chain[2].CategoryName, QString::fromUtf8("Bremsbel\xC3\xA4ge"));

  // Unknown ids, sites and ids that would break the query: nothing.
  for (const QByteArray& id : {QByteArray("999"), QByteArray(), QByteArray("1\" or \"1")}) {
    EXPECT_FALSE(categories.GetCategory(77, id)) << id.constData();
    EXPECT_TRUE(categories.GetIndexPath(77, id).isEmpty());
    EXPECT_TRUE(categories.GetCategoryChain(77, id).empty());
  }
  EXPECT_FALSE(categories.GetCategory(3, "1"));
  EXPECT_FALSE(QFile::exists(categories.FragmentPath(3))) << "no fragment for a site without tree";
  EXPECT_TRUE(categories.GetCategory(0, "9"));
}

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
  for (const auto& c : cases)
    EXPECT_EQ(category.FormatPath(c.Separator, c.Limit, c.Reverse), c.Expected)
        << qPrintable(c.Separator) << c.Limit << c.Reverse;
}

// The first lookup cuts a fragment; the next run reads only the fragment; a
// changed Categories.xml or a broken fragment makes it cut again.
TEST_F(CategoriesTest, FragmentsAreWrittenOnceReusedAndRebuilt) {
  const QString fragment = QStringLiteral("CategoriesFragment.77.xml");
  {
    TCategories categories(Source(), Dir.path());
    ASSERT_TRUE(categories.GetCategory(77, "21"));
    ASSERT_TRUE(QFile::exists(Dir.filePath(fragment)));
    EXPECT_TRUE(Read(fragment).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(Read(fragment).contains(categories.SourceHash().toLatin1()));
  }
  // Mark the fragment: a run that reads it sees the mark, one that cuts anew does not.
  QByteArray marked = Read(fragment);
  marked.replace("Star Wars: Figuren", "Aus dem Fragment");
  Write(marked, fragment);
  {
    TCategories categories(Source(), Dir.path());
    ASSERT_TRUE(categories.GetCategory(77, "21"));
    EXPECT_EQ(categories.GetCategory(77, "21")->CategoryName, QStringLiteral("Aus dem Fragment"));
  }
  QByteArray changed = kCategories;
  changed.replace("Star Wars: Figuren", "Figuren");
  Write(changed);
  for (const QByteArray& broken :
       {QByteArray(), QByteArray("<Fragment OriginXMLHash=\"x\""), QByteArray("<Other/>")}) {
    if (!broken.isNull()) Write(broken, fragment);
    TCategories categories(Source(), Dir.path());
    const auto category = categories.GetCategory(77, "21");
    ASSERT_TRUE(category) << broken.constData();
    EXPECT_EQ(category->CategoryName, QStringLiteral("Figuren")) << broken.constData();
    EXPECT_TRUE(Read(fragment).contains("Figuren"));
  }
}

TEST_F(CategoriesTest, AMissingOrBrokenFileLeavesEveryLookupEmpty) {
  for (const QByteArray& content :
       {QByteArray(), QByteArray("<Categories><Site ID=\"77\"><Category ID=\"1\""),
        QByteArray("not xml at all")}) {
    QFile::remove(Source());
    if (!content.isNull()) Write(content);
    TCategories categories(Source(), Dir.path());
    EXPECT_FALSE(categories.GetSiteRoot(77));
    EXPECT_FALSE(categories.GetCategory(77, "1"));
    EXPECT_TRUE(categories.FindCategories(77, [](const TCategory&) { return true; }).empty());
    EXPECT_FALSE(categories.LastError().isEmpty());
    EXPECT_FALSE(QFile::exists(categories.FragmentPath(77)));
  }
}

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
  EXPECT_EQ(found[1].FormatPath(),
            QString::fromUtf8("Auto & Motorrad > Teile > Bremsbel\xC3\xA4ge"));
}

}  // namespace

namespace {

// The real trees of sites 77 and 0, when the shared data is at hand.
TEST(RealCategories, LookupsOnTheRealTrees) {
  const QString real = QStringLiteral(QUARN_SHARED_DIR "/data/RealCategories.xml");
  if (!QFile::exists(real))
    GTEST_SKIP() << "../shared/data/RealCategories.xml not found: the real category file is not "
                    "part of the repository";
  QTemporaryDir fragments;
  TCategories categories(real, fragments.path());
  for (const int site : {77, 0}) {
    SCOPED_TRACE(site);
    int count = 0;
    int productFinders = 0;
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
      EXPECT_EQ(int(categories.GetCategoryChain(site, leaves[i].CategoryID).size()),
                int(leaves[i].CategoryIDPath.count(':')) + 1);
    }
  }
  EXPECT_EQ(categories.GetCategory(77, "353")->CategoryName,
            QString::fromUtf8("Antiquit\xC3\xA4ten & Kunst"));
  EXPECT_EQ(categories.GetIndexPath(77, "157119"), (QList<int>{0, 0, 0, 0}));
}

}  // namespace
