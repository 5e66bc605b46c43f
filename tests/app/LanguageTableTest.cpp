/*
 * These tests load a single language section from a file into TLanguageTable. They cover the
 * line-break escape, $key$ references resolved in file order with a limit on growth, captions that
 * begin with '#', and case-sensitive lookup that throws ELanguageError for an unknown or empty
 * key. Missing sections, empty or garbage files, and files that do not exist give an empty table,
 * while large files load whole. A fixture writes each test's text to Lang.ini in a temporary
 * folder before loading it. FormatText is tested last for its printf-like conversions and its list
 * of placeholders.
 */
#include "core/app/LanguageTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/app/FormatText.h"

namespace {

class LanguageTableTest : public ::testing::Test {
 protected:
  // Each call overwrites the same Lang.ini and loads only the named section, which is Deutsch by
  // default.
  TLanguageTable Load(const QByteArray& content,
                      const QString& section = QStringLiteral("Deutsch")) {
    const QString path = Dir.filePath(QStringLiteral("Lang.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    TLanguageTable table;
    table.LoadFile(path, section);
    return table;
  }
  QTemporaryDir Dir;
};

// The file's \n escape becomes LF followed by CR. The byte check reads positions 5 and 6, just
// after "erste".
TEST_F(LanguageTableTest, LineBreakEscapeBecomesLineFeedThenCarriageReturn) {
  const TLanguageTable t = Load("[Deutsch]\nTWO=erste\\nzweite\n");
  const QString text = t.Translate(QStringLiteral("TWO"));
  EXPECT_EQ(text, QStringLiteral("erste\n\rzweite"));
  EXPECT_EQ(text.mid(5, 2).toLatin1(), QByteArray("\x0A\x0D"));
}

// Every occurrence of a known $key$ is replaced by that key's text, while an unknown one stays as
// written.
TEST_F(LanguageTableTest, ReferencesAreResolvedAndUnknownOnesStay) {
  const TLanguageTable t = Load(
      "[Deutsch]\nA=Hallo $b_1$!\nb_1=Welt\nC=Fehlt: $NOPE$ und $b_1$ $b_1$\n"
      "D=$A$ zweimal\n");
  EXPECT_EQ(t.Translate(QStringLiteral("A")), QStringLiteral("Hallo Welt!"));
  EXPECT_EQ(t.Translate(QStringLiteral("C")), QStringLiteral("Fehlt: $NOPE$ und Welt Welt"));
  // A's own reference was already resolved when D was processed (file order).
  EXPECT_EQ(t.Translate(QStringLiteral("D")), QStringLiteral("Hallo Welt! zweimal"));
}

// Each step doubles the length: K0 has 10 characters, K3 has 10·2³ = 80, and K10 has 10240. K11
// would need 20480, so the limit lies at or above 10240 and below 20480.
TEST_F(LanguageTableTest, ChainedReferencesCannotGrowWithoutEnd) {
  // Each key refers to the one before it twice: 40 links would double a
  // text 40 times. A reference that would pass the limit stays as written.
  QByteArray file = "[Deutsch]\nK0=0123456789\n";
  for (int i = 1; i <= 40; ++i)
    file += "K" + QByteArray::number(i) + "=$K" + QByteArray::number(i - 1) + "$$K" +
            QByteArray::number(i - 1) + "$\n";
  const TLanguageTable t = Load(file);
  EXPECT_EQ(t.Translate(QStringLiteral("K3")).size(), 80);
  for (int i = 1; i <= 40; ++i)
    EXPECT_LE(t.Translate(QStringLiteral("K%1").arg(i)).size(), TLanguageTable::kMaxExpandedText);
  // 10 240 characters at K10; K11 would pass the limit and keeps its references.
  EXPECT_EQ(t.Translate(QStringLiteral("K10")).size(), 10240);
  EXPECT_EQ(t.Translate(QStringLiteral("K11")), QStringLiteral("$K10$$K10$"));
}

// TranslateCaption wants a key after a leading '#'. It gives empty text both for a missing key and
// for text that has no '#'. Translate throws instead, and the message quotes the key as it was
// asked.
TEST_F(LanguageTableTest, CaptionsKeysAndErrors) {
  const TLanguageTable t = Load("[Deutsch]\nCLOSE=Schließen\n[English]\nCLOSE=Close\n");
  EXPECT_EQ(t.TranslateCaption(QStringLiteral("#CLOSE")), QStringLiteral("Schließen"));
  EXPECT_EQ(t.TranslateCaption(QStringLiteral("#MISSING")), QString());
  EXPECT_EQ(t.TranslateCaption(QStringLiteral("CLOSE")), QString());
  EXPECT_TRUE(t.HasKey(QStringLiteral("CLOSE")));
  // The file ignores case, the table does not.
  EXPECT_FALSE(t.HasKey(QStringLiteral("close")));
  try {
    t.Translate(QStringLiteral("close"));
    FAIL() << "no error for a missing key";
  } catch (const ELanguageError& e) {
    EXPECT_EQ(e.Message, QStringLiteral("Key \"close\" not found"));
  }
  try {
    t.Translate(QString());
    FAIL() << "no error for an empty key";
  } catch (const ELanguageError& e) {
    EXPECT_EQ(e.Message, QStringLiteral("Key cannot be an empty string"));
  }
}

// A missing section, an empty file, binary garbage and a file that does not exist all give zero
// entries. Translate then throws for any key.
TEST_F(LanguageTableTest, MissingFileSectionOrGarbageGivesEmptyTable) {
  EXPECT_EQ(Load("[English]\nX=y\n", QStringLiteral("Deutsch")).Count(), 0);
  EXPECT_EQ(Load("").Count(), 0);
  // The length is given explicitly because the bytes include NULs, which would otherwise end the
  // array early.
  EXPECT_EQ(Load(QByteArray("\x00\xFF\xFE[Deutsch\x00]", 10)).Count(), 0);
  TLanguageTable none;
  none.LoadFile(Dir.filePath(QStringLiteral("absent.ini")), QStringLiteral("Deutsch"));
  EXPECT_EQ(none.Count(), 0);
  EXPECT_THROW(none.Translate(QStringLiteral("OK")), ELanguageError);
}

// Two thousand long keys and a value of 4000 characters must all load in full.
TEST_F(LanguageTableTest, LoadsEveryKeyAndWholeValuesPastTheOldBufferLimits) {
  QByteArray content("[Deutsch]\n");
  for (int i = 0; i < 2000; ++i)
    content += "SOME_RATHER_LONG_KEY_NAME_NUMBER_" + QByteArray::number(i) + "=text\n";
  content += "LONG=" + QByteArray(4000, 'x') + "\n";
  const TLanguageTable t = Load(content);
  EXPECT_EQ(t.Count(), 2001);
  EXPECT_TRUE(t.HasKey(QStringLiteral("SOME_RATHER_LONG_KEY_NAME_NUMBER_1999")));
  EXPECT_EQ(t.Translate(QStringLiteral("LONG")).size(), 4000);
}

// Indexed conversions such as %1:s choose the argument by position. %% gives a single '%'. A
// conversion with no argument left, or one with an unknown letter, stays in the text as written.
// Width and '-' pad on the left or the right.
TEST(FormatText, ConversionsIndexesAndMissingArguments) {
  // The C locale fixes the separators, so %.2n groups thousands with a comma and uses a point for
  // decimals.
  const QLocale c(QLocale::C);
  struct Case {
    const char* Format;
    QVariantList Args;
    const char* Expected;
  } cases[] = {
      {"Ansicht %d", {3}, "Ansicht 3"},
      {"%s von %s", {"a", "b"}, "a von b"},
      {"%1:s-%0:s", {"x", "y"}, "y-x"},
      {"%.2n EUR", {1234.5}, "1,234.50 EUR"},
      {"%.2f%s", {2.3, " beta 1"}, "2.30 beta 1"},
      {"%5d|%-4s|", {42, "ab"}, "   42|ab  |"},
      {"100%% %d", {7}, "100% 7"},
      {"%d und %d", {1}, "1 und %d"},
      {"kein %z Platzhalter", {1}, "kein %z Platzhalter"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(FormatText(QString::fromUtf8(k.Format), k.Args, c), QString::fromUtf8(k.Expected))
        << k.Format;
  // FormatPlaceholders lists only the conversion letters, in order, and skips the escaped %%.
  EXPECT_EQ(FormatPlaceholders(QStringLiteral("%d of %s, 50%% at %.2f")),
            (QList<QChar>{QLatin1Char('d'), QLatin1Char('s'), QLatin1Char('f')}));
}

}  // namespace
