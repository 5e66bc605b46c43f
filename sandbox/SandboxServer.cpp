#include "SandboxServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <thread>

#include "Compression.h"
#include "TextUtil.h"

#ifndef QUARN_SANDBOX_MODULES_DIR
#define QUARN_SANDBOX_MODULES_DIR "modules"
#endif

namespace {

constexpr size_t kMaxBody = 1u << 20;  // Shopping requests are a few hundred bytes

std::string ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// A file of the program's data: beside the executable (a program folder),
// else in an installed tree's share/quarn; the first when neither has it.
std::string DataPath(const std::string& relative) {
  const std::string exe = ExecutableDir();
  for (const std::string& base : {exe, exe + "/../share/quarn"}) {
    std::error_code ec;
    if (std::filesystem::exists(base + "/" + relative, ec)) return base + "/" + relative;
  }
  return exe + "/" + relative;
}

std::vector<std::string> ListItems(std::string_view line) {
  std::vector<std::string> items;
  while (!line.empty()) {
    size_t comma = std::min(line.find(','), line.size());
    items.push_back(TextUtil::Trim(line.substr(0, comma)));
    line.remove_prefix(std::min(comma + 1, line.size()));
  }
  return items;
}

// The status that refuses a request whose body length is unclear (see
// HttpServer::RefuseUnclearLength), 0 when it is clear.
int UnclearLength(const httplib::Request& req, const char*& why) {
  for (const auto& header : req.headers) {
    if (header.first.find_first_of(" \t") != std::string::npos) {
      why = "White space between a header name and its colon.";
      return 400;
    }
  }
  // Every Content-Length, on its own line or in a list, the same number.
  std::string length;
  const size_t lengths = req.get_header_value_count("Content-Length");
  for (size_t i = 0; i < lengths; ++i) {
    for (std::string item : ListItems(req.get_header_value("Content-Length", i))) {
      if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) {
        why = "Malformed Content-Length.";
        return 400;
      }
      item.erase(0, std::min(item.find_first_not_of('0'), item.size() - 1));
      if (!length.empty() && item != length) {
        why = "Conflicting Content-Length values.";
        return 400;
      }
      length = item;
    }
  }
  const size_t codings = req.get_header_value_count("Transfer-Encoding");
  if (codings == 0) return 0;
  if (lengths > 0) {
    why = "Content-Length together with Transfer-Encoding.";
    return 400;
  }
  if (req.version == "HTTP/1.0") {
    why = "Transfer-Encoding in an HTTP/1.0 request.";
    return 400;
  }
  // What the library reads as chunked: one line, "chunked".
  if (codings == 1 &&
      TextUtil::EqualsNoCase(req.get_header_value("Transfer-Encoding"), "chunked")) {
    return 0;
  }
  std::vector<std::string> list;
  for (size_t i = 0; i < codings; ++i) {
    for (std::string& item : ListItems(req.get_header_value("Transfer-Encoding", i))) {
      if (!item.empty()) list.push_back(TextUtil::Lower(item));
    }
  }
  if (list.size() > 1 && list.back() == "chunked" &&
      std::count(list.begin(), list.end(), "chunked") == 1) {
    why = "Transfer codings other than chunked are not supported.";
    return 501;
  }
  why = "Unclear body length: chunked must be the last transfer coding, and only once.";
  return 400;
}

