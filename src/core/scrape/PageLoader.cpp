/*
 * Downloads one page with THTTPDownload on a worker thread and turns its body into a
 * THTMLDocument. On the application's main thread the caller waits in a local event loop that
 * quits when the worker finishes or when a single-shot timer fires. On any other thread it blocks
 * on the worker with a deadline. Either way, a missed deadline aborts the client and then waits
 * for the worker, whose lambda borrows download and ok from this frame.
 */
#include "core/scrape/PageLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "core/net/HTTPDownload.h"

namespace PageLoader {

namespace {

// Returns the lowercased value of the charset parameter, cut at the next semicolon, trimmed and
// with quotes removed: 'text/html; Charset="UTF-8"; x=1' gives 'utf-8', and no parameter gives an
// empty array.
QByteArray CharsetOf(const QByteArray& contentType) {
  const QByteArray lower = contentType.toLower();
  const qsizetype at = lower.indexOf("charset=");
  if (at < 0) return QByteArray();
  QByteArray value = lower.mid(at + 8);
  const qsizetype end = value.indexOf(';');
  if (end >= 0) value.truncate(end);
  return value.trimmed().replace('"', "").replace('\'', "");
}

}  // namespace

TResult Load(const QString& url, int timeoutMs) {
  TResult result;
  THTTPDownload download;
  THTTPClient& client = download.Client();
  client.FollowRedirects = true;
  client.MaxBodyBytes = THTMLDocument::kMaxPageBytes;
  // Capping each phase means neither the connect nor the read alone can outlast the whole call.
  client.ConnectTimeoutMs = qMin(client.ConnectTimeoutMs, timeoutMs);
  client.ReadTimeoutMs = qMin(client.ReadTimeoutMs, timeoutMs);

  // Written on the worker thread and read here only after the worker has been waited for.
  std::atomic<bool> ok{false};
  std::unique_ptr<QThread> worker(QThread::create([&] { ok = download.Get(url); }));
  bool timedOut = false;
  if (QCoreApplication::instance() && QThread::currentThread() == qApp->thread()) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
      timedOut = true;
      client.Abort();
    });
    worker->start();
    deadline.start(timeoutMs);
    // Only what the user does goes on meanwhile; the timer and the worker's
    // end are ordinary events.
    if (!worker->isFinished()) loop.exec();
    // Waiting here also covers the time-out path, where the aborted worker may still be running
    // while it uses download and ok.
    worker->wait();
  } else {
    worker->start();
    if (!worker->wait(QDeadlineTimer(timeoutMs))) {
      timedOut = true;
      client.Abort();
      worker->wait();
    }
  }
  if (!ok) {
    // For example, 15000 ms reads 'no answer within 15 s'; the HTTP status is the fallback when
    // the download left no error text.
    result.Error = timedOut ? QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0)
                            : download.ErrorText();
    if (result.Error.isEmpty()) result.Error = QStringLiteral("HTTP %1").arg(download.StatusCode());
    return result;
  }
  result.Document = THTMLDocument::FromBytes(
      download.Body(), CharsetOf(client.ResponseHeader("Content-Type")), &result.Error);
  // FromBytes can give no document, in which case its error text is already in result.Error.
  if (result.Document)
    result.Document->Url = client.EffectiveUrl().isEmpty() ? url : client.EffectiveUrl();
  return result;
}

}  // namespace PageLoader
