/*
 * Implements TDIPcre. The setters only store the pattern and option bits and mark the compiled
 * form stale, so compiling waits until the first match or group-name query needs it, and a bad
 * pattern raises EDIPcreError at that point. Match and MatchNext both go through Run, which keeps
 * the match and a result count that the substring accessors check indexes against. A new subject
 * drops the last match, so MatchNext fails until Match runs again.
 */
#include "core/scrape/DIPcre.h"

namespace {

// Maps the module's bit values onto TPcre options, for example 0x801 gives Caseless and Utf; bits
// not listed here, such as 0x10, are dropped without error.
unsigned ToOptions(int bits) {
  unsigned options = 0;
  if (bits & TDIPcre::kCaseless) options |= unsigned(TPcre::TOption::Caseless);
  if (bits & TDIPcre::kMultiline) options |= unsigned(TPcre::TOption::Multiline);
  if (bits & TDIPcre::kDotAll) options |= unsigned(TPcre::TOption::DotAll);
  if (bits & TDIPcre::kExtended) options |= unsigned(TPcre::TOption::Extended);
  if (bits & TDIPcre::kUngreedy) options |= unsigned(TPcre::TOption::Ungreedy);
  if (bits & TDIPcre::kUtf8) options |= unsigned(TPcre::TOption::Utf);
  return options;
}

}  // namespace

void TDIPcre::SetMatchPattern(const QString& pattern) {
  FPattern = pattern;
  FDirty = true;
}

void TDIPcre::SetCompileOptionBits(int bits) {
  FOptionBits = bits;
  FDirty = true;
}

void TDIPcre::SetSubjectStr(const QString& subject) {
  FSubject = subject.toUtf8();
  FMatch.reset();
  FResult = 0;
}

void TDIPcre::CompileIfNeeded() const {
  if (!FDirty) return;
  // On failure FDirty stays true, so every later call compiles again and throws the same error.
  if (!FRegex.Compile(FPattern.toUtf8(), ToOptions(FOptionBits))) {
    const QString error = FRegex.ErrorText();
    throw EDIPcreError(QStringLiteral("Invalid pattern \"%1\": %2").arg(FPattern, error));
  }
  FDirty = false;
}

int TDIPcre::Run(qsizetype offset, unsigned flags) {
  CompileIfNeeded();
  FMatch = FRegex.MatchWith(FSubject, offset, flags);
  if (!FMatch) {
    // A negative code from the library is passed on as it is; any other failure becomes -1.
    FResult = FRegex.LastResultCode() < 0 ? FRegex.LastResultCode() : -1;
    return FResult;
  }
  // Groups that did not take part have a negative start. For example, if groups 0 and 2 matched
  // and group 1 did not, highest is 2 and the result is 3, so SubStr accepts 0 to 2.
  int highest = 0;
  for (size_t i = 0; i < FMatch->Groups.size(); ++i)
    if (FMatch->Groups[i].first >= 0) highest = int(i);
  FResult = highest + 1;
  return FResult;
}

int TDIPcre::Match(int startOffset) {
  return Run(startOffset, 0);
}

int TDIPcre::MatchNext() {
  if (!FMatch) {
    FResult = -1;
    return FResult;
  }
  // Without NotEmpty, an empty last match would be found again at its own end offset and MatchNext
  // would never move on.
  return Run(FMatch->End(), unsigned(TPcre::TMatchFlag::NotEmpty));
}

void TDIPcre::OutOfBounds(int index) const {
  throw EDIPcreError(QStringLiteral("SubString index out of bounds (%1)").arg(index));
}

QString TDIPcre::MatchedStr() const {
  return SubStr(0);
}

int TDIPcre::MatchedStrAfterLastCharPos() const {
  if (!FMatch) OutOfBounds(0);
  return int(FMatch->End());
}

QString TDIPcre::SubStr(int index) const {
  // After a failed run FResult is negative, so every index is refused.
  if (!FMatch || index < 0 || index >= FResult) OutOfBounds(index);
  return QString::fromUtf8(TPcre::Group(FSubject, *FMatch, index));
}

QString TDIPcre::NamedSubStrByName(const QString& name) const {
  const int number = NamedSubStrNumByName(name);
  if (number < 0)
    throw EDIPcreError(QStringLiteral("Named SubString '%1' does not exist").arg(name));
  // The bound here is the pattern's group count, not FResult, so a named group above the highest
  // one that matched is still read.
  if (!FMatch || number >= int(FMatch->Groups.size())) OutOfBounds(number);
  return QString::fromUtf8(TPcre::Group(FSubject, *FMatch, number));
}

int TDIPcre::NamedSubStrNumByName(const QString& name) const {
  CompileIfNeeded();
  return FRegex.GroupNumber(name.toUtf8());
}

int TDIPcre::NamedSubStrCount() const {
  CompileIfNeeded();
  int count = 0;
  // Only non-empty entries are counted, so unnamed groups do not add to the count.
  for (const QByteArray& n : FRegex.GroupNames())
    if (!n.isEmpty()) ++count;
  return count;
}

int TDIPcre::SubStrCount() const {
  return FMatch ? FResult : 0;
}
