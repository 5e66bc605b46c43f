#include "core/net/ConnectionCache.h"

#include <curl/curl.h>

#include <QLoggingCategory>
#include <algorithm>
#include <climits>
#include <iterator>
#include <mutex>

#include "core/net/HTTPClient.h"

namespace {
Q_LOGGING_CATEGORY(lcConnections, "quarn.net.connections")
}

// curl calls the lock functions around every use of the shared data, from the
// threads of all the clients; one mutex per kind of data.
struct TConnectionCache::TShare {
  TShare() {
    THTTPClient::InitialiseCurl();
    Handle = curl_share_init();
    curl_share_setopt(Handle, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(Handle, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(Handle, CURLSHOPT_USERDATA, this);
    curl_share_setopt(Handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(Handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(Handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<TShare*>(self)->Mutexes[size_t(data) % kKinds].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<TShare*>(self)->Mutexes[size_t(data) % kKinds].unlock();
  }
  static constexpr size_t kKinds = CURL_LOCK_DATA_LAST;
  CURLSH* Handle = nullptr;
  std::mutex Mutexes[kKinds];
};

TConnectionCache::TConnectionCache(int maxConnections)
    : FShare(std::make_unique<TShare>()),
      FMaxConnections(maxConnections > 0 ? maxConnections : 1) {}

TConnectionCache::~TConnectionCache() {
  // Closes the idle connections with the share. A handle still attached keeps
  // the share in use; it is left alone rather than pulled from under that handle.
  if (curl_share_cleanup(FShare->Handle) != CURLSHE_OK) {
    qCWarning(lcConnections) << "connection cache still in use, left open";
    FShare.release();
  }
}

void* TConnectionCache::Handle() const {
  return FShare->Handle;
}

// --- the new-connection limit ---

namespace {

// A reserved place as the client holds it: its time, never 0.
qint64 PlaceOf(std::chrono::steady_clock::time_point at) {
  return std::max<qint64>(1, at.time_since_epoch().count());
}

}  // namespace

void TConnectionCache::SetNewConnectionLimit(int count, int windowMs) {
  {
    std::lock_guard lock(FWindowMutex);
    FNewLimit = count;
    FWindowMs = std::max(1, windowMs);
  }
  FWindowChanged.notify_all();
}

void TConnectionCache::Expire(TClock::time_point now) const {
  const auto span = std::chrono::milliseconds(FWindowMs + kMarginMs);
  while (!FOpenedAt.empty() && FOpenedAt.front() + span <= now)
    FOpenedAt.pop_front();
}

int TConnectionCache::RoomLocked() const {
  if (FNewLimit < 0) return INT_MAX;
  Expire(TClock::now());
  return std::max(0, FNewLimit - int(FOpenedAt.size()));
}

int TConnectionCache::Room() const {
  std::lock_guard lock(FWindowMutex);
  return RoomLocked();
}

int TConnectionCache::MsUntilRoom() const {
  std::lock_guard lock(FWindowMutex);
  if (RoomLocked() > 0) return 0;
  if (FOpenedAt.empty()) return FWindowMs + kMarginMs;  // a limit of 0: nothing ever opens
  // The place that frees first is the one that makes room again.
  const size_t first = FOpenedAt.size() - size_t(std::max(0, FNewLimit));
  const auto at = FOpenedAt[std::min(first, FOpenedAt.size() - 1)] +
                  std::chrono::milliseconds(FWindowMs + kMarginMs);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - TClock::now()).count();
  return int(std::clamp<long long>(ms + 1, 1, FWindowMs + kMarginMs));
}

qint64 TConnectionCache::Reserve() {
  std::lock_guard lock(FWindowMutex);
  if (RoomLocked() <= 0) return 0;
  const TClock::time_point now = TClock::now();
  if (FNewLimit >= 0) FOpenedAt.push_back(now);
  return PlaceOf(now);
}

void TConnectionCache::Unreserve(qint64 place) {
  {
    std::lock_guard lock(FWindowMutex);
    // The newest place of that time: the window stays in order.
    for (auto it = FOpenedAt.rbegin(); it != FOpenedAt.rend(); ++it) {
      if (PlaceOf(*it) != place) continue;
      FOpenedAt.erase(std::next(it).base());
      break;
    }
  }
  FWindowChanged.notify_all();
}

bool TConnectionCache::Admit(qint64& place, const std::atomic<bool>& aborted) {
  std::unique_lock lock(FWindowMutex);
  if (place != 0) {
    // Its place in the window was taken when it was reserved.
    place = 0;
    ++FOpened;
    return true;
  }
  // Waits in short steps: an abort has no way to wake the wait.
  while (RoomLocked() <= 0) {
    if (aborted) return false;
    FWindowChanged.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (aborted) return false;
  if (FNewLimit >= 0) FOpenedAt.push_back(TClock::now());
  ++FOpened;
  return true;
}

int TConnectionCache::InWindow() const {
  std::lock_guard lock(FWindowMutex);
  Expire(TClock::now());
  return int(FOpenedAt.size());
}

quint64 TConnectionCache::Opened() const {
  std::lock_guard lock(FWindowMutex);
  return FOpened;
}
