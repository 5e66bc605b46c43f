// The list's category lookup over the shipped tree format: group captions
// come from the real chain of a category.
#include "core/search/CategoryTreeLookup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/shopping/Categories.h"

namespace {

// The tree has three levels under site 77, and paths are listed from the top category down.
// CategoryCaption joins the names with " > ". FormatPath, given 2 levels and true, gives the
// deepest two names leaf-first, joined by " < ". An unknown category or a site without a tree
// gives an empty path.
TEST(CategoryTreeLookup, PathsComeFromTheSitesTree) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("Categories.xml")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "<Categories><Site ID=\"77\">"
      "<Category ID=\"2\" Name=\"Sammeln\">"
      "<Category ID=\"21\" Name=\"Star Wars: Figuren\"><Category ID=\"211\" Name=\"Yoda\"/>"
      "</Category></Category></Site></Categories>");
  file.close();
  // The categories are read from the XML file written above; the temporary folder is passed as the
  // second argument.
  TCategories categories(file.fileName(), dir.path());
  const TCategoryTreeLookup lookup(categories);
  // 211 lies under 21, which lies under 2, so the path has three entries and its middle one is 21.
  const auto path = lookup.CategoryPath(77, "211");
  ASSERT_EQ(path.size(), 3);
  EXPECT_EQ(path[1].CategoryID, "21");
  EXPECT_EQ(path[1].Caption, QStringLiteral("Star Wars: Figuren"));
  EXPECT_EQ(lookup.CategoryCaption(77, "211"),
            QStringLiteral("Sammeln > Star Wars: Figuren > Yoda"));
  EXPECT_EQ(lookup.FormatPath(77, "211", QString(), 2, true),
            QStringLiteral("Yoda < Star Wars: Figuren"));
  EXPECT_TRUE(lookup.CategoryPath(77, "999").isEmpty());
  EXPECT_TRUE(lookup.CategoryPath(0, "211").isEmpty());
}

}  // namespace
