/*
 * Builds the fixed start-up sequence of numbered steps and runs it. The constructor registers
 * every step with its status key, then attaches the core's own actions: reset, version, user
 * agents and API defaults, formats, folders, two settings passes, the first-run decision,
 * language, the XML check and session settings. Other code adds actions to the remaining steps
 * through AddAction before Run. Status keys reach OnStatus through TranslateOrKey, and
 * core.StartupAborted is the stop flag checked after every action.
 */
#include "core/app/StartupSequence.h"

#include <QDir>
#include <exception>

#include "core/app/AppCore.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Prefs.h"
#include "core/app/QuarnLib.h"

// The steps exist as soon as construction ends, so AddAction can target any step number right
// away.
TStartupSequence::TStartupSequence(Options options) : FOptions(std::move(options)) {
  BuildSteps();
}

void TStartupSequence::BuildSteps() {
  static const struct {
    int Number;
    const char* Key;
  } kSteps[] = {{1, ""},
                {2, ""},
                {3, ""},
                {4, ""},
                {5, ""},
                {6, ""},
                {7, ""},
                {8, ""},
                {9, ""},
                {10, ""},
                {11, ""},
                {12, ""},
                {13, ""},
                {14, ""},
                {15, ""},
                {16, ""},
                {17, ""},
                {18, "NAG_LOGON"},
                {19, ""},
                {20, "NAG_REGEX"},
                {21, "NAG_MODULES"},
                {22, "NAG_INTERFACE_CREATE"},
                {23, "NAG_URL_SCHEMA"},
                {24, "NAG_TIME"},
                {25, "NAG_LOAD_LISTED_ITEMS"},
                {26, "NAG_LOAD_SEARCH_HISTORY"},
                {27, "NAG_LOAD_VIEWED_ITEMS"},
                {28, "NAG_LOAD_FAVORITE_ITEMS"},
                {29, "NAG_LOAD_SEARCH_FAVORITES"},
                {30, "NAG_SESSION_RESTORE"},
                {31, "NAG_COMPLETE"}};
  // Steps run in this table's order, not by number; a step with an empty key leaves the previous
  // status text on the boot screen.
  for (const auto& s : kSteps)
    FSequence.AddStep(s.Number, QLatin1String(s.Key));

  TAppCore& core = AppCore();
  // Cleared first, so a flag left by an earlier failed run cannot stop this one at the first
  // ShouldStop check.
  FSequence.AddAction(1, [&core] { core.StartupAborted = false; });
  FSequence.AddAction(2, [&core] { core.Version = TVersionInfo::Current(); });
  FSequence.AddAction(5, [&core] {
    core.ModuleUserAgent = QStringLiteral("Quarn-Client ") + core.Version.VersionString;
    // Built-in URLs only fill values still empty, so anything set on the core before Run is kept.
    if (core.ApiBaseUrl.isEmpty()) core.ApiBaseUrl = QLatin1String(kBuiltInApiBaseUrl);
    if (core.ShoppingApiUrl.isEmpty()) core.ShoppingApiUrl = QLatin1String(kBuiltInShoppingApiUrl);
  });
  FSequence.AddAction(6, [&core] { core.Formats = TFixedFormats(); });
  FSequence.AddAction(8, [this, &core] {
    const QString temp =
        FOptions.TempFolder.isEmpty() ? QuarnLib::TempFolder() : FOptions.TempFolder;
    core.Folders = TFolders::Locate(FOptions.ProgramFolder, temp, FOptions.DataFolder);
  });
  FSequence.AddAction(9, [this, &core] {
    // Made now, so the first-run wizard can write; told once the language is there.
    FFolderProblems = core.Folders.Prepare();
  });
  FSequence.AddAction(10, [&core] { core.Settings.Reset(core.Folders.SfxFolder); });
  FSequence.AddAction(11, [&core] {
    const TIniFile ini(core.Folders.PrefsFile);
    core.Settings.Read(ini, TSettingPass::First);
    core.LocalCatVersion = Prefs::ReadCatVersion(ini);
  });
  FSequence.AddAction(12, [this, &core] {
    core.Arguments = FOptions.Arguments;
    core.FirstRunWizardNeeded =
        Prefs::NeedsFirstRunWizard(TIniFile(core.Folders.PrefsFile), FOptions.Arguments);
  });
  FSequence.AddAction(13, [this, &core] {
    // The table is emptied before either branch, so the wizard or LoadLanguage fills it from
    // scratch; without a RunWizard the configured language is loaded even when the wizard is
    // needed.
    LanguageTable().Clear();
    if (core.FirstRunWizardNeeded && RunWizard) {
      RunWizard();
    } else {
      LoadLanguage(core.Settings.Config().Language);
    }
  });
  FSequence.AddAction(14, [this, &core] {
    if (QuarnLib::IsXmlComponentUsable()) return;
    if (OnXmlMissing) OnXmlMissing();
    // ShouldStop reads this flag after the action, so the run ends here and Run returns false.
    core.StartupAborted = true;
  });
  FSequence.AddAction(16, [&core] {
    core.Settings.SetUserAgent(Prefs::UserAgentFor(core.Version.VersionString));
    core.Settings.Read(TIniFile(core.Folders.PrefsFile), TSettingPass::Second);
  });
  FSequence.AddAction(
      30, [&core] { core.Settings.Read(TIniFile(core.Folders.PrefsFile), TSettingPass::Session); });

  FSequence.OnStatus = [this](const QString& key) {
    if (OnStatus) OnStatus(TranslateOrKey(key));
  };
  FSequence.ShouldStop = [&core] { return core.StartupAborted; };
}

bool TStartupSequence::Run() {
  FError.clear();
  try {
    // A false result means ShouldStop ended the run; like an exception it falls through to mark
    // the start aborted, but FError stays empty.
    if (FSequence.Run()) return true;
  } catch (const std::exception& e) {
    // An error ends the sequence at its step. The program then ends without
    // writing anything, exactly like an aborted start.
    FError = QString::fromUtf8(e.what());
  }
  AppCore().StartupAborted = true;
  return false;
}
