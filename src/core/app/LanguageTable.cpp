/*
 * Holds the program's texts by key. LoadFile reads one language section of an INI file in two
 * steps: first it stores each key's raw text in file order, then it rewrites every text in that
 * order, turning "\n" into line breaks and "$KEY$" references into the texts they name. Translate
 * and Format look keys up exactly and throw for an empty or unknown key, while TranslateCaption
 * and TranslateOrKey fall back quietly. The free functions all work on one table, created on first
 * use.
 */
#include "core/app/LanguageTable.h"

#include <QRegularExpression>

#include "core/app/AppCore.h"
#include "core/app/FormatText.h"
#include "core/app/IniFile.h"

void TLanguageTable::Clear() {
  FTexts.clear();
  FOrder.clear();
}

void TLanguageTable::LoadFile(const QString& path, const QString& language) {
  Clear();
  const TIniFile ini(path);
  for (const QString& key : ini.SectionKeys(language)) {
    // A key listed twice keeps its first place in FOrder and is stored only once.
    if (FTexts.contains(key)) continue;
    FOrder << key;
    FTexts.insert(key, ini.ReadString(language, key, QString()));
  }

  static const QRegularExpression reference(QStringLiteral("\\$([\\w\\d\\-]+)\\$"),
                                            QRegularExpression::CaseInsensitiveOption);
  const QString lineBreak = QStringLiteral("\n\r");
  // Texts are rewritten in file order, so a reference to an earlier key gets that key's finished
  // text and a reference to a later key gets its raw text: with A="x$B$", B="y$C$", C="z", A
  // becomes "xy$C$" and B becomes "yz".
  for (const QString& key : FOrder) {
    QString text = FTexts.value(key);
    text.replace(QLatin1String("\\n"), lineBreak);
    if (text.contains(QLatin1Char('$'))) {
      // Matches are taken from the text as it was before any replacement; a
      // referenced text is used as it stands at this moment.
      const QString original = text;
      auto it = reference.globalMatch(original);
      while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The captured name is looked up with exact letter case; an unknown name leaves the
        // reference in the text.
        const auto found = FTexts.constFind(m.captured(1));
        if (found == FTexts.constEnd()) continue;
        // Texts that refer to each other in a chain would double with each
        // link: a reference that would take the text beyond any real one
        // stays as it is written.
        const qsizetype grown =
            text.size() + text.count(m.captured(0)) * (found->size() - m.captured(0).size());
        // Example: a 100-character text holding "$A$" twice, where A is 20 characters long, would
        // grow to 100 + 2 × 17 = 134.
        if (grown > kMaxExpandedText) continue;
        text.replace(m.captured(0), *found);
      }
    }
    FTexts.insert(key, text);
  }
}

QString TLanguageTable::Translate(const QString& key) const {
  if (key.isEmpty()) throw ELanguageError(QStringLiteral("Key cannot be an empty string"));
  const auto it = FTexts.constFind(key);
  if (it == FTexts.constEnd())
    throw ELanguageError(QStringLiteral("Key \"%1\" not found").arg(key));
  return *it;
}

QString TLanguageTable::TranslateCaption(const QString& text) const {
  if (!text.startsWith(QLatin1Char('#'))) return QString();
  const auto it = FTexts.constFind(text.mid(1));
  return it == FTexts.constEnd() ? QString() : *it;
}

QString TLanguageTable::Format(const QString& key, const QVariantList& args) const {
  return FormatText(Translate(key), args);
}

QStringList TLanguageTable::Languages(const QString& path) {
  return TIniFile(path).Sections();
}

TLanguageTable& LanguageTable() {
  static TLanguageTable table;
  return table;
}

void LoadLanguage(const QString& language) {
  TAppCore& core = AppCore();
  core.Settings.Set(TSettingKey::Language, language);
  LanguageTable().LoadFile(core.Folders.CommonFolder + QStringLiteral("Lang.ini"), language);
}

QString Translate(const QString& key) {
  return LanguageTable().Translate(key);
}
bool HasKey(const QString& key) {
  return LanguageTable().HasKey(key);
}
QString TranslateOrKey(const QString& key) {
  return HasKey(key) ? Translate(key) : key;
}
QString TranslateCaption(const QString& text) {
  return LanguageTable().TranslateCaption(text);
}
QString TranslateFormat(const QString& key, const QVariantList& args) {
  return LanguageTable().Format(key, args);
}
