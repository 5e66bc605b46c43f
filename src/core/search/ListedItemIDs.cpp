/*
 * Remembers which item numbers were already shown, in a set for lookups and a list in arrival
 * order. Each change updates both together. Texts are parsed to 64-bit numbers first, so blanks
 * and non-numbers are never stored.
 */
#include "core/search/ListedItemIDs.h"

#include <QFile>

#include "core/app/AtomicFile.h"

bool TListedItemIDs::ParseID(const QByteArray& text, qint64* id) {
  bool ok = false;
  *id = text.trimmed().toLongLong(&ok);
  return ok;
}

bool TListedItemIDs::IsListed(const QByteArray& itemID) const {
  qint64 id = 0;
  return ParseID(itemID, &id) && FKnown.contains(id);
}

void TListedItemIDs::AddListed(const QByteArray& itemID) {
  qint64 id = 0;
  if (!ParseID(itemID, &id) || FKnown.contains(id)) return;
  FKnown.insert(id);
  FOrder.append(id);
}

void TListedItemIDs::Clear() {
  FOrder.clear();
  FKnown.clear();
}

void TListedItemIDs::Load(const QString& path) {
  Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The file holds the newest number first; the list keeps the oldest first.
  for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
    bool ok = false;
    const qint64 id = it->trimmed().toLongLong(&ok);
    if (!ok || FKnown.contains(id)) continue;
    FKnown.insert(id);
    FOrder.append(id);
  }
}

bool TListedItemIDs::Save(const QString& path, QString* error) const {
  QByteArray out;
  out.reserve(qMin<qsizetype>(FOrder.size(), kMaxSavedLines) * 14);
  int written = 0;
  // Starts at the newest entry, so the oldest numbers are the ones left out of the file.
  for (auto it = FOrder.crbegin(); it != FOrder.crend() && written < kMaxSavedLines;
       ++it, ++written) {
    out += QByteArray::number(*it);
    out += "\r\n";
  }
  return AtomicFile::Write(path, out, error);
}
