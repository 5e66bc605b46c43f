/*
 * Small decisions taken from prefs.ini and the command line: the category-tree version with a
 * fixed fallback, whether the first-run wizard must run, and the user-agent text built around a
 * version string.
 */
#include "core/app/Prefs.h"

#include "core/app/IniFile.h"

namespace Prefs {

QString ReadCatVersion(const TIniFile& ini) {
  return ini.ReadString(QStringLiteral("Application"), QStringLiteral("CatVersion"),
                        QStringLiteral("200805"));
}

bool NeedsFirstRunWizard(const TIniFile& ini, const QStringList& arguments) {
  if (!ini.SectionExists(QStringLiteral("Connection")) ||
      !ini.SectionExists(QStringLiteral("Network")))
    return true;
  // Only the first argument is checked, lowercased; any further arguments are ignored.
  return !arguments.isEmpty() && arguments.first().toLower() == QStringLiteral("setup");
}

QString UserAgentFor(const QString& versionString) {
  return QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Quarn ") +
         versionString + QLatin1Char(')');
}

}  // namespace Prefs
