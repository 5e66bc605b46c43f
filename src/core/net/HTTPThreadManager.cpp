#include "core/net/HTTPThreadManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <exception>

#include "core/net/HTTPClient.h"
#include "core/net/HTTPThread.h"

THTTPRequestHandle::THTTPRequestHandle(THTTPThreadManager* manager, quint64 id)
    : FManager(manager), FId(id) {}

bool THTTPRequestHandle::IsPending() const {
  return FManager && FId && FManager->IsPending(FId);
}

void THTTPRequestHandle::Cancel() {
  if (FManager && FId) FManager->Cancel(FId);
}

namespace {

Q_LOGGING_CATEGORY(lcScheduler, "quarn.net.scheduler")

constexpr quint8 kHighestPriority = 3;

// Runs a caller's handler. A handler that throws must not leave its request
// running for ever, so the error is logged and the completion goes on.
template <typename F>
void RunHandler(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    qCWarning(lcScheduler) << what << "handler failed:" << e.what();
  } catch (...) {
    qCWarning(lcScheduler) << what << "handler failed with an unknown error";
  }
}

}  // namespace

std::array<qint32, 16> THTTPThreadManager::TStatistics::Values() const {
  return {Running,       Started,       RunningHigh,     StartedHigh,
          RunningMedium, StartedMedium, RunningLow,      StartedLow,
          Failed,        Waiting,       StartedThisTick, OwnersNow,
          OwnersTotal,   BytesReceived, ConnectionsNow,  ConnectionsOpened};
}

THTTPThreadManager::THTTPThreadManager(int tickIntervalMs, QObject* parent)
    : QObject(parent),
      FMaxBodyBytes(THTTPClient::kDefaultMaxBodyBytes),
      FMaxDecodedBytes(THTTPThread::kDefaultMaxDecodedBytes) {
  FQueue.resize(1);
  FRunningTable.resize(1);
  FOwners.resize(1);
  connect(&FTimer, &QTimer::timeout, this, &THTTPThreadManager::Tick);
  SetTickInterval(tickIntervalMs);
  FWindowTimer.setSingleShot(true);
  connect(&FWindowTimer, &QTimer::timeout, this, &THTTPThreadManager::Dispatch);
  FConnections.SetNewConnectionLimit(FMaxNewConnectionsIn5Sec, kTickIntervalMs);
  FClock.start();
}

THTTPThreadManager::~THTTPThreadManager() {
  FTimer.stop();
  FWindowTimer.stop();
  // Nobody is left to hear about these transfers: cut them short and free them.
  for (auto& slot : FRunningTable)
    if (slot) slot->Worker->Abort();
  for (auto& slot : FRunningTable) {
    if (!slot) continue;
    slot->Worker->wait();
    delete slot->Worker;
    slot.reset();
  }
  for (THTTPThread* worker : FRetiredWorkers) {
    worker->wait();
    delete worker;
  }
  // The handles hold on to the connection cache, which closes its connections after this.
  for (void* handle : FSpareHandles)
    THTTPClient::FreeHandle(handle);
}

void THTTPThreadManager::FreeWorker(THTTPThread& worker) {
  // The transfer is over, so the handle is free to go; the worker's pooled thread
  // may still be on its way out, and the GUI thread does not wait for it.
  if (int(FSpareHandles.size()) < FMaxConcurentConnections)
    if (void* handle = worker.Client().ReleaseHandle()) FSpareHandles.push_back(handle);
  std::erase_if(FRetiredWorkers, [](THTTPThread* retired) {
    if (retired->isRunning()) return false;
    delete retired;
    return true;
  });
  if (worker.isRunning())
    FRetiredWorkers.push_back(&worker);
  else
    delete &worker;
}

void THTTPThreadManager::SetTickInterval(int ms) {
  if (ms <= 0) {
    FTimer.stop();
    return;
  }
  FTimer.start(ms);
}

void THTTPThreadManager::SetBodyLimits(qint64 maxBodyBytes, qint64 maxDecodedBytes) {
  FMaxBodyBytes = maxBodyBytes;
  FMaxDecodedBytes = maxDecodedBytes;
}

// --- tables ---

int THTTPThreadManager::TakeQueueSlot() {
  for (int i = int(FQueue.size()) - 1; i >= 0; --i)
    if (!FQueue[i]) return i;
  FQueue.emplace_back();
  return int(FQueue.size()) - 1;
}

int THTTPThreadManager::TakeRunningSlot() {
  for (int i = int(FRunningTable.size()) - 1; i >= 0; --i)
    if (!FRunningTable[i]) return i;
  FRunningTable.emplace_back();
  return int(FRunningTable.size()) - 1;
}

