#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

// Processes events until done() holds; false when ms passed first.
inline bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
