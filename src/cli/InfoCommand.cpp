// "quarn-cli info": where a program folder's files are and what its settings say.
#include <QCoreApplication>
#include <cstdio>

#include "cli/CliCommand.h"
#include "core/app/AppCore.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Prefs.h"
#include "core/app/QuarnLib.h"
#include "core/app/Settings.h"

namespace {

int RunInfo(const QStringList& args) {
  // The program folder given, else quarn-cli's own (an installed one finds
  // the installed layout and the user's XDG folders).
  const QString folder = args.isEmpty() ? QCoreApplication::applicationDirPath() : args.first();
  const TFolders f = TFolders::Locate(folder, QuarnLib::TempFolder());
  TSettings settings;
  settings.Reset(f.SfxFolder);
  const TIniFile prefs(f.PrefsFile);
  // What the program would fix in the file is said on stderr, as it logs it.
  settings.Read(prefs, TSettingPass::First);
  settings.Read(prefs, TSettingPass::Second);
  const TConfigTable& config = settings.Config();
  const TNetworkSettings& net = settings.Network();
  const QString lang = f.CommonFolder + QStringLiteral("Lang.ini");
  std::printf("program folder   %s\n", qPrintable(f.ProgramFolder));
  std::printf("settings         %s%s\n", qPrintable(f.PrefsFile),
              prefs.Sections().isEmpty() ? " (missing or empty)" : "");
  std::printf("layout           %s\n", f.Installed ? "installed (XDG folders)" : "program folder");
  std::printf("data             %s\n", qPrintable(f.CommonFolder));
  std::printf("cache folder     %s\n", qPrintable(f.CacheFolder));
  std::printf("language         %s (file offers: %s)\n", qPrintable(config.Language),
              qPrintable(TLanguageTable::Languages(lang).join(QStringLiteral(", "))));
  std::printf("default site     %d\n", config.DefaultSiteID);
  std::printf("connections      %d at once, %d new per 5 s\n", net.MaxConcurentConnections,
              net.MaxNewConnectionsIn5Sec);
  std::printf("proxy            %s\n",
              net.UseProxy
                  ? qPrintable(net.ProxyServer + QLatin1Char(':') + QString::number(net.ProxyPort))
                  : "none");
  std::printf("first-run wizard %s\n",
              Prefs::NeedsFirstRunWizard(prefs, {}) ? "needed" : "not needed");
  return 0;
}

const TCliCommand::Registrar kRegistrar({"info", "show a program folder's paths and settings",
                                         "[PROGRAM_FOLDER]", RunInfo});

}  // namespace
