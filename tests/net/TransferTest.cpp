// What one transfer does: methods and headers, redirects and cookies, content
// decoding, connection settings and proxy, and every way a transfer can fail.
// All against local servers started by the test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QTest>
#include <QtEndian>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/app/AppCore.h"
#include "core/net/HTTPDownload.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/NetworkSettings.h"
#include "net/LocalHttpServer.h"

namespace {

// --- bodies ---

QByteArray Deflate(const QByteArray& data, int windowBits, int level = 6, int strategy = 0) {
  // Runs a one-shot compression: deflateBound sizes the output for the whole input, so a single
  // Z_FINISH call can finish the stream, and total_out then trims the buffer to what was written.
  // windowBits picks the wrapper as zlib defines it: 31 gives a gzip header and trailer, 15 a zlib
  // header, and a negative value raw deflate with no header. A strategy of 0 is zlib's default
  // strategy.
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, strategy);
  QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(qsizetype(zs.total_out));
  deflateEnd(&zs);
  return out;
}

QByteArray Gzip(const QByteArray& data) {
  return Deflate(data, 31);
}
QByteArray Zlib(const QByteArray& data) {
  return Deflate(data, 15);
}
QByteArray RawDeflate(const QByteArray& data) {
  return Deflate(data, -15);
}

// Gzip with a file name field and a wrong trailer, followed by junk: the
// header is skipped, the trailer not checked, the junk not used.
QByteArray GzipWithNameAndWrongTrailer(const QByteArray& data) {
  // The fixed ten-byte gzip header is followed by the name field; the explicit length of 10 keeps
  // the name's zero byte. The raw deflate data then stands where a gzip stream's compressed data
  // goes, and eight filler bytes take the place of the trailer.
  QByteArray out("\x1f\x8b\x08\x08\0\0\0\0\0\x03", 10);
  out += QByteArray("page.html", 10);  // with its terminating zero
  out += RawDeflate(data) + QByteArray(8, '\x55') + "JUNK";
  return out;
}

// Gzip whose trailer gives `length` as the decoded length; it only sizes the
// buffer, so the body must come out whole either way.
QByteArray GzipClaimingLength(const QByteArray& data, quint32 length) {
  QByteArray out = Gzip(data);
  // The gzip trailer ends with the decoded length as four little-endian bytes, so overwriting the
  // last four bytes changes only that field. For example, the value 16 claims a 16-byte body for
  // 200000 bytes of text.
  qToLittleEndian(length, out.data() + out.size() - 4);
  return out;
}

// A few hundred KB that inflate to `size` bytes of zeros.
QByteArray GzipBomb(qint64 size) {
  // Builds the compressed stream piece by piece, so the full decoded size never sits in memory.
  // Z_RLE on all-zero input keeps the output tiny, and windowBits 31 gives it a gzip wrapper.
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, 31, 9, Z_RLE);
  const QByteArray zeros(1 << 20, '\0');
  QByteArray out;
  char buffer[1 << 16];
  // The input is fed one MiB at a time, and only the last piece asks for Z_FINISH. For 300 MiB
  // that is 300 passes, the last one finishing the stream.
  for (qint64 fed = 0; fed < size; fed += zeros.size()) {
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    zs.avail_in = uInt(zeros.size());
    const int flush = fed + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
    // Drains the output while deflate fills the whole 64 KiB buffer, since a full buffer can mean
    // more output is pending. A partly filled buffer ends the inner loop.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof buffer;
      deflate(&zs, flush);
      out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return out;
}

// Builds compressible, line-based text of exactly `bytes` bytes. Each line carries a number that
// changes with i: i=1 gives "Artikel 7919 EUR\r\n" and i=2 gives "Artikel 15838 EUR\r\n". The
// resize cuts the last line so the size is exact.
QByteArray Text(int bytes) {
  QByteArray text;
  for (int i = 0; text.size() < bytes; ++i)
    text += "Artikel " + QByteArray::number(i * 7919 % 100003) + " EUR\r\n";
  text.resize(bytes);
  return text;
}

