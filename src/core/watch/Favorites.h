#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TFavoriteFolders;

// What the program keeps of the watch list: the watched item numbers (in the
// order they were added), one comment per number and, through the folder
// tree, the user's folders. Listing details are never kept: they are asked
// of eBay again at every start. The store is the text file
// "FavoriteItems.txt":
//   number              a watched listing
//   number=comment      the same with a comment (the first "=" separates)
//   [name]              the following numbers are in the user's folder "name"
// Numbers before the first folder line are in no folder; a number in several
// folders is written under each.
class TFavorites {
 public:
  explicit TFavorites(TFavoriteFolders& folders);

  TFavoriteFolders& Folders() const { return FFolders; }

  // --- watched numbers ---
  // Adds the number; false when it is watched already (or empty).
  bool Add(const QByteArray& itemID);
  // Stops watching the number and takes it out of every folder; its comment
  // stays in memory (it is no longer written). False when it was not watched.
  bool Remove(const QByteArray& itemID);
  bool Contains(const QByteArray& itemID) const { return FIDSet.contains(itemID); }
  const QList<QByteArray>& IDs() const { return FIDs; }
  int Count() const { return int(FIDs.size()); }

  // --- comments: one line each; line breaks become spaces ---
  void SetComment(const QByteArray& itemID, const QString& text);
  QString Comment(const QByteArray& itemID) const { return FComments.value(itemID); }
  bool HasComment(const QByteArray& itemID) const;

  // --- the store ---
  // Reads the file: every number is added (in file order, which is returned
  // for the detail requests), comments and folders are taken over. A missing
  // file reads as nothing; an unreadable one too, with *error set.
  QList<QByteArray> Load(const QString& fileName, QString* error = nullptr);
  // The file's lines for the numbers, comments and folders of now.
  QStringList Lines() const;
  // Writes the file (atomically) unless the list has no listing to show and
  // nothing was changed since it was read: eBay out of reach at start-up
  // must not empty the store, while a user who removes the last watched
  // listing gets an empty store. True when written or nothing was to write.
  bool Save(const QString& fileName, bool hasRows, QString* error = nullptr);
  // Anything changed since the last Load or Save.
  bool Changed();

 private:
  TFavoriteFolders& FFolders;
  QList<QByteArray> FIDs;
  QSet<QByteArray> FIDSet;
  QHash<QByteArray, QString> FComments;
  bool FChanged = false;
};
