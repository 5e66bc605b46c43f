#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

// A compiled Perl-compatible regular expression over UTF-8 bytes (PCRE2).
// Patterns come from the network, so every match runs under a match limit
// and a depth limit: a pattern that backtracks without end stops with an
// error instead of freezing the program.
class TPcre {
 public:
  enum class TOption : unsigned {
    None = 0,
    Caseless = 1,
    DotAll = 2,     // "." matches line breaks too
    Multiline = 4,  // ^ and $ at every line
    Utf = 8,        // the subject is UTF-8 text (else bytes)
    Extended = 16,  // white space and # comments in the pattern are ignored
    Ungreedy = 32,
  };
  static constexpr unsigned kDefaultMatchLimit = 2'000'000;
  static constexpr unsigned kDefaultDepthLimit = 10'000;

  TPcre() = default;
  TPcre(const QByteArray& pattern, unsigned options);
  ~TPcre();
  TPcre(TPcre&&) noexcept;
  TPcre& operator=(TPcre&&) noexcept;

  // Compiles; false (and ErrorText()) when the pattern is not valid.
  bool Compile(const QByteArray& pattern, unsigned options);
  bool IsValid() const { return FCode != nullptr; }
  // Why the last compile or match failed ("" when it did not).
  const QString& ErrorText() const { return FError; }
  void SetLimits(unsigned matchLimit, unsigned depthLimit);

  // One match from offset (in bytes). Nullopt: no match, or an error (then
  // ErrorText() says which, e.g. the match limit).
  struct TMatch {
    std::vector<std::pair<qsizetype, qsizetype>> Groups;  // start, end; -1 when unset
    qsizetype Start() const { return Groups[0].first; }
    qsizetype End() const { return Groups[0].second; }
  };
  std::optional<TMatch> Match(const QByteArray& subject, qsizetype offset = 0) const;
  // Match flags for MatchWith.
  enum class TMatchFlag : unsigned { None = 0, NotEmpty = 1, NotEmptyAtStart = 2 };
  std::optional<TMatch> MatchWith(const QByteArray& subject, qsizetype offset,
                                  unsigned flags) const;
  // PCRE2's result code of the last match: above 0 on success, PCRE2_ERROR_NOMATCH
  // (-1) without a match, another negative code after an error.
  int LastResultCode() const { return FLastRc; }
  // Every match from the start, left to right, without overlaps. An error
  // ends the list (ErrorText() then says why).
  std::vector<TMatch> MatchAll(const QByteArray& subject) const;

  // Group count (without the whole match) and named groups.
  int GroupCount() const;
  // The group number of a name, -1 when the pattern has none of that name.
  int GroupNumber(const QByteArray& name) const;
  // The names of the named groups, in their number's order (unnamed: empty).
  std::vector<QByteArray> GroupNames() const;

  // A group's bytes from a match of subject ("" when unset).
  static QByteArray Group(const QByteArray& subject, const TMatch& match, int group);

 private:
  void Free();

  pcre2_real_code_8* FCode = nullptr;
  mutable pcre2_real_match_data_8* FData = nullptr;
  pcre2_real_match_context_8* FContext = nullptr;
  unsigned FMatchLimit = kDefaultMatchLimit;
  unsigned FDepthLimit = kDefaultDepthLimit;
  bool FUtf = false;
  mutable QString FError;
  mutable int FLastRc = 0;
};

constexpr unsigned operator|(TPcre::TOption a, TPcre::TOption b) {
  return unsigned(a) | unsigned(b);
}
constexpr unsigned operator|(unsigned a, TPcre::TOption b) {
  return a | unsigned(b);
}