QByteArray Noise(int bytes) {
  // The fixed seed makes every run produce the same bytes. char() keeps only the low byte of each
  // 32-bit draw, so the data is close to incompressible; the gzip case built from it stays large,
  // which is what "spanning input chunks" relies on.
  std::mt19937 random(42);
  QByteArray noise(bytes, '\0');
  for (char& c : noise)
    c = char(random());
  return noise;
}

// Holds each byte value 0 to 255 four times (1024 bytes), then CR LF and three zero bytes. A body
// like this can only come back whole if nothing treats it as text or stops at a zero byte.
QByteArray AllByteValues() {
  QByteArray bytes;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b)
      bytes += char(b);
  return bytes + "\r\n\0end" + QByteArray(3, '\0');
}

std::string Str(const QByteArray& b) {
  // Takes the size explicitly, so embedded zero bytes survive the conversion to std::string.
  return std::string(b.constData(), size_t(b.size()));
}

// --- what a completion handler saw, kept after the worker is gone ---

struct TResult {
  // Set only by the completion handler. It stays false when Fetch times out, and then every other
  // field keeps its default.
  bool Done = false;
  bool Completed = false;
  // The body as the worker kept it: decoded if it was decoded at all. Text is filled only when
  // KeepBinary is off, as the decode cases check.
  QByteArray Stream;
  QByteArray Text;
  // -1 means the handler never ran; a failed transfer reports 0.
  qint64 Size = -1;
  // The response code seen by the client. It is 0 when no response arrived, as for a refused
  // connection or a read timeout.
  int Code = 0;
  QString Error;
  QString Tag;
};

// key=value lines of the echo route.
std::map<std::string, std::string> EchoFields(const QByteArray& body) {
  // Lines without '=' or with an empty key are skipped, because the test is eq > 0. The key ends
  // at the first '=', so "Cookie=session=abc" gives the value "session=abc". A repeated key keeps
  // its last value. The body field holds the body only up to its first newline.
  std::map<std::string, std::string> fields;
  for (const QByteArray& line : body.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) fields[Str(line.left(eq))] = Str(line.mid(eq + 1));
  }
  return fields;
}

// Each test gets a fresh server with the routes below and a fresh manager. Fetch drives one
// request through the manager and waits for its completion handler.
class TransferTest : public ::testing::Test {
 protected:
  // Bodies served by "/encoded?case=N" with the given Content-Encoding.
  struct TEncoded {
    // Sent as the Content-Encoding header; empty sends no such header.
    std::string Encoding;
    QByteArray Body;
  };
  // A function-local static, shared by every test in the process. The route lambdas capture
  // nothing, so they can only reach the bodies through it.
  static std::map<std::string, TEncoded>& Encoded() {
    static std::map<std::string, TEncoded> encoded;
    return encoded;
  }

