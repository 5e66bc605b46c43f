// What the fuzz targets over files and answers share: a fixed hash seed, Qt's
// messages kept quiet (a broken file is reported on every run), a scratch
// folder of their own that goes when the program ends, the program's language
// texts, and the way a broken rule ends the run.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHashSeed>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "core/app/LanguageTable.h"

namespace Fuzz {

// A finding of the target's own checks: libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// Hashes in the same order on every run, so an input does the same thing
// again; Qt's warnings and debug output dropped (a fatal message still ends
// the run, as it does in the program).
inline void Setup() {
  QHashSeed::setDeterministicGlobalSeed();
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
      std::abort();
    }
  });
}

// A folder below the temporary folder (TMPDIR) for the files a target reads
// and writes; removed when the program ends normally.
inline const QString& ScratchFolder() {
  static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quarn-fuzz-XXXXXX"));
  static const QString path = dir.isValid() ? dir.path() + QLatin1Char('/') : QString();
  if (path.isEmpty()) Fail("no scratch folder below the temporary folder");
  return path;
}

// Writes bytes to a file of the scratch folder and returns its path.
inline QString WriteScratch(const QString& name, const QByteArray& bytes) {
  const QString path = ScratchFolder() + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    Fail("a scratch file could not be written");
  return path;
}

// The shipped German texts in the process-wide table: code that tells the user
// something translates keys and must find them.
inline void LoadProgramTexts() {
  LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                           QStringLiteral("Deutsch"));
  if (LanguageTable().Count() == 0) Fail("data/common/Lang.ini has no Deutsch texts");
}

}  // namespace Fuzz
