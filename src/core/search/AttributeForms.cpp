/*
 * Names, writes and reads cached attribute search forms, and turns a submitted form into a search
 * action. CacheFile, WriteForm and ReadForm agree on the file name and on UTF-16LE text, so what
 * WriteForm writes ReadForm returns. IsSubmission tells a navigation away from the form apart from
 * loading the cached form itself.
 */
#include "core/search/AttributeForms.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include "core/app/AtomicFile.h"
#include "core/search/SearchAction.h"

namespace AttributeForms {

QString CacheFile(const QString& cacheFolder, const QString& categoryID) {
  QString safe;
  // Non-ASCII letters are dropped too; for example "12/../34é" becomes "1234".
  for (const QChar c : categoryID) {
    if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ||
        c == QLatin1Char('_'))
      safe += c;
  }
  if (safe.isEmpty()) return QString();
  QString folder = cacheFolder;
  // The separator is added only when missing; an empty folder gives a bare relative name.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("Attributes.") + safe + QStringLiteral(".html");
}

bool WriteForm(const QString& file, const QString& html, QString* error) {
  // No byte-order mark: the encoder writes one only when asked to.
  QStringEncoder encode(QStringConverter::Utf16LE);
  const QByteArray bytes = encode(html);
  return AtomicFile::Write(file, bytes, error);
}

QString ReadForm(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return QString();
  QStringDecoder decode(QStringConverter::Utf16LE);
  return decode(in.readAll());
}

bool IsSubmission(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  const QString text = url.toString();
  return !text.contains(QLatin1String("Attributes.")) && !text.contains(QLatin1String("about:"));
}

std::unique_ptr<TSearchAction> MakeAction(int siteID, const QString& address,
                                          const QString& caption, const QString& fallback) {
  auto action = std::make_unique<TSearchAction>(
      QStringLiteral("Attributes"),
      TSearchAction::TPairs{{QStringLiteral("SiteID"), QString::number(siteID)},
                            {QStringLiteral("AttributeSearchURL"), address}});
  // Both texts are trimmed; the fallback is used only when the caption is blank, and when both are
  // blank no custom caption is set.
  const QString shown = caption.trimmed().isEmpty() ? fallback.trimmed() : caption.trimmed();
  if (!shown.isEmpty()) action->SetCustomCaption(shown);
  return action;
}

}  // namespace AttributeForms
