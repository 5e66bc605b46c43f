// Ending the program from outside: a termination signal in the middle of a
// search, as at logout or from kill, keeps what closing the window keeps;
// files that cannot be written are named, not lost silently.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <csignal>

#include "core/app/IniFile.h"
#include "core/app/TerminationSignals.h"
#include "core/app/TextList.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchActionList.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"

namespace {

class ShutdownTest : public SearchTabFixture {
 protected:
  // Every test here starts the program with these same arguments; the first two tests then drive
  // its window in this process.
  void Start() { StartProgram({"--port", "0", "--seed", "1", "--clock-speed", "0"}); }
};

TEST_F(ShutdownTest, ATerminationSignalInTheMiddleOfASearchKeepsEverything) {
  Start();
  TTerminationSignals signals;
  ASSERT_TRUE(signals.Installed());
  // EndOnRequest is given the handler before the search begins, so the program ends itself once
  // the signal is seen.
  Form->EndOnRequest(signals);
  TEBayFrame* tab = Form->CurrentSearchTab();
  Search(tab, QStringLiteral("neu"));
  // At least 20 listings must be in while Busy is still true, so the signal arrives during the
  // search and not after it.
  ASSERT_TRUE(WaitFor([&] { return tab->Items()->Count() >= 20; })) << "no listings came";
  ASSERT_TRUE(tab->Busy()) << "the search should still run";
  // Each listing shown before the signal is recorded here; every one of them must turn up in
  // ListedItems.txt after the close-down.
  QSet<QString> listed;
  for (int i = 0; i < tab->Items()->Count(); ++i)
    listed.insert(QString::fromLatin1(tab->Items()->Items(i)->ItemID()));

  // std::raise returns 0 when the signal was delivered; Received then reports it, and the wait
  // allows up to 10 seconds for that.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return signals.Received() == SIGTERM; }, 10000));
  // An empty failure list means the close-down wrote every file; any failures are printed one per
  // line.
  EXPECT_TRUE(Form->CloseDownFailures().isEmpty())
      << qPrintable(Form->CloseDownFailures().join('\n'));

  const TIniFile prefs(Folder.File(QStringLiteral("settings/prefs.ini")));
  EXPECT_EQ(prefs.ReadString(QStringLiteral("Application"), QStringLiteral("Language"), {}),
            QStringLiteral("English"));
  // The default of 0 makes a missing Width key fail the check, so a positive value proves the
  // width was written.
  EXPECT_GT(prefs.ReadInteger(QStringLiteral("Application"), QStringLiteral("Width"), 0), 0);
  TSearchActionList history;
  ASSERT_TRUE(history.LoadFromFile(Folder.File(QStringLiteral("settings/SearchHistory.xml"))));
  // Only the one search for "neu" was run, so the saved history holds exactly one action.
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.Items(0)->Caption(), QStringLiteral("neu"));
  // The cap of a million lines is far above the listings shown, so no kept ID is cut off.
  const QStringList kept =
      TextList::Load(Folder.File(QStringLiteral("settings/ListedItems.txt")), 1000000);
  const QSet<QString> keptSet(kept.begin(), kept.end());
  for (const QString& id : listed)
    EXPECT_TRUE(keptSet.contains(id)) << qPrintable(id) << " was listed but not kept";
  // A window closed after that writes nothing more.
  Form->close();
}

