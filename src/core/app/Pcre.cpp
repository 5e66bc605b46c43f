/*
 * Wraps the 8-bit PCRE2 library. Compile builds the code block, JIT-compiles it, and creates a
 * match-data block sized for the pattern's groups plus a match context that carries the match and
 * depth limits. Match and MatchWith run pcre2_match from a byte offset and copy the result vector
 * into start/end pairs, and MatchAll repeats that along the subject. Every match reuses the one
 * match-data block and records its outcome in the mutable FError and FLastRc. Limits are stored,
 * so SetLimits may come before or after Compile.
 */
#include "core/app/Pcre.h"

#include <pcre2.h>

namespace {

// pcre2_get_error_message returns the message length, or a negative value for an unknown code or a
// buffer that is too small; in that case only the number is reported.
QString ErrorMessage(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  return n < 0 ? QStringLiteral("PCRE2 error %1").arg(code)
               : QString::fromUtf8(reinterpret_cast<const char*>(buffer), n);
}

}  // namespace

TPcre::TPcre(const QByteArray& pattern, unsigned options) {
  Compile(pattern, options);
}

TPcre::~TPcre() {
  Free();
}

TPcre::TPcre(TPcre&& other) noexcept {
  *this = std::move(other);
}

// The source is left with null handles, so its destructor releases nothing a second time.
TPcre& TPcre::operator=(TPcre&& other) noexcept {
  if (this == &other) return *this;
  Free();
  FCode = std::exchange(other.FCode, nullptr);
  FData = std::exchange(other.FData, nullptr);
  FContext = std::exchange(other.FContext, nullptr);
  FMatchLimit = other.FMatchLimit;
  FDepthLimit = other.FDepthLimit;
  FUtf = other.FUtf;
  FError = other.FError;
  return *this;
}

void TPcre::Free() {
  if (FData) pcre2_match_data_free(FData);
  if (FContext) pcre2_match_context_free(FContext);
  if (FCode) pcre2_code_free(FCode);
  FData = nullptr;
  FContext = nullptr;
  FCode = nullptr;
}

bool TPcre::Compile(const QByteArray& pattern, unsigned options) {
  // The previous pattern is released first, so a failed compile leaves IsValid() false rather than
  // keeping the old pattern.
  Free();
  FError.clear();
  uint32_t flags = 0;
  if (options & unsigned(TOption::Caseless)) flags |= PCRE2_CASELESS;
  if (options & unsigned(TOption::DotAll)) flags |= PCRE2_DOTALL;
  if (options & unsigned(TOption::Multiline)) flags |= PCRE2_MULTILINE;
  if (options & unsigned(TOption::Extended)) flags |= PCRE2_EXTENDED;
  if (options & unsigned(TOption::Ungreedy)) flags |= PCRE2_UNGREEDY;
  // Without UTF a subject is bytes; with it, invalid UTF-8 is an error
  // rather than undefined behaviour, and \w knows letters beyond ASCII.
  FUtf = options & unsigned(TOption::Utf);
  if (FUtf) flags |= PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  int code = 0;
  PCRE2_SIZE offset = 0;
  FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()),
                        PCRE2_SIZE(pattern.size()), flags, &code, &offset, nullptr);
  if (!FCode) {
    FError = QStringLiteral("%1 at offset %2").arg(ErrorMessage(code)).arg(offset);
    return false;
  }
  // The JIT is several times faster on long pages; without it (an exotic
  // platform) the interpreter does the same work.
  pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE);
  FData = pcre2_match_data_create_from_pattern(FCode, nullptr);
  FContext = pcre2_match_context_create(nullptr);
  // The new context gets the stored limits: the defaults, or those from an earlier SetLimits.
  SetLimits(FMatchLimit, FDepthLimit);
  return true;
}

void TPcre::SetLimits(unsigned matchLimit, unsigned depthLimit) {
  FMatchLimit = matchLimit;
  FDepthLimit = depthLimit;
  // Before any successful Compile there is no context; the values are only kept for the next one.
  if (!FContext) return;
  pcre2_set_match_limit(FContext, matchLimit);
  pcre2_set_depth_limit(FContext, depthLimit);
}

std::optional<TPcre::TMatch> TPcre::Match(const QByteArray& subject, qsizetype offset) const {
  return MatchWith(subject, offset, 0);
}