  void SetUp() override {
    auto& s = Server.Server;
    // at() throws for a case name nobody added, so each test must call AddEncoded before it
    // fetches.
    s.Get("/encoded", [](const httplib::Request& req, httplib::Response& res) {
      const TEncoded& e = Encoded().at(req.get_param_value("case"));
      if (!e.Encoding.empty()) res.set_header("Content-Encoding", e.Encoding);
      res.set_content(Str(e.Body), "application/octet-stream");
    });
    // Lists the method, a fixed set of request headers (empty where the header is absent) and the
    // body. The "text" parameter only switches the reply's content type between text/plain and
    // binary.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string out = "method=" + req.method + "\n";
      for (const char* h : {"User-Agent", "X-EBAY-API-CALL-NAME", "Content-Type", "Accept-Encoding",
                            "Accept-Language", "Cookie", "Expect"})
        out += std::string(h) + "=" + req.get_header_value(h) + "\n";
      out += "body=" + req.body;
      res.set_content(out, req.has_param("text") ? "text/plain" : "application/octet-stream");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    // An error status that still carries a 5000-byte body, so any failure must come from the
    // status, not from a missing body.
    s.Get("/status500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(std::string(5000, 'x'), "text/html");
    });
    // Calls Server.Dawdle(4000) before answering; the ReadTimeOut case uses a 300 ms read timeout
    // on this route.
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      Server.Dawdle(4000);
      res.set_content("late", "text/plain");
    });
    s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Only the first call writes: 1000 of the 100000 announced bytes.
                                 // Returning false on the next offset ends the response with 99000
                                 // bytes missing.
                                 if (offset > 0) return false;  // hang up mid-body
                                 sink.write(std::string(1000, 'a').data(), 1000);
                                 return true;
                               });
    });
    // Sends n bytes of 'b' with their length announced up front. stoul throws when n is missing.
    s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'b'),
                      "application/octet-stream");
    });
    s.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
      const size_t total = std::stoul(req.get_param_value("n"));
      // Chunked, so no length is announced and a limit can only be hit while reading. For n=200000
      // that is 12 pieces of 16384 bytes (196608) and one of 3392.
      res.set_chunked_content_provider(
          "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
              sink.done();
              return true;
            }
            const std::string piece(std::min<size_t>(16384, total - offset), 'c');
            return sink.write(piece.data(), piece.size());
          });
    });
    // The cookie is set on the redirect response itself, so it reaches /cookie-check only if the
    // client keeps cookies across redirects.
    s.Get("/cookie-start", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "session=abc; Path=/");
      res.set_redirect("/cookie-check");
    });
    s.Get("/cookie-check", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("cookie=" + req.get_header_value("Cookie"), "application/octet-stream");
    });
    s.Get("/redirect",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
    // Redirects to a file URL rather than an HTTP one; the matching failure case expects the 302
    // of this response.
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    // Starts the server only after every route is registered.
    Server.Start();
  }

  // A second call with the same name replaces the earlier body.
  static void AddEncoded(const std::string& name, const std::string& encoding,
                         const QByteArray& body) {
    Encoded()[name] = {encoding, body};
  }

  // An empty `prepare` sends the request with no preparation handler. Passing `post` sends that
  // body, and the echo test shows the request then arrives as POST.
  TResult Fetch(const QString& url, THTTPThreadManager::TPrepareHandler prepare = {},
                bool keepBinary = false, std::optional<QByteArray> post = std::nullopt) {
    TResult result;
    THTTPThreadData request;
    request.URL = url;
    request.PostData = std::move(post);
    request.OnPrepare = std::move(prepare);
    request.Tag = QStringLiteral("tag-1");
    request.KeepBinary = keepBinary;
    // Copies everything the handler can read from the worker into `result`, so the checks can run
    // after the worker is gone.
    request.OnDone = [&](THTTPThread& w) {
      result.Done = true;
      result.Completed = w.Completed();
      result.Stream = w.ResponseStream();
      result.Text = w.ResponseText();
      result.Size = w.ResponseSize();
      result.Code = w.Client().ResponseCode();
      result.Error = w.ErrorText();
      result.Tag = w.Tag();
    };
    Manager.Enqueue(std::move(request));
    // qWaitFor runs the event loop while it polls, which lets the manager start the worker and
    // deliver OnDone. After 20 s the test fails, and the returned result still has Done false.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.Done; }, 20000)) << url.toStdString();
    return result;
  }

  TLocalHttpServer Server;
  THTTPThreadManager Manager{0};
};

// --- content decoding and KeepBinary ---

struct DecodeCase {
  // Used as both the test name and the key for the /encoded route.
  const char* Name;
  std::string Encoding;
  QByteArray Sent;
  bool KeepBinary;
  // Whether the transfer must succeed; when false, Expected is not checked.
  bool Completed;
  QByteArray Expected;  // ResponseStream
};

// Makes gtest print the case by its name instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.Name;
}

class DecodeTest : public TransferTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTest, BodyArrivesAsTheRuleSays) {
  const DecodeCase& c = GetParam();
  AddEncoded(c.Name, c.Encoding, c.Sent);
  const TResult r = Fetch(Server.Url(std::string("/encoded?case=") + c.Name), {}, c.KeepBinary);
  ASSERT_EQ(r.Completed, c.Completed) << r.Error.toStdString();
  EXPECT_EQ(r.Tag, QStringLiteral("tag-1"));
  // A failed decode must leave no body, report an error, and count exactly one failure in the
  // manager.
  if (!c.Completed) {
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(r.Size, 0);
    EXPECT_EQ(Manager.Failed(), 1);
    return;
  }
  EXPECT_EQ(r.Stream, c.Expected);
  EXPECT_EQ(r.Size, c.Expected.size());
  // With KeepBinary the text stays empty, so the body is only in the stream.
  EXPECT_EQ(r.Text, c.KeepBinary ? QByteArray() : c.Expected);
  // BytesReceived counts the decoded body, not the compressed bytes on the wire.
  EXPECT_EQ(Manager.BytesReceived(), c.Expected.size());
  EXPECT_EQ(Manager.Failed(), 0);
}

