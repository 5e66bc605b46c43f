#include "core/net/ConnectionCache.h"

#include <curl/curl.h>

#include <QLoggingCategory>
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
