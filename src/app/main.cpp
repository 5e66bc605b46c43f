// Program entry: window font, boot screen, main window (whose creation runs the
// start-up sequence), message loop; closing the main window runs the
// close-down sequence.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/app/AppCore.h"
#include "core/app/Folders.h"
#include "core/app/TerminationSignals.h"
#include "core/app/VersionInfo.h"
#include "gui/app/NagScreen.h"
#include "gui/app/QuarnApplication.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/app/SingleInstanceGuard.h"
#include "gui/common/QuarnLibGui.h"

namespace {

void PrintUsage() {
  std::puts(
      "Usage: quarn [setup] [options]\n"
      "\n"
      "  setup                 run the first-run wizard (in any letter case)\n"
      "  --shopping-url URL    Shopping API endpoint (also QUARN_SHOPPING_URL)\n"
      "  --api-base URL        maker's API server, ending in / (also QUARN_API_BASE)\n"
      "  --program-folder DIR  use DIR as the program folder instead of the executable's\n"
      "                        (a folder with a settings/ folder keeps everything inside;\n"
      "                        else the settings live in ~/.config/quarn)\n"
      "  --version             print the version and exit\n"
      "  --help                print this text and exit");
  // The manual of the program started, as the help button opens it.
  const QFileInfo program(QStringLiteral("/proc/self/exe"));
  const TFolders folders =
      TFolders::Locate(program.canonicalFilePath().section(QLatin1Char('/'), 0, -2), QString());
  std::printf(
      "\nThe manual: %shelp/Quarn_en.html (in German: Quarn_de.html beside it);\n"
      "the help button in the window opens it.\n",
      qPrintable(folders.DataFolder));
}

struct CommandLine {
  QStringList Positional;
  QString ShoppingUrl = qEnvironmentVariable("QUARN_SHOPPING_URL");
  QString ApiBase = qEnvironmentVariable("QUARN_API_BASE");
  QString ProgramFolder;
  bool Version = false;
  bool Help = false;
  QString Error;
};

// Read before the application object exists: a second instance, --help and
// --version end without starting a window system.
CommandLine ParseCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption shoppingUrl(QStringLiteral("shopping-url"), QString(),
                                       QStringLiteral("URL"));
  const QCommandLineOption apiBase(QStringLiteral("api-base"), QString(), QStringLiteral("URL"));
  const QCommandLineOption programFolder(QStringLiteral("program-folder"), QString(),
                                         QStringLiteral("DIR"));
  const QCommandLineOption version(QStringLiteral("version"));
  const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
  parser.addOptions({shoppingUrl, apiBase, programFolder, version, help});
  CommandLine cl;
  if (!parser.parse(arguments)) {
    cl.Error = parser.errorText();
    return cl;
  }
  cl.Positional = parser.positionalArguments();
  if (parser.isSet(shoppingUrl)) cl.ShoppingUrl = parser.value(shoppingUrl);
  if (parser.isSet(apiBase)) cl.ApiBase = parser.value(apiBase);
  cl.ProgramFolder = parser.value(programFolder);
  cl.Version = parser.isSet(version);
  cl.Help = parser.isSet(help);
  return cl;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine cl = ParseCommandLine(argc, argv);
  if (!cl.Error.isEmpty()) {
    std::fprintf(stderr, "quarn: %s\n", qPrintable(cl.Error));
    PrintUsage();
    return 2;
  }
  if (cl.Help) {
    PrintUsage();
    return 0;
  }
  if (cl.Version) {
    const TVersionInfo v = TVersionInfo::Current();
    std::printf("Quarn %s%s\n", qPrintable(v.DisplayedVersion()), qPrintable(v.BetaText()));
    return 0;
  }

  TQuarnApplication::PrepareWebEngine();
  TQuarnApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quarn"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quarn"));
  // The desktop entry and the icon theme know the program by its id.
  QGuiApplication::setDesktopFileName(QStringLiteral("app.quarn.Quarn"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.quarn.Quarn"),
                                               QIcon(QStringLiteral(":/icons/quarn.svg"))));
  QApplication::setFont(QuarnLibGui::ChooseWindowFont());

  const QString programFolder =
      cl.ProgramFolder.isEmpty() ? QApplication::applicationDirPath() : cl.ProgramFolder;

  // A second instance ends before its start-up runs.
  TSingleInstanceGuard guard(programFolder);
  if (!guard.Acquire()) {
    QMessageBox::information(nullptr, QStringLiteral("Quarn"), TSingleInstanceGuard::Message());
    return 0;
  }

  if (!cl.ShoppingUrl.isEmpty()) AppCore().ShoppingApiUrl = cl.ShoppingUrl;
  if (!cl.ApiBase.isEmpty()) AppCore().ApiBaseUrl = cl.ApiBase;

  auto nag = std::make_unique<TNagScreen>();
  nag->show();
  QApplication::processEvents();

  auto window = std::make_unique<TQuarnMainForm>(
      TQuarnMainForm::Options{programFolder, {}, cl.Positional}, nag.get());
  if (!window->RunStartup()) {
    nag.reset();
    if (!window->StartupError().isEmpty())
      QMessageBox::critical(nullptr, QStringLiteral("Quarn"), window->StartupError());
    window.reset();  // writes nothing: the start was aborted
    return 1;
  }
  QObject::connect(&guard, &TSingleInstanceGuard::RaiseRequested, window.get(),
                   &TQuarnMainForm::BringToFront);
  // Asked to end from outside (kill, logout, Ctrl+C, the terminal gone) or by
  // the desktop session: the same close-down as closing the window, then out.
  TTerminationSignals terminations;
  window->EndOnRequest(terminations);
  nag.reset();
  window->show();
  qInfo("Quarn %s is running", qPrintable(AppCore().Version.DisplayedVersion()));

  // For screenshots and smoke tests: QUARN_QUIT_AFTER_MS closes the window,
  // after saving a picture of it to QUARN_SCREENSHOT when that is set.
  bool ok = false;
  const int quitAfter = qEnvironmentVariableIntValue("QUARN_QUIT_AFTER_MS", &ok);
  if (ok && quitAfter > 0) {
    QTimer::singleShot(quitAfter, window.get(), [w = window.get()] {
      const QString shot = qEnvironmentVariable("QUARN_SCREENSHOT");
      if (!shot.isEmpty()) w->grab().save(shot);
      w->close();
    });
  }

  const int rc = app.exec();
  window.reset();
  return rc;
}