// Defined before the instantiation below, so these are built before the case list that uses them.
const QByteArray kText = Text(200000);
const QByteArray kNoise = Noise(300000);

// The gzip label accepts a gzip, a zlib or a bare deflate stream; deflate accepts zlib or bare. An
// upper-case or unknown label leaves the body as sent. Cut-off or corrupt gzip, or a header with
// no data, fails the transfer.
INSTANTIATE_TEST_SUITE_P(
    Decoding, DecodeTest,
    ::testing::Values(
        DecodeCase{"GzipWithGzipHeader", "gzip", Gzip(kText), true, true, kText},
        DecodeCase{"GzipWithZlibHeader", "gzip", Zlib(kText), true, true, kText},
        DecodeCase{"GzipWithoutHeader", "gzip", RawDeflate(kText), true, true, kText},
        DecodeCase{"DeflateWithZlibHeader", "deflate", Zlib(kText), false, true, kText},
        DecodeCase{"DeflateWithoutHeader", "deflate", RawDeflate(kText), false, true, kText},
        DecodeCase{"GzipNameFieldWrongTrailerJunk", "gzip", GzipWithNameAndWrongTrailer(kText),
                   false, true, kText},
        DecodeCase{"GzipSpanningInputChunks", "gzip", Gzip(kNoise), true, true, kNoise},
        DecodeCase{"GzipTrailerUnderstatesLength", "gzip", GzipClaimingLength(kText, 16), true,
                   true, kText},
        DecodeCase{"GzipTrailerOverstatesLength", "gzip",
                   GzipClaimingLength(kText, quint32(kText.size()) * 3), true, true, kText},
        DecodeCase{"CapitalGzipNotDecoded", "GZIP", Gzip(kText), false, true, Gzip(kText)},
        DecodeCase{"OtherEncodingNotDecoded", "br", Gzip(kText), true, true, Gzip(kText)},
        DecodeCase{"PlainBodyByteForByte", "", AllByteValues(), false, true, AllByteValues()},
        DecodeCase{"KeepBinaryLeavesTextEmpty", "", AllByteValues(), true, true, AllByteValues()},
        DecodeCase{"EmptyGzipBody", "gzip", QByteArray(), false, true, QByteArray()},
        DecodeCase{"TruncatedGzip", "gzip", Gzip(kNoise).left(150000), true, false, {}},
        DecodeCase{"CorruptGzip", "gzip", Gzip(kText).left(20) + Noise(3000), true, false, {}},
        DecodeCase{"GzipHeaderOnly", "gzip", Gzip(kText).left(10), true, false, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- failures: each one a failed transfer, and the scheduler goes on ---

struct FailureCase {
  // Also the instance name in gtest output; the bomb case is picked out by it.
  const char* Name;
  std::string Path;  // empty: a port nobody listens on
  // Set as the client's read timeout through the preparation handler.
  int ReadTimeoutMs;
  // The first value given to SetBodyLimits. It is lowered only by the two over-limit cases,
  // against bodies of 200000 bytes.
  qint64 MaxBody;
  qint64 MaxDecoded;
  // The response code expected on failure: 0 when no response arrived at all.
  int Code;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.Name;
}

class FailureTest : public TransferTest, public ::testing::WithParamInterface<FailureCase> {};

// The memory the process holds now and the most it held since the peak was
// last reset (VmRSS and VmHWM), in MiB; -1 where the kernel does not say.
struct TMemoryMiB {
  // Set from the /proc/self/status line VmRSS; Peak is set from the line VmHWM.
  long Now = -1;
  long Peak = -1;
};

TMemoryMiB ProcessMemoryMiB() {
  TMemoryMiB memory;
  // Each line there has the form "Key: value kB", so reading whitespace-separated tokens puts the
  // kB value right after the key. Integer division rounds down, so 150000 kB gives 146 MiB.
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> kib) memory.Now = kib / 1024;
    if (key == "VmHWM:" && status >> kib) memory.Peak = kib / 1024;
  }
  return memory;
}

// Makes what the process holds now its peak, so the peak measures what comes
// after. Where the kernel does not allow it, the peak stays that since the
// start, which only makes a growth measured against it larger.
void ResetPeakMemory() {
  // On Linux, writing 5 to clear_refs resets the peak resident size to the current one. Where the
  // file cannot be written, the write does nothing.
  std::ofstream("/proc/self/clear_refs") << "5";
}

TEST_P(FailureTest, EndsAsAFailedTransfer) {
  const FailureCase& c = GetParam();
  // Building the 300 MiB bomb is costly, so only its own case builds it. Every case registers the
  // text body, which the follow-up fetch needs.
  if (std::string(c.Name) == "DecompressionBomb") AddEncoded("bomb", "gzip", GzipBomb(300LL << 20));
  AddEncoded("text", "gzip", Gzip(kText));
  QString url;
  // The server lives only in this block, so the URL still names its port after the server has
  // gone.
  if (c.Path.empty()) {
    TLocalHttpServer closed;
    closed.Start();
    url = closed.Url("/echo");
  } else {
    url = Server.Url(c.Path);
  }
  // The limits must be set before Fetch, since the worker reads them while the transfer runs.
  Manager.SetBodyLimits(c.MaxBody, c.MaxDecoded);
  const int readTimeout = c.ReadTimeoutMs;
  // The peak is reset first, so growth measures this transfer and not earlier tests.
  ResetPeakMemory();
  const TMemoryMiB before = ProcessMemoryMiB();
  ASSERT_GE(before.Now, 0) << "the process's memory is not known";
  // Applies the web settings first, so redirects and decoding take part, then overrides only the
  // read timeout.
  const TResult r = Fetch(url, [readTimeout](THTTPThreadManager& m, THTTPThread& w) {
    THTTPThreadManager::ConfigureWebRequest(m, w);
    w.Client().ReadTimeoutMs = readTimeout;
  });
  // What the transfer added at its peak, whatever the process held before (a
  // sanitizer's share included): a 300 MiB bomb that was inflated would show
  // in full; one refused at the 64 MiB decoded-body limit adds that limit once
  // (with AddressSanitizer's shadow of it), not twice.
  const long growth = ProcessMemoryMiB().Peak - before.Now;
  EXPECT_FALSE(r.Completed);
  EXPECT_FALSE(r.Error.isEmpty());
  EXPECT_EQ(r.Size, 0);
  EXPECT_TRUE(r.Stream.isEmpty());
  EXPECT_EQ(r.Code, c.Code);
  EXPECT_EQ(Manager.Failed(), 1);
  // 128 MiB allows the 64 MiB decoded limit plus overhead, but not the 300 MiB that inflating the
  // bomb would take.
  EXPECT_LT(growth, 128);

  // Restores the default limits, so the follow-up fetch is not refused by this case's limits.
  Manager.SetBodyLimits(THTTPClient::kDefaultMaxBodyBytes, THTTPThread::kDefaultMaxDecodedBytes);
  Manager.Tick();
  // Proves the manager still schedules transfers after a failure.
  const TResult next = Fetch(Server.Url("/encoded?case=text"));
  EXPECT_TRUE(next.Completed) << next.Error.toStdString();
  EXPECT_EQ(next.Text, kText);
  // Still 1: a successful transfer does not add to the failure count, and the earlier failure was
  // counted only once.
  EXPECT_EQ(Manager.Failed(), 1);
  EXPECT_EQ(Manager.Queued(), 0);
}

// 1048576 bytes; kDefault is 64 times that, 67108864 bytes.
constexpr qint64 kMiB = 1 << 20;
constexpr qint64 kDefault = 64 * kMiB;

// A 0 code marks the cases that never get a response. A 200 shows the limit, hang-up or bomb
// stopped a reply that had begun normally. The 500 and 302 cases show that the status or the
// redirect itself fails the transfer.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        FailureCase{"ConnectionRefused", "", 60000, kDefault, kDefault, 0},
        FailureCase{"ReadTimeOut", "/slow", 300, kDefault, kDefault, 0},
        FailureCase{"ServerHangsUpMidBody", "/cut", 60000, kDefault, kDefault, 200},
        FailureCase{"ServerErrorWithBody", "/status500", 60000, kDefault, kDefault, 500},
        FailureCase{"AnnouncedBodyOverLimit", "/big?n=200000", 60000, 100000, kDefault, 200},
        FailureCase{"ChunkedBodyOverLimit", "/chunked?n=200000", 60000, 100000, kDefault, 200},
        FailureCase{"DecompressionBomb", "/encoded?case=bomb", 60000, kDefault, kDefault, 200},
        FailureCase{"DecodedBodyOverLimit", "/encoded?case=text", 60000, kDefault, 100000, 200},
        FailureCase{"RedirectToAFile", "/to-file", 60000, kDefault, kDefault, 302}),
    [](const auto& info) { return std::string(info.param.Name); });

