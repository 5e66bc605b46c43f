// Every store the program writes, its writer killed at random moments: the
// file afterwards is the old or the new one, complete, never a torn one.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "StoreVersions.h"

namespace {

const QString kWriter = QStringLiteral(QUARN_BUILD_DIR "/tests/store_write_loop");

TEST(StoreKill, AKilledWriterLeavesTheOldOrTheNewFileOfEveryStore) {
  const struct {
    const char* Store;
    const char* File;
  } stores[] = {
      {"prefs", "prefs.ini"},           {"tabstate", "EBayFrame.ini"},
      {"history", "SearchHistory.xml"}, {"savedsearches", "SearchFavorites.xml"},
      {"listed", "ListedItems.txt"},    {"watchlist", "FavoriteItems.txt"},
  };
#ifdef QUARN_STORE_KILL_ROUNDS
  constexpr int kRounds = QUARN_STORE_KILL_ROUNDS;
#else
  constexpr int kRounds = 100;
#endif
  for (const auto& s : stores) {
    SCOPED_TRACE(s.File);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(s.File));
    const StoreVersions::TStore& store = StoreVersions::Stores().at(s.Store);
    // The previous session's file: from here on a cut or empty file is a loss.
    ASSERT_TRUE(store.Write(path, QLatin1Char('a')));
    ASSERT_EQ(store.Check(path), QString()) << "the check itself";
    int killedWhileWriting = 0;
    for (int round = 0; round < kRounds; ++round) {
      QProcess writer;
      writer.setReadChannel(QProcess::StandardError);
      writer.start(kWriter, {path, QLatin1String(s.Store), QStringLiteral("loop")});
      ASSERT_TRUE(writer.waitForStarted());
      // From its first write on (the program's start is not what is tested).
      QByteArray progress;
      while (!progress.contains('w') && writer.waitForReadyRead(10000))
        progress += writer.readAllStandardError();
      QThread::usleep(QRandomGenerator::global()->bounded(40000));
      ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
      writer.waitForFinished();
      progress += writer.readAllStandardError();
      if (progress.endsWith('w')) ++killedWhileWriting;
      const QString fault = store.Check(path);
      ASSERT_TRUE(fault.isEmpty()) << "round " << round << ": " << qPrintable(fault);
    }
    // The kills met writes in progress, not only the moments between them.
    EXPECT_GT(killedWhileWriting, kRounds / 2);
  }
}

}  // namespace