// A connection as the HTTP library reads and writes it. Unlike the library's
// own stream it lasts as long as the connection (bytes read ahead stay for
// the next request), takes a client that has shut its side for writing for
// one that still listens, and holds each request to its limits: see
// HttpServer in SandboxServer.h.
class Connection final : public httplib::Stream {
 public:
  Connection(int fd, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
      : fd_(fd),
        readMs_(static_cast<int>(readSec * 1000 + readUsec / 1000)),
        writeMs_(static_cast<int>(writeSec * 1000 + writeUsec / 1000)) {}

  // Waits for the next request until timeoutSec or until the server stops.
  bool AwaitRequest(time_t timeoutSec, const std::atomic<socket_t>& listener) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    while (listener != INVALID_SOCKET) {
      if (begin_ < end_ || Ready(POLLIN, 10)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return false;
  }

  void BeginHead() {
    inBody_ = headRead_ = unclear_ = chunked_ = bodyEnded_ = bodyOverLimit_ = false;
    answered_ = keepOpen_ = false;
    announced_ = 0;
    allowed_ = HttpServer::kMaxHead;
  }

  // Called by the library once the head is read.
  void BeginBody(const httplib::Request& req, size_t maxBody) {
    const char* why = nullptr;
    inBody_ = headRead_ = true;
    unclear_ = UnclearLength(req, why) != 0;
    chunked_ = req.has_header("Transfer-Encoding");
    announced_ = req.has_header("Content-Length")
                     ? std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10)
                     : 0;
    allowed_ = req.has_header("Content-Length") ? std::numeric_limits<size_t>::max() : maxBody;
    bodyStart_ = taken_;
  }

  // Called by the library before the answer's head goes out: whether the
  // connection can carry another request, said in the answer.
  void Finish(httplib::Response& res) {
    const uint64_t body = taken_ - bodyStart_;
    keepOpen_ = headRead_ && !unclear_ && !bodyEnded_ &&
                (chunked_ ? body > 0 && res.status < 400 : body >= announced_) &&
                res.get_header_value("Connection") != "close";
    answered_ = true;
    if (!keepOpen_) {
      res.headers.erase("Keep-Alive");
      res.headers.erase("Connection");
      res.set_header("Connection", "close");
    }
  }

  bool KeepOpen() const { return answered_ && keepOpen_; }
  bool BodyOverLimit() const { return bodyOverLimit_; }

  bool is_readable() const override { return begin_ < end_ || Ready(POLLIN, readMs_); }
  bool is_writable() const override { return Ready(POLLOUT, writeMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (allowed_ == 0) {
      // Past the head's limit the request looks cut off, which the library
      // answers (414 or 400); past the body's it is an error (413).
      if (!inBody_) return 0;
      bodyEnded_ = bodyOverLimit_ = true;
      return -1;
    }
    if (begin_ == end_) {
      ssize_t n = -1;
      if (is_readable()) {
        do {
          n = recv(fd_, buffer_.data(), buffer_.size(), 0);
        } while (n < 0 && errno == EINTR);
      }
      if (n <= 0) {
        if (inBody_) bodyEnded_ = true;
        return n;
      }
      begin_ = 0;
      end_ = static_cast<size_t>(n);
    }
    size_t n = std::min({size, end_ - begin_, allowed_});
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    allowed_ -= n;
    taken_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      if (!is_writable()) return -1;
      ssize_t n = send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return -1;
      sent += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Describe(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Describe(getsockname, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  // Whether the socket is ready for events (POLLIN or POLLOUT) within ms. A
  // reset socket is ready for reading, which reports the error, and no longer
  // for writing; a client that has only shut its side for writing is neither
  // reset nor closed.
  bool Ready(short events, int ms) const {
    pollfd p{fd_, events, 0};
    int n;
    do {
      n = poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return events == POLLIN;
    return (p.revents & events) != 0;
  }

  void Describe(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (name(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
        getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(service);
    }
  }

  const int fd_;
  const int readMs_, writeMs_;
  std::array<char, 16 * 1024> buffer_;
  size_t begin_ = 0, end_ = 0;  // unread bytes in buffer_
  size_t allowed_ = 0;          // what the request may still take
  uint64_t taken_ = 0;          // bytes handed to the library, all requests
  uint64_t bodyStart_ = 0;      // taken_ when this request's body began
  uint64_t announced_ = 0;      // its Content-Length
  bool inBody_ = false, headRead_ = false, unclear_ = false, chunked_ = false;
  bool bodyEnded_ = false;  // reading the body met its end, an error or the limit
  bool bodyOverLimit_ = false;
  bool answered_ = false, keepOpen_ = false;
};

// Each connection is served on one worker thread from its first request to
// its end; the handlers find it here.
thread_local Connection* tConnection = nullptr;

}  // namespace

HttpServer::HttpServer() {
  set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (tConnection) tConnection->Finish(res);
  });
}

bool HttpServer::RefuseUnclearLength(const httplib::Request& req, httplib::Response& res) {
  const char* why = nullptr;
  const int status = UnclearLength(req, why);
  if (status == 0) return false;
  res.status = status;
  res.set_content(std::string(why) + "\n", "text/plain");
  return true;
}

bool HttpServer::BodyOverLimit() {
  return tConnection && tConnection->BodyOverLimit();
}

// The library's keep-alive loop, over a Connection.
bool HttpServer::process_and_close_socket(socket_t sock) {
  Connection connection(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_,
                        write_timeout_usec_);
  tConnection = &connection;
  bool ok = false;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!connection.AwaitRequest(keep_alive_timeout_sec_, svr_sock_)) break;
    connection.BeginHead();
    bool clientCloses = false;
    ok = process_request(connection, left == 1, clientCloses, [&](httplib::Request& req) {
      connection.BeginBody(req, payload_max_length_);
    });
    if (!ok || clientCloses || !connection.KeepOpen()) break;
  }
  tConnection = nullptr;
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return ok;
}

SandboxServer::SandboxServer(const Options& options) : options_(options) {}

std::string SandboxServer::Address() const {
  std::string host = options_.host == "0.0.0.0" ? "127.0.0.1" : options_.host;
  return "http://" + host + ":" + std::to_string(port_) + "/";
}

bool SandboxServer::Start(std::string& error) {
  // Categories.xml of the program's data (the program folder's SiteData, or
  // an installed tree's), another file, or "builtin" for the sandbox's own
  // small trees.
  std::string path =
      options_.categories.empty() ? DataPath("SiteData/Categories.xml") : options_.categories;
  if (options_.categories == "builtin") {
    path.clear();
  } else if (std::filesystem::exists(path)) {
    categories_ = std::make_unique<CategoryFile>();
    std::string why;
    if (!categories_->Load(path, why)) {
      std::fprintf(stderr, "quarn-sandbox: %s; using the built-in categories\n", why.c_str());
      categories_.reset();
    }
  } else if (!options_.categories.empty()) {
    error = "no such file: " + path;
    return false;
  }
  int64_t origin = SimClock::WallNowMs() / 1000 * 1000;
  if (!options_.startTime.empty()) TextUtil::ParseIsoTime(options_.startTime, origin);
  clock_ = std::make_unique<SimClock>(origin, options_.clockSpeed);
  catalogue_ = std::make_unique<Catalogue>(options_.seed, options_.itemsPerSite, categories_.get());
  shopping_ = std::make_unique<ShoppingApi>(*catalogue_, *clock_);
  MakerConfig maker;
  maker.message = options_.message;
  maker.latestVersion = options_.latestVersion;
  maker.katVersion = options_.katVersion;
  // The reference modules: the checkout's while it exists (a build), else
  // the installed ones.
  std::error_code noDir;
  maker.modulesDir = !options_.modulesDir.empty() ? options_.modulesDir
                     : std::filesystem::is_directory(QUARN_SANDBOX_MODULES_DIR, noDir)
                         ? std::string(QUARN_SANDBOX_MODULES_DIR)
                         : DataPath("modules");
  maker.seed = options_.seed;
  maker.tokenLifetimeMs = static_cast<int64_t>(options_.tokenLifetimeSeconds * 1000);
  if (!MakerServer::CaseFromName(options_.makerCase, maker.initialCase)) {
    error =
        "bad --maker-case: " + options_.makerCase + " (one of: " + MakerServer::CaseNames() + ")";
    return false;
  }
  maker_ = std::make_unique<MakerServer>(maker);
  if (!faults_.Set(options_.faults, error)) {
    error = "bad --faults: " + error;
    return false;
  }

  const int threads = options_.threads;
  // The library hands every accepted connection to the task queue at once,
  // so the queue is where connections are counted.
  server_.new_task_queue = [this, threads]() -> httplib::TaskQueue* {
    return new CountingPool(static_cast<size_t>(threads), connections_);
  };
  server_.set_tcp_nodelay(true);  // answers go out in pieces; no 40 ms waits
  server_.set_keep_alive_max_count(1000);
  server_.set_keep_alive_timeout(2);  // idle connections must not hold workers long
  server_.set_read_timeout(5, 0);
  server_.set_write_timeout(5, 0);
  server_.set_payload_max_length(kMaxBody);
  Routes();
  port_ = options_.port == 0
              ? server_.bind_to_any_port(options_.host)
              : (server_.bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    return false;
  }
  WidenBacklog();
  return true;
}

// The HTTP library listens with a backlog of 5; a burst of a few hundred
// connections would then wait for SYN retries. Linux lets a listening socket
// be given a larger backlog by calling listen() again, so find ours.
void SandboxServer::WidenBacklog() const {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
    int port = addr.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
               : addr.ss_family == AF_INET6
                   ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                   : -1;
    int listening = 0;
    socklen_t optLen = sizeof listening;
    if (port == port_ && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optLen) == 0 &&
        listening) {
      listen(fd, 1024);
    }
  }
}

