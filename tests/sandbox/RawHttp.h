#pragma once

#include <functional>
#include <string>

// One request over a plain socket and everything the server sends until it
// closes the connection: for answers an HTTP client would hide (bodies cut
// short, bytes trickling in).
class RawHttp {
 public:
  struct Exchange {
    bool connected = false;
    std::string headers;  // status line and headers
    std::string body;
    long contentLength = -1;
    double seconds = 0;  // from sending to the connection's end
    size_t sent = 0;     // bytes that went out, request head included
  };
  // What the client does once its request is out: wait for the answer with
  // its side open, or half-close (shutdown for writing) and then wait.
  enum class Then { Wait, HalfClose };
  static Exchange Send(int port, const std::string& request, int timeoutMs = 15000,
                       Then then = Then::Wait);
  // Sends head, then every piece next() hands out until it returns "", and
  // listens all along: a server that answers early and stops reading is
  // heard, and the sending stops when the server takes no more.
  static Exchange Upload(int port, const std::string& head,
                         const std::function<std::string()>& next, int timeoutMs = 15000);
  // data as one chunk of a chunked body.
  static std::string Chunk(const std::string& data);
  // A POST of a Shopping API call with the client's headers and "Connection: close".
  static std::string ShoppingPost(const std::string& callName, const std::string& body,
                                  const std::string& extraHeaders = "");
};
