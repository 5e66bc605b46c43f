#include "core/net/HTTPThread.h"

#include <pthread.h>

#include <QDebug>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/net/ContentDecoder.h"

namespace {

// The worker threads. The scheduler bounds how many transfers run at once, so
// the pool must never make a started transfer wait for a thread: without an
// idle thread it makes a new one. A thread idle for 30 s ends. Every thread
// waits for its next job on its own lock; the pool's lock guards only the list
// of idle threads. (With one lock for everything, as in QThreadPool, the
// threads ending and starting transfers queued up on that lock.)
class TWorkerPool {
 public:
  void Start(std::function<void()> job);

 private:
  struct TThread {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::function<void()> Job;
  };
  static constexpr std::chrono::seconds kIdleExpiry{30};

  void Run(TThread* self);
  bool LeaveIdle(TThread* self);

  std::mutex FMutex;
  // The last thread to become idle is the first to work again (its cache is
  // warm); the ones at the bottom expire.
  std::vector<TThread*> FIdle;
  // Jobs no thread could be made for.
  std::deque<std::function<void()>> FWaiting;
};

void TWorkerPool::Start(std::function<void()> job) {
  TThread* thread = nullptr;
  {
    std::lock_guard lock(FMutex);
    if (!FIdle.empty()) {
      thread = FIdle.back();
      FIdle.pop_back();
    }
  }
  if (!thread) {
    thread = new TThread;
    thread->Job = std::move(job);
    try {
      std::thread([this, thread] { Run(thread); }).detach();
    } catch (const std::system_error& e) {
      // Out of threads: the job waits for the next thread that becomes free.
      qWarning() << "no thread for an HTTP transfer:" << e.what();
      std::lock_guard lock(FMutex);
      FWaiting.push_back(std::move(thread->Job));
      delete thread;
    }
    return;
  }
  {
    std::lock_guard lock(thread->Mutex);
    thread->Job = std::move(job);
  }
  thread->Wake.notify_one();
}

bool TWorkerPool::LeaveIdle(TThread* self) {
  std::lock_guard lock(FMutex);
  const auto it = std::find(FIdle.begin(), FIdle.end(), self);
  if (it == FIdle.end()) return false;
  FIdle.erase(it);
  return true;
}

void TWorkerPool::Run(TThread* self) {
  pthread_setname_np(pthread_self(), "quarn-http");
  std::function<void()> job;
  {
    std::lock_guard lock(self->Mutex);
    job = std::move(self->Job);
    self->Job = nullptr;
  }
  for (;;) {
    job();
    // Whatever the job holds goes now, not when the thread next works.
    job = nullptr;
    {
      std::lock_guard lock(FMutex);
      if (!FWaiting.empty()) {
        job = std::move(FWaiting.front());
        FWaiting.pop_front();
        continue;
      }
      FIdle.push_back(self);
    }
    std::unique_lock lock(self->Mutex);
    const auto given = [self] { return bool(self->Job); };
    if (!self->Wake.wait_for(lock, kIdleExpiry, given)) {
      lock.unlock();
      if (LeaveIdle(self)) {
        delete self;
        return;
      }
      // Taken from the idle list meanwhile: its job is on the way.
      lock.lock();
      self->Wake.wait(lock, given);
    }
    job = std::move(self->Job);
    self->Job = nullptr;
  }
}

TWorkerPool& WorkerPool() {
  // Never freed: idle threads may still wait in it when statics go away.
  static TWorkerPool* pool = new TWorkerPool();
  return *pool;
}

}  // namespace

// Shared by the worker and the pooled thread running it, so the thread can
// report the end even when the worker is freed the moment it learns of it.
struct THTTPThread::TRunState {
  std::mutex Mutex;
  std::condition_variable Ended;
  bool Started = false;
  bool Finished = false;
};

THTTPThread::THTTPThread(const QString& url, QObject* parent)
    : QObject(parent), FRunState(std::make_shared<TRunState>()), FURL(url) {}

THTTPThread::THTTPThread(const QString& url, void* curlHandle)
    : QObject(nullptr), FRunState(std::make_shared<TRunState>()), FURL(url), FClient(curlHandle) {}

THTTPThread::~THTTPThread() {
  if (isRunning()) {
    Abort();
    wait();
  }
}

void THTTPThread::SetEndHandler(QObject* context, TEndHandler handler) {
  FEndContext = context;
  FEndHandler = std::move(handler);
}

void THTTPThread::start() {
  {
    std::lock_guard lock(FRunState->Mutex);
    if (FRunState->Started) return;
    FRunState->Started = true;
  }
  WorkerPool().Start([this, state = FRunState] {
    run();
    std::lock_guard lock(state->Mutex);
    state->Finished = true;
    state->Ended.notify_all();
  });
}

bool THTTPThread::wait(unsigned long ms) {
  std::unique_lock lock(FRunState->Mutex);
  auto ended = [this] { return !FRunState->Started || FRunState->Finished; };
  if (ms == ULONG_MAX) {
    FRunState->Ended.wait(lock, ended);
    return true;
  }
  return FRunState->Ended.wait_for(lock, std::chrono::milliseconds(ms), ended);
}

bool THTTPThread::isRunning() const {
  std::lock_guard lock(FRunState->Mutex);
  return FRunState->Started && !FRunState->Finished;
}

void THTTPThread::run() {
  Transfer();
  // Hand the finished worker to its context's thread; the handler runs there, never here.
  // The context was set before start and is not changed while the transfer runs.
  if (QObject* context = FEndContext.data(); context && FEndHandler) {
    QMetaObject::invokeMethod(
        context, [this, handler = FEndHandler] { handler(*this); }, Qt::QueuedConnection);
  }
}

void THTTPThread::Transfer() {
  FResponseStream.clear();
  FResponseText.clear();
  FCompleted = false;
  FErrorText.clear();

  QByteArray body;
  if (!FClient.Perform(FURL, FPostData, body)) {
    FErrorText = FClient.ErrorText();
    return;
  }
  // Exactly these two values, as sent: anything else stays as it arrived.
  const QByteArray encoding = FClient.ResponseHeader("Content-Encoding");
  if (encoding == "gzip" || encoding == "deflate") {
    QByteArray decoded;
    QString error;
    const bool ok = ContentDecoder::Decode(body, FMaxDecodedBytes, decoded, error);
    body.clear();
    body.squeeze();
    if (!ok) {
      FErrorText = error;
      return;
    }
    body = std::move(decoded);
  }
  FResponseStream = std::move(body);
  if (!FKeepBinary) FResponseText = FResponseStream;
  FCompleted = true;
}