int THTTPThreadManager::FindOwner(TOwner owner) const {
  if (!owner) return -1;
  for (int i = 0; i < int(FOwners.size()); ++i)
    if (FOwners[i] && FOwners[i]->Owner == owner) return i;
  return -1;
}

void THTTPThreadManager::TrimTables() {
  while (FRunningTable.size() > 1 && !FRunningTable.back())
    FRunningTable.pop_back();
  while (FQueue.size() > 1 && !FQueue.back())
    FQueue.pop_back();
}

// --- requests and owners ---

THTTPRequestHandle THTTPThreadManager::Enqueue(THTTPThreadData request) {
  auto data = std::make_unique<THTTPThreadData>(std::move(request));
  const int slot = TakeQueueSlot();
  TQueueEntry entry;
  // Priorities above the highest would index past the per-priority counters.
  entry.Priority = std::min(data->Priority, kHighestPriority);
  entry.Owner = data->Owner;
  entry.Id = FNextRequestId++;
  entry.Origin = OriginOf(data->URL);
  entry.Data = std::move(data);
  WatchOwner(entry.Owner);
  if (const int o = FindOwner(entry.Owner); o >= 0) {
    ++FOwners[o]->Pending;
    ++FOwners[o]->Total;
    entry.CountedIn = FOwners[o]->Serial;
  }
  const quint64 id = entry.Id;
  FQueue[slot] = std::move(entry);
  ++FQueued;
  ReportStatistics();
  Dispatch();
  return THTTPRequestHandle(this, id);
}

void THTTPThreadManager::WatchOwner(TOwner owner) {
  if (!owner || FWatchedOwners.contains(owner)) return;
  FWatchedOwners.insert(owner);
  // Emitted from QObject's destructor: the owner's handlers must never run
  // from here on, whatever they captured.
  connect(owner, &QObject::destroyed, this, &THTTPThreadManager::OwnerDestroyed,
          Qt::DirectConnection);
}

void THTTPThreadManager::OwnerDestroyed(QObject* owner) {
  FWatchedOwners.remove(owner);
  if (FindOwner(owner) >= 0)
    UnregisterOwner(owner);
  else
    CancelOwner(owner);
}

void THTTPThreadManager::RegisterOwner(TOwner owner, TAllDoneHandler onAllDone,
                                       TProgressHandler onProgress) {
  if (!owner) return;
  WatchOwner(owner);
  if (const int o = FindOwner(owner); o >= 0) {
    FOwners[o]->OnAllDone = std::move(onAllDone);
    FOwners[o]->OnProgress = std::move(onProgress);
    return;
  }
  int slot = -1;
  for (int i = 0; i < int(FOwners.size()) && slot < 0; ++i)
    if (!FOwners[i]) slot = i;
  if (slot < 0) {
    FOwners.emplace_back();
    slot = int(FOwners.size()) - 1;
  }
  TOwnerEntry entry;
  entry.Owner = owner;
  entry.OnAllDone = std::move(onAllDone);
  entry.OnProgress = std::move(onProgress);
  entry.Serial = FNextOwnerSerial++;
  FOwners[slot] = std::move(entry);
  ++FOwnersNow;
  ++FOwnersTotal;
  ReportStatistics();
}

void THTTPThreadManager::UnregisterOwner(TOwner owner) {
  if (FindOwner(owner) < 0) return;
  CancelOwner(owner);
  // The statistics listener ran meanwhile; look the owner up again.
  const int slot = FindOwner(owner);
  if (slot < 0) return;
  FOwners[slot].reset();
  --FOwnersNow;
  ReportStatistics();
}

void THTTPThreadManager::Uncount(TQueueEntry& entry) {
  if (const int o = FindOwner(entry.Owner); o >= 0 && entry.CountedIn == FOwners[o]->Serial) {
    TOwnerEntry& reg = *FOwners[o];
    if (--reg.Pending <= 0) {
      reg.Pending = 0;
      reg.Total = 0;
    } else {
      reg.Total = std::max(reg.Total - 1, reg.Pending);
    }
  }
  entry.CountedIn = 0;
}

void THTTPThreadManager::Withdraw(int queueIndex) {
  TQueueEntry& entry = *FQueue[queueIndex];
  Uncount(entry);
  if (entry.Running) {
    // The transfer goes on; its end is ignored (Completion frees it).
    entry.Cancelled = true;
    for (auto& slot : FRunningTable)
      if (slot && slot->QueueIndex == queueIndex) slot->Worker->Terminate();
    return;
  }
  FQueue[queueIndex].reset();
  --FQueued;
}

