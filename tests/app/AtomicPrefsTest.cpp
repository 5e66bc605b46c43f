// A program killed in the middle of writing prefs.ini or a text list (the
// watch list's store is one) leaves the previous or the new file, never a
// broken one.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>

#include "core/app/IniFile.h"
#include "core/app/TextList.h"

namespace {

struct TWriter {
  const char* Mode;
  const char* File;
  // Writes the previous session's file.
  std::function<bool(const QString& path)> WriteFirst;
  // Whether the file is complete and one of the two versions; a message if not.
  std::function<QString(const QString& path)> Check;
};

QString CheckPrefs(const QString& path) {
  const TIniFile ini(path);
  const QString name =
      ini.ReadString(QStringLiteral("Application"), QStringLiteral("EBayUserName"), {});
  if (name != QString(200000, QLatin1Char('a')) && name != QString(200000, QLatin1Char('b')))
    return QStringLiteral("the user name is cut or mixed: %1 characters").arg(name.size());
  if (ini.ReadInteger(QStringLiteral("Browser"), QStringLiteral("Cascade"), -1) != 0)
    return QStringLiteral("the file's last section is missing");
  return QString();
}

QString CheckList(const QString& path) {
  const QStringList lines = TextList::Load(path, 100000);
  if (lines.size() != 20000) return QStringLiteral("%1 lines").arg(lines.size());
  if (lines.count(lines.first()) != lines.size()) return QStringLiteral("two versions mixed");
  return QString();
}

TEST(AtomicPrefs, KillDuringWriteLeavesACompleteFile) {
  const TWriter writers[] = {
      {"prefs", "prefs.ini",
       [](const QString& path) {
         TIniFile first;
         first.WriteString(QStringLiteral("Application"), QStringLiteral("EBayUserName"),
                           QString(200000, QLatin1Char('a')));
         first.WriteBool(QStringLiteral("Browser"), QStringLiteral("Cascade"), false);
         return first.SaveAs(path);
       },
       CheckPrefs},
      {"list", "FavoriteItems.txt",
       [](const QString& path) {
         return TextList::Save(path, QStringList(20000, QString(10, QLatin1Char('a'))));
       },
       CheckList},
  };
  for (const TWriter& w : writers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(w.File));
    // The previous session's file: from here on an empty or cut file is a loss.
    ASSERT_TRUE(w.WriteFirst(path)) << w.File;
    for (int round = 0; round < 15; ++round) {
      QProcess writer;
      writer.start(QStringLiteral(QUARN_BUILD_DIR "/tests/prefs_write_loop"),
                   {path, QLatin1String(w.Mode)});
      ASSERT_TRUE(writer.waitForStarted());
      QThread::msleep(20 + QRandomGenerator::global()->bounded(80));
      ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
      writer.waitForFinished();
      const QString fault = w.Check(path);
      ASSERT_TRUE(fault.isEmpty()) << w.File << ", round " << round << ": " << qPrintable(fault);
    }
  }
}

}  // namespace
