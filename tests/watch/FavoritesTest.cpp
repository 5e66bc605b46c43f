// The watch list's store and folders: the file read as it is written by
// hand or by older versions, written back whole and atomically, never
// emptied by a start without eBay; which listings each folder shows, and
// where dragged rows may go.
#include "core/watch/Favorites.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/watch/FavoriteFolders.h"

namespace {

using K = TFavoriteNodeKind;

class FavoritesTest : public ::testing::Test {
 protected:
  QString Write(const QByteArray& bytes) {
    QFile f(File);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return File;
  }
  QByteArray Read() const {
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList Names() const { return Folders.FolderNames().value_or(QStringList()); }
  QList<QByteArray> ItemsOf(int folder) const { return Folders.UserFolders().at(folder)->Items; }

  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("FavoriteItems.txt"));
  TFavoriteFolders Folders;
  TFavorites Store{Folders};
};

TEST_F(FavoritesTest, TheFileIsReadLineByLine) {
  QAbstractItemModelTester tester(&Folders, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QList<QByteArray> numbers =
      Store.Load(Write("  111  \r\n"
                       "222=first=second\r\n"
                       "=comment of nobody\r\n"
                       "\r\n"
                       "[Lamps]\r\n"
                       "333=desk lamp\r\n"
                       "111\r\n"
                       "[Lamps]\r\n"
                       "333\r\n"
                       "[]\r\n"
                       "444\r\n"
                       "[abcd\r\n"
                       "444\r\n"
                       "444\r\n"));
  EXPECT_EQ(numbers, (QList<QByteArray>{"111", "222", "333", "444"}));
  EXPECT_EQ(Store.IDs(), numbers);
  // The first "=" separates; a line starting with one names no listing.
  EXPECT_EQ(Store.Comment("222"), QStringLiteral("first=second"));
  EXPECT_EQ(Store.Comment("333"), QStringLiteral("desk lamp"));
  EXPECT_TRUE(Store.HasComment("333"));
  EXPECT_FALSE(Store.HasComment(""));
  EXPECT_FALSE(Store.Contains(""));
  // Two sections of one name are two folders; "[]" is a folder without a
  // name; the closing bracket is not checked.
  EXPECT_EQ(Names(), QStringList({"Lamps", "Lamps", "", "abc"}));
  EXPECT_EQ(ItemsOf(0), (QList<QByteArray>{"333", "111"}));
  EXPECT_EQ(ItemsOf(1), (QList<QByteArray>{"333"}));
  EXPECT_EQ(ItemsOf(3), (QList<QByteArray>{"444", "444"}));  // until the next save
  EXPECT_EQ(Folders.UserFolders().at(0)->Text(), QStringLiteral("Lamps (2)"));
  EXPECT_EQ(Folders.FindFolder(QStringLiteral("Lamps")), Folders.UserFolders().at(0));
  EXPECT_EQ(Folders.FindFolder(QStringLiteral("lamps")), nullptr);
  EXPECT_FALSE(Store.Changed());  // reading changes nothing
}

TEST_F(FavoritesTest, LineEndsCodePagesAndBrokenFiles) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
    QList<QByteArray> Numbers;
    QString Comment;  // of the first number
  } cases[] = {
      {"LF only", "1=a\n2\n", {"1", "2"}, QStringLiteral("a")},
      {"CR only", "1=a\r2\r", {"1", "2"}, QStringLiteral("a")},
      {"Windows-1252", "1=gr\xfc\xdf\r\n", {"1"}, QStringLiteral("gr\u00fc\u00df")},
      {"UTF-8 with BOM",
       "\xef\xbb\xbf"
       "1=gr\xc3\xbc\r\n",
       {"1"},
       QStringLiteral("gr\u00fc")},
      {"empty", "", {}, QString()},
      {"forty digits",
       "1234567890123456789012345678901234567890\r\n",
       {"1234567890123456789012345678901234567890"},
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFavoriteFolders folders;
    TFavorites store(folders);
    EXPECT_EQ(store.Load(Write(c.Bytes)), c.Numbers);
    if (!c.Numbers.isEmpty()) EXPECT_EQ(store.Comment(c.Numbers.first()), c.Comment);
  }
  // Binary garbage and a missing file end without a crash.
  QByteArray binary;
  for (int i = 0; i < 4096; ++i)
    binary += char((i * 37) & 0xFF);
  TFavoriteFolders folders;
  TFavorites store(folders);
  store.Load(Write(binary));
  TFavoriteFolders none;
  TFavorites missing(none);
  EXPECT_TRUE(missing.Load(Dir.filePath(QStringLiteral("absent.txt"))).isEmpty());
  // A hundred thousand lines are read whole.
  QByteArray many;
  for (int i = 0; i < 100000; ++i)
    many += QByteArray::number(100000000 + i) + "\r\n";
  TFavoriteFolders big;
  TFavorites large(big);
  EXPECT_EQ(large.Load(Write(many)).size(), 100000);
}

TEST_F(FavoritesTest, WrittenWholeAndReadBackTheSame) {
  Store.Add("10");
  Store.Add("20");
  Store.Add("30");
  Store.Add("20");  // once
  Store.SetComment("20", QStringLiteral("two\r\nlines = one"));
  TFavoriteDirNode* odd = Folders.CreateFolder(QStringLiteral("[a]=b\nc"));
  TFavoriteDirNode* plain = Folders.CreateFolder(QStringLiteral("Plain"));
  EXPECT_TRUE(Folders.PutIntoFolder("20", odd));
  EXPECT_FALSE(Folders.PutIntoFolder("20", odd));
  Folders.PutIntoFolder("20", plain);
  Folders.PutIntoFolder("30", plain);
  Folders.PutIntoFolder("99", plain);  // not watched: never written
  ASSERT_TRUE(Store.Save(File, true));
  EXPECT_EQ(Read(),
            "10\r\n"
            "[[a]=b c]\r\n"
            "20=two lines = one\r\n"
            "[Plain]\r\n"
            "20=two lines = one\r\n"
            "30\r\n");

  TFavoriteFolders folders;
  TFavorites again(folders);
  again.Load(File);
  EXPECT_EQ(again.IDs(), (QList<QByteArray>{"10", "20", "30"}));
  EXPECT_EQ(folders.FolderNames(), Folders.FolderNames());
  EXPECT_EQ(again.Lines(), Store.Lines());
}

TEST_F(FavoritesTest, AStartWithoutEBayKeepsTheStoreAndRemovingTheLastEmptiesIt) {
  Write("10=kept\r\n[Mine]\r\n20\r\n");
  Store.Load(File);
  // No listing arrived (eBay out of reach): the file stays as it is.
  ASSERT_TRUE(Store.Save(File, false));
  EXPECT_EQ(Read(), "10=kept\r\n[Mine]\r\n20\r\n");
  // The user removes every watched listing: the store is emptied, so they
  // do not come back at the next start.
  Store.Remove("10");
  Store.Remove("20");
  EXPECT_EQ(Folders.UserFolders().at(0)->Items.size(), 0);
  ASSERT_TRUE(Store.Save(File, false));
  EXPECT_EQ(Read(), "[Mine]\r\n");
  // A folder made while nothing shows is kept too.
  Folders.CreateFolder(QStringLiteral("New"));
  ASSERT_TRUE(Store.Save(File, false));
  EXPECT_EQ(Read(), "[Mine]\r\n[New]\r\n");
  // A file that cannot be written says so and leaves the old one.
  Store.Add("30");
  EXPECT_FALSE(Store.Save(Dir.filePath(QStringLiteral("no/such/dir/FavoriteItems.txt")), true));
  EXPECT_TRUE(Store.Changed());
}

TEST(FavoriteFolders, WhatEachNodeShows) {
  TFavoriteFolders folders;
  TFavoriteDirNode* mine = folders.CreateFolder(QStringLiteral("Mine"));
  folders.PutIntoFolder("1", mine);
  const QSet<QByteArray> sorted = folders.Union();
  const QDateTime now(QDate(2026, 12, 12), QTime(22, 0));
  const QDateTime later = now.addSecs(60), tomorrow = now.addSecs(20 * 3600),
                  dayAfter = now.addDays(2), before = now.addSecs(-60);
  struct Case {
    K Node;
    QByteArray ID;
    QDateTime End;
    bool ShownNow;
    bool Visible;
  } cases[] = {
      {K::All, "2", before, false, true},
      {K::Unsorted, "1", later, true, false},
      {K::Unsorted, "2", later, false, true},
      {K::MyFolders, "1", later, false, true},
      {K::MyFolders, "2", later, true, false},
      {K::UserFolder, "1", later, false, true},
      {K::UserFolder, "2", later, true, false},
      {K::Current, "2", later, false, true},
      {K::Current, "2", now, true, false},  // ending this very moment: neither running ...
      {K::Ended, "2", now, true, false},    // ... nor over
      {K::Ended, "2", before, false, true},
      {K::Ended, "2", QDateTime(), false, true},
      {K::Current, "2", QDateTime(), true, false},
      {K::EndingShortly, "2", tomorrow, false, true},
      {K::EndingShortly, "2", dayAfter, true, false},
      {K::EndingShortly, "2", before, true, false},
      {K::Automatic, "2", before, true, true},  // left as the node before showed it
      {K::Automatic, "2", before, false, false},
  };
  for (const Case& c : cases) {
    const TFavoriteDirNode* node = c.Node == K::UserFolder ? mine : folders.Node(c.Node);
    EXPECT_EQ(TFavoriteFolders::Visible(*node, c.ID, c.End, now, c.ShownNow, sorted), c.Visible)
        << int(c.Node) << " " << c.ID.constData() << " " << qPrintable(c.End.toString());
  }
}

TEST(FavoriteFolders, DropsFoldersAndTheirEdits) {
  TFavoriteFolders folders;
  QAbstractItemModelTester tester(&folders, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TFavoriteDirNode* a = folders.CreateFolder(QStringLiteral("A"));
  TFavoriteDirNode* b = folders.CreateFolder(QStringLiteral("B"));
  struct Case {
    const TFavoriteDirNode* Target;
    const TFavoriteDirNode* Focused;
    bool Accepted;
  } cases[] = {
      {b, a, true},
      {b, nullptr, true},
      {folders.Node(K::Unsorted), a, true},  // takes the rows out of A
      {folders.Node(K::Unsorted), folders.Node(K::All), false},
      {folders.Node(K::All), a, false},
      {folders.Node(K::MyFolders), a, false},
      {folders.Node(K::Automatic), a, false},
      {folders.Node(K::Ended), a, false},
      {nullptr, a, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFavoriteFolders::CanDrop(c.Target, c.Focused), c.Accepted)
        << (c.Target ? qPrintable(c.Target->Caption()) : "none");

  folders.PutIntoFolder("1", a);
  folders.PutIntoFolder("1", b);
  EXPECT_TRUE(folders.RemoveFromFolder("1", a));
  EXPECT_EQ(a->Text(), QStringLiteral("A"));
  EXPECT_EQ(b->Text(), QStringLiteral("B (1)"));
  EXPECT_FALSE(folders.PutIntoFolder("1", folders.Node(K::All)));
  EXPECT_TRUE(folders.RenameFolder(b, QString()));  // an empty name is a name
  EXPECT_EQ(b->Caption(), QString());
  EXPECT_FALSE(folders.RenameFolder(folders.Node(K::All), QStringLiteral("x")));
  folders.ClearFolder(b);
  EXPECT_TRUE(b->Items.isEmpty());
  EXPECT_TRUE(folders.DeleteFolder(a));
  EXPECT_FALSE(folders.DeleteFolder(folders.Node(K::MyFolders)));
  EXPECT_EQ(folders.FolderNames(), std::optional<QStringList>(QStringList{QString()}));
  folders.DeleteFolder(b);
  EXPECT_FALSE(folders.FolderNames().has_value());
}

}  // namespace
