#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class THTTPThreadManager;

// A key/value answer of the maker's server: lines of the form key="value"
// followed by a line break, found anywhere in the body (markup around them
// is ignored). A value runs to the first quote that is followed by optional
// white space and a line break, so it may hold quotes and line breaks
// itself; a key given twice keeps its later value; a pair on the last line
// counts only when a line break follows it.
class THTTPValueList {
 public:
  // Bodies above this are not an answer of the server (and not parsed).
  static constexpr qint64 kMaxAnswerBytes = 2 * 1024 * 1024;

  THTTPValueList() = default;
  // Downloads the answer at address synchronously with the scheduler's
  // connection settings and userAgent; a failed download is not Loaded.
  THTTPValueList(const QString& address, const THTTPThreadManager& scheduler,
                 const QString& userAgent);

  // Parses a body; true when at least one pair was found.
  bool Parse(const QByteArray& body);

  bool Loaded() const { return FLoaded; }
  // The value of a key (letter case counts); "" when the answer lacks it.
  QString GetValue(const QString& key) const { return FValues.value(key); }
  bool Contains(const QString& key) const { return FValues.contains(key); }
  void SetValue(const QString& key, const QString& value) { FValues.insert(key, value); }
  QHash<QString, QString> CopyValues() const { return FValues; }
  int Count() const { return int(FValues.size()); }
  // Why the download or the parse failed ("" when it did not).
  const QString& ErrorText() const { return FError; }

 private:
  QHash<QString, QString> FValues;
  bool FLoaded = false;
  QString FError;
};
