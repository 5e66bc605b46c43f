/*
 * Returns a site's flag resource path when that resource exists.
 */
#include "SiteFlags.h"

#include <QFile>

QString SiteFlagResource(int siteId) {
  const QString path = QStringLiteral(":/SITE_%1").arg(siteId);
  return QFile::exists(path) ? path : QString();
}
