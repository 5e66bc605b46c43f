#pragma once

#include <atomic>
#include <memory>

// The connections, name lookups and TLS sessions a group of HTTP clients share
// (see THTTPClient::ConnectionCache): a connection one transfer leaves idle is
// taken by the next transfer to the same host, whichever client makes it and
// on whichever thread. The connections close with the cache, so a server is
// not kept waiting on them once nobody can use them any more.
class TConnectionCache {
 public:
  // curl's own default.
  static constexpr int kDefaultMaxConnections = 5;

  explicit TConnectionCache(int maxConnections = kDefaultMaxConnections);
  // Closes the connections. Every client that used the cache must have freed
  // or given up its curl handle before (a handle stays attached to the cache).
  ~TConnectionCache();
  TConnectionCache(const TConnectionCache&) = delete;
  TConnectionCache& operator=(const TConnectionCache&) = delete;

  // Most connections kept, busy ones included: a transfer that ends with more
  // in the cache closes the oldest idle one.
  int MaxConnections() const { return FMaxConnections; }
  // Any thread; counts from the next transfer that ends.
  void SetMaxConnections(int n) { FMaxConnections = n > 0 ? n : 1; }

  // The curl share handle (CURLSH*).
  void* Handle() const;

 private:
  struct TShare;
  std::unique_ptr<TShare> FShare;
  std::atomic<int> FMaxConnections;
};
