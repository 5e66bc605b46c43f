#pragma once

#include <httplib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "CategoryFile.h"
#include "ConnectionLog.h"
#include "Faults.h"
#include "MakerServer.h"
#include "Options.h"
#include "PictureStore.h"
#include "ShoppingApi.h"
#include "SimClock.h"

// The HTTP library's server with the connections served by the sandbox's own
// loop and stream (SandboxServer.cpp), for clients that play with the framing:
// - a client that half-closes its side after its request gets its answer;
// - a request's head may take at most kMaxHead bytes, and a body without a
//   Content-Length (chunked, or up to the end of the connection) at most the
//   payload limit as sent, chunk framing included: no client makes the
//   server read or hold more (a Content-Length body past the limit gets the
//   library's own 413);
// - after a request whose body was not read to a known end (refused, over a
//   limit, a GET with a body) the answer says "Connection: close" and the
//   connection ends, so none of those bytes is ever read as a request;
// - requests read ahead on a kept-alive connection are kept for their turn.
// It sets the post-routing handler itself; the routes' pre-routing handler
// calls RefuseUnclearLength and their error handler BodyOverLimit.
class HttpServer : public httplib::Server {
 public:
  static constexpr size_t kMaxHead = 64 * 1024;

  HttpServer();

  // Answers a request whose body could end at two places for two readers
  // and returns true: Content-Length values that differ or are not plain
  // numbers (the same number more than once is one length), Content-Length
  // with Transfer-Encoding, Transfer-Encoding in HTTP/1.0, white space before
  // a header's colon (400), and transfer codings other than a single
  // chunked (400, or 501 for codings before chunked).
  static bool RefuseUnclearLength(const httplib::Request& req, httplib::Response& res);
  // Whether the request being answered on this thread had a body without a
  // Content-Length that ran past the limit (the library then only knows it
  // could not read it and says 400).
  static bool BodyOverLimit();

 private:
  bool process_and_close_socket(socket_t sock) override;
};

// The HTTP side of the sandbox: routes, faults, compression and counters
// around the Shopping API, the maker's server and the pictures.
class SandboxServer {
 public:
  explicit SandboxServer(const Options& options);

  // Loads the categories, applies the fault rules and binds the port.
  bool Start(std::string& error);
  int Port() const { return port_; }
  std::string Address() const;
  // Serves until Stop(); returns false when serving failed.
  bool Run();
  void Stop();

 private:
  struct Reply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    bool compressible = true;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  using Producer = std::function<Reply(const httplib::Request&, bool warning)>;

  void Routes();
  void Serve(const httplib::Request& req, httplib::Response& res, const Producer& produce);
  void Send(const httplib::Request& req, httplib::Response& res, Reply reply, FaultKind fault);
  std::string Base(const httplib::Request& req) const;
  std::string StateJson() const;
  void Count(const std::string& what);
  // Keeps the body of a Shopping API call, the last few per call name, for
  // tests that check what a client really sent (GET /sandbox/requests).
  void Remember(const std::string& call, const std::string& body);
  std::string LastRequest(const std::string& call, size_t back) const;
  void WidenBacklog() const;
  void Nap(int ms) const;

  Options options_;
  std::unique_ptr<CategoryFile> categories_;
  std::unique_ptr<SimClock> clock_;
  std::unique_ptr<Catalogue> catalogue_;
  std::unique_ptr<ShoppingApi> shopping_;
  std::unique_ptr<MakerServer> maker_;
  PictureStore pictures_;
  FaultTable faults_;
  ConnectionLog connections_;
  HttpServer server_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> total_{0};
  mutable std::mutex countsMutex_;
  std::map<std::string, uint64_t> counts_;
  std::map<std::string, std::deque<std::string>> lastRequests_;  // guarded by countsMutex_
};
