// The gallery's page with 2 000 thumbnails, as a large search fills it: 120 x 90
// JPEG files of varied colours (made once into a temporary folder) are added
// to a TGalleryView whose page has loaded, one after another through the event
// loop in bursts of 50, with gap_ms between the bursts (0: as fast as the
// event loop turns). Timed until the page has every thumbnail and has drawn
// a frame with them (two animation frames after its DOM has them all):
//
//   ms_to_painted  from the last add (the manual time)
//   ms_total       from the first add
//   ms_to_dom      from the last add until the DOM has them all
//
// Memory: the resident size of this process and of every process whose
// parent chain leads here (the web engine's zygotes and, forked from them,
// its renderers), once the empty page has settled and once the thumbnails
// have been painted and had a second to load their pictures, over 2 000:
// bytes_per_thumb for all of it, renderer_bytes_per_thumb for the renderers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>
#include <map>
#include <memory>

#include "GuiBench.h"
#include "core/search/Gallery.h"
#include "gui/app/QuarnApplication.h"
#include "gui/search/GalleryView.h"

namespace {

constexpr int kThumbs = 2000;
constexpr int kBurst = 50;
// Memory is read this long after the page has gone quiet: pictures load on
// their own time.
constexpr int kSettleMs = 1000;

// What the picture cache leaves for the gallery: scaled JPEG files, no two alike.
struct TPictures {
  QTemporaryDir Dir;
  QStringList Files;

  TPictures() {
    for (int i = 0; i < kThumbs; ++i) {
      QImage image(120, 90, QImage::Format_RGB32);
      QLinearGradient backdrop(0, 0, 120, 90);
      backdrop.setColorAt(0, QColor::fromHsv(i * 47 % 360, 60 + i % 7 * 25, 240));
      backdrop.setColorAt(1, QColor::fromHsv((i * 47 + 120) % 360, 200, 90 + i % 11 * 15));
      QPainter painter(&image);
      painter.fillRect(image.rect(), backdrop);
      painter.setBrush(QColor::fromHsv(i * 13 % 360, 220, 200));
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QPoint(30 + i % 60, 45), 20 + i % 9, 18);
      painter.end();
      Files << Dir.filePath(QStringLiteral("thumb%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
      image.save(Files.last(), "JPEG", 90);
    }
  }
};

const TPictures& Pictures() {
  static const TPictures pictures;
  return pictures;
}

void Idle(int ms) {
  QDeadlineTimer deadline(ms);
  WaitFor([&] { return deadline.hasExpired(); });
}

QVariant Eval(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  WaitFor([&] { return done; });
  return result;
}

// Resident bytes of one process, 0 when it is gone.
qint64 Resident(const QString& pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return 0;
}

struct TMemory {
  qint64 Own = 0;
  qint64 Renderers = 0;  // forked from a zygote
  qint64 Zygotes = 0;    // the web engine's direct children
  QSet<QString> RendererPids;
  qint64 Total() const { return Own + Zygotes + Renderers; }
};

TMemory Measure() {
  std::map<QString, QString> parents;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    if (!pid[0].isDigit()) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces and brackets: the fields follow the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1) parents[pid] = QString::fromLatin1(fields[1]);
  }
  const QString self = QString::number(::getpid());
  TMemory memory;
  memory.Own = Resident(self);
  for (const auto& [pid, parent] : parents) {
    int depth = 1;
    QString up = parent;
    for (; depth < 16 && up != self && parents.count(up); ++depth)
      up = parents[up];
    if (up != self) continue;
    // A renderer keeps the command line of the zygote it was forked from:
    // it is told by its place in the tree.
    if (depth == 1) {
      memory.Zygotes += Resident(pid);
    } else {
      memory.Renderers += Resident(pid);
      memory.RendererPids.insert(pid);
    }
  }
  return memory;
}

const QString kCount = QStringLiteral("document.querySelectorAll('span[id^=img_]').length");