void THTTPThreadManager::CancelOwner(TOwner owner) {
  if (!owner) return;
  for (int i = 0; i < int(FQueue.size()); ++i)
    if (FQueue[i] && FQueue[i]->Owner == owner && !FQueue[i]->Cancelled) Withdraw(i);
  ReportStatistics();
  Q_EMIT OwnerCancelled(owner);
}

void THTTPThreadManager::Cancel(quint64 requestId) {
  for (int i = 0; i < int(FQueue.size()); ++i) {
    if (!FQueue[i] || FQueue[i]->Id != requestId || FQueue[i]->Cancelled) continue;
    Withdraw(i);
    ReportStatistics();
    return;
  }
}

bool THTTPThreadManager::IsPending(quint64 requestId) const {
  for (int i = 0; i < int(FQueue.size()); ++i) {
    if (FQueue[i] && FQueue[i]->Id == requestId) return !FQueue[i]->Cancelled;
  }
  return false;
}

int THTTPThreadManager::CountForOwner(TOwner owner) const {
  int count = 0;
  for (int i = 0; i < int(FQueue.size()); ++i)
    if (FQueue[i] && FQueue[i]->Owner == owner && !FQueue[i]->Cancelled) ++count;
  return count;
}

bool THTTPThreadManager::IsOwnerRegistered(TOwner owner) const {
  return FindOwner(owner) >= 0;
}

int THTTPThreadManager::OwnerPending(TOwner owner) const {
  const int o = FindOwner(owner);
  return o < 0 ? 0 : FOwners[o]->Pending;
}

int THTTPThreadManager::OwnerTotal(TOwner owner) const {
  const int o = FindOwner(owner);
  return o < 0 ? 0 : FOwners[o]->Total;
}

// --- limits, tick, statistics ---

void THTTPThreadManager::SetMaxNewConnections(int n) {
  const int old = FMaxNewConnectionsIn5Sec;
  FMaxNewConnectionsIn5Sec = n;
  FConnections.SetNewConnectionLimit(std::max(0, n), kTickIntervalMs);
  if (n > old) Dispatch();
}

int THTTPThreadManager::ConnectionsOpened() const {
  return int(std::min<quint64>(FConnections.Opened(), INT_MAX));
}

int THTTPThreadManager::ConnectionsInWindow() const {
  return FConnections.InWindow();
}

void THTTPThreadManager::Tick() {
  ReportStatistics();
  FStartedThisTick = 0;
  Dispatch();
}

THTTPThreadManager::TStatistics THTTPThreadManager::Statistics() const {
  TStatistics s;
  s.Running = FRunning;
  s.Started = FStarted;
  s.RunningHigh = FRunningByPriority[3];
  s.StartedHigh = FStartedByPriority[3];
  s.RunningMedium = FRunningByPriority[2];
  s.StartedMedium = FStartedByPriority[2];
  s.RunningLow = FRunningByPriority[1];
  s.StartedLow = FStartedByPriority[1];
  s.Failed = FFailed;
  s.Waiting = FQueued - FRunning;
  s.StartedThisTick = FStartedThisTick;
  s.OwnersNow = FOwnersNow;
  s.OwnersTotal = FOwnersTotal;
  s.BytesReceived = qint32(quint32(quint64(FBytesReceived) & 0xffffffffu));
  s.ConnectionsNow = ConnectionsInWindow();
  s.ConnectionsOpened = ConnectionsOpened();
  return s;
}

void THTTPThreadManager::ReportStatistics() {
  if (!FOnStatistics) return;
  const TStatistics s = Statistics();
  auto listener = FOnStatistics;
  RunHandler("OnStatistics", [&] { listener(*this, s); });
}

// --- connection settings ---

void THTTPThreadManager::ApplyNetAccessConfig(THTTPClient& client) const {
  FNetAccessConfig.ApplyTo(client);
}

void THTTPThreadManager::ConfigureWebRequest(THTTPThreadManager&, THTTPThread& worker) {
  THTTPClient& client = worker.Client();
  client.FollowRedirects = true;
  client.AcceptCookies = true;
  client.ReadTimeoutMs = 180000;
  // Asked for by header only: the worker decodes, curl must not.
  client.SetRequestHeader("Accept-Encoding", "gzip, deflate");
  client.SetRequestHeader("Accept-Language", "de");
}

