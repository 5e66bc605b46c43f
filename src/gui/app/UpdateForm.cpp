/*
 * The update window: a dialog that stays on top, shows a download's progress and has a cancel
 * button. Download fetches the file over HTTP in the caller's thread and pumps events from the
 * progress callback, so Cancel can abort it. FClient points at the live client only while Perform
 * runs. Any failure leaves its reason in FFailure and returns an empty path. A body that arrives
 * whole goes into the target folder under a name cleaned from its address.
 */
#include "gui/app/UpdateForm.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app/AtomicFile.h"
#include "core/app/FormatText.h"
#include "core/app/LanguageTable.h"
#include "core/net/HTTPClient.h"
#include "core/net/HTTPThreadManager.h"
#include "gui/common/TranslateComponents.h"

TUpdateForm::TUpdateForm(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("updateForm"));
  setWindowTitle(QStringLiteral("Quarn wird aktualisiert..."));
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setText(QStringLiteral("#UCL_PLEASE_WAIT"));
  Label1->setWordWrap(true);
  updateProgress = new QProgressBar(this);
  updateProgress->setObjectName(QStringLiteral("updateProgress"));
  // A 0..0 range shows a busy bar until the progress callback knows a total.
  updateProgress->setRange(0, 0);
  downloadStatus = new QLabel(this);
  downloadStatus->setObjectName(QStringLiteral("downloadStatus"));
  cancelUpdate = new QPushButton(QStringLiteral("#CANCEL"), this);
  cancelUpdate->setObjectName(QStringLiteral("cancelUpdate"));
  layout->addWidget(Label1);
  layout->addWidget(updateProgress);
  layout->addWidget(downloadStatus);
  layout->addWidget(cancelUpdate, 0, Qt::AlignRight);
  connect(cancelUpdate, &QPushButton::clicked, this, &TUpdateForm::CancelClicked);
  TranslateComponents(this);
}

TUpdateForm::~TUpdateForm() = default;

// Example: an address ending in ".setup-1.2.exe" gives "setup-1.2.exe"; an address whose last part
// keeps nothing, with version "v1.4b", gives "Update_1.4".
QString TUpdateForm::TargetName(const QString& address, const QString& version) {
  // The name comes from the network: only letters, digits and a few marks
  // reach the file system, and never a path.
  const QString last = QUrl(address).fileName();
  QString name;
  for (const QChar c : last)
    if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
        c == QLatin1Char('-') || c == QLatin1Char('_'))
      name += c;
  // Leading dots go, so the name can be neither hidden nor "..".
  while (name.startsWith(QLatin1Char('.')))
    name.remove(0, 1);
  if (name.isEmpty()) {
    name = QStringLiteral("Update_");
    for (const QChar c : version)
      if (c.isDigit() || c == QLatin1Char('.')) name += c;
  }
  return name;
}

void TUpdateForm::CancelClicked() {
  // The flag is set before Abort so that Download reports "cancelled" rather than a transport
  // error.
  FCancelled = true;
  if (FClient) FClient->Abort();
  close();
}

QString TUpdateForm::Download(const TDownload& download, THTTPThreadManager& scheduler) {
  FFailure.clear();
  FCancelled = false;
  if (download.Address.isEmpty()) {
    FFailure = QStringLiteral("no address");
    return QString();
  }
  THTTPClient client;
  scheduler.ApplyNetAccessConfig(client);
  client.FollowRedirects = true;
  // A whole program, but not without end.
  client.MaxBodyBytes = qMax<qint64>(download.AnnouncedSize * 2, 1024LL * 1024 * 1024);
  qint64 expected = download.AnnouncedSize > 0 ? download.AnnouncedSize : 0;
  client.OnProgress = [&](qint64 received, qint64 total) {
    // Without an announced size, the transfer's own total becomes the expected size.
    if (expected <= 0 && total > 0) expected = total;
    updateProgress->setRange(0, int(qMin<qint64>(expected, INT_MAX)));
    updateProgress->setValue(int(qMin<qint64>(received, INT_MAX)));
    downloadStatus->setText(
        TranslateFormat(QStringLiteral("UCL_TRANSFER_FORMAT"), {received, expected}));
    Q_EMIT Progress(received, expected);
    // The window answers its cancel button between the chunks.
    QApplication::processEvents();
    // Returning false stops the transfer.
    return !FCancelled;
  };
  FClient = &client;
  QByteArray body;
  const bool ok = client.Perform(download.Address, std::nullopt, body);
  // The client is local to this call, so the pointer must not outlive Perform.
  FClient = nullptr;
  if (FCancelled) {
    FFailure = QStringLiteral("cancelled");
  } else if (!ok) {
    FFailure = client.ErrorText().isEmpty() ? QStringLiteral("HTTP %1").arg(client.ResponseCode())
                                            : client.ErrorText();
  } else if (expected <= 0 || body.size() != expected) {
    // No size announced at all counts as incomplete: nothing says it is whole.
    FFailure = QStringLiteral("%1 of %2 bytes").arg(body.size()).arg(expected);
  } else if (!download.Md5.isEmpty() &&
             QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() !=
                 download.Md5.toLatin1()) {
    FFailure = QStringLiteral("the checksum differs");
  }
  if (!FFailure.isEmpty()) return QString();
  // TargetFolder is joined without a separator, so it has to end with one.
  const QString path = download.TargetFolder + TargetName(download.Address, download.Version);
  QString error;
  if (!AtomicFile::Write(path, body, &error)) {
    FFailure = error;
    return QString();
  }
  return path;
}
