// The shipped language file: both languages complete, and every text the
// program formats carries the placeholders its callers pass.
#include <gtest/gtest.h>

#include <QFile>

#include "core/app/FormatText.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"

namespace {

// The file is read from the source tree, so the test checks the file that is shipped.
const QString kLangFile = QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini");

// Reads the file as UTF-8 and returns its lines trimmed, with empty lines dropped. A missing file
// gives an empty list, which the count assertions below then catch.
QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

// The key list has 390 entries, and each language must hold exactly that many. Each text must be
// non-blank, keep no '$' left over from an unresolved reference, and carry its own LANG_CODE. The
// file may contain only the two sections.
TEST(LangFile, BothLanguagesHoldEveryKey) {
  const QStringList keys = ReadLines(QStringLiteral(QUARN_SOURCE_DIR "/tests/data/lang_keys.txt"));
  ASSERT_EQ(keys.size(), 390);
  const TIniFile ini(kLangFile);
  EXPECT_EQ(ini.Sections(), (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")}));
  for (const QString& language : {QStringLiteral("Deutsch"), QStringLiteral("English")}) {
    TLanguageTable table;
    table.LoadFile(kLangFile, language);
    EXPECT_EQ(table.Count(), 390) << qPrintable(language);
    for (const QString& key : keys) {
      ASSERT_TRUE(table.HasKey(key)) << qPrintable(language + QLatin1Char(' ') + key);
      EXPECT_FALSE(table.Translate(key).trimmed().isEmpty()) << qPrintable(language + ' ' + key);
      EXPECT_FALSE(table.Translate(key).contains(QLatin1Char('$')))
          << "unresolved reference in " << qPrintable(language + ' ' + key);
    }
    EXPECT_EQ(table.Translate(QStringLiteral("LANG_CODE")),
              language == QLatin1String("Deutsch") ? QStringLiteral("de") : QStringLiteral("en"));
  }
}

TEST(LangFile, FormattedTextsCarryTheirCallersPlaceholders) {
  // Each line of the list is a key, a tab, then the conversion letters. A key that is absent from
  // the list expects an empty string, so a translated text with placeholders that is not listed
  // fails.
  QHash<QString, QString> expected;  // key -> conversion letters in order
  for (const QString& line :
       ReadLines(QStringLiteral(QUARN_SOURCE_DIR "/tests/data/lang_format_keys.txt"))) {
    const QStringList parts = line.split(QLatin1Char('\t'));
    expected.insert(parts.value(0), parts.value(1));
  }
  // The keys the application core itself formats must be among them.
  for (const char* key : {"EBAY_VIEW", "NAG_MODULE", "MSG_MODULE_LOAD_FAILED",
                          "MSG_URL_SCHEMA_LOAD_FAILED", "MSG_CLEAR_ENDED_VIEWED_ITEMS",
                          "UCL_MSG_NEW_QUARN_VERSION", "UCL_DOWNLOAD_QUARN", "MSG_PORT_ERROR"})
    EXPECT_TRUE(expected.contains(QLatin1String(key))) << key;
  EXPECT_EQ(expected.value(QStringLiteral("EBAY_VIEW")), QStringLiteral("d"));
  EXPECT_EQ(expected.value(QStringLiteral("MSG_CLEAR_ENDED_VIEWED_ITEMS")), QStringLiteral("d"));

  for (const QString& language : {QStringLiteral("Deutsch"), QStringLiteral("English")}) {
    TLanguageTable table;
    table.LoadFile(kLangFile, language);
    // Every key in both languages is compared with its letters in order. A translation that drops,
    // adds or reorders a placeholder fails.
    for (const QString& key : table.Keys()) {
      QString letters;
      for (QChar c : FormatPlaceholders(table.Translate(key)))
        letters += c;
      EXPECT_EQ(letters, expected.value(key)) << qPrintable(language + ' ' + key);
    }
  }
}

}  // namespace
