#pragma once

#include <QPointer>
#include <QtGlobal>

class THTTPThreadManager;

// Names one request given to the scheduler. Cheap to copy; it never dangles:
// once the request is done, cancelled or the scheduler is gone, the handle is
// simply no longer pending and Cancel does nothing.
class THTTPRequestHandle {
 public:
  THTTPRequestHandle() = default;
  THTTPRequestHandle(THTTPThreadManager* manager, quint64 id);

  // Whether the request still waits or runs (and its handlers may still run).
  bool IsPending() const;
  // Withdraws the request: a waiting one is dropped, a running one is ignored
  // when it ends; no handler of it runs afterwards.
  void Cancel();
  quint64 Id() const { return FId; }

 private:
  QPointer<THTTPThreadManager> FManager;
  quint64 FId = 0;
};
