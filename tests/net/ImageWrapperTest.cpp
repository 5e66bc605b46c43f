// The picture cache: file names, thumbnail placement on the pixels, shared
// downloads, reuse of files, failures that must not strand a request, atomic
// originals, bad pictures and withdrawn owners. Pictures come from a local
// server that counts how often each address was fetched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <vips/vips8>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "core/app/AppCore.h"
#include "core/app/CloseDownSequence.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageScaler.h"
#include "core/net/ImageWrapper.h"
#include "net/LocalHttpServer.h"

using vips::VImage;

namespace {

bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
  return QTest::qWaitFor(condition, ms);
}

// --- pictures made for the tests ---

QByteArray Encode(const VImage& image, const char* suffix) {
  void* data = nullptr;
  size_t length = 0;
  image.write_to_buffer(suffix, &data, &length);
  QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
  g_free(data);
  return bytes;
}

VImage Uniform(int width, int height, std::array<double, 3> colour) {
  ImageScaler::Initialise();
  return (VImage::black(width, height, VImage::option()->set("bands", 3)) +
          std::vector<double>{colour[0], colour[1], colour[2]})
      .cast(VIPS_FORMAT_UCHAR);
}

QByteArray Jpeg(int width, int height, std::array<double, 3> colour = {200, 30, 40}) {
  return Encode(Uniform(width, height, colour), ".jpg[Q=95]");
}

