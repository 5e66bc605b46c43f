// Regular expressions from the network: groups by number and name, every
// match of a subject, and patterns that must fail cleanly: ones that do not
// compile and ones that backtrack without end.
#include "core/app/Pcre.h"

#include <gtest/gtest.h>

namespace {

using O = TPcre::TOption;

TEST(Pcre, GroupsByNumberAndNameAndEveryMatch) {
  TPcre re(QByteArrayLiteral(R"((?P<key>\w+)=(\d+)?)"), unsigned(O::Caseless));
  ASSERT_TRUE(re.IsValid()) << qPrintable(re.ErrorText());
  EXPECT_EQ(re.GroupCount(), 2);
  EXPECT_EQ(re.GroupNumber("key"), 1);
  EXPECT_EQ(re.GroupNumber("nope"), -1);
  EXPECT_EQ(re.GroupNames()[1], "key");
  EXPECT_TRUE(re.GroupNames()[2].isEmpty());
  const QByteArray subject = "a=1 b= c=33";
  const auto all = re.MatchAll(subject);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(TPcre::Group(subject, all[0], 1), "a");
  EXPECT_EQ(TPcre::Group(subject, all[0], 2), "1");
  EXPECT_EQ(all[1].Groups[2].first, -1);  // the optional group did not take part
  EXPECT_EQ(TPcre::Group(subject, all[2], 2), "33");
  // An empty match moves on by one character, also inside UTF-8 text.
  TPcre empty(QByteArrayLiteral("x*"), unsigned(O::Utf));
  EXPECT_EQ(empty.MatchAll(QString::fromUtf8("äöx").toUtf8()).size(), 4u);  // "", "", "x", ""
}

TEST(Pcre, BadAndRunawayPatternsFailWithAReason) {
  TPcre broken(QByteArrayLiteral("([unclosed"), 0);
  EXPECT_FALSE(broken.IsValid());
  EXPECT_FALSE(broken.ErrorText().isEmpty());
  EXPECT_FALSE(broken.Match("anything"));

  // Nested quantifiers over a long run that does not end where the pattern
  // needs it to: without a limit this takes longer than anyone waits.
  TPcre runaway(QByteArrayLiteral("^(x+x+)+$"), 0);
  ASSERT_TRUE(runaway.IsValid());
  const QByteArray run = QByteArray(5000, 'x') + "y";
  EXPECT_FALSE(runaway.Match(run));
  EXPECT_FALSE(runaway.ErrorText().isEmpty());
  EXPECT_TRUE(runaway.MatchAll(run).empty());

  // Invalid UTF-8 in a UTF subject is no crash and no error: it does not match.
  TPcre text(QByteArrayLiteral("ä"), unsigned(O::Utf));
  EXPECT_FALSE(text.Match(QByteArray("\xff\xfe", 2)));
  EXPECT_TRUE(text.Match(QString::fromUtf8("Bär").toUtf8()));
}

}  // namespace