bool SandboxServer::Run() {
  return server_.listen_after_bind();
}

void SandboxServer::Stop() {
  stopping_ = true;
  server_.stop();
}

void SandboxServer::Nap(int ms) const {
  // Sleeps in small steps so a stop does not wait for a long fault.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping_ && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  }
}

void SandboxServer::Count(const std::string& what) {
  std::lock_guard<std::mutex> lock(countsMutex_);
  ++counts_[what];
}

void SandboxServer::Remember(const std::string& call, const std::string& body) {
  constexpr size_t kKept = 20;
  std::lock_guard<std::mutex> lock(countsMutex_);
  auto& kept = lastRequests_[call];
  kept.push_back(body.substr(0, 64 * 1024));
  while (kept.size() > kKept)
    kept.pop_front();
}

std::string SandboxServer::LastRequest(const std::string& call, size_t back) const {
  std::lock_guard<std::mutex> lock(countsMutex_);
  const auto it = lastRequests_.find(call);
  if (it == lastRequests_.end() || back >= it->second.size()) return {};
  return it->second[it->second.size() - 1 - back];
}

std::string SandboxServer::Base(const httplib::Request& req) const {
  // Answers point back at the address the client used, when it is a sane one.
  std::string host = req.get_header_value("Host");
  bool sane = !host.empty() && host.size() <= 100;
  for (char c : host) {
    sane = sane && (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                    c == ':' || c == '[' || c == ']');
  }
  if (!sane) return Address();
  return "http://" + host + "/";
}

