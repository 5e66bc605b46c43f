/*
 * Works out where the program reads its shipped data and writes its user files, in one of two
 * layouts, then checks that the folders it writes into can be used. Locate chooses: a program
 * folder that holds settings/ gets Build's portable layout, with everything below the program
 * folder except the cache, which goes in the temporary-files folder. Any other program folder gets
 * the installed layout: shipped data under a data folder, user files under the XDG base folders
 * read through the given environment. Prepare is run on the result, and each problem it returns is
 * turned into a message by ProblemText.
 */
#include "core/app/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>

#include "core/app/LanguageTable.h"

// Separators become '/' first, so "C:\data" gives "C:/data/"; an empty path gives "/".
QString WithTrailingSlash(const QString& path) {
  QString p = QDir::fromNativeSeparators(path);
  if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
  return p;
}

QString TFolders::CacheFolderIn(const QString& tempFolder) {
  return WithTrailingSlash(tempFolder) + QStringLiteral("Quarn/");
}

// absolutePath resolves a relative program folder against the current folder; DataFolder,
// ModulesFolder, FragmentFolder and UpdateFolder all reuse folders already inside the program
// folder.
TFolders TFolders::Build(const QString& programFolder, const QString& tempFolder) {
  TFolders f;
  f.ProgramFolder = WithTrailingSlash(QDir(programFolder).absolutePath());
  f.DataFolder = f.ProgramFolder;
  f.SettingsFolder = f.ProgramFolder + QStringLiteral("settings/");
  f.GfxFolder = f.ProgramFolder + QStringLiteral("gfx/");
  f.SfxFolder = f.ProgramFolder + QStringLiteral("sfx/");
  f.CommonFolder = f.ProgramFolder + QStringLiteral("common/");
  f.SiteDataFolder = f.ProgramFolder + QStringLiteral("SiteData/");
  f.CacheFolder = CacheFolderIn(tempFolder);
  f.PrefsFile = f.SettingsFolder + QStringLiteral("prefs.ini");
  f.ModulesFolder = f.CommonFolder;
  f.FragmentFolder = f.SiteDataFolder;
  f.UpdateFolder = f.ProgramFolder;
  return f;
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// default below the home folder.
QString XdgFolder(const TFolders::TEnvironment& env, const char* name, const char* fallback) {
  // A relative value is ignored: XDG_CONFIG_HOME=cfg gives $HOME/.config/ as if it were unset; an
  // empty HOME falls back to Qt's home path.
  const QString value = env(name);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return WithTrailingSlash(value);
  QString home = env("HOME");
  if (home.isEmpty()) home = QDir::homePath();
  return WithTrailingSlash(home) + QLatin1String(fallback);
}

}  // namespace

TFolders TFolders::Locate(const QString& programFolder, const QString& tempFolder,
                          const QString& dataFolder, const TEnvironment& environment) {
  // The settings/ test runs before any environment lookup, so a portable copy never touches the
  // XDG folders.
  const QString program = WithTrailingSlash(QDir(programFolder).absolutePath());
  if (QFileInfo(program + QStringLiteral("settings")).isDir())
    return Build(programFolder, tempFolder);

  // Without a test environment the real process environment is read.
  const TEnvironment env =
      environment ? environment : [](const char* name) { return qEnvironmentVariable(name); };
  TFolders f;
  f.Installed = true;
  f.ProgramFolder = program;
  QString data = dataFolder;
  // An explicit dataFolder wins; else /usr/bin/ gives /usr/share/quarn, and QUARN_DATA_DIR is used
  // only when that folder does not exist.
  if (data.isEmpty()) {
    // Beside the executable's prefix, so that an installed tree can move;
    // else where the build installs it.
    data = QDir::cleanPath(program + QStringLiteral("../share/quarn"));
#ifdef QUARN_DATA_DIR
    if (!QFileInfo(data).isDir()) data = QStringLiteral(QUARN_DATA_DIR);
#endif
  }
  data = WithTrailingSlash(data);
  f.DataFolder = data;
  f.CommonFolder = data + QStringLiteral("common/");
  f.SiteDataFolder = data + QStringLiteral("SiteData/");
  f.GfxFolder = data + QStringLiteral("gfx/");
  f.SfxFolder = data + QStringLiteral("sfx/");
  // With XDG_CONFIG_HOME unset and HOME=/home/u this is /home/u/.config/quarn/, so PrefsFile is
  // /home/u/.config/quarn/prefs.ini.
  f.SettingsFolder = XdgFolder(env, "XDG_CONFIG_HOME", ".config/") + QStringLiteral("quarn/");
  f.PrefsFile = f.SettingsFolder + QStringLiteral("prefs.ini");
  f.ModulesFolder =
      XdgFolder(env, "XDG_DATA_HOME", ".local/share/") + QStringLiteral("quarn/modules/");
  // Session cache, site-data fragments and updates share one quarn folder below the XDG cache
  // folder.
  const QString cache = XdgFolder(env, "XDG_CACHE_HOME", ".cache/") + QStringLiteral("quarn/");
  f.CacheFolder = cache + QStringLiteral("session/");
  f.FragmentFolder = cache + QStringLiteral("SiteData/");
  f.UpdateFolder = cache;
  return f;
}

