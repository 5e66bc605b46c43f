#include "gui/app/SingleInstanceGuard.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

TSingleInstanceGuard::TSingleInstanceGuard(const QString& programFolder, QObject* parent,
                                           const QString& runtimeFolder)
    : QObject(parent) {
  const QString uid = QString::number(::getuid());
  QString folder = runtimeFolder;
  if (folder.isEmpty()) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    folder = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
  }
  Folder_ = QDir(folder).absolutePath();
  const QByteArray id = QCryptographicHash::hash(
      QDir(programFolder).absolutePath().toUtf8() + '|' + uid.toLatin1(), QCryptographicHash::Md5);
  Name_ = QStringLiteral("quarn-%1-%2").arg(uid, QString::fromLatin1(id.toHex().left(16)));
}

TSingleInstanceGuard::~TSingleInstanceGuard() {
  if (Server_) Server_->close();
}

QString TSingleInstanceGuard::LockPath() const {
  return Folder_ + QLatin1Char('/') + Name_ + QStringLiteral(".lock");
}

bool TSingleInstanceGuard::Acquire() {
  const QString socket = Folder_ + QLatin1Char('/') + Name_;
  Lock_ = std::make_unique<QLockFile>(LockPath());
  // A lock whose process is gone is stale and taken over at once.
  Lock_->setStaleLockTime(0);
  if (!Lock_->tryLock(0)) {
    const bool running = Lock_->error() == QLockFile::LockFailedError;
    Lock_.reset();
    if (running) {
      // The other instance comes to the front (it may still be starting and
      // not listen yet: then it simply stays where it is).
      QLocalSocket probe;
      probe.connectToServer(socket);
      if (probe.waitForConnected(500)) {
        probe.write("raise\n");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
      }
      return false;
    }
    qWarning("The single-instance lock %s cannot be used", qPrintable(LockPath()));
    return true;  // cannot guard; run anyway
  }
  // Ours now: a socket file left by a killed instance may still be there.
  QLocalServer::removeServer(socket);
  Server_ = new QLocalServer(this);
  Server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!Server_->listen(socket)) return true;  // guarded by the lock alone
  connect(Server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = Server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      Q_EMIT RaiseRequested();
    }
  });
  return true;
}
