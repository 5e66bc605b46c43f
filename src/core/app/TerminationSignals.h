#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM at logout or from
// kill, SIGINT from Ctrl+C, SIGHUP when its terminal goes) into a Qt signal
// on the main thread, so the program closes down as if its window had been
// closed and writes what it keeps. The signal handler only writes the
// signal's number into a socket pair (all a handler may safely do); the
// event loop reads it. Requested is raised once: a second signal while the
// program closes down is taken and dropped, so it cannot cut a write short.
// One watcher at a time; it restores the previous handlers when it goes.
class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TTerminationSignals(QObject* parent = nullptr);
  ~TTerminationSignals() override;

  // Whether the handlers are in place.
  bool Installed() const { return FNotifier != nullptr; }
  // The first signal that asked the program to end; 0 before.
  int Received() const { return FReceived; }

 Q_SIGNALS:
  void Requested(int signalNumber);

 private:
  void Read();

  QSocketNotifier* FNotifier = nullptr;
  int FReceived = 0;
};
