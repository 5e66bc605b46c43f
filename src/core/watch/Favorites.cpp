/*
 * Keeps the watched numbers in FIDs for their order and in FIDSet for lookups, comments in
 * FComments, and folder membership in the shared folder tree. Load reads the text store, creating
 * folders and adding numbers, then clears both change flags. Lines writes the numbers in no folder
 * first, then each user folder with its numbers in watch order. Save writes only when there are
 * rows or something changed.
 */
#include "core/watch/Favorites.h"

#include <QFile>
#include <QRegularExpression>

#include "core/app/TextCodec.h"
#include "core/app/TextList.h"
#include "core/watch/FavoriteFolders.h"

TFavorites::TFavorites(TFavoriteFolders& folders) : FFolders(folders) {}

bool TFavorites::Add(const QByteArray& itemID) {
  // FIDs and FIDSet are changed together, so both hold the same numbers.
  if (itemID.isEmpty() || FIDSet.contains(itemID)) return false;
  FIDs << itemID;
  FIDSet.insert(itemID);
  FChanged = true;
  return true;
}

bool TFavorites::Remove(const QByteArray& itemID) {
  if (!FIDSet.remove(itemID)) return false;
  // removeOne is enough because Add never lets a number in twice.
  FIDs.removeOne(itemID);
  FFolders.RemoveFromAll(itemID);
  FChanged = true;
  return true;
}

void TFavorites::SetComment(const QByteArray& itemID, const QString& text) {
  const QString line = TFavoriteFolders::OneLine(text);
  if (FComments.contains(itemID) && FComments.value(itemID) == line) return;
  FComments.insert(itemID, line);
  // A comment for a number that is not watched is kept but does not mark the store changed.
  if (FIDSet.contains(itemID)) FChanged = true;
}

bool TFavorites::HasComment(const QByteArray& itemID) const {
  // An empty comment counts as none, so Lines writes no "=" for it.
  return !itemID.isEmpty() && !FComments.value(itemID).isEmpty();
}

QList<QByteArray> TFavorites::Load(const QString& fileName, QString* error) {
  QList<QByteArray> numbers;
  QFile file(fileName);
  if (!file.exists()) return numbers;
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return numbers;
  }
  const QString text = TextCodec::DecodeText(file.readAll());
  // Windows, Unix and old Mac line ends alike.
  static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
  TFavoriteDirNode* folder = nullptr;
  for (const QString& raw : text.split(kLineEnd)) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    if (line.front() == QLatin1Char('[')) {
      // The closing bracket is taken on trust: the last character goes.
      folder = FFolders.CreateFolder(line.mid(1, line.size() - 2));
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // "123=note=x" gives number 123 and comment "note=x"; a line without "=" is all number.
    const QByteArray number = (eq < 0 ? line : line.left(eq)).toUtf8();
    // During Load the comment is stored before Add, so the number is not yet watched and no flag
    // is set. A line "=x" stores a comment under the empty number and is otherwise skipped.
    if (eq >= 0) SetComment(number, line.mid(eq + 1));
    if (number.isEmpty()) continue;
    if (Add(number)) numbers << number;
    // A number listed under several folders joins each of them; repeated under one folder, it goes
    // in twice.
    if (folder) FFolders.AppendLoaded(folder, number);
  }
  // Creating folders and adding numbers set both flags; clearing them makes a freshly read store
  // count as unchanged.
  FFolders.TakeChanged();
  FChanged = false;
  return numbers;
}

QStringList TFavorites::Lines() const {
  const auto line = [this](const QByteArray& id) {
    return HasComment(id) ? QString::fromUtf8(id) + QLatin1Char('=') + FComments.value(id)
                          : QString::fromUtf8(id);
  };
  QStringList lines;
  const QSet<QByteArray> sorted = FFolders.Union();
  for (const QByteArray& id : FIDs)
    if (!sorted.contains(id)) lines << line(id);
  for (const TFavoriteDirNode* folder : FFolders.UserFolders()) {
    lines << QLatin1Char('[') + folder->Caption() + QLatin1Char(']');
    // Membership is tested through a set, but the written order follows FIDs, not the folder's
    // Items order.
    const QSet<QByteArray> in(folder->Items.begin(), folder->Items.end());
    for (const QByteArray& id : FIDs)
      if (in.contains(id)) lines << line(id);
  }
  return lines;
}

bool TFavorites::Changed() {
  if (FFolders.TakeChanged()) FChanged = true;
  return FChanged;
}

bool TFavorites::Save(const QString& fileName, bool hasRows, QString* error) {
  // When writing fails, FChanged stays set, including a folder change taken over by Changed, so
  // the next Save tries again.
  if (!hasRows && !Changed()) return true;
  if (!TextList::Save(fileName, Lines(), error)) return false;
  FChanged = false;
  return true;
}
