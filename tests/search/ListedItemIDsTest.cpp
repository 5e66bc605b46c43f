/*
 * Tests TListedItemIDs, a set of item numbers saved to and loaded from a text file. AddListed
 * ignores blank and non-numeric text, and a padded copy of a known number adds no second entry.
 * Save writes at most the newest 50000 numbers, newest first, one per CRLF line. Load keeps
 * readable lines in file order and skips the rest.
 */
#include "core/search/ListedItemIDs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ListedItemIDs, KnowsNumbersAndIgnoresBlanksAndText) {
  TListedItemIDs ids;
  ids.AddListed(QByteArray("110012345678"));
  ids.AddListed(QByteArray(" 110012345678 "));
  ids.AddListed(QByteArray("   "));
  ids.AddListed(QByteArray("abc"));
  // Of the four additions only the first counts: the padded duplicate, the blanks and "abc" add
  // nothing.
  EXPECT_EQ(ids.Count(), 1);
  EXPECT_TRUE(ids.IsListed(QByteArray("110012345678")));
  EXPECT_FALSE(ids.IsListed(QByteArray("")));
  EXPECT_FALSE(ids.IsListed(QByteArray("  ")));
  EXPECT_FALSE(ids.IsListed(QByteArray("110012345679")));
}

TEST(ListedItemIDs, SavesTheNewestFiftyThousandNewestFirstAndRoundTrips) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ListedItems.txt"));
  TListedItemIDs ids;
  // Numbers 100000000001 to 100000060000 are added in order. Saving keeps the newest 50000, so
  // 100000060000 comes first and 100000010001 is the 50000th line; 100000010000 is dropped.
  for (qint64 i = 1; i <= 60000; ++i)
    ids.AddListed(QByteArray::number(100000000000 + i));
  ASSERT_TRUE(ids.Save(path));
  const QByteArray first = ReadAll(path);
  const QList<QByteArray> lines = first.split('\n');
  ASSERT_EQ(lines.size(), 50001);  // the last line end leaves an empty tail
  EXPECT_EQ(lines.first(), QByteArray("100000060000\r"));
  // Each line ends in CRLF, so splitting on '\n' leaves a '\r' on every line.
  EXPECT_EQ(lines[49999], QByteArray("100000010001\r"));

  TListedItemIDs loaded;
  loaded.Load(path);
  EXPECT_EQ(loaded.Count(), 50000);
  EXPECT_FALSE(loaded.IsListed(QByteArray("100000010000")));
  EXPECT_TRUE(loaded.IsListed(QByteArray("100000010001")));
  ASSERT_TRUE(loaded.Save(path));
  // Saving the loaded set gives the same bytes, so Load keeps the newest-first order.
  EXPECT_EQ(ReadAll(path), first);

  // A number added after loading is the newest.
  loaded.AddListed(QByteArray("5"));
  ASSERT_TRUE(loaded.Save(path));
  EXPECT_TRUE(ReadAll(path).startsWith("5\r\n100000060000\r\n"));
}

TEST(ListedItemIDs, BrokenOrMissingFilesLoadWhatIsReadable) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ListedItems.txt"));
  TListedItemIDs ids;
  ids.Load(path);
  EXPECT_EQ(ids.Count(), 0);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Only 300, 200 and 100 survive: text, an empty line, binary bytes and the 23-digit number are
  // skipped. A bare LF still ends a line.
  f.write("300\r\nnot a number\r\n\r\n200\n\x01\x02\xFF\r\n100\r\n99999999999999999999999\r\n");
  f.close();
  ids.Load(path);
  EXPECT_EQ(ids.Count(), 3);
  ASSERT_TRUE(ids.Save(path));
  // The first line of the file stays first when saved, because it counts as the newest.
  EXPECT_EQ(ReadAll(path), QByteArray("300\r\n200\r\n100\r\n"));
}

}  // namespace