QList<TFolders::TProblem> TFolders::Prepare() const {
  using K = TProblem::TKind;
  QList<TProblem> problems;
  for (const QString& folder : {SettingsFolder, ModulesFolder, CacheFolder, FragmentFolder}) {
    if (folder.isEmpty()) continue;
    const QString path = QDir::cleanPath(folder);
    // A file where the folder or one above it should be (an XDG variable
    // that names a file) is named as such.
    QString existing = path;
    // Climbs to the nearest existing ancestor; at the root, cleanPath of "/.." equals the path
    // itself, which ends the loop.
    while (!QFileInfo::exists(existing) && existing != QDir::cleanPath(existing + "/.."))
      existing = QDir::cleanPath(existing + QStringLiteral("/.."));
    if (QFileInfo::exists(existing) && !QFileInfo(existing).isDir()) {
      problems.append({K::NotAFolder, existing});
      continue;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(path)) {
      problems.append({K::NotCreated, path});
      continue;
    }
    // Writable in fact, not only by its mode bits (a read-only mount, a
    // folder of another user, a full disk).
    QFile probe(path + QStringLiteral("/.quarn-write-test-") +
                QUuid::createUuid().toString(QUuid::Id128).left(8));
    const bool ok = probe.open(QIODevice::WriteOnly) && probe.write("x", 1) == 1 && probe.flush();
    probe.close();
    probe.remove();
    if (!ok) problems.append({K::NotWritable, path});
  }
  // Folders below one file are one problem.
  QList<TProblem> once;
  // When XDG_CACHE_HOME names a file, the cache and fragment folders both report that file; it is
  // listed once, with the first problem's kind.
  for (const TProblem& p : problems) {
    if (std::none_of(once.begin(), once.end(), [&](const TProblem& o) { return o.Path == p.Path; }))
      once.append(p);
  }
  return once;
}

// The language table's text is used only when its key is loaded, so a problem found before
// Lang.ini is read still gets the English text with the path in place of %s.
QString TFolders::ProblemText(const TProblem& problem) {
  using K = TProblem::TKind;
  struct TText {
    const char* Key;
    const char* English;
  };
  const TText text = problem.Kind == K::NotAFolder
                         ? TText{"MSG_FOLDER_IS_A_FILE", "%s is a file, not a folder."}
                     : problem.Kind == K::NotCreated
                         ? TText{"MSG_FOLDER_NOT_CREATED", "The folder %s cannot be created."}
                         : TText{"MSG_FOLDER_NOT_WRITABLE", "The folder %s cannot be written to."};
  const QString key = QLatin1String(text.Key);
  if (HasKey(key)) return TranslateFormat(key, {problem.Path});
  return QString::fromLatin1(text.English).replace(QStringLiteral("%s"), problem.Path);
}
