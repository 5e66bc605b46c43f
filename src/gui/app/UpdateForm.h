#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class THTTPClient;
class THTTPThreadManager;

// The download of a newer program version: a small window above the others
// with a progress bar and a cancel button. The file is kept only when it is
// complete: as large as announced, and with the announced checksum when the
// server gave one. Anything else (a cut transfer, an error, cancel) leaves no
// file behind.
class TUpdateForm : public QDialog {
  Q_OBJECT
 public:
  struct TDownload {
    QString Address;
    QString Version;            // the latest_version text
    qint64 AnnouncedSize = -1;  // from the server's answer; -1: only the transfer's own
    QString Md5;                // lower-case hex; empty: not checked
    QString TargetFolder;       // ends in "/"
  };

  explicit TUpdateForm(QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // The file name for a download: the address's last part reduced to safe
  // characters, or "Update_<version>" when nothing is left of it.
  static QString TargetName(const QString& address, const QString& version);

  // Downloads synchronously while the window stays responsive. The complete
  // file's path, or empty when the download did not complete.
  QString Download(const TDownload& download, THTTPThreadManager& scheduler);
  // Why the last download did not complete (empty when it did).
  const QString& FailureText() const { return FFailure; }

  QLabel* Label1;
  QProgressBar* updateProgress;
  QLabel* downloadStatus;
  QPushButton* cancelUpdate;

 Q_SIGNALS:
  // Bytes received so far and the size expected (0: unknown).
  void Progress(qint64 received, qint64 total);

 private:
  void CancelClicked();

  THTTPClient* FClient = nullptr;
  bool FCancelled = false;
  QString FFailure;
};