// A picture that compresses badly: large enough to notice a half-written file.
QByteArray NoiseJpeg(int width, int height) {
  ImageScaler::Initialise();
  const VImage grey = VImage::gaussnoise(width, height).cast(VIPS_FORMAT_UCHAR);
  return Encode(VImage::bandjoin({grey, grey, grey}), ".jpg[Q=98]");
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data) {
  auto be32 = [&png](quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      png.append(char((v >> shift) & 0xFF));
  };
  be32(quint32(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  png.append(body);
  be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A PNG whose header declares width x height, with hardly any pixel data behind it.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  for (quint32 v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      ihdr.append(char((v >> shift) & 0xFF));
  ihdr.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  AppendChunk(png, "IHDR", ihdr);
  AppendChunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
  AppendChunk(png, "IEND", QByteArray());
  return png;
}

struct TPixels {
  int Width = 0, Height = 0, Bands = 0;
  std::vector<uint8_t> Data;
  const uint8_t* At(int x, int y) const { return &Data[(size_t(y) * Width + x) * Bands]; }
  double Mean(int x, int y) const {
    double sum = 0;
    for (int b = 0; b < Bands; ++b)
      sum += At(x, y)[b];
    return sum / Bands;
  }
};

TPixels ReadPixels(const QString& file) {
  ImageScaler::Initialise();
  const VImage image = VImage::new_from_file(QFile::encodeName(file).constData());
  TPixels p{image.width(), image.height(), image.bands(), {}};
  size_t size = 0;
  void* data = image.write_to_memory(&size);
  p.Data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  g_free(data);
  return p;
}

// --- file names and placement ---

TEST(ImageCacheNames, DigestOfTheAddressAndTheExtensionOfItsLastSegment) {
  const struct {
    const char* Url;
    const char* Original;
  } cases[] = {
      {"http://127.0.0.1:8870/pics/1/1_500x375.jpg", "a6ab5a210a7b40aa2269c31c37253f47.jpg"},
      // Upper case kept; the query is not part of the segment.
      {"http://i.ebayimg.com/00/s/MTYwMFgxMjAw/z/abc/$_1.JPG?set_id=880000500F",
       "2d2f74646c50a4f0a3a2b965d80d9c51.JPG"},
      {"http://example.com/pic.png#top", "cb59bb998631e1cecbd16d0cd11bcb81.png"},
      {"http://example.com/images/photo", "1533ea89db9ea0b899629f69ce9ca881"},
      // The host is no segment, and a dot in a folder name is no extension.
      {"http://example.com", "a9b9f04336ce0181a08e774e01113b31"},
      {"http://example.com/a.b/photo", "5926d870842af927bae00a2ddf5b49ce"},
      // Characters that file names forbid, too long, or empty: no extension.
      {"http://example.com/photo.jp:g", "589b6b05685e4e9ab8405fe33649008c"},
      {"http://example.com/photo.jpegxlarge", "11ff1f73d4f192e0b19c7bf08f24dbba"},
      {"http://example.com/photo.", "c8501627945c3714c09b263e1e4fd48c"},
      // The digest is of the text as UTF-8.
      {"http://example.com/Bild%20gro%C3%9F.GIF", "285f90295775331bd3df8cdc040f514b.GIF"},
      {"http://example.com/Bild groß.gif", "eb521855e8b2bb23a858b423e31dca1e.gif"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(THTTPImageWrapper::OriginalFileName(QString::fromUtf8(c.Url)),
              QLatin1String(c.Original))
        << c.Url;
  EXPECT_EQ(
      THTTPImageWrapper::ScaledFileName(QStringLiteral("http://example.com/pic.png#top"), 400, 300),
      QStringLiteral("cb59bb998631e1cecbd16d0cd11bcb81_400x300.jpg"));
}

TEST(ImageCachePlacement, SingleFloatScaleRoundedUpAndCentred) {
  const struct {
    int SourceWidth, SourceHeight, CanvasWidth, CanvasHeight;
    TThumbPlacement Expected;
  } cases[] = {
      {500, 375, 120, 90, {0.24f, 0, 0, 120, 90}},
      // 0.3 as a float is a little above 0.3: 91 pixels, the bottom row cut.
      {300, 300, 120, 90, {0.3f, 15, 0, 91, 91}},
      {400, 300, 120, 90, {0.3f, 0, 0, 121, 91}},
      {60, 40, 400, 300, {400.0f / 60.0f, 0, 17, 400, 267}},
      {400, 300, 400, 300, {1.0f, 0, 0, 400, 300}},
      {1, 1, 120, 90, {90.0f, 15, 0, 90, 90}},
      {16384, 1, 120, 90, {120.0f / 16384.0f, 0, 45, 120, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageScaler::Place(c.SourceWidth, c.SourceHeight, c.CanvasWidth, c.CanvasHeight),
              c.Expected)
        << c.SourceWidth << "x" << c.SourceHeight << " -> " << c.CanvasWidth << "x"
        << c.CanvasHeight;
}

// The four edge cases on the pixels of the written JPEG: every column and row
// of the canvas is either picture or white border, exactly where the placement
// says, and away from the edges the picture keeps its colour and the border is
// pure white.
// JPEGs off the beaten track go the same way: thin strips (which once
// aborted the program inside the decoder's shrinking), grey and progressive
// pictures all become whole thumbnails.
TEST(ImageCacheScaling, ThinGreyAndProgressiveJpegs) {
  QTemporaryDir folder;
  ImageScaler::Initialise();
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"2000x3", Jpeg(2000, 3)},
      {"3x2000", Jpeg(3, 2000)},
      {"grey", Encode(VImage::black(640, 480) + 90, ".jpg[Q=90]")},
      {"progressive", Encode(Uniform(900, 600, {30, 120, 60}), ".jpg[Q=90,interlace]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString source = folder.filePath(QLatin1String(c.Name) + QStringLiteral(".jpg"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Bytes);
    f.close();
    for (const auto& size : {std::pair{120, 90}, std::pair{400, 300}}) {
      const QString target =
          folder.filePath(QStringLiteral("%1_%2.jpg").arg(QLatin1String(c.Name)).arg(size.first));
      QString error;
      ASSERT_EQ(ImageScaler::ScaleToFile(source, target, size.first, size.second, &error),
                ImageScaler::TResult::Ok)
          << error.toStdString();
      const TPixels p = ReadPixels(target);
      EXPECT_EQ(p.Width, size.first);
      EXPECT_EQ(p.Height, size.second);
    }
  }
}

TEST(ImageCacheScaling, EdgeCasesOnThePixels) {
  QTemporaryDir folder;
  const std::array<double, 3> colour = {20, 40, 90};
  const struct {
    int SourceWidth, SourceHeight, CanvasWidth, CanvasHeight;
    int Left, Top, Width, Height;  // where the picture must be, cut to the canvas
  } cases[] = {
      {500, 375, 120, 90, 0, 0, 120, 90},
      {300, 300, 120, 90, 15, 0, 91, 90},
      {400, 300, 120, 90, 0, 0, 120, 90},
      {60, 40, 400, 300, 0, 17, 400, 267},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.SourceWidth << "x" << c.SourceHeight << " -> "
                                    << c.CanvasWidth << "x" << c.CanvasHeight);
    const QString source =
        folder.filePath(QStringLiteral("%1x%2.png").arg(c.SourceWidth).arg(c.SourceHeight));
    const QString target = folder.filePath(QStringLiteral("%1x%2_%3x%4.jpg")
                                               .arg(c.SourceWidth)
                                               .arg(c.SourceHeight)
                                               .arg(c.CanvasWidth)
                                               .arg(c.CanvasHeight));
    Uniform(c.SourceWidth, c.SourceHeight, colour)
        .write_to_file(QFile::encodeName(source).constData());
    QString error;
    ASSERT_EQ(ImageScaler::ScaleToFile(source, target, c.CanvasWidth, c.CanvasHeight, &error),
              ImageScaler::TResult::Ok)
        << error.toStdString();
    const TPixels p = ReadPixels(target);
    ASSERT_EQ(p.Width, c.CanvasWidth);
    ASSERT_EQ(p.Height, c.CanvasHeight);
    ASSERT_EQ(p.Bands, 3);
    auto inColumns = [&](int x) { return x >= c.Left && x < c.Left + c.Width; };
    auto inRows = [&](int y) { return y >= c.Top && y < c.Top + c.Height; };
    // Placement: the mean of each column over the picture's rows, and of each
    // row over its columns, is dark exactly inside the picture.
    for (int x = 0; x < p.Width; ++x) {
      double sum = 0;
      for (int y = c.Top; y < c.Top + c.Height; ++y)
        sum += p.Mean(x, y);
      EXPECT_EQ(sum / c.Height < 128, inColumns(x)) << "column " << x;
    }
    for (int y = 0; y < p.Height; ++y) {
      double sum = 0;
      for (int x = c.Left; x < c.Left + c.Width; ++x)
        sum += p.Mean(x, y);
      EXPECT_EQ(sum / c.Width < 128, inRows(y)) << "row " << y;
    }
    // Away from the edges (JPEG blurs them a little): colour and white.
    int wrong = 0;
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x) {
        const bool inside = x >= c.Left + 2 && x < c.Left + c.Width - 2 && y >= c.Top + 2 &&
                            y < c.Top + c.Height - 2;
        const bool outside = x < c.Left - 2 || x >= c.Left + c.Width + 2 || y < c.Top - 2 ||
                             y >= c.Top + c.Height + 2;
        for (int b = 0; b < 3; ++b) {
          if (inside && std::abs(p.At(x, y)[b] - colour[size_t(b)]) > 12) ++wrong;
          if (outside && p.At(x, y)[b] < 245) ++wrong;
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

// --- the cache against a local server ---

struct TAnswer {
  QByteArray Body;
  std::string Type = "image/jpeg";
  int Status = 200;
};

struct TCall {
  QString Kind;  // "file", "bitmap" or "failed"
  QString Tag;
  QString Text;  // file name or reason
  TImageBitmap Bitmap;
};

class ImageWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server.Server.Get(R"(/p/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      Answer(req, res);
    });
    Server.Start();
    Scheduler.SetMaxNewConnections(1 << 20);
    Cache.SetCacheFolder(Folder.path());
  }
  void TearDown() override { OpenGate(); }

  void Answer(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(FMutex);
    ++FHits[req.path];
    ++FArrived;
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return FStopping || !IsHeld(req.path); });
    const auto it = FAnswers.find(req.path);
    if (it == FAnswers.end()) {
      res.status = 404;
      res.set_content("<html><body>Not found</body></html>", "text/html");
      return;
    }
    res.status = it->second.Status;
    const std::string body = it->second.Body.toStdString();
    if (it->second.Type.empty())
      res.body = body;
    else
      res.set_content(body, it->second.Type);
  }

  // Serves answer at path ("/p/...") and returns its address.
  QString Put(const std::string& path, TAnswer answer) {
    std::lock_guard lock(FMutex);
    FAnswers[path] = std::move(answer);
    return Server.Url(path);
  }
  int Hits(const std::string& path) {
    std::lock_guard lock(FMutex);
    return FHits[path];
  }
  // Answers at paths that start with prefix wait until it is released.
  void Hold(const std::string& prefix) {
    std::lock_guard lock(FMutex);
    FHeld.insert(prefix);
  }
  void Release(const std::string& prefix) {
    std::lock_guard lock(FMutex);
    FHeld.erase(prefix);
    FChanged.notify_all();
  }
  // Waits until the server has seen n requests in all.
  bool WaitForArrivals(int n) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FArrived >= n; });
  }
  void OpenGate() {
    std::lock_guard lock(FMutex);
    FStopping = true;
    FChanged.notify_all();
  }

  THTTPImageRequest Request(const QString& url, const QString& tag, int width = 0, int height = 0,
                            QObject* owner = nullptr) {
    THTTPImageRequest r;
    r.URL = url;
    r.Tag = tag;
    r.Resize = width > 0;
    r.Width = width;
    r.Height = height;
    r.Owner = owner;
    r.OnFileReady = [this](THTTPImageWrapper& cache, THTTPImageRequest& request,
                           const QString& file) {
      EXPECT_EQ(&cache, &Cache);
      Calls.push_back({QStringLiteral("file"), request.Tag, file, {}});
    };
    r.OnFailed = [this](THTTPImageWrapper&, THTTPImageRequest& request, const QString& reason) {
      Calls.push_back({QStringLiteral("failed"), request.Tag, reason, {}});
    };
    return r;
  }
  THTTPImageRequest BitmapRequest(const QString& url, const QString& tag) {
    THTTPImageRequest r = Request(url, tag);
    r.OnFileReady = nullptr;
    r.OnBitmapReady = [this](THTTPImageWrapper&, THTTPImageRequest& request,
                             const TImageBitmap& bitmap) {
      Calls.push_back({QStringLiteral("bitmap"), request.Tag, QString(), bitmap});
    };
    return r;
  }
  // "kind tag" of each handler call so far.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> out;
    for (const TCall& c : Calls)
      out.push_back((c.Kind + QLatin1Char(' ') + c.Tag).toStdString());
    return out;
  }
  const TCall* CallOf(const QString& tag) const {
    for (const TCall& c : Calls)
      if (c.Tag == tag) return &c;
    return nullptr;
  }
  bool Idle() const {
    return Cache.PendingRequests() == 0 && Cache.PendingDownloads() == 0 &&
           Cache.ScalingJobs() == 0 && Scheduler.Queued() == 0;
  }

  QTemporaryDir Folder;
  std::vector<TCall> Calls;
  TLocalHttpServer Server;
  // Starts wait for the tick once 15 run; a quick one keeps the tests short.
  THTTPThreadManager Scheduler{20};
  THTTPImageWrapper Cache{Scheduler};

 private:
  bool IsHeld(const std::string& path) const {
    for (const std::string& prefix : FHeld)
      if (path.starts_with(prefix)) return true;
    return false;
  }

  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<std::string, TAnswer> FAnswers;
  std::map<std::string, int> FHits;
  std::set<std::string> FHeld;
  int FArrived = 0;
  bool FStopping = false;
};

