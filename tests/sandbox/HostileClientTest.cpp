// Clients that play with the HTTP framing: bodies without a Content-Length,
// heads and bodies without end, half-closed connections, lengths that two
// servers could read in two ways. The sandbox answers each of them clearly,
// holds no more of a request than its limits, and never takes the bytes of a
// body it has not read for a request of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "sandbox/RawHttp.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

namespace {

constexpr size_t kMiB = 1 << 20;

const std::string kTimeCall = SandboxProcess::Document("GeteBayTime", "");

// The head of a Shopping API call with the client's headers; framing holds
// the lines that say how long the body is.
std::string ShoppingHead(const std::string& framing, const std::string& version = "HTTP/1.1") {
  return "POST /shopping? " + version +
         "\r\nHost: 127.0.0.1\r\nX-EBAY-API-APP-ID: " + SandboxProcess::kAppId +
         "\r\nX-EBAY-API-SITE-ID: 77\r\nX-EBAY-API-CALL-NAME: GeteBayTime\r\n"
         "Content-Type: text/xml;charset=utf-8\r\n" +
         framing + "\r\n";
}

// data in chunks of at most piece bytes, with the last chunk.
std::string Chunked(const std::string& data, size_t piece) {
  std::string out;
  for (size_t at = 0; at < data.size(); at += piece)
    out += RawHttp::Chunk(data.substr(at, piece));
  return out + "0\r\n\r\n";
}

int Status(const RawHttp::Exchange& ex) {
  return ex.headers.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(ex.headers.c_str() + 9) : 0;
}

// How many answers came over the connection.
int Answers(const RawHttp::Exchange& ex) {
  const std::string all = ex.headers + "\r\n\r\n" + ex.body;
  int n = 0;
  for (size_t at = all.find("HTTP/1.1 "); at != std::string::npos;
       at = all.find("HTTP/1.1 ", at + 1))
    ++n;
  return n;
}

// A body of total bytes, made piece by piece as the upload goes.
std::function<std::string()> Generated(size_t total, size_t piece,
                                       std::function<std::string(const std::string&)> wrap,
                                       std::string last = "") {
  auto left = std::make_shared<size_t>(total);
  return [left, piece, wrap, last]() mutable {
    if (*left == 0) return std::exchange(last, std::string());
    size_t n = std::min(piece, *left);
    *left -= n;
    return wrap(std::string(n, '0'));
  };
}

std::function<std::string()> Pieces(std::vector<std::string> pieces) {
  auto at = std::make_shared<size_t>(0);
  return [pieces, at] { return *at < pieces.size() ? pieces[(*at)++] : std::string(); };
}

TEST(HostileClient, ChunkedBodiesAreServedUpToTheBodyLimit) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  const std::string head = ShoppingHead("Transfer-Encoding: chunked\r\nConnection: close\r\n");
  // A call padded with a comment to size bytes.
  auto padded = [](size_t size) {
    std::string doc = kTimeCall;
    doc.insert(doc.find("?>") + 2, "<!--" + std::string(size - doc.size() - 7, 'x') + "-->");
    return doc;
  };
  struct Case {
    const char* what;
    std::string body;  // as sent, chunked
    int status;
  } cases[] = {
      {"a call in three chunks", Chunked(kTimeCall, kTimeCall.size() / 3 + 1), 200},
      {"a call in one-byte chunks", Chunked(kTimeCall, 1), 200},
      {"half a mebibyte in 4 KiB chunks", Chunked(padded(kMiB / 2), 4096), 200},
      {"one byte past a mebibyte", Chunked(padded(kMiB + 1), kMiB + 1), 413},
      {"a mebibyte that its framing pushes past the limit", Chunked(padded(kMiB - 64), 64), 413},
  };
  for (const Case& c : cases) {
    auto ex = RawHttp::Upload(s.Port(), head, Pieces({c.body}));
    EXPECT_EQ(Status(ex), c.status) << c.what << "\n" << ex.headers;
    if (c.status == 200) {
      EXPECT_EQ(XmlAnswer(ex.body).Text("/*/e:Ack"), "Success") << c.what << "\n" << ex.body;
    }
  }
  EXPECT_EQ(s.Call("GeteBayTime", "")->status, 200);
}