// The decoded-body limit holds to the byte: a body of exactly the limit arrives,
// one byte more fails.
TEST_F(TransferTest, DecodedBodyLimitHoldsToTheByte) {
  AddEncoded("text", "gzip", Gzip(kText));
  // The limit equals the decoded size, 200000 bytes, so this transfer must succeed.
  Manager.SetBodyLimits(THTTPClient::kDefaultMaxBodyBytes, kText.size());
  const TResult exact = Fetch(Server.Url("/encoded?case=text"), {}, true);
  ASSERT_TRUE(exact.Completed) << exact.Error.toStdString();
  EXPECT_EQ(exact.Stream, kText);
  // Lowering the limit by one, to 199999, must turn the same body into a failure.
  Manager.SetBodyLimits(THTTPClient::kDefaultMaxBodyBytes, kText.size() - 1);
  const TResult over = Fetch(Server.Url("/encoded?case=text"), {}, true);
  EXPECT_FALSE(over.Completed);
  // The failure must name the limit in its error text.
  EXPECT_TRUE(over.Error.contains(QStringLiteral("exceeds"))) << over.Error.toStdString();
  EXPECT_TRUE(over.Stream.isEmpty());
}

// --- requests, headers, redirects, cookies ---

TEST_F(TransferTest, PostsTheBodyWithTheCallersHeaders) {
  static const char kXml[] = "<?xml version=\"1.0\"?>\r\n<Request>\0binary\xff</Request>";
  // sizeof minus one drops only the literal's terminator, keeping the embedded zero byte and the
  // 0xff byte; 3000 more bytes follow.
  const QByteArray body = QByteArray(kXml, sizeof kXml - 1) + QByteArray(3000, 'p');
  const TResult r = Fetch(
      Server.Url("/echo"),
      [](THTTPThreadManager&, THTTPThread& w) {
        // Headers set in the preparation handler must reach the server unchanged.
        w.Client().SetRequestHeader("X-EBAY-API-CALL-NAME", "FindItemsAdvanced");
        w.Client().SetRequestHeader("Content-Type", "text/xml");
      },
      false, body);
  ASSERT_TRUE(r.Completed) << r.Error.toStdString();
  const auto f = EchoFields(r.Text);
  EXPECT_EQ(f.at("method"), "POST");
  EXPECT_EQ(f.at("X-EBAY-API-CALL-NAME"), "FindItemsAdvanced");
  EXPECT_EQ(f.at("Content-Type"), "text/xml");
  EXPECT_EQ(f.at("User-Agent"), Str(Manager.NetAccessConfig().UserAgent.toUtf8()));
  // An empty value means the client sent no Expect header, so the body goes out without waiting.
  EXPECT_EQ(f.at("Expect"), "");  // no wait for "100 Continue"
  // Checked with endsWith, because EchoFields cuts the body at its first newline and this body
  // holds CR LF.
  EXPECT_TRUE(r.Text.endsWith("body=" + body));
  EXPECT_EQ(r.Code, 200);
}