// Three requests for one address, handed over one after another: one
// download, both thumbnails and the bitmap, in the order handed over.
TEST_F(ImageWrapperTest, OneDownloadServesEveryRequestInOrder) {
  const QString url = Put("/p/shared.jpg", {Jpeg(500, 375), "image/jpeg"});
  Cache.RequestImage(Request(url, QStringLiteral("tiny"), 120, 90));
  Cache.RequestImage(Request(url, QStringLiteral("big"), 400, 300));
  Cache.RequestImage(BitmapRequest(url, QStringLiteral("hint")));
  EXPECT_EQ(Cache.PendingDownloads(), 1);
  ASSERT_TRUE(WaitFor([&] { return Calls.size() == 3; }));
  EXPECT_EQ(Sequence(), std::vector<std::string>({"file tiny", "file big", "bitmap hint"}));
  EXPECT_EQ(Hits("/p/shared.jpg"), 1);
  EXPECT_EQ(Scheduler.Started(), 1);

  EXPECT_EQ(Calls[0].Text, Cache.ScaledPath(url, 120, 90));
  EXPECT_EQ(Calls[1].Text, Cache.ScaledPath(url, 400, 300));
  for (const auto& [index, width, height] : {std::tuple{0, 120, 90}, std::tuple{1, 400, 300}}) {
    ImageScaler::THeader header;
    ASSERT_EQ(ImageScaler::ReadFileHeader(Calls[size_t(index)].Text, header),
              ImageScaler::TResult::Ok);
    EXPECT_EQ(header.Format, ImageScaler::TFormat::Jpeg);
    EXPECT_EQ(header.Width, width);
    EXPECT_EQ(header.Height, height);
  }
  EXPECT_TRUE(QFileInfo::exists(Cache.OriginalPath(url)));
  EXPECT_TRUE(Cache.OriginalPath(url).endsWith(QLatin1String(".jpg")));

  // The bitmap: the whole picture, 0xAARRGGBB words, opaque.
  const TImageBitmap& bitmap = Calls[2].Bitmap;
  ASSERT_EQ(bitmap.Width, 500);
  ASSERT_EQ(bitmap.Height, 375);
  EXPECT_EQ(bitmap.Stride, 2000);
  EXPECT_EQ(bitmap.Pixels.size(), 2000 * 375);
  const quint32 pixel = bitmap.Pixel(250, 180);
  EXPECT_EQ(pixel >> 24, 0xFFu);
  EXPECT_NEAR(int((pixel >> 16) & 0xFF), 200, 6);
  EXPECT_NEAR(int((pixel >> 8) & 0xFF), 30, 6);
  EXPECT_NEAR(int(pixel & 0xFF), 40, 6);
  EXPECT_TRUE(Idle());
}

