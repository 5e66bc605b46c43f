#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// The connections, name lookups and TLS sessions a group of HTTP clients share
// (see THTTPClient::ConnectionCache): a connection one transfer leaves idle is
// taken by the next transfer to the same host, whichever client makes it and
// on whichever thread. The connections close with the cache, so a server is
// not kept waiting on them once nobody can use them any more.
//
// The cache also holds the limit on new connections: at most so many may open
// in any stretch of the window's length. Every connection a client of the
// cache opens passes through it (on the client's thread, where it waits for
// room); a scheduler may reserve a place beforehand, so a transfer it starts
// never has to wait.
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

  // --- the new-connection limit ---
  // A connection counts this much longer than the window: the server sees it
  // a moment after it opens here, and must never see more in a window.
  static constexpr int kMarginMs = 100;
  // At most `count` new connections in any `windowMs`; a negative count: no
  // limit (the default). Any thread; waiting clients look again at once.
  void SetNewConnectionLimit(int count, int windowMs);
  // How many new connections may open now without waiting (INT_MAX: no limit).
  int Room() const;
  // Milliseconds until Room() grows, 0 when it is not 0 or there is no limit.
  int MsUntilRoom() const;
  // Takes a place in the window for a connection about to open: the place
  // (never 0), or 0 when there is no room. The client that opens the
  // connection hands it to Admit; one that opened none gives it back.
  qint64 Reserve();
  // Gives back a reserved place that no connection used.
  void Unreserve(qint64 place);
  // Called on a client's thread right before it opens a connection: uses up
  // the client's reserved place (and sets it to 0), or else takes a place,
  // waiting for room as long as needed. False (open nothing) when `aborted`
  // turns true meanwhile.
  bool Admit(qint64& place, const std::atomic<bool>& aborted);
  // Places taken in the window now (reserved ones included).
  int InWindow() const;
  // New connections opened in total (reserved places that were not used not included).
  quint64 Opened() const;

 private:
  using TClock = std::chrono::steady_clock;
  void Expire(TClock::time_point now) const;
  int RoomLocked() const;

  struct TShare;
  std::unique_ptr<TShare> FShare;
  std::atomic<int> FMaxConnections;
  mutable std::mutex FWindowMutex;
  std::condition_variable FWindowChanged;
  int FNewLimit = -1;
  int FWindowMs = 5000;
  mutable std::deque<TClock::time_point> FOpenedAt;  // within the window
  quint64 FOpened = 0;
};