void THTTPThreadManager::ConfigurePing(THTTPThreadManager&, THTTPThread& worker) {
  THTTPClient& client = worker.Client();
  client.FollowRedirects = true;
  client.ReadTimeoutMs = 180000;
  client.UserAgent = QStringLiteral("Quarn");
}

// --- starting ---

bool THTTPThreadManager::CanStart() const {
  return FQueued - FRunning > 0 && FRunning < FMaxConcurentConnections;
}

QByteArray THTTPThreadManager::OriginOf(const QString& url) const {
  const QUrl u(url);
  const QString scheme = u.scheme().toLower();
  const QByteArray target = (scheme + QLatin1String("://") + u.host().toLower() + QLatin1Char(':') +
                             QString::number(u.port(scheme == QLatin1String("https") ? 443 : 80)))
                                .toUtf8();
  if (!FNetAccessConfig.UseProxy || FNetAccessConfig.ProxyServer.isEmpty()) return target;
  // Through a proxy every plain transfer shares the proxy's connections; a
  // secure one has a tunnel of its own per host.
  const QByteArray proxy = "proxy " + FNetAccessConfig.ProxyServer.toUtf8() + ':' +
                           QByteArray::number(FNetAccessConfig.ProxyPort);
  return scheme == QLatin1String("https") ? proxy + ' ' + target : proxy;
}

bool THTTPThreadManager::HasIdleConnection(const QByteArray& origin) {
  const auto it = FIdle.find(origin);
  if (it == FIdle.end()) return false;
  const qint64 trustedSince = FClock.elapsed() - kIdleTrustMs;
  std::erase_if(*it, [&](qint64 idleSince) { return idleSince < trustedSince; });
  if (!it->empty()) return true;
  FIdle.erase(it);
  return false;
}

void THTTPThreadManager::Dispatch() {
  // A preparation handler may enqueue; the loop below picks that request up.
  if (FDispatching) return;
  FDispatching = true;
  while (CanStart() && StartOne()) {
  }
  FDispatching = false;
  // Requests wait only for the window: look again when it has room.
  if (CanStart() && FConnections.Room() == 0 && !FWindowTimer.isActive())
    FWindowTimer.start(std::max(1, FConnections.MsUntilRoom()));
}

bool THTTPThreadManager::StartOne() {
  // The most urgent request that may start now: one whose host has an idle
  // connection, or any while the window has room for a new connection.
  const bool room = FConnections.Room() > 0;
  int chosen = -1;
  quint8 best = 0;
  bool reuses = false;
  for (int i = 0; i < int(FQueue.size()); ++i) {
    const auto& entry = FQueue[i];
    if (!entry || entry->Running || entry->Priority <= best) continue;
    const bool idle = HasIdleConnection(entry->Origin);
    if (!idle && !room) continue;
    chosen = i;
    best = entry->Priority;
    reuses = idle;
    if (best == kHighestPriority) break;
  }
  if (chosen < 0) return false;

  // The entry counts as running from here on, so nothing a preparation handler
  // does (cancel, enqueue) removes or picks it meanwhile.
  FQueue[chosen]->Running = true;
  const THTTPThreadData& data = *FQueue[chosen]->Data;
  void* handle = nullptr;
  if (!FSpareHandles.empty()) {
    handle = FSpareHandles.back();
    FSpareHandles.pop_back();
  }
  auto* worker = new THTTPThread(data.URL, handle);
  worker->SetKeepBinary(data.KeepBinary);
  worker->SetTag(data.Tag);
  worker->SetPostData(data.PostData);
  worker->SetMaxDecodedBytes(FMaxDecodedBytes);
  worker->Client().MaxBodyBytes = FMaxBodyBytes;
  // Workers come and go, connections stay: the next transfer to the same host
  // takes an idle connection instead of a new TCP (and TLS) handshake. Every
  // running transfer holds one connection, and as many again may wait idle.
  worker->Client().Disconnect = false;
  FConnections.SetMaxConnections(2 * std::min(FMaxConcurentConnections, 1 << 16));
  worker->Client().ConnectionCache = &FConnections;
  if (reuses) {
    FIdle[FQueue[chosen]->Origin].pop_back();
  } else {
    // Its connection is counted now, so the next start sees the window as it will be.
    worker->Client().ConnectionPlace = FConnections.Reserve();
  }
  ApplyNetAccessConfig(worker->Client());
  worker->SetEndHandler(this, [this](THTTPThread& w) { Completion(w); });
  const int runSlot = TakeRunningSlot();
  FRunningTable[runSlot] = TRunningEntry{worker, chosen};

  bool prepared = true;
  if (auto prepare = data.OnPrepare) {
    prepared = false;
    RunHandler("OnPrepare", [&] {
      prepare(*this, *worker);
      prepared = true;
    });
  }
  if (!prepared) {
    // A request that cannot be prepared is dropped without any handler; its owner
    // stops waiting for it.
    FRunningTable[runSlot].reset();
    delete worker;
    TQueueEntry& entry = *FQueue[chosen];
    if (const int o = FindOwner(entry.Owner); o >= 0 && entry.CountedIn == FOwners[o]->Serial) {
      --FOwners[o]->Pending;
      if (--FOwners[o]->Total <= 0 || FOwners[o]->Pending <= 0) FOwners[o]->Total = 0;
    }
    FQueue[chosen].reset();
    --FQueued;
    TrimTables();
    ReportStatistics();
    return true;  // the next one may start
  }

  const quint8 priority = FQueue[chosen]->Priority;
  if (FOnStarted) {
    auto listener = FOnStarted;
    RunHandler("OnStarted", [&] { listener(*worker); });
  }
  worker->start();
  ++FStartedThisTick;
  ++FRunning;
  ++FStarted;
  ++FRunningByPriority[priority];
  ++FStartedByPriority[priority];
  ReportStatistics();
  return true;
}