// Files already there: the same thumbnail again is served before RequestImage
// returns (no download, no thread); another size needs a thread but no
// download; a thumbnail whose original is gone is still served from its file.
TEST_F(ImageWrapperTest, ExistingFilesNeedNoDownloadAndAThumbnailNoThread) {
  const QString url =
      Put("/p/reuse.png", {Encode(Uniform(300, 300, {10, 120, 10}), ".png"), "image/png"});
  Cache.RequestImage(Request(url, QStringLiteral("first"), 120, 90));
  ASSERT_TRUE(WaitFor([&] { return Calls.size() == 1; }));
  ASSERT_EQ(Sequence(), std::vector<std::string>{"file first"});

  // Served before RequestImage returns.
  Cache.RequestImage(Request(url, QStringLiteral("again"), 120, 90));
  Cache.RequestImage(Request(url, QStringLiteral("original")));
  ASSERT_EQ(Sequence(), std::vector<std::string>({"file first", "file again", "file original"}));
  EXPECT_EQ(Calls[1].Text, Calls[0].Text);
  EXPECT_EQ(Calls[2].Text, Cache.OriginalPath(url));

  Cache.RequestImage(Request(url, QStringLiteral("big"), 400, 300));
  EXPECT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Cache.ScalingJobs(), 1);
  EXPECT_EQ(Cache.PendingDownloads(), 0);
  ASSERT_TRUE(WaitFor([&] { return Calls.size() == 4; }));
  EXPECT_EQ(Sequence().back(), "file big");

  ASSERT_TRUE(QFile::remove(Cache.OriginalPath(url)));
  Cache.RequestImage(Request(url, QStringLiteral("thumbnail only"), 400, 300));
  EXPECT_EQ(Sequence().back(), "file thumbnail only");
  EXPECT_EQ(Hits("/p/reuse.png"), 1);
  EXPECT_TRUE(Idle());
}

