#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/app/Pcre.h"
#include "core/scrape/ScrapeError.h"

// The regular expression object of the script modules. Subjects are matched
// as UTF-8 bytes and offsets count bytes from 0, as PCRE reports them. Every
// match runs under PCRE2's match and depth limits.
class EDIPcreError : public EScrapeError {
  using EScrapeError::EScrapeError;
};

class TDIPcre {
 public:
  // PCRE's compile option bits, as modules set them in CompileOptionBits.
  enum TOptionBit : int {
    kCaseless = 0x1,
    kMultiline = 0x2,
    kDotAll = 0x4,
    kExtended = 0x8,
    kUngreedy = 0x200,
    kUtf8 = 0x800,
  };

  const QString& MatchPattern() const { return FPattern; }
  void SetMatchPattern(const QString& pattern);
  int CompileOptionBits() const { return FOptionBits; }
  void SetCompileOptionBits(int bits);

  // Sets the subject and forgets the last match.
  void SetSubjectStr(const QString& subject);
  // Searches from the byte offset. On success one more than the number of
  // the highest group that took part; a negative PCRE code otherwise (-1: no
  // match). A pattern that does not compile raises its error.
  int Match(int startOffset = 0);
  // Searches on from the end of the last match, not accepting an empty
  // match; negative when there is none or there was no match before.
  int MatchNext();

  QString MatchedStr() const;
  int MatchedStrAfterLastCharPos() const;
  QString SubStr(int index) const;
  QString NamedSubStrByName(const QString& name) const;
  int NamedSubStrNumByName(const QString& name) const;
  int NamedSubStrCount() const;
  // Substrings of the last match, the whole match included; 0 without one.
  int SubStrCount() const;

 private:
  void CompileIfNeeded() const;
  int Run(qsizetype offset, unsigned flags);
  [[noreturn]] void OutOfBounds(int index) const;

  QString FPattern;
  int FOptionBits = 0;
  mutable bool FDirty = true;
  mutable TPcre FRegex;
  QByteArray FSubject;
  std::optional<TPcre::TMatch> FMatch;
  int FResult = 0;
};
