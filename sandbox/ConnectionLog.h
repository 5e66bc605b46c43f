#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

// Counts the connections the server accepts, with the time of the newest few,
// so a test can check how many connections a client opened in any stretch of
// time (GET /sandbox/state: connectionsAccepted, connectionAcceptMs).
class ConnectionLog {
 public:
  static constexpr size_t kKeep = 4096;

  void Accepted() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    std::lock_guard<std::mutex> lock(mutex_);
    ++accepted_;
    times_.push_back(static_cast<int64_t>(ms));
    if (times_.size() > kKeep) times_.pop_front();
  }
  uint64_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
  }
  // The accept times in milliseconds since the server started, oldest first,
  // as a JSON array.
  std::string TimesJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string j = "[";
    for (size_t i = 0; i < times_.size(); ++i)
      j += (i ? "," : "") + std::to_string(times_[i]);
    return j + "]";
  }

 private:
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  uint64_t accepted_ = 0;
  std::deque<int64_t> times_;
};

// The server's worker pool; the library gives it each connection right after
// accepting it.
class CountingPool : public httplib::ThreadPool {
 public:
  CountingPool(size_t threads, ConnectionLog& log) : httplib::ThreadPool(threads), log_(log) {}
  void enqueue(std::function<void()> fn) override {
    log_.Accepted();
    httplib::ThreadPool::enqueue(std::move(fn));
  }

 private:
  ConnectionLog& log_;
};
