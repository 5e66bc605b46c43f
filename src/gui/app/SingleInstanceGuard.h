#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one running instance per installation and user. The first instance
// holds a lock file and listens on a local socket, both in the user's runtime
// folder ($XDG_RUNTIME_DIR, else the temporary folder, named with the user's
// id); a second one finds the lock taken, asks the first through the socket
// to come to the front and ends. A lock left by a killed instance is stale
// (its process is gone) and taken over.
class TSingleInstanceGuard : public QObject {
  Q_OBJECT
 public:
  // runtimeFolder: where the lock and the socket lie; empty: the user's.
  explicit TSingleInstanceGuard(const QString& programFolder, QObject* parent = nullptr,
                                const QString& runtimeFolder = QString());
  ~TSingleInstanceGuard() override;

  // True when this is the only instance (the guard then listens). False when
  // another instance runs; it has been asked to come to the front.
  bool Acquire();

  // The lock file's path.
  QString LockPath() const;

  static QString Message() {
    return QStringLiteral("Es kann nur eine Instanz von Quarn ausgeführt werden.");
  }

 Q_SIGNALS:
  // Another instance asked this one to come to the front.
  void RaiseRequested();

 private:
  QString Folder_;
  QString Name_;
  std::unique_ptr<QLockFile> Lock_;
  QLocalServer* Server_ = nullptr;
};