TEST_F(ShutdownTest, FilesThatCannotBeWrittenAtTheCloseAreNamed) {
  Start();
  QStringList warnings;
  // The warning text is collected instead of being shown to the user, so the test can read which
  // files it names.
  Form->WarnUser = [&](const QString& text) { warnings << text; };
  Search(Form->CurrentSearchTab(), QStringLiteral("neu"));
  // Waiting until the search ends keeps the close from overlapping a running search; only the
  // unwritable folder should make it fail.
  ASSERT_TRUE(WaitFor([&] { return !Form->CurrentSearchTab()->Busy(); }));
  // The settings folder goes and a file takes its place (a full or lost disk
  // fails the same way): nothing can be written there any more.
  const QString settings = Folder.File(QStringLiteral("settings"));
  // The settings directory is removed and an empty file is created under its name, so no file can
  // be written beneath that path.
  ASSERT_TRUE(QDir(settings).removeRecursively());
  QFile blocker(settings);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Form->close();
  // All three failed files are reported in a single warning, which must name each of them.
  ASSERT_EQ(warnings.size(), 1);
  for (const char* file : {"prefs.ini", "SearchHistory.xml", "ListedItems.txt"})
    EXPECT_TRUE(warnings[0].contains(QLatin1String(file))) << file << "\n"
                                                           << qPrintable(warnings[0]);
  EXPECT_FALSE(Form->CloseDownFailures().isEmpty());
}

// The real program, started as a user would, ended by SIGTERM.
TEST_F(ShutdownTest, TheProgramEndsCleanlyOnSigterm) {
  // The real program runs as a separate process, against a sandbox process it reaches through the
  // sandbox's address.
  auto sandbox = std::make_unique<SandboxProcess>(
      std::vector<std::string>{"--port", "0", "--seed", "1", "--clock-speed", "0"});
  ASSERT_TRUE(sandbox->Running());
  // The real program reads these files from its program folder, so they are copied there from the
  // source and build trees.
  for (const char* file : {"common/Lang.ini", "common/galleryTemplate.html"})
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/") + QLatin1String(file),
                Folder.File(QLatin1String(file)));
  for (const char* file : {"gfx/no_pix.gif", "sfx/Alarm.wav", "common/CountryList.xml"})
    QFile::copy(QStringLiteral(QUARN_BUILD_DIR "/") + QLatin1String(file),
                Folder.File(QLatin1String(file)));
  Folder.Write(QStringLiteral("settings/prefs.ini"),
               "[Application]\nLanguage=English\n[Connection]\n[Network]\n");
  const QString base = QString::fromStdString(sandbox->Address());
  QProcess quarn;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the window run without a display; TMPDIR points into the test
  // folder, so the cache check at the end looks in a place this test controls.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("TMPDIR"), Folder.TempPath());
  quarn.setProcessEnvironment(env);
  quarn.setProcessChannelMode(QProcess::MergedChannels);
  quarn.start(QStringLiteral(QUARN_BUILD_DIR "/quarn"),
              {QStringLiteral("--program-folder"), Folder.Path(), QStringLiteral("--shopping-url"),
               base + QStringLiteral("shopping?"), QStringLiteral("--api-base"), base});
  ASSERT_TRUE(quarn.waitForStarted());
  QByteArray output;
  // Merged output is read in 100 ms steps for up to 60 seconds, until the program prints "is
  // running" or exits; an early exit fails the next check.
  ASSERT_TRUE(WaitFor(
      [&] {
        quarn.waitForReadyRead(100);
        output += quarn.readAll();
        return output.contains("is running") || quarn.state() == QProcess::NotRunning;
      },
      60000))
      << output.constData();
  ASSERT_EQ(quarn.state(), QProcess::Running) << output.constData();
  ::kill(static_cast<pid_t>(quarn.processId()), SIGTERM);
  ASSERT_TRUE(quarn.waitForFinished(30000)) << "the program did not end";
  output += quarn.readAll();
  // A normal exit with code 0 shows the program handled SIGTERM and shut down by itself, rather
  // than being ended by the signal's default action.
  EXPECT_EQ(quarn.exitStatus(), QProcess::NormalExit) << output.constData();
  EXPECT_EQ(quarn.exitCode(), 0) << output.constData();
  const TIniFile prefs(Folder.File(QStringLiteral("settings/prefs.ini")));
  EXPECT_GT(prefs.ReadInteger(QStringLiteral("Application"), QStringLiteral("Width"), 0), 0)
      << "the close-down did not write prefs.ini";
  // The run's Quarn folder under TMPDIR must be gone after the close-down.
  EXPECT_FALSE(QDir(Folder.TempPath() + QStringLiteral("/Quarn")).exists())
      << "the run's cache stays";
}

}  // namespace
