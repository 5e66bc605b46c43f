/*
 * Watches SIGTERM, SIGINT and SIGHUP through a socket pair: Handler writes the signal number into
 * one end, and a QSocketNotifier on the other end calls Read on the event loop. The pair and the
 * saved earlier handlers are globals, so only one instance installs anything; the destructor
 * restores the handlers and closes the pair.
 */
#include "core/app/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The socket pair: the handler writes into [0], the event loop reads [1].
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[3];

void Handler(int signalNumber) {
  // errno is saved and restored because write may change it under the interrupted code.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe drops the byte: one is enough to end the program.
  [[maybe_unused]] const ssize_t written = ::write(gPipe[0], &byte, 1);
  errno = saved;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
  if (gPipe[0] >= 0) {
    qWarning("The termination signals are watched already");
    return;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0) {
    qWarning("Cannot watch the termination signals: %s", strerror(errno));
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  for (int fd : gPipe)
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  FNotifier = new QSocketNotifier(gPipe[1], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Read);
  struct sigaction action {};
  action.sa_handler = Handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &action, &gPrevious[i]);
}

TTerminationSignals::~TTerminationSignals() {
  if (!FNotifier) return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  delete FNotifier;
  FNotifier = nullptr;
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void TTerminationSignals::Read() {
  unsigned char bytes[64];
  int first = 0;
  for (;;) {
    const ssize_t n = ::read(gPipe[1], bytes, sizeof bytes);
    if (n <= 0) break;
    if (first == 0) first = bytes[0];
  }
  // Draining first keeps the notifier from firing again for bytes already read; only the first
  // byte ever read is reported.
  if (first == 0 || FReceived != 0) return;  // a second signal changes nothing
  FReceived = first;
  Q_EMIT Requested(first);
}