// A failed download fails every request waiting for it, and the address can
// be asked for again: the next request downloads anew.
TEST_F(ImageWrapperTest, AFailedDownloadFailsEveryWaitingRequestAndCanBeRetried) {
  const struct {
    const char* Name;
    TAnswer Answer;
  } cases[] = {
      {"server error", {"oops", "text/plain", 500}},
      {"not found", {"<html><body>gone</body></html>", "text/html", 404}},
      {"error page as a picture", {"<html><body>try later</body></html>", "image/jpeg", 200}},
  };
  QObject gallery, hint;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Calls.clear();
    const std::string path = "/p/fail" + std::to_string(++n) + ".jpg";
    const QString url = Put(path, c.Answer);
    Cache.RequestImage(Request(url, QStringLiteral("a"), 120, 90, &gallery));
    Cache.RequestImage(Request(url, QStringLiteral("b"), 400, 300, &gallery));
    Cache.RequestImage(Request(url, QStringLiteral("c"), 0, 0, &hint));
    ASSERT_TRUE(WaitFor([&] { return Calls.size() == 3; }));
    EXPECT_EQ(Sequence(), std::vector<std::string>({"failed a", "failed b", "failed c"}));
    EXPECT_FALSE(QFileInfo::exists(Cache.OriginalPath(url)));
    EXPECT_TRUE(Idle());

    Put(path, {Jpeg(200, 150), "image/jpeg"});
    Cache.RequestImage(Request(url, QStringLiteral("d"), 120, 90, &gallery));
    ASSERT_TRUE(WaitFor([&] { return Calls.size() == 4; }));
    EXPECT_EQ(Sequence().back(), "file d");
    EXPECT_EQ(Hits(path), 2);
  }
}

