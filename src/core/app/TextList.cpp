#include "core/app/TextList.h"

#include <QFile>

#include "core/app/AtomicFile.h"
#include "core/app/TextCodec.h"

namespace TextList {

QStringList Load(const QString& path, int maxLines) {
  QStringList lines;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return lines;
  // A list is short; a file of many megabytes is not one of ours to read whole.
  constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
  // Only what the file holds is asked for (a read reserves what it asks for).
  const qint64 size = file.size();
  const QString text =
      TextCodec::DecodeText(file.read(size > 0 ? qMin(size, kMaxBytes) : kMaxBytes));
  for (const QString& line : TextCodec::SplitLines(text)) {
    if (lines.size() >= maxLines) break;
    if (!line.trimmed().isEmpty()) lines << line;
  }
  return lines;
}

bool Save(const QString& path, const QStringList& lines, QString* error) {
  QByteArray bytes;
  for (const QString& line : lines) {
    QString clean = line;
    clean.remove(QLatin1Char('\r'));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    bytes += clean.toUtf8() + "\r\n";
  }
  return AtomicFile::Write(path, bytes, error);
}

}  // namespace TextList
