/*
 * Speaks HTTP to a local server over bare TCP so tests see exactly the bytes that come back. Send
 * and Upload connect through Connect, write their request and read until the server closes, a read
 * fails or the deadline passes; Split then fills the Exchange's head, body and Content-Length.
 * Chunk and ShoppingPost only build request text.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sandbox/SandboxProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// Connects to the given port on the loopback address; -1 when the socket cannot be made or the
// connection fails.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Takes what arrived apart into the first answer's head and the rest.
void Split(const std::string& all, RawHttp::Exchange& ex) {
  // Without a blank line the whole text counts as head and the body stays empty.
  size_t end = all.find("\r\n\r\n");
  ex.headers = all.substr(0, end);
  ex.body = end == std::string::npos ? "" : all.substr(end + 4);
  // The match is case-sensitive and skips the 16 characters of the name, so "Content-Length: 42"
  // gives 42; without it contentLength keeps -1.
  size_t cl = ex.headers.find("Content-Length: ");
  if (cl != std::string::npos) ex.contentLength = std::atol(ex.headers.c_str() + cl + 16);
}

}  // namespace

RawHttp::Exchange RawHttp::Send(int port, const std::string& request, int timeoutMs, Then then) {
  Exchange ex;
  int fd = Connect(port);
  if (fd < 0) return ex;
  ex.connected = true;
  auto start = Clock::now();
  while (ex.sent < request.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of SIGPIPE; a
    // failed write stops sending, but reading still follows.
    ssize_t n = send(fd, request.data() + ex.sent, request.size() - ex.sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    ex.sent += static_cast<size_t>(n);
  }
  if (then == Then::HalfClose) shutdown(fd, SHUT_WR);
  std::string all;
  auto deadline = start + std::chrono::milliseconds(timeoutMs);
  // The clock started after connecting, so the deadline covers sending too; 100 ms polls keep
  // checking it, and recv returning 0 means the server closed.
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  ex.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  Split(all, ex);
  return ex;
}

RawHttp::Exchange RawHttp::Upload(int port, const std::string& head,
                                  const std::function<std::string()>& next, int timeoutMs) {
  Exchange ex;
  int fd = Connect(port);
  if (fd < 0) return ex;
  ex.connected = true;
  auto start = Clock::now();
  auto deadline = start + std::chrono::milliseconds(timeoutMs);
  std::string piece = head, all;
  size_t offset = 0;
  bool sending = true;
  while (Clock::now() < deadline) {
    // The head is the first piece; next() is asked only once the current piece is fully written,
    // and an empty piece ends sending.
    if (sending && offset == piece.size()) {
      piece = next();
      offset = 0;
      sending = !piece.empty();
    }
    pollfd p{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (poll(&p, 1, 100) <= 0) continue;
    // Reading wins over writing in a round, so an early answer or hang-up is taken in first;
    // MSG_DONTWAIT keeps either call from blocking past the deadline.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      all.append(buf, static_cast<size_t>(n));
    } else if (p.revents & POLLOUT) {
      ssize_t n =
          send(fd, piece.data() + offset, piece.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) {
        sending = false;  // the server is gone for writing; read what it said
      } else {
        offset += static_cast<size_t>(n);
        ex.sent += static_cast<size_t>(n);
      }
    }
  }
  ex.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(fd);
  Split(all, ex);
  return ex;
}

std::string RawHttp::Chunk(const std::string& data) {
  char size[32];
  // 26 bytes of data give "1a\r\n", the data, then "\r\n".
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

std::string RawHttp::ShoppingPost(const std::string& callName, const std::string& body,
                                  const std::string& extraHeaders) {
  // extraHeaders sits before Content-Length, so each of its headers must end with CRLF.
  return "POST /shopping? HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
         "X-EBAY-API-APP-ID: " +
         std::string(SandboxProcess::kAppId) +
         "\r\nX-EBAY-API-SITE-ID: 77\r\nX-EBAY-API-CALL-NAME: " + callName +
         "\r\nContent-Type: text/xml;charset=utf-8\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