TEST_F(TransferTest, WebRequestsFollowRedirectsKeepCookiesForOneRequestAndDecode) {
  // Used as the preparation handler for the web fetches below.
  auto web = &THTTPThreadManager::ConfigureWebRequest;
  // The cookie set on the redirect is sent to its target.
  EXPECT_EQ(Fetch(Server.Url("/cookie-start"), web).Text, "cookie=session=abc");
  // A new request starts with no cookies, so cookies last only as long as one request.
  EXPECT_EQ(Fetch(Server.Url("/cookie-check"), web).Text, "cookie=");

  // A text answer is compressed by the server on request and decoded by the worker.
  const TResult r = Fetch(Server.Url("/echo?text=1"), web);
  ASSERT_TRUE(r.Completed) << r.Error.toStdString();
  const auto f = EchoFields(r.Text);
  EXPECT_EQ(f.at("method"), "GET");
  // Only the web preparation asks for compressed answers and a language.
  EXPECT_EQ(f.at("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(f.at("Accept-Language"), "de");

  // Without preparation: no redirects followed, no encoding asked for.
  const TResult plain = Fetch(Server.Url("/redirect"));
  // Without preparation the redirect is not followed, but the transfer still counts as completed,
  // with the 302 code.
  EXPECT_TRUE(plain.Completed);
  EXPECT_EQ(plain.Code, 302);
  // A plain request asks for no encoding.
  EXPECT_EQ(EchoFields(Fetch(Server.Url("/echo?text=1")).Text).at("Accept-Encoding"), "");
}

TEST_F(TransferTest, PingUsesItsOwnUserAgentAndFollowsRedirects) {
  // The ping preparation follows the redirect to /echo, so the echo shows the user agent it sent.
  const TResult r = Fetch(Server.Url("/redirect"), &THTTPThreadManager::ConfigurePing);
  ASSERT_TRUE(r.Completed) << r.Error.toStdString();
  EXPECT_EQ(EchoFields(r.Text).at("User-Agent"), "Quarn");
}

// --- connection settings ---

TEST_F(TransferTest, ProxySettingsReachTheProxy) {
  // Stands in as a proxy on its own port; it records what each request carried.
  TLocalHttpServer proxy;
  std::string target, authorization, agent;
  // The pattern matches any path. `target` records the request target, which holds the full URL
  // when the client talks to a proxy.
  proxy.Server.Get("(.*)", [&](const httplib::Request& req, httplib::Response& res) {
    target = req.target;
    authorization = req.get_header_value("Proxy-Authorization");
    agent = req.get_header_value("User-Agent");
    res.set_content("via proxy", "application/octet-stream");
  });
  proxy.Start();

  // The connection limits of 7 and 9 are arbitrary values; the test only checks that they reach
  // the manager unchanged.
  TNetworkSettings settings;
  settings.MaxConcurentConnections = 7;
  settings.MaxNewConnectionsIn5Sec = 9;
  settings.UserAgent = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Quarn 2.230)";
  settings.UseProxy = true;
  settings.ProxyServer = "127.0.0.1";
  settings.ProxyPort = proxy.Port;
  settings.RequireAuth = true;
  // The user name holds non-ASCII UTF-8 bytes, and the password holds a space, '@' and ':', so
  // both must survive Basic encoding unchanged.
  settings.ProxyUser = "j\xc3\xbcrgen";
  settings.ProxyPassword = "p@ss word:1";
  NetworkSettings::Apply(settings, Manager);
  // Reading the settings back must give exactly what was applied.
  EXPECT_EQ(NetworkSettings::Read(Manager), settings);
  EXPECT_EQ(Manager.MaxConcurentConnections(), 7);
  EXPECT_EQ(Manager.MaxNewConnectionsIn5Sec(), 9);

  // The .invalid domain never resolves, so only the proxy can answer this request.
  const TResult r = Fetch("http://quarn-proxy-test.invalid/page?x=1");
  ASSERT_TRUE(r.Completed) << r.Error.toStdString();
  EXPECT_EQ(r.Text, "via proxy");
  EXPECT_EQ(target, "http://quarn-proxy-test.invalid/page?x=1");
  // Basic credentials are the base64 of "user:password", built from the UTF-8 bytes.
  EXPECT_EQ(authorization,
            "Basic " + QByteArray("j\xc3\xbcrgen:p@ss word:1").toBase64().toStdString());
  EXPECT_EQ(agent, Str(settings.UserAgent.toUtf8()));

  // Without authentication no credentials go out.
  settings.RequireAuth = false;
  // Turning authentication off must drop the Proxy-Authorization header on the next request.
  NetworkSettings::Apply(settings, Manager);
  ASSERT_TRUE(Fetch("http://quarn-proxy-test.invalid/other").Completed);
  EXPECT_EQ(target, "http://quarn-proxy-test.invalid/other");
  EXPECT_EQ(authorization, "");

  // Proxy off means no proxy, whatever the environment says.
  settings.UseProxy = false;
  NetworkSettings::Apply(settings, Manager);
  target.clear();
  // The environment now points at the proxy. The no_proxy variables are removed so they cannot
  // mask it.
  setenv("http_proxy", proxy.Url("").toUtf8().constData(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  // With the proxy turned off in the settings, this request must still go straight to the server.
  const TResult direct = Fetch(Server.Url("/echo"));
  // Removed straight after the fetch, so later tests do not inherit the variable.
  unsetenv("http_proxy");
  EXPECT_TRUE(direct.Completed);
  EXPECT_EQ(EchoFields(direct.Text).at("method"), "GET");
  // The proxy saw no request, since its handler did not run.
  EXPECT_EQ(target, "");
}

TEST_F(TransferTest, RaisingTheLimitThroughTheSettingsStartsWaitingRequests) {
  TNetworkSettings settings;
  // With a limit of 0 new connections, an enqueued request cannot start and waits.
  settings.MaxNewConnectionsIn5Sec = 0;
  // Applied before enqueuing, so the request meets the zero limit.
  NetworkSettings::Apply(settings, Manager);
  bool done = false;
  THTTPThreadData request;
  request.URL = Server.Url("/echo");
  request.OnDone = [&](auto&) { done = true; };
  Manager.Enqueue(std::move(request));
  // The request is held back rather than dropped.
  EXPECT_EQ(Manager.Waiting(), 1);
  settings.MaxNewConnectionsIn5Sec = 20;
  // Applying a higher limit must start the waiting request itself.
  NetworkSettings::Apply(settings, Manager);
  // Checked right after Apply, with no event loop run in between, so Apply itself started it.
  EXPECT_EQ(Manager.Running(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
}

// --- the synchronous download ---

TEST_F(TransferTest, SynchronousDownloadUsesTheModuleAgentAndTakesBodiesAsTheyCome) {
  // The synchronous download must use this agent, not the manager's, which is set to a different
  // value below.
  AppCore().ModuleUserAgent = "Quarn-Client 2.230";
  Manager.NetAccessConfig().UserAgent = "someone else";
  const QByteArray gz = Gzip(kText);
  AddEncoded("module", "gzip", gz);

  // The download object is reused for every Get below, so each check reads the state left by the
  // last Get.
  THTTPDownload download(Manager);
  ASSERT_TRUE(download.Get(Server.Url("/echo")));
  EXPECT_EQ(EchoFields(download.Body()).at("User-Agent"), "Quarn-Client 2.230");
  EXPECT_EQ(download.StatusCode(), 200);

  // Get succeeds, and the gzip body comes back exactly as sent.
  ASSERT_TRUE(download.Get(Server.Url("/encoded?case=module")));
  EXPECT_EQ(download.Body(), gz);  // not decoded

  // A redirect answer counts as success for Get, but its target is not fetched, so the echo body
  // never shows.
  EXPECT_TRUE(download.Get(Server.Url("/redirect")));
  EXPECT_EQ(download.StatusCode(), 302);  // not followed
  EXPECT_FALSE(download.Body().startsWith("method="));

  // An error status makes Get return false and clears the body, although the server sent 5000
  // bytes.
  EXPECT_FALSE(download.Get(Server.Url("/status500")));
  EXPECT_EQ(download.StatusCode(), 500);
  EXPECT_TRUE(download.Body().isEmpty());
  EXPECT_FALSE(download.ErrorText().isEmpty());

  // The limit on the download's own client refuses a body of 5000 bytes.
  download.Client().MaxBodyBytes = 1000;
  EXPECT_FALSE(download.Get(Server.Url("/big?n=5000")));
}

}  // namespace