void BM_GalleryOf2000Thumbnails(benchmark::State& state) {
  const TPictures& pictures = Pictures();
  const int gapMs = int(state.range(0));
  double toPainted = 0, total = 0, toDom = 0, bytes = 0, rendererBytes = 0;
  QSet<QString> previousRenderers;
  for (auto _ : state) {
    // The last round's renderer is on its way out; it must not count as this one's.
    WaitFor([&] { return !Measure().RendererPids.intersects(previousRenderers); }, 10000);

    TGalleryView view(QStringLiteral(QUARN_BENCH_BUILD_DIR "/common/galleryTemplate.html"));
    view.resize(1000, 700);
    view.show();
    TThumbList* thumbs = view.Thumbs();
    thumbs->SetThumbSize(120, 90);
    if (!WaitFor([&] { return view.PageReady(); })) {
      state.SkipWithError("the gallery page did not load");
      return;
    }
    Eval(view.page(), QStringLiteral("0"));
    Idle(kSettleMs);
    const TMemory before = Measure();

    QElapsedTimer clock;
    qint64 lastAdd = 0;
    int added = 0, updatesSinceLast = 0;
    QObject::connect(&view, &TGalleryView::PageUpdated, [&] {
      if (added == kThumbs) ++updatesSinceLast;
    });
    QTimer burst;
    burst.setInterval(gapMs);
    QObject::connect(&burst, &QTimer::timeout, [&] {
      for (int i = 0; i < kBurst && added < kThumbs; ++i, ++added) {
        auto thumb = std::make_unique<TThumb>();
        thumb->Tag = QByteArray::number(110000000000LL + added);
        thumb->SmallPicture = pictures.Files[added];
        thumbs->AddThumb(std::move(thumb));
      }
      if (added == kThumbs) {
        lastAdd = clock.nsecsElapsed();
        burst.stop();
      }
    });
    clock.start();
    burst.start();
    if (!WaitFor([&] { return updatesSinceLast > 0 && view.PendingScripts() == 0; })) {
      state.SkipWithError("the gallery page was never updated");
      return;
    }
    // Scripts run in the order they are sent, so this one comes after every
    // fragment; its second animation frame follows a frame drawn with them.
    qint64 domAt = 0, paintedAt = 0;
    int inDom = -1, painted = -1;
    view.page()->runJavaScript(
        QStringLiteral("window.quarnPainted=-1;requestAnimationFrame(function(){"
                       "requestAnimationFrame(function(){window.quarnPainted=%1;});});%1")
            .arg(kCount),
        [&](const QVariant& n) {
          domAt = clock.nsecsElapsed();
          inDom = n.toInt();
        });
    bool asking = false;
    WaitFor([&] {
      if (painted < 0 && !asking) {
        asking = true;
        view.page()->runJavaScript(QStringLiteral("window.quarnPainted"), [&](const QVariant& n) {
          asking = false;
          if (n.toInt() < 0) return;
          painted = n.toInt();
          paintedAt = clock.nsecsElapsed();
        });
      }
      return painted >= 0;
    });
    if (inDom != kThumbs || painted != kThumbs) {
      state.SkipWithError("the page does not show every thumbnail");
      return;
    }
    Idle(kSettleMs);
    const TMemory after = Measure();
    previousRenderers = after.RendererPids;

    state.SetIterationTime(double(paintedAt - lastAdd) / 1e9);
    toPainted += double(paintedAt - lastAdd) / 1e6;
    total += double(paintedAt) / 1e6;
    toDom += double(domAt - lastAdd) / 1e6;
    bytes += double(after.Total() - before.Total()) / kThumbs;
    rendererBytes += double(after.Renderers - before.Renderers) / kThumbs;
  }
  const double n = double(state.iterations());
  state.counters["ms_to_painted"] = toPainted / n;
  state.counters["ms_total"] = total / n;
  state.counters["ms_to_dom"] = toDom / n;
  state.counters["bytes_per_thumb"] = bytes / n;
  state.counters["renderer_bytes_per_thumb"] = rendererBytes / n;
}
BENCHMARK(BM_GalleryOf2000Thumbnails)
    ->ArgName("gap_ms")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return RunGuiBenchmarks(argc, argv, [] { Pictures(); });
}
