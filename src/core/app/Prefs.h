#pragma once

#include <QString>
#include <QStringList>

class TIniFile;

// What prefs.ini decides besides the settings themselves (TSettings reads
// and writes those through its table).
namespace Prefs {

// [Application] CatVersion: the version of the shipped category trees the
// last run knew ("200805" when the file names none). Read, never written.
QString ReadCatVersion(const TIniFile& ini);

// The wizard is needed when [Connection] or [Network] is missing, or when the
// first argument is "setup" in any letter case.
bool NeedsFirstRunWizard(const TIniFile& ini, const QStringList& arguments);

// "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Quarn <version>)".
QString UserAgentFor(const QString& versionString);

}  // namespace Prefs