// --- completion, on the GUI thread ---

void THTTPThreadManager::Completion(THTTPThread& worker) {
  --FRunning;
  int runSlot = -1;
  for (int i = 0; i < int(FRunningTable.size()) && runSlot < 0; ++i)
    if (FRunningTable[i] && FRunningTable[i]->Worker == &worker) runSlot = i;
  if (runSlot < 0) {
    // Not ours (any more): nobody else will free it.
    FreeWorker(worker);
    ReportStatistics();
    Dispatch();
    return;
  }
  const int queueIndex = FRunningTable[runSlot]->QueueIndex;
  const bool cancelled = FQueue[queueIndex]->Cancelled || worker.Terminated();
  // Handlers may enqueue, cancel, unregister or destroy the owner; tables may
  // grow meanwhile, so everything below goes by index, and this entry stays in
  // place until the end.
  const TOwner owner = FQueue[queueIndex]->Owner;
  const quint8 priority = FQueue[queueIndex]->Priority;

  // The connection stays for the next transfer to the same host, also for
  // one the handlers below enqueue.
  if (!cancelled && worker.Client().ConnectionKept()) {
    std::vector<qint64>& idle = FIdle[FQueue[queueIndex]->Origin];
    if (int(idle.size()) < FConnections.MaxConnections()) idle.push_back(FClock.elapsed());
  }

  if (!cancelled) {
    if (auto onDone = FQueue[queueIndex]->Data->OnDone)
      RunHandler("OnDone", [&] { onDone(worker); });
    if (!worker.Completed()) ++FFailed;
    FBytesReceived += worker.ResponseSize();
  }

  // Only a request counted in the owner's current registration counts down;
  // one enqueued before it registered (or in an earlier registration), or
  // withdrawn meanwhile (its own handler may have done that), does not.
  const quint64 countedIn = FQueue[queueIndex]->CountedIn;
  if (const int o = FindOwner(owner); o >= 0 && countedIn == FOwners[o]->Serial) {
    TOwnerEntry& reg = *FOwners[o];
    --reg.Pending;
    if (reg.Pending <= 0) {
      reg.Pending = 0;
      reg.Total = 0;
      if (!cancelled && reg.OnAllDone) {
        auto onAllDone = reg.OnAllDone;
        RunHandler("OnAllDone", [&] { onAllDone(owner); });
      }
    } else if (!cancelled && reg.OnProgress && reg.Total > 0) {
      const int percent = 100 - (reg.Pending * 100) / reg.Total;
      auto onProgress = reg.OnProgress;
      RunHandler("OnProgress", [&] { onProgress(*this, percent); });
    }
  }

  --FRunningByPriority[priority];
  FRunningTable[runSlot].reset();
  FQueue[queueIndex].reset();
  --FQueued;
  TrimTables();

  FreeWorker(worker);
  // Its place goes to the next waiting request at once.
  ReportStatistics();
  Dispatch();
}

// --- the process-wide instance ---

namespace {
THTTPThreadManager* gManager = nullptr;
}

THTTPThreadManager& HTTPThreadManager() {
  if (!gManager) {
    gManager = new THTTPThreadManager();
    // Freed with the application object; transfers still running are cut short.
    qAddPostRoutine([] {
      delete gManager;
      gManager = nullptr;
    });
  }
  return *gManager;
}