// Requests that never end, each as one that would hold 50 to 100 MB: the
// sandbox answers once it has read as much as its limits allow, reads no
// further and closes the connection.
TEST(HostileClient, EndlessRequestsAreCutAtTheLimits) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  const size_t kBig = 50 * kMiB;
  auto raw = [](const std::string& data) { return data; };
  struct Case {
    const char* what;
    std::string head;
    size_t total;
    std::function<std::string(const std::string&)> wrap;
    std::string last;
    int status;
  } cases[] = {
      {"100 MB in 64 KiB chunks", ShoppingHead("Transfer-Encoding: chunked\r\n"), 2 * kBig,
       [](const std::string& data) { return RawHttp::Chunk(data); }, "0\r\n\r\n", 413},
      // "000...0" is a chunk size; the line holding it has no end.
      {"a chunk size line without end", ShoppingHead("Transfer-Encoding: chunked\r\n"), kBig, raw,
       "\r\n\r\n", 413},
      {"a body without any length", ShoppingHead(""), kBig, raw, "", 413},
      {"a request line without end", "GET /sandbox/state?q=", kBig, raw, " HTTP/1.1\r\n\r\n", 414},
      {"a header line without end", "GET /sandbox/state HTTP/1.1\r\nX-Long: ", kBig, raw,
       "\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    auto ex =
        RawHttp::Upload(s.Port(), c.head, Generated(c.total, 64 * 1024, c.wrap, c.last), 30000);
    EXPECT_EQ(Status(ex), c.status) << c.what << "\n" << ex.headers;
    EXPECT_NE(ex.headers.find("Connection: close"), std::string::npos) << c.what;
    // Whatever the kernel's buffers took, the sandbox did not read it all.
    EXPECT_LT(ex.sent, c.total / 2) << c.what;
    EXPECT_LT(ex.seconds, 10) << c.what;
  }
  EXPECT_EQ(s.Call("GeteBayTime", "")->status, 200);
}

TEST(HostileClient, HalfClosedClientsGetTheirAnswer) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  struct Case {
    const char* what;
    std::string request;
    bool shopping;
  } cases[] = {
      {"a GET", "GET /sandbox/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
      {"a GET asking to close",
       "GET /sandbox/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", false},
      {"a call with a Content-Length",
       ShoppingHead("Content-Length: " + std::to_string(kTimeCall.size()) + "\r\n") + kTimeCall,
       true},
      {"a chunked call", ShoppingHead("Transfer-Encoding: chunked\r\n") + Chunked(kTimeCall, 100),
       true},
      {"a call whose body ends with the connection", ShoppingHead("") + kTimeCall, true},
  };
  for (const Case& c : cases) {
    auto ex = RawHttp::Send(s.Port(), c.request, 15000, RawHttp::Then::HalfClose);
    EXPECT_EQ(Status(ex), 200) << c.what << "\n" << ex.headers;
    EXPECT_EQ(static_cast<long>(ex.body.size()), ex.contentLength) << c.what;
    if (c.shopping) EXPECT_EQ(XmlAnswer(ex.body).Text("/*/e:Ack"), "Success") << c.what;
    // Nothing more can come from the client: the sandbox closes at once.
    EXPECT_LT(ex.seconds, 1.5) << c.what;
  }
}

