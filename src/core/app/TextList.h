#pragma once

#include <QString>
#include <QStringList>

// The program's small text lists (input histories, filter rules): one entry
// per line, UTF-8, CRLF line ends, written atomically.
namespace TextList {

// The non-blank lines of the file, at most maxLines of them (the first
// ones); empty when the file is missing or unreadable.
QStringList Load(const QString& path, int maxLines);
// Writes the lines; false (and *error) when the file could not be written,
// the old one is then untouched.
bool Save(const QString& path, const QStringList& lines, QString* error = nullptr);

}  // namespace TextList
