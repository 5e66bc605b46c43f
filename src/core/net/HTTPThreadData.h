#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "core/net/BaseThreadData.h"

class QObject;
class THTTPThread;
class THTTPThreadManager;

// A request for the scheduler: everything Enqueue needs in one record. It
// belongs to the scheduler from Enqueue on and is freed, with its POST body and
// its handlers, when the request is removed.
struct THTTPThreadData : TBaseThreadData {
  // The address to fetch.
  QString URL;
  // The POST body; absent means GET.
  std::optional<QByteArray> PostData;
  // Adjusts the not yet started worker's client on the GUI thread (may be empty).
  std::function<void(THTTPThreadManager& manager, THTTPThread& worker)> OnPrepare;
  // Passed through to the worker unchanged.
  QString Tag;
  // Off: the worker also copies the body into ResponseText.
  bool KeepBinary = false;
  // 3 high .. 1 low; 0 never starts; above 3 counts as 3.
  quint8 Priority = 2;
  // The request's owner. Its handlers run only while the owner lives: when it
  // is destroyed, its waiting requests are dropped and its running ones are
  // ignored, so no owner needs to withdraw its requests by hand. Without an
  // owner the request belongs to nobody and its handlers always run.
  QObject* Owner = nullptr;
};
