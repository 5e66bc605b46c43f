// Rewrites a file again and again, alternating between two complete
// versions, until it is killed. Used by the crash test. Arguments: the path
// and what to write there: "prefs" (a prefs.ini) or "list" (a text list such
// as the watch list's store, 20 000 lines of one letter).
#include <QCoreApplication>

#include "core/app/ConfigTable.h"
#include "core/app/IniFile.h"
#include "core/app/Prefs.h"
#include "core/app/TextList.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const bool list = qstrcmp(argv[2], "list") == 0;
  for (unsigned round = 0;; ++round) {
    const QChar letter = QLatin1Char(round % 2 ? 'b' : 'a');
    if (list) {
      TextList::Save(path, QStringList(20000, QString(10, letter)));
      continue;
    }
    TConfigTable config;
    config.EBayUserName = QString(200000, letter);
    TIniFile ini;
    Prefs::WriteAll(ini, config, TNetworkSettings(), TSessionSettings());
    ini.SaveAs(path);
  }
}