// Each request is followed on the same connection by a second one. Where
// the first one's length is clear, both are answered; where two readers could
// find different ends of its body, it is refused and the connection closed,
// so nothing of its body is ever taken for a request.
TEST(HostileClient, AmbiguousLengthsAreRefused) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  const std::string next = "GET /sandbox/maker HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  const std::string n = std::to_string(kTimeCall.size());
  const std::string chunked = Chunked(kTimeCall, 64);
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      // Accepted: chunked, and one length said twice.
      {"chunked", ShoppingHead("Transfer-Encoding: chunked\r\n") + chunked, 200},
      {"chunked in capitals", ShoppingHead("Transfer-Encoding: CHUNKED\r\n") + chunked, 200},
      {"the same Content-Length twice",
       ShoppingHead("Content-Length: " + n + "\r\nContent-Length: " + n + "\r\n") + kTimeCall, 200},
      {"the same Content-Length twice in one line",
       ShoppingHead("Content-Length: " + n + ", " + n + "\r\n") + kTimeCall, 200},
      // Refused.
      {"two Content-Lengths, the first 0",
       ShoppingHead("Content-Length: 0\r\nContent-Length: " + n + "\r\n") + kTimeCall, 400},
      {"two Content-Lengths, the second 0",
       ShoppingHead("Content-Length: " + n + "\r\nContent-Length: 0\r\n") + kTimeCall, 400},
      {"two Content-Lengths in one line",
       ShoppingHead("Content-Length: " + n + ", 0\r\n") + kTimeCall, 400},
      {"a signed Content-Length", ShoppingHead("Content-Length: +" + n + "\r\n") + kTimeCall, 400},
      {"a Content-Length in hex", ShoppingHead("Content-Length: 0x40\r\n") + kTimeCall, 400},
      {"white space before the colon", ShoppingHead("Content-Length : " + n + "\r\n") + kTimeCall,
       400},
      {"Content-Length and chunked",
       ShoppingHead("Content-Length: " + n + "\r\nTransfer-Encoding: chunked\r\n") + chunked, 400},
      {"chunked and Content-Length 0",
       ShoppingHead("Transfer-Encoding: chunked\r\nContent-Length: 0\r\n") + chunked, 400},
      {"chunked twice",
       ShoppingHead("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") + chunked, 400},
      {"chunked, then another coding",
       ShoppingHead("Transfer-Encoding: chunked, gzip\r\n") + chunked, 400},
      {"a chunk size that is no number",
       ShoppingHead("Transfer-Encoding: chunked\r\n") + "zz\r\n" + kTimeCall + "\r\n0\r\n\r\n",
       400},
      {"a chunk size line left empty",
       ShoppingHead("Transfer-Encoding: chunked\r\n") + RawHttp::Chunk(kTimeCall) + "\r\n", 400},
      {"chunked in HTTP/1.0", ShoppingHead("Transfer-Encoding: chunked\r\n", "HTTP/1.0") + chunked,
       400},
      {"a coding before chunked", ShoppingHead("Transfer-Encoding: gzip, chunked\r\n") + chunked,
       501},
  };
  for (const Case& c : cases) {
    auto ex = RawHttp::Send(s.Port(), c.request + next, 15000);
    EXPECT_EQ(Status(ex), c.status) << c.what << "\n" << ex.headers;
    if (c.status == 200) {
      EXPECT_EQ(Answers(ex), 2) << c.what << "\n" << ex.body;
      EXPECT_NE(ex.body.find("normal"), std::string::npos) << c.what;  // the maker's case
    } else {
      EXPECT_EQ(Answers(ex), 1) << c.what << "\n" << ex.body;
      EXPECT_NE(ex.headers.find("Connection: close"), std::string::npos) << c.what;
      EXPECT_LT(ex.seconds, 1.5) << c.what;  // closed at once, not when idle
    }
  }
  EXPECT_EQ(s.Call("GeteBayTime", "")->status, 200);
}

// Bodies the sandbox answers without reading: their bytes must not be read
// as the next request either.
TEST(HostileClient, UnreadBodiesAreNeverTakenForRequests) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  const std::string smuggled = "GET /sandbox/maker HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string length = "Content-Length: " + std::to_string(smuggled.size()) + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"a GET with a body",
       "GET /sandbox/state HTTP/1.1\r\nHost: x\r\n" + length + "\r\n" + smuggled, 200},
      {"a GET with a chunked body",
       "GET /sandbox/state HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
           Chunked(smuggled, 1000),
       200},
      {"a compressed body", ShoppingHead("Content-Encoding: gzip\r\n" + length) + smuggled, 415},
  };
  for (const Case& c : cases) {
    auto ex = RawHttp::Send(s.Port(), c.request, 15000);
    EXPECT_EQ(Status(ex), c.status) << c.what << "\n" << ex.headers;
    EXPECT_EQ(Answers(ex), 1) << c.what << "\n" << ex.body;
    EXPECT_EQ(ex.body.find("normal"), std::string::npos) << c.what;
  }
}

}  // namespace
