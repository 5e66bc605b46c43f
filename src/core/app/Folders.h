#pragma once

#include <QList>
#include <QString>
#include <functional>

// The folder set of an installation. Every path ends in "/".
//
// Two layouts:
// - a program folder of its own (the build folder, a portable copy): the
//   executable beside common/, SiteData/, gfx/, sfx/ and settings/, which
//   holds the user's files; recognised by its settings/ folder;
// - an installed program: the executable in <prefix>/bin, the shipped data
//   read from <prefix>/share/quarn, the user's files in the XDG folders:
//   settings in $XDG_CONFIG_HOME/quarn (~/.config/quarn), the downloaded
//   script modules in $XDG_DATA_HOME/quarn/modules (~/.local/share/quarn),
//   the cache in $XDG_CACHE_HOME/quarn (~/.cache/quarn).
struct TFolders {
  QString ProgramFolder;   // the executable's folder
  QString DataFolder;      // the shipped data: common/, SiteData/, help/ ...
  QString SettingsFolder;  // prefs.ini and the user's lists
  QString GfxFolder;
  QString SfxFolder;       // the default alarm sound
  QString CommonFolder;    // Lang.ini, CountryList.xml, page templates
  QString SiteDataFolder;  // Categories.xml
  QString CacheFolder;     // pictures and pages of this run; deleted at close
  QString PrefsFile;
  QString ModulesFolder;   // the script modules, downloaded at log-on
  QString FragmentFolder;  // the per-site cuts of Categories.xml (made when needed)
  QString UpdateFolder;    // where a downloaded update is kept
  bool Installed = false;

  // The portable layout of a program folder and a temporary-files folder.
  static TFolders Build(const QString& programFolder, const QString& tempFolder);
  // The cache folder inside a temporary-files folder.
  static QString CacheFolderIn(const QString& tempFolder);

  // Reads an environment variable (tests give their own).
  using TEnvironment = std::function<QString(const char* name)>;
  // The layout of a program folder: portable when it holds settings/, else
  // installed (dataFolder: where the shipped data lies; empty: the program
  // folder's ../share/quarn). tempFolder is the portable layout's.
  static TFolders Locate(const QString& programFolder, const QString& tempFolder,
                         const QString& dataFolder = QString(), const TEnvironment& env = {});
  // A folder the program writes into that it cannot use.
  struct TProblem {
    enum class TKind { NotAFolder, NotCreated, NotWritable } Kind;
    QString Path;
  };
  // Creates the folders the program writes into (settings, modules, cache,
  // fragments) and tries a write in each; what cannot be used.
  QList<TProblem> Prepare() const;
  // A problem as the user reads it (the language table's text when loaded).
  static QString ProblemText(const TProblem& problem);
};

// Appends "/" unless the path already ends in one.
QString WithTrailingSlash(const QString& path);