std::optional<TPcre::TMatch> TPcre::MatchWith(const QByteArray& subject, qsizetype offset,
                                              unsigned flags) const {
  FError.clear();
  FLastRc = PCRE2_ERROR_NOMATCH;
  if (!FCode) {
    FError = QStringLiteral("no pattern");
    FLastRc = PCRE2_ERROR_NULL;
    return std::nullopt;
  }
  // An offset equal to the size is allowed, so an empty match at the very end can still be found.
  if (offset < 0 || offset > subject.size()) {
    FLastRc = PCRE2_ERROR_BADOFFSET;
    return std::nullopt;
  }
  uint32_t options = 0;
  if (flags & unsigned(TMatchFlag::NotEmpty)) options |= PCRE2_NOTEMPTY;
  if (flags & unsigned(TMatchFlag::NotEmptyAtStart)) options |= PCRE2_NOTEMPTY_ATSTART;
  const int rc =
      pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                  PCRE2_SIZE(subject.size()), PCRE2_SIZE(offset), options, FData, FContext);
  FLastRc = rc;
  // No match leaves ErrorText() empty, which is how a caller tells it apart from an error.
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) {
    FError = ErrorMessage(rc);
    return std::nullopt;
  }
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(FData);
  const uint32_t pairs = pcre2_get_ovector_count(FData);
  TMatch match;
  match.Groups.reserve(pairs);
  // The vector has one pair per group plus one for the whole match, because the match data was
  // sized from the pattern; a group that took no part holds PCRE2_UNSET and becomes (-1, -1).
  for (uint32_t i = 0; i < pairs; ++i) {
    const PCRE2_SIZE start = vector[2 * i], end = vector[2 * i + 1];
    if (start == PCRE2_UNSET)
      match.Groups.emplace_back(-1, -1);
    else
      match.Groups.emplace_back(qsizetype(start), qsizetype(end));
  }
  return match;
}

std::vector<TPcre::TMatch> TPcre::MatchAll(const QByteArray& subject) const {
  std::vector<TMatch> all;
  qsizetype offset = 0;
  while (offset <= subject.size()) {
    std::optional<TMatch> m = Match(subject, offset);
    if (!m) break;
    qsizetype next = m->End();
    // Example: "a*" on "aa" gives 0–2, then an empty match 2–2 at the end; after that the offset 3
    // passes the size and the loop stops.
    if (next == m->Start()) {
      // An empty match: step over one character so the loop moves on.
      ++next;
      // In UTF mode the step also skips continuation bytes (10xxxxxx), so the next search starts
      // on the first byte of a character.
      if (FUtf)
        while (next < subject.size() && (uchar(subject[next]) & 0xC0) == 0x80)
          ++next;
    }
    all.push_back(std::move(*m));
    offset = next;
  }
  return all;
}

int TPcre::GroupCount() const {
  uint32_t count = 0;
  if (FCode) pcre2_pattern_info(FCode, PCRE2_INFO_CAPTURECOUNT, &count);
  return int(count);
}

int TPcre::GroupNumber(const QByteArray& name) const {
  if (!FCode) return -1;
  const int n =
      pcre2_substring_number_from_name(FCode, reinterpret_cast<PCRE2_SPTR>(name.constData()));
  // A negative result (no such name, or a name shared by several groups) becomes -1.
  return n < 0 ? -1 : n;
}

std::vector<QByteArray> TPcre::GroupNames() const {
  std::vector<QByteArray> names(size_t(GroupCount()) + 1);
  if (!FCode) return names;
  uint32_t count = 0, entrySize = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(FCode, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(FCode, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info(FCode, PCRE2_INFO_NAMETABLE, &table);
  // Each table entry is entrySize bytes long: the group number in two bytes, high byte first, then
  // the zero-terminated name. Slot 0, the whole match, stays empty.
  for (uint32_t i = 0; i < count; ++i) {
    const PCRE2_SPTR entry = table + i * entrySize;
    const int number = (entry[0] << 8) | entry[1];
    if (number >= 0 && size_t(number) < names.size())
      names[size_t(number)] = QByteArray(reinterpret_cast<const char*>(entry + 2));
  }
  return names;
}

QByteArray TPcre::Group(const QByteArray& subject, const TMatch& match, int group) {
  if (group < 0 || size_t(group) >= match.Groups.size()) return QByteArray();
  const auto [start, end] = match.Groups[size_t(group)];
  if (start < 0) return QByteArray();
  return subject.mid(start, end - start);
}