// A crash or a full disk while the original is written must never leave a
// file under the original's name: the next request would take it for the
// picture. The write is cut short by a file size limit here.
TEST_F(ImageWrapperTest, TheOriginalIsWrittenWholeOrNotAtAll) {
  const QByteArray picture = NoiseJpeg(500, 500);
  ASSERT_GT(picture.size(), 100000);
  const QString url = Put("/p/large.jpg", {picture, "image/jpeg"});
  {
    struct TFileSizeLimit {
      rlimit Saved{};
      void (*SavedHandler)(int) = nullptr;
      TFileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &Saved);
        SavedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = Saved;
        small.rlim_cur = 16 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
      }
      ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        signal(SIGXFSZ, SavedHandler);
      }
    } limit;
    Cache.RequestImage(Request(url, QStringLiteral("cut short")));
    ASSERT_TRUE(WaitFor([&] { return Calls.size() == 1; }));
  }
  EXPECT_EQ(Sequence(), std::vector<std::string>{"failed cut short"});
  EXPECT_FALSE(QFileInfo::exists(Cache.OriginalPath(url)));
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')),
            QString());

  Cache.RequestImage(Request(url, QStringLiteral("whole")));
  ASSERT_TRUE(WaitFor([&] { return Calls.size() == 2; }));
  ASSERT_EQ(Sequence().back(), "file whole");
  QFile file(Calls[1].Text);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), picture);
  EXPECT_EQ(Hits("/p/large.jpg"), 2);
}

