// Where the program keeps its files: a program folder of its own, or an
// installed program with the XDG folders; and folders it cannot write into.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "core/app/Folders.h"

namespace {

// Turns a fixed map into the environment lookup that Locate takes. Each case then sees only the
// variables it lists, and an unlisted name yields an empty QString.
TFolders::TEnvironment Environment(std::map<std::string, QString> values) {
  return [values](const char* name) {
    const auto it = values.find(name);
    return it == values.end() ? QString() : it->second;
  };
}

// A settings folder beside the program means the program is not installed. All files then stay
// under the program folder, and modules share the common folder. XDG_CONFIG_HOME is ignored, and
// the cache goes into a subfolder of the temporary folder passed second.
TEST(Folders, AProgramFolderWithSettingsKeepsEverythingInside) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("settings")));
  const TFolders f = TFolders::Locate(dir.path(), QStringLiteral("/tmp/t"), QString(),
                                      Environment({{"XDG_CONFIG_HOME", "/elsewhere"}}));
  const QString p = dir.path() + QLatin1Char('/');
  EXPECT_FALSE(f.Installed);
  EXPECT_EQ(f.SettingsFolder, p + QStringLiteral("settings/"));
  EXPECT_EQ(f.PrefsFile, p + QStringLiteral("settings/prefs.ini"));
  EXPECT_EQ(f.CommonFolder, p + QStringLiteral("common/"));
  EXPECT_EQ(f.ModulesFolder, f.CommonFolder);
  EXPECT_EQ(f.FragmentFolder, p + QStringLiteral("SiteData/"));
  EXPECT_EQ(f.UpdateFolder, p);
  EXPECT_EQ(f.CacheFolder, QStringLiteral("/tmp/t/Quarn/"));
}

// Here the prefix holds bin and share data but no settings folder, so the program counts as
// installed. Read-only data comes from the prefix's share folder, and writable folders come from
// the XDG variables. When a variable is unset, empty or relative, HOME/.config, HOME/.local/share
// and HOME/.cache are used instead.
TEST(Folders, AnInstalledProgramReadsItsDataFromThePrefixAndWritesToTheXdgFolders) {
  const struct {
    const char* Name;
    std::map<std::string, QString> Env;
    const char* Settings;
    const char* Modules;
    const char* Cache;
  } cases[] = {
      {"defaults below home",
       {{"HOME", "/home/ann"}},
       "/home/ann/.config/quarn/",
       "/home/ann/.local/share/quarn/modules/",
       "/home/ann/.cache/quarn/"},
      {"XDG variables",
       {{"HOME", "/home/ann"},
        {"XDG_CONFIG_HOME", "/cfg"},
        {"XDG_DATA_HOME", "/data/"},
        {"XDG_CACHE_HOME", "/c"}},
       "/cfg/quarn/",
       "/data/quarn/modules/",
       "/c/quarn/"},
      {"relative and empty values count as unset",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_CACHE_HOME", ""}},
       "/home/ann/.config/quarn/",
       "/home/ann/.local/share/quarn/modules/",
       "/home/ann/.cache/quarn/"},
  };
  QTemporaryDir prefix;
  ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
  ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("share/quarn/common")));
  // The trailing slash in "/data/" does not double: the result is "/data/quarn/modules/".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFolders f = TFolders::Locate(prefix.path() + QStringLiteral("/bin"),
                                        QStringLiteral("/tmp"), QString(), Environment(c.Env));
    EXPECT_TRUE(f.Installed);
    EXPECT_EQ(f.ProgramFolder, prefix.path() + QStringLiteral("/bin/"));
    EXPECT_EQ(f.CommonFolder, prefix.path() + QStringLiteral("/share/quarn/common/"));
    EXPECT_EQ(f.SiteDataFolder, prefix.path() + QStringLiteral("/share/quarn/SiteData/"));
    EXPECT_EQ(f.SfxFolder, prefix.path() + QStringLiteral("/share/quarn/sfx/"));
    EXPECT_EQ(f.SettingsFolder, QLatin1String(c.Settings));
    EXPECT_EQ(f.PrefsFile, QLatin1String(c.Settings) + QStringLiteral("prefs.ini"));
    EXPECT_EQ(f.ModulesFolder, QLatin1String(c.Modules));
    // The session cache is one level below the XDG cache folder. Fragments sit beside it, and the
    // update folder is the cache folder itself.
    EXPECT_EQ(f.CacheFolder, QLatin1String(c.Cache) + QStringLiteral("session/"));
    EXPECT_EQ(f.FragmentFolder, QLatin1String(c.Cache) + QStringLiteral("SiteData/"));
    EXPECT_EQ(f.UpdateFolder, QLatin1String(c.Cache));
  }
}

// Prepare creates the folders that are missing and returns one problem for each folder it cannot
// use. A path that exists as a file counts as NotAFolder, and a folder that cannot be made counts
// as NotCreated.
TEST(Folders, TheFirstStartMakesItsFoldersAndNamesTheOnesItCannotUse) {
  QTemporaryDir home;
  const QString h = home.path();
  // The configuration variable names a file; the cache lies where nobody,
  // not even the administrator, can make a folder.
  QFile file(h + QStringLiteral("/cfg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const TFolders f =
      TFolders::Locate(h + QStringLiteral("/bin"), QString(), h + QStringLiteral("/share"),
                       Environment({{"HOME", h},
                                    {"XDG_CONFIG_HOME", h + QStringLiteral("/cfg")},
                                    {"XDG_DATA_HOME", h + QStringLiteral("/new/data")},
                                    {"XDG_CACHE_HOME", QStringLiteral("/proc/self/fdinfo")}}));
  const QList<TFolders::TProblem> problems = f.Prepare();
  EXPECT_TRUE(QDir(h + QStringLiteral("/new/data/quarn/modules")).exists())
      << "a missing XDG folder is made";
  using K = TFolders::TProblem::TKind;
  // There are exactly three problems, in this order: the configuration path, then the session and
  // SiteData folders under the cache. The data folder is made and reports nothing.
  ASSERT_EQ(problems.size(), 3);
  EXPECT_EQ(problems[0].Kind, K::NotAFolder);
  EXPECT_EQ(problems[0].Path, h + QStringLiteral("/cfg"));
  EXPECT_EQ(problems[1].Kind, K::NotCreated);
  EXPECT_EQ(problems[1].Path, QStringLiteral("/proc/self/fdinfo/quarn/session"));
  EXPECT_EQ(problems[2].Path, QStringLiteral("/proc/self/fdinfo/quarn/SiteData"));
  // Each problem's message must contain its path, so the user can tell which folder failed.
  for (const auto& p : problems)
    EXPECT_TRUE(TFolders::ProblemText(p).contains(p.Path));
  // A folder that is all there is fine.
  EXPECT_TRUE(TFolders::Build(h, h).Prepare().isEmpty());
}

}  // namespace
