// Fuzzes the readers of the program's list files: the input is the bytes of
// one file in the settings folder, read as each of them in turn:
//   - a small text list (input histories, filter rules),
//   - ListedItems.txt (the item numbers already seen),
//   - FavoriteItems.txt (the watch list: numbers, comments and folders).
// Each store is written back and read again: what comes back must be what was
// read. The files live in a scratch folder of the target's own. Every
// sanitizer report and every exception is a finding.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/app/TextList.h"
#include "core/search/ListedItemIDs.h"
#include "core/watch/FavoriteFolders.h"
#include "core/watch/Favorites.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Fuzz::Fail;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Fail("a file just written cannot be read");
  return file.readAll();
}

void ReadTextList(const QString& path) {
  constexpr int kMaxLines = 50;
  const QStringList lines = TextList::Load(path, kMaxLines);
  if (lines.size() > kMaxLines) Fail("a text list longer than asked for");
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) Fail("a blank line in a text list");
    if (line.contains(QLatin1Char('\n'))) Fail("a line break inside a text list's line");
  }
  QString error;
  if (!TextList::Save(Fuzz::ScratchFolder() + QStringLiteral("TextList.txt"), lines, &error))
    Fail("a text list could not be written");
}

void ReadListedItems(const QString& path) {
  TListedItemIDs listed;
  listed.Load(path);
  const QString first = Fuzz::ScratchFolder() + QStringLiteral("ListedItems.1.txt");
  const QString second = Fuzz::ScratchFolder() + QStringLiteral("ListedItems.2.txt");
  if (!listed.Save(first)) Fail("ListedItems.txt could not be written");
  TListedItemIDs again;
  again.Load(first);
  if (again.Count() != qMin(listed.Count(), TListedItemIDs::kMaxSavedLines))
    Fail("ListedItems.txt reads back with another number of numbers");
  if (!again.Save(second) || ReadAll(second) != ReadAll(first))
    Fail("ListedItems.txt is written differently after reading it back");
}

// Whether every watched number is one (digits only), as eBay's are: only then
// must the store read back exactly. Other text is read without harm, but may
// come back changed (blanks before a comment, a leading byte order mark).
bool AllNumbers(const TFavorites& favorites) {
  for (const QByteArray& id : favorites.IDs())
    for (const char c : id)
      if (c < '0' || c > '9') return false;
  return true;
}

// What the watch list holds, independent of the order of the file's lines.
struct TWatchList {
  QSet<QByteArray> IDs;
  QHash<QByteArray, QString> Comments;
  QStringList Folders;
  QList<QSet<QByteArray>> FolderItems;

  bool operator==(const TWatchList&) const = default;
};

TWatchList Snapshot(const TFavorites& favorites) {
  TWatchList list;
  for (const QByteArray& id : favorites.IDs()) {
    if (id.isEmpty()) Fail("an empty number on the watch list");
    list.IDs.insert(id);
    if (favorites.HasComment(id)) list.Comments.insert(id, favorites.Comment(id));
  }
  if (list.IDs.size() != favorites.Count()) Fail("a number twice on the watch list");
  for (const TFavoriteDirNode* folder : favorites.Folders().UserFolders()) {
    list.Folders << folder->Caption();
    QSet<QByteArray> items;
    for (const QByteArray& id : folder->Items) {
      if (!favorites.Contains(id)) Fail("a folder holds a number that is not watched");
      items.insert(id);
    }
    list.FolderItems << items;
  }
  if (favorites.Folders().FolderNames().value_or(QStringList()) != list.Folders)
    Fail("the folder names differ from the folders");
  return list;
}

void ReadFavorites(const QString& path) {
  TFavoriteFolders folders;
  TFavorites favorites(folders);
  QString error;
  const QList<QByteArray> numbers = favorites.Load(path, &error);
  if (!error.isEmpty()) Fail("FavoriteItems.txt was not read");
  if (numbers != favorites.IDs()) Fail("the numbers to ask for are not the watched ones");
  const TWatchList read = Snapshot(favorites);

  const QString saved = Fuzz::ScratchFolder() + QStringLiteral("FavoriteItems.txt");
  if (!favorites.Save(saved, true, &error)) Fail("FavoriteItems.txt could not be written");
  TFavoriteFolders foldersAgain;
  TFavorites again(foldersAgain);
  (void)again.Load(saved, &error);
  const TWatchList reread = Snapshot(again);
  if (AllNumbers(favorites) && reread != read) Fail("FavoriteItems.txt reads back differently");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::Setup();
  Fuzz::ScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = Fuzz::WriteScratch(QStringLiteral("input.txt"), bytes);
  ReadTextList(path);
  ReadListedItems(path);
  ReadFavorites(path);
  return 0;
}