// Bad pictures and odd addresses, all handed over at once. Each request ends
// in its handler, refused pictures never reach the cache folder, and nothing
// is left waiting.
TEST_F(ImageWrapperTest, BadInputEndsEveryRequestAndLeavesNothingBehind) {
  ImageScaler::Initialise();
  const QByteArray jpeg = NoiseJpeg(300, 200);
  const VImage wide = VImage::black(100000, 1);
  const struct {
    const char* Name;
    std::string Path;  // empty: an address nothing listens on
    TAnswer Answer;
    bool Thumbnail;  // the 120 x 90 request succeeds
    bool Bitmap;     // the bitmap request succeeds
    bool Original;   // the original lands in the cache folder
    const char* Extension;
  } cases[] = {
      {"zero bytes", "/p/empty.jpg", {"", "image/jpeg"}, false, false, false, ".jpg"},
      {"truncated", "/p/truncated.jpg", {jpeg.left(jpeg.size() / 2)}, false, false, true, ".jpg"},
      {"broken",
       "/p/broken.jpg",
       {QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(600, '\x5A')},
       false,
       false,
       false,
       ".jpg"},
      {"tiny",
       "/p/tiny.png",
       {Encode(Uniform(1, 1, {0, 0, 0}), ".png"), "image/png"},
       true,
       true,
       true,
       ".png"},
      {"tiny gif",
       "/p/tiny.gif",
       {Encode(Uniform(2, 2, {9, 9, 9}), ".gif"), "image/gif"},
       true,
       true,
       true,
       ".gif"},
      {"20000 x 20000",
       "/p/huge.png",
       {PngHeaderOnly(20000, 20000), "image/png"},
       false,
       false,
       false,
       ".png"},
      {"100000 x 1",
       "/p/wide.png",
       {Encode(wide, ".png"), "image/png"},
       false,
       false,
       false,
       ".png"},
      {"wrong content type", "/p/typed.jpg", {jpeg, "text/plain"}, true, true, true, ".jpg"},
      {"no content type", "/p/untyped.jpg", {jpeg, ""}, true, true, true, ".jpg"},
      {"HTML error page",
       "/p/page.jpg",
       {"<!DOCTYPE html><html>Error</html>", "text/html"},
       false,
       false,
       false,
       ".jpg"},
      {"not found", "/p/missing.jpg", {"", "", 404}, false, false, false, ".jpg"},
      {"query", "/p/query.jpg?w=1&name=x.png", {jpeg}, true, true, true, ".jpg"},
      {"fragment", "/p/fragment.JPG#view.png", {jpeg}, true, true, true, ".JPG"},
      {"no extension", "/p/noextension", {jpeg}, true, true, true, ""},
      {"forbidden characters", "/p/odd.jp*g", {jpeg}, true, true, true, ""},
      {"unreachable", "", {}, false, false, false, ".jpg"},
  };
  std::map<QString, QString> urls;
  for (const auto& c : cases) {
    const QString name = QLatin1String(c.Name);
    QString url;
    if (c.Path.empty()) {
      url = QStringLiteral("http://127.0.0.1:1/unreachable.jpg");
    } else {
      // The server sees neither the query nor the fragment.
      std::string served = c.Path.substr(0, c.Path.find_first_of("?#"));
      Put(served, c.Answer);
      url = Server.Url(c.Path);
    }
    urls[name] = url;
    Cache.RequestImage(Request(url, name + QStringLiteral(" thumbnail"), 120, 90));
    Cache.RequestImage(BitmapRequest(url, name + QStringLiteral(" bitmap")));
  }
  ASSERT_TRUE(WaitFor([&] { return Calls.size() == std::size(cases) * 2; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = QLatin1String(c.Name);
    const QString url = urls[name];
    const TCall* thumbnail = CallOf(name + QStringLiteral(" thumbnail"));
    const TCall* bitmap = CallOf(name + QStringLiteral(" bitmap"));
    ASSERT_TRUE(thumbnail && bitmap);
    EXPECT_EQ(thumbnail->Kind, c.Thumbnail ? QStringLiteral("file") : QStringLiteral("failed"))
        << thumbnail->Text.toStdString();
    EXPECT_EQ(bitmap->Kind, c.Bitmap ? QStringLiteral("bitmap") : QStringLiteral("failed"))
        << bitmap->Text.toStdString();
    EXPECT_EQ(QFileInfo::exists(Cache.OriginalPath(url)), c.Original);
    EXPECT_EQ(THTTPImageWrapper::Extension(url), QLatin1String(c.Extension));
    if (c.Thumbnail) EXPECT_EQ(thumbnail->Text, Cache.ScaledPath(url, 120, 90));
  }
  EXPECT_TRUE(Idle());
  // Nothing of the refused pictures under another name either.
  for (const QString& file : QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(file.length() >= 32) << file.toStdString();
}

// An owner withdrawn while its pictures download: its requests go without a
// handler call, a download nobody else waits for goes too, and a request of
// another owner for the same address is still served (by a new download when
// the withdrawn one was queued under the owner that went).
TEST_F(ImageWrapperTest, AWithdrawnOwnerTakesItsRequestsButNoOneElses) {
  using TWithdraw =
      std::function<void(THTTPThreadManager&, THTTPImageWrapper&, std::unique_ptr<QObject>&)>;
  const struct {
    const char* Name;
    TWithdraw Withdraw;
  } cases[] = {
      {"the scheduler cancels the owner",
       [](THTTPThreadManager& scheduler, THTTPImageWrapper&, std::unique_ptr<QObject>& owner) {
         scheduler.CancelOwner(owner.get());
       }},
      {"the owner is destroyed", [](THTTPThreadManager&, THTTPImageWrapper&,
                                    std::unique_ptr<QObject>& owner) { owner.reset(); }},
      {"the cache cancels the owner",
       [](THTTPThreadManager&, THTTPImageWrapper& cache, std::unique_ptr<QObject>& owner) {
         cache.CancelOwner(owner.get());
       }},
  };
  const QByteArray picture = Jpeg(500, 375);
  int n = 0, arrivals = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Calls.clear();
    const std::string prefix = "/p/" + std::to_string(++n) + "/";
    const QString shared = Put(prefix + "shared.jpg", {picture});
    const QString own = Put(prefix + "own.jpg", {picture});
    Hold(prefix);
    auto gallery = std::make_unique<QObject>();
    QObject alarm;
    Cache.RequestImage(Request(shared, QStringLiteral("gallery tiny"), 120, 90, gallery.get()));
    Cache.RequestImage(Request(shared, QStringLiteral("gallery big"), 400, 300, gallery.get()));
    Cache.RequestImage(Request(own, QStringLiteral("gallery own"), 120, 90, gallery.get()));
    Cache.RequestImage(Request(shared, QStringLiteral("alarm"), 400, 300, &alarm));
    ASSERT_TRUE(WaitForArrivals(arrivals += 2));

    c.Withdraw(Scheduler, Cache, gallery);
    EXPECT_EQ(Cache.PendingRequests(), 1);
    EXPECT_EQ(Cache.PendingDownloads(), 1);
    Release(prefix);
    ASSERT_TRUE(WaitFor([&] { return !Calls.empty() && Idle(); }));
    QTest::qWait(50);
    EXPECT_EQ(Sequence(), std::vector<std::string>{"file alarm"});
    EXPECT_EQ(Hits(prefix + "shared.jpg"), 2);
    EXPECT_EQ(Hits(prefix + "own.jpg"), 1);
    arrivals += 1;
  }
}

// The gallery starts thousands of thumbnails and goes: nothing of them stays
// in the cache or in the scheduler, and no handler runs.
TEST_F(ImageWrapperTest, AnAbandonedGalleryLeavesNothingBehind) {
  Hold("/p/g/");
  auto gallery = std::make_unique<QObject>();
  for (int i = 0; i < 2000; ++i) {
    const QString url = Server.Url("/p/g/" + std::to_string(i) + ".jpg");
    Cache.RequestImage(Request(url, QString::number(i), 120, 90, gallery.get()));
    Cache.RequestImage(Request(url, QString::number(i), 400, 300, gallery.get()));
  }
  EXPECT_EQ(Cache.PendingRequests(), 4000);
  EXPECT_EQ(Cache.PendingDownloads(), 2000);
  ASSERT_TRUE(WaitForArrivals(Scheduler.MaxConcurentConnections()));
  gallery.reset();
  EXPECT_EQ(Cache.PendingRequests(), 0);
  EXPECT_EQ(Cache.PendingDownloads(), 0);
  EXPECT_EQ(Scheduler.Waiting(), 0);
  Release("/p/g/");
  ASSERT_TRUE(WaitFor([&] { return Idle(); }));
  QTest::qWait(50);
  EXPECT_TRUE(Calls.empty());
}

// The program's cache keeps its files in the program's cache folder, and the
// close-down stops it before it deletes the folder.
TEST(ImageCacheProgram, FilesLiveInTheCacheFolderThatTheCloseDownDeletes) {
  QTemporaryDir temp;
  AppCore() = TAppCore();
  AppCore().Folders.CacheFolder = TFolders::CacheFolderIn(temp.path());
  AppCore().Folders.PrefsFile = temp.filePath(QStringLiteral("prefs.ini"));
  const QString folder = AppCore().Folders.CacheFolder;
  ASSERT_TRUE(QDir().mkpath(folder));
  TLocalHttpServer server;
  const QByteArray picture = Jpeg(640, 480);
  server.Server.Get("/p/x.jpg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(picture.toStdString(), "image/jpeg");
  });
  server.Start();

  THTTPImageWrapper& cache = HTTPImageWrapper();
  EXPECT_EQ(&cache, &HTTPImageWrapper());
  EXPECT_EQ(cache.CacheFolder(), folder);
  QString file;
  THTTPImageRequest request;
  request.URL = server.Url("/p/x.jpg");
  request.Resize = true;
  request.Width = 120;
  request.Height = 90;
  request.OnFileReady = [&](THTTPImageWrapper&, THTTPImageRequest&, const QString& name) {
    file = name;
  };
  cache.RequestImage(std::move(request));
  ASSERT_TRUE(WaitFor([&] { return !file.isEmpty(); }));
  EXPECT_TRUE(file.startsWith(folder));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);

  TCloseDownSequence close;
  close.Run();
  EXPECT_TRUE(cache.IsClosed());
  EXPECT_FALSE(QDir(folder).exists());
  AppCore() = TAppCore();
}

}  // namespace