void SandboxServer::Serve(const httplib::Request& req, httplib::Response& res,
                          const Producer& produce) {
  std::string path = req.path.size() > 1 ? req.path.substr(1) : std::string();
  FaultDecision fault = faults_.Decide(path);
  int latency = options_.latencyMs + fault.latencyMs;
  if (latency > 0 && path.rfind("sandbox/", 0) != 0) Nap(latency);
  if (fault.kind == FaultKind::Http500) {
    Reply reply;
    reply.status = 500;
    reply.contentType = "text/html; charset=utf-8";
    reply.body =
        "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server "
        "Error</h1></body></html>\n";
    Send(req, res, std::move(reply), FaultKind::None);
    return;
  }
  Send(req, res, produce(req, fault.kind == FaultKind::Warning), fault.kind);
}

void SandboxServer::Send(const httplib::Request& req, httplib::Response& res, Reply reply,
                         FaultKind fault) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers)
    res.set_header(name, value);
  // The whole answer, and then the connection ends: the client must open a
  // new one for its next request.
  if (fault == FaultKind::Close) res.set_header("Connection", "close");
  std::string body = std::move(reply.body);
  if (fault == FaultKind::BadXml) {
    body.resize(body.size() * 3 / 5);  // cut inside the document: never well-formed
    body += "<";
  }
  std::string encoding;
  if (fault == FaultKind::TruncGzip) {
    body = Compression::Encode(body, "gzip");
    body.resize(body.size() * 2 / 3);  // the stream and its trailer are cut off
    encoding = "gzip";
  } else if (reply.compressible) {
    encoding = Compression::Choose(req.get_header_value("Accept-Encoding"));
    if (!encoding.empty()) body = Compression::Encode(body, encoding);
  }
  if (!encoding.empty()) res.set_header("Content-Encoding", encoding);
  if (reply.compressible) res.set_header("Vary", "Accept-Encoding");
  if (body.empty()) {
    res.set_content("", reply.contentType);
    return;
  }
  // Bodies go out through a provider of known length: the HTTP library then
  // sends them as they are (it would otherwise compress text on its own),
  // and a fault can stop or slow the body part-way.
  auto shared = std::make_shared<std::string>(std::move(body));
  auto sent = std::make_shared<std::atomic<bool>>(false);
  const bool drop = fault == FaultKind::Drop, slow = fault == FaultKind::Slow;
  res.set_content_provider(
      shared->size(), reply.contentType,
      [this, shared, sent, drop, slow](size_t offset, size_t length, httplib::DataSink& sink) {
        if (drop) {
          // Half the body, then the connection is closed.
          if (sent->exchange(true)) return false;
          sink.write(shared->data(), shared->size() / 2);
          return true;
        }
        if (slow) {
          // About two seconds for the whole body, in twenty pieces.
          size_t piece = std::max<size_t>(1, shared->size() / 20 + 1);
          Nap(100);
          if (stopping_) return false;
          return sink.write(shared->data() + offset, std::min(piece, length));
        }
        return sink.write(shared->data() + offset, length);
      });
}
