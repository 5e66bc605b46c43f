/*
 * Tests TDIPcre, which takes a pattern, a subject and compile option bits and is then walked with
 * Match and MatchNext. The tests check the result codes, group lookup by number and by name, byte
 * offsets in UTF-8, the texts of thrown EDIPcreError and the code a runaway pattern returns. The
 * options are set after the pattern and subject and before the first Match. The tests expect a
 * compile error only once Match runs.
 */
#include <gtest/gtest.h>

#include "core/scrape/DIPcre.h"

namespace {

TEST(DIPcre, MatchesGroupsByNumberAndNameAndWalksOn) {
  TDIPcre re;
  re.SetMatchPattern(QStringLiteral("(?P<word>[a-zäöüß]+)(\\d)?"));
  re.SetSubjectStr(QStringLiteral("größe 7 ab1 x"));
  // Offsets count the bytes of UTF-8.
  re.SetCompileOptionBits(TDIPcre::kUtf8 | TDIPcre::kCaseless);
  // The code counts the whole match plus the groups up to the highest one that took part. The
  // optional digit group is missing after "größe", so the code is 2 and not 3.
  EXPECT_EQ(re.Match(0), 2);  // only the named group took part
  EXPECT_EQ(re.MatchedStr(), QStringLiteral("größe"));
  // Offsets are in bytes: g, r, ö, ß, e take 1+1+2+2+1 = 7 bytes from offset 0.
  EXPECT_EQ(re.MatchedStrAfterLastCharPos(), 7);  // ö and ß are two bytes each
  EXPECT_EQ(re.NamedSubStrByName(QStringLiteral("word")), QStringLiteral("größe"));
  EXPECT_EQ(re.NamedSubStrNumByName(QStringLiteral("word")), 1);
  EXPECT_LT(re.NamedSubStrNumByName(QStringLiteral("nope")), 0);
  EXPECT_EQ(re.NamedSubStrCount(), 1);
  // NamedSubStrCount counts the named groups in the pattern, while SubStrCount follows the last
  // result and drops to 0 after a failed match.
  EXPECT_EQ(re.SubStrCount(), 2);
  EXPECT_EQ(re.MatchNext(), 3);  // "ab1": both groups
  EXPECT_EQ(re.SubStr(2), QStringLiteral("1"));
  EXPECT_EQ(re.MatchNext(), 2);
  EXPECT_EQ(re.MatchedStr(), QStringLiteral("x"));
  // Nothing is left after "x", so the walk ends with -1, the plain no-match code.
  EXPECT_EQ(re.MatchNext(), -1);
  EXPECT_EQ(re.SubStrCount(), 0);
  // A further MatchNext after a failed one keeps returning -1 and does not throw.
  EXPECT_EQ(re.MatchNext(), -1) << "no previous match";
}

TEST(DIPcre, ErrorsHaveTheirTexts) {
  TDIPcre re;
  re.SetMatchPattern(QStringLiteral("a(b"));
  re.SetSubjectStr(QStringLiteral("ab"));
  EXPECT_THROW(re.Match(0), EDIPcreError);

  // Against "ab" only "a" matches, so group 2 exists in the pattern but not in the result, and
  // SubStr(2) counts as out of bounds.
  re.SetMatchPattern(QStringLiteral("(a)(?P<n>x)?"));
  EXPECT_EQ(re.Match(0), 2);
  const struct {
    std::function<void()> Call;
    QString Text;
  } cases[] = {
      {[&] { re.SubStr(2); }, QStringLiteral("SubString index out of bounds (2)")},
      {[&] { re.SubStr(-1); }, QStringLiteral("SubString index out of bounds (-1)")},
      {[&] { re.NamedSubStrByName(QStringLiteral("zz")); },
       QStringLiteral("Named SubString 'zz' does not exist")},
  };
  // Each call has to throw. Reaching ADD_FAILURE means it returned normally, and the expected text
  // is reported as the failure.
  for (const auto& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << qPrintable(c.Text);
    } catch (const EDIPcreError& e) {
      EXPECT_EQ(e.Message(), c.Text);
    }
  }
  re.SetSubjectStr(QStringLiteral("zzz"));
  EXPECT_EQ(re.Match(0), -1);
  // After a no-match, the matched-text accessors throw instead of returning an empty string or a
  // position.
  EXPECT_THROW(re.MatchedStr(), EDIPcreError);
  EXPECT_THROW(re.MatchedStrAfterLastCharPos(), EDIPcreError);
}

TEST(DIPcre, ARunawayPatternEndsWithAnErrorCode) {
  TDIPcre re;
  re.SetMatchPattern(QStringLiteral("(a+)+$"));
  // Forty 'a' followed by '!' can never satisfy "$", so the nested quantifiers backtrack without
  // end. The test expects a code below -1, not a hang.
  re.SetSubjectStr(QString(40, QLatin1Char('a')) + QLatin1Char('!'));
  const int rc = re.Match(0);
  EXPECT_LT(rc, -1) << "a limit's code, not a plain no-match";
}

}  // namespace
