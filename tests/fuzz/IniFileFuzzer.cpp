// Fuzzes the readers of the program's INI files: the input is the bytes of
// prefs.ini, Lang.ini or a tab's state file. They are decoded and read as an
// INI table, written out and read again (the text must not change any more),
// read through every settings reader (prefs.ini's passes, the wizard's page
// values, a result list's columns), changed, and read as a language file
// whose texts are formatted with arguments. Every sanitizer report and every
// exception is a finding, but for the lookup of a key a language lacks.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/app/ConfigEdit.h"
#include "core/app/ConfigTable.h"
#include "core/app/FormatText.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Prefs.h"
#include "core/app/TextCodec.h"
#include "core/search/ItemListColumns.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Fuzz::Fail;

// Keys and sections read at most per input: enough for every reader's keys.
constexpr qsizetype kMaxNames = 64;

void ReadTable(const TIniFile& ini) {
  for (const QString& section : ini.Sections().mid(0, kMaxNames)) {
    if (!ini.SectionExists(section)) Fail("a listed section does not exist");
    for (const QString& key : ini.SectionKeys(section).mid(0, kMaxNames)) {
      if (!ini.ValueExists(section, key)) Fail("a listed key has no value");
      (void)ini.ReadString(section, key, QString()).size();
      (void)ini.ReadInteger(section, key, -1);
      (void)ini.ReadBool(section, key, true);
    }
  }
}

// The table written out and read back: the same table, the same text.
void RoundTrip(const TIniFile& ini) {
  const QString text = ini.ToText();
  TIniFile again;
  again.LoadFromText(text);
  if (again.ToText() != text) Fail("an INI table reads back differently from its own text");
  if (again.Sections() != ini.Sections()) Fail("an INI table's sections change on reading back");
}

void ReadSettings(const TIniFile& ini) {
  TSettings settings;
  settings.Reset(QStringLiteral("/sfx/"));
  for (TSettingPass pass : {TSettingPass::First, TSettingPass::Second, TSettingPass::Session})
    settings.Read(ini, pass);
  // Whatever the file says, every number the program uses is in its range.
  for (const TSettingDef& def : kSettingsTable) {
    const int value = settings.Value(def.Key).toInt();
    if (def.HasRange() && (value < def.Min || value > def.Max)) Fail("a setting outside its range");
  }
  const TConfigTable& config = settings.Config();
  (void)Prefs::ReadCatVersion(ini);
  (void)Prefs::NeedsFirstRunWizard(ini, {});
  const ConfigEdit::TWizardValues wizard =
      ConfigEdit::ReadWizardValues(ini, true, config.Language, config.DefaultSiteID);
  (void)ConfigEdit::CheckWizardProxy(wizard);

  // A result list's columns from a tab's state: a proper display order and
  // widths inside each column's limits, whatever the file says.
  TItemListColumns columns;
  columns.Load(ini);
  std::array<int, TItemListColumns::kCount> order = columns.DisplayOrder();
  std::sort(order.begin(), order.end());
  for (int i = 0; i < TItemListColumns::kCount; ++i) {
    if (order[size_t(i)] != i) Fail("the columns' display order is no order of all columns");
    const int width = columns.Columns[size_t(i)].Width;
    if (width != TItemListColumns::ClampWidth(i, width)) Fail("a column width beyond its limits");
  }
  if (!TItemListColumns::IsValid(columns.SortColumn)) Fail("an unknown sort column was taken");

  // What the program writes at close, on top of the file's other keys.
  TIniFile written = ini;
  settings.Write(written);
  ConfigEdit::WriteWizardValues(written, wizard);
  columns.Save(written);
  RoundTrip(written);
}

void Change(TIniFile ini) {
  const QStringList sections = ini.Sections();
  if (sections.isEmpty()) return;
  const QString& section = sections.first();
  const QStringList keys = ini.SectionKeys(section);
  if (!keys.isEmpty()) {
    ini.WriteString(section, keys.last(), QStringLiteral("changed"));
    if (ini.ReadString(section, keys.last(), QString()) != QLatin1String("changed"))
      Fail("a written value does not read back");
    ini.DeleteKey(section, keys.first());
    if (ini.ValueExists(section, keys.first())) Fail("a deleted key is still there");
  }
  ini.EraseSection(sections.last());
  if (ini.SectionExists(sections.last())) Fail("an erased section is still there");
  RoundTrip(ini);
}

// The bytes as Lang.ini: each language (a few at most) loaded and its texts
// looked up and formatted as the windows do.
void ReadLanguages(const QByteArray& bytes) {
  const QString path = Fuzz::WriteScratch(QStringLiteral("Lang.ini"), bytes);
  const QVariantList args{42, QStringLiteral("Text"), 2.5, qint64(-7), QStringLiteral("%s%d")};
  for (const QString& language : TLanguageTable::Languages(path).mid(0, 3)) {
    TLanguageTable table;
    table.LoadFile(path, language);
    if (table.Count() != table.Keys().size()) Fail("a language's keys and texts differ in number");
    for (const QString& key : table.Keys().mid(0, kMaxNames)) {
      if (!table.HasKey(key)) Fail("a listed key is not in its language");
      try {
        const QString text = table.Translate(key);
        if (table.TranslateCaption(QLatin1Char('#') + key) != text)
          Fail("a caption reference gives another text than its key");
        (void)FormatPlaceholders(text).size();
        (void)table.Format(key, args).size();
        (void)table.Format(key, {}).size();
      } catch (const ELanguageError&) {
        // An empty key cannot be looked up.
        if (!key.isEmpty()) throw;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::Setup();
  Fuzz::ScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TIniFile ini;
  ini.LoadFromText(TextCodec::DecodeText(bytes));
  ReadTable(ini);
  RoundTrip(ini);
  ReadSettings(ini);
  Change(ini);
  ReadLanguages(bytes);
  return 0;
}
