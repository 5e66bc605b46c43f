// Thumbnails of listing pictures: 500 pictures like the sandbox's (the same
// mix of sizes from 40 x 30 to 1600 x 1200, landscape and portrait, JPEG with
// grain, PNG and GIF), made once into a temporary folder, each scaled to the
// gallery's two sizes (TinyThumbWidth x TinyThumbHeight and BigThumbWidth x
// BigThumbHeight). Ours: the picture cache with the originals already in its
// folder, so RequestImage goes straight to its scaling pool and every request
// ends in OnFileReady. Floors, in the same run on the same files:
//
//  - vipsthumbnail (package libvips-tools), one process per size, both at
//    once, JPEG quality 90 like ours. Counter "ratio" = our time / its time;
//    goal: ratio <= 1.11 (our throughput at least 0.9 of vipsthumbnail's).
//  - Qt: QImage loads, scales smoothly (Qt::SmoothTransformation), draws on
//    a white canvas and saves a JPEG of quality 90, on as many threads as
//    our pool has. Counter "ratio_qt" = our time / Qt's time.
#include <benchmark/benchmark.h>

#include <vips/vips8>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

#include "core/app/ConfigTable.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageScaler.h"
#include "core/net/ImageWrapper.h"

namespace {

constexpr int kPictures = 500;

struct TSize {
  int Width, Height;
};

// The thumbnail sizes of the gallery, as the settings have them by default.
std::vector<TSize> ThumbSizes() {
  const TConfigTable defaults;
  return {{defaults.TinyThumbWidth, defaults.TinyThumbHeight},
          {defaults.BigThumbWidth, defaults.BigThumbHeight}};
}

// The sandbox's sizes and their weights.
const struct {
  int Width, Height, Weight;
} kSizes[] = {{500, 375, 22},  {400, 300, 18}, {300, 300, 13}, {640, 480, 14},
              {375, 500, 9},   {480, 640, 4},  {800, 600, 7},  {1600, 1200, 3},
              {1200, 1600, 2}, {60, 40, 5},    {40, 30, 3}};

// A product-photo-like picture: backdrop gradient, object, label, grain.
vips::VImage Picture(int index, int width, int height, bool grain) {
  using vips::VImage;
  const double hue = (index * 37 % 100) / 100.0;
  const std::vector<double> back{235.0 - 20 * hue, 232, 225.0 + 20 * hue};
  const std::vector<double> body{60 + 150 * hue, 140 - 80 * hue, 200 - 150 * hue};
  const VImage y = VImage::xyz(width, height)[1] * (1.0 / std::max(height - 1, 1));
  VImage picture = y.linear({-40, -40, -40}, back);
  const VImage mask = VImage::black(width, height).copy_memory();
  const int side = std::min(width, height);
  mask.draw_rect({255}, width / 2 - side / 3, height / 2 - side / 4, std::max(1, 2 * side / 3),
                 std::max(1, side / 2), VImage::option()->set("fill", true));
  mask.draw_circle({255}, width / 2 + side / 6, height / 2, std::max(1, side / 5),
                   VImage::option()->set("fill", true));
  const VImage a = mask.gaussblur(0.8) / 255.0;
  const VImage shade = 1.1 - 0.5 * VImage::xyz(width, height)[0] * (1.0 / width);
  picture = picture * (1.0 - a) + shade.linear(body, {0, 0, 0}) * a;
  if (grain)
    picture += VImage::gaussnoise(
        width, height, VImage::option()->set("sigma", 3.0)->set("mean", 0.0)->set("seed", index));
  return picture.cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The pictures, made once per run.
struct TPictureSet {
  QTemporaryDir Folder;
  QStringList Files;
  QStringList Urls;
};

TPictureSet& Pictures() {
  static TPictureSet* set = [] {
    auto* s = new TPictureSet;
    ImageScaler::Initialise();
    int total = 0;
    for (const auto& size : kSizes)
      total += size.Weight;
    for (int i = 0; i < kPictures; ++i) {
      int pick = (i * 7919) % total;
      const auto* size = &kSizes[0];
      for (const auto& candidate : kSizes) {
        if (pick < candidate.Weight) {
          size = &candidate;
          break;
        }
        pick -= candidate.Weight;
      }
      const char* extension = i % 20 == 3 ? "png" : i % 20 == 11 ? "gif" : "jpg";
      const QString name = QStringLiteral("%1_%2x%3.%4")
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(size->Width)
                               .arg(size->Height)
                               .arg(QLatin1String(extension));
      const QString file = s->Folder.filePath(name);
      const QByteArray options = QByteArray(extension) == "jpg" ? "[Q=85,strip]" : "[strip]";
      Picture(i, size->Width, size->Height, QByteArray(extension) == "jpg")
          .write_to_file((QFile::encodeName(file) + options).constData());
      s->Files << file;
      s->Urls << QStringLiteral("http://pictures.example/") + name;
    }
    return s;
  }();
  return *set;
}

// Ours: every picture to both sizes through the cache; nanoseconds.
double RunCache(const TPictureSet& pictures, const std::vector<TSize>& sizes) {
  QTemporaryDir folder;
  for (int i = 0; i < pictures.Files.size(); ++i)
    QFile::copy(pictures.Files[i],
                folder.filePath(THTTPImageWrapper::OriginalFileName(pictures.Urls[i])));
  THTTPThreadManager scheduler(0);
  THTTPImageWrapper cache(scheduler);
  cache.SetCacheFolder(folder.path());
  const int wanted = int(pictures.Urls.size() * sizes.size());
  int done = 0, failed = 0;
  QEventLoop loop;
  QElapsedTimer timer;
  timer.start();
  for (const QString& url : pictures.Urls)
    for (const TSize& size : sizes) {
      THTTPImageRequest request;
      request.URL = url;
      request.Resize = true;
      request.Width = size.Width;
      request.Height = size.Height;
      request.OnFileReady = [&](THTTPImageWrapper&, THTTPImageRequest&, const QString&) {
        if (++done + failed == wanted) loop.quit();
      };
      request.OnFailed = [&](THTTPImageWrapper&, THTTPImageRequest&, const QString&) {
        if (done + ++failed == wanted) loop.quit();
      };
      cache.RequestImage(std::move(request));
    }
  if (done + failed < wanted) loop.exec();
  const double elapsed = double(timer.nsecsElapsed());
  return failed == 0 ? elapsed : -1;
}

// vipsthumbnail: one process per size, at the same time; nanoseconds.
double RunVipsThumbnail(const TPictureSet& pictures, const std::vector<TSize>& sizes) {
  QTemporaryDir out;
  std::vector<std::unique_ptr<QProcess>> processes;
  QElapsedTimer timer;
  timer.start();
  for (const TSize& size : sizes) {
    QStringList args{QStringLiteral("--size"),
                     QStringLiteral("%1x%2").arg(size.Width).arg(size.Height), QStringLiteral("-o"),
                     out.filePath(QStringLiteral("%s_%1x%2.jpg[Q=90,strip,subsample_mode=on]")
                                      .arg(size.Width)
                                      .arg(size.Height))};
    args << pictures.Files;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral("vipsthumbnail"), args);
    processes.push_back(std::move(process));
  }
  bool ok = true;
  for (auto& process : processes) {
    process->waitForFinished(-1);
    ok = ok && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
  }
  const double elapsed = double(timer.nsecsElapsed());
  return ok ? elapsed : -1;
}

// Qt: load, smooth scale, draw on white, save; on the pool's thread count; nanoseconds.
double RunQt(const TPictureSet& pictures, const std::vector<TSize>& sizes) {
  QTemporaryDir out;
  QThreadPool pool;
  std::atomic<int> failed{0};
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < pictures.Files.size(); ++i)
    for (const TSize& size : sizes)
      pool.start([&, i, size] {
        QImage source(pictures.Files[i]);
        if (source.isNull()) {
          ++failed;
          return;
        }
        const TThumbPlacement p =
            ImageScaler::Place(source.width(), source.height(), size.Width, size.Height);
        QImage canvas(size.Width, size.Height, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
          QPainter painter(&canvas);
          painter.drawImage(
              p.Left, p.Top,
              source.scaled(p.Width, p.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        if (!canvas.save(out.filePath(QStringLiteral("%1_%2.jpg").arg(i).arg(size.Width)), "JPG",
                         90))
          ++failed;
      });
  pool.waitForDone();
  const double elapsed = double(timer.nsecsElapsed());
  return failed == 0 ? elapsed : -1;
}

void BM_GalleryThumbnails(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail")).isEmpty()) {
    state.SkipWithError("vipsthumbnail is missing: install libvips-tools (scripts/bootstrap)");
    return;
  }
  const TPictureSet& pictures = Pictures();
  const std::vector<TSize> sizes = ThumbSizes();
  double ours = 0, vips = 0, qt = 0;
  int round = 0;
  for (auto _ : state) {
    // Taking turns, so neither side always runs on a warm cache.
    double o = 0, v = 0;
    if (round++ % 2 == 0) {
      o = RunCache(pictures, sizes);
      state.PauseTiming();
      v = RunVipsThumbnail(pictures, sizes);
    } else {
      state.PauseTiming();
      v = RunVipsThumbnail(pictures, sizes);
      state.ResumeTiming();
      o = RunCache(pictures, sizes);
      state.PauseTiming();
    }
    const double q = RunQt(pictures, sizes);
    state.ResumeTiming();
    if (o < 0 || v < 0 || q < 0) {
      state.SkipWithError(o < 0   ? "the cache failed to scale a picture"
                          : v < 0 ? "vipsthumbnail failed"
                                  : "Qt failed to scale a picture");
      return;
    }
    ours += o;
    vips += v;
    qt += q;
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = ours / vips;
  state.counters["ratio_qt"] = ours / qt;
  state.counters["ours_ms"] = ours / 1e6 / n;
  state.counters["vipsthumbnail_ms"] = vips / 1e6 / n;
  state.counters["qt_ms"] = qt / 1e6 / n;
  state.counters["thumbnails"] = double(pictures.Files.size() * sizes.size());
}
BENCHMARK(BM_GalleryThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // QImage and QPainter on images need the GUI module, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
