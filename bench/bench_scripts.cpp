// Script modules in search tabs: a new tab with both shipped modules loaded
// and their main run, against the same tab without modules (goal: at most
// 1.2 times), what making the modules costs, and one item address asked of
// EBayCommon through the host.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>

#include "GuiBench.h"
#include "core/script/TabScripts.h"
#include "core/shopping/ListingSource.h"
#include "gui/app/QuarnApplication.h"
#include "gui/search/EBayFrame.h"

namespace {

const QString kModules = QStringLiteral(QUARN_BENCH_SOURCE_DIR "/data/modules/");

// A source that never answers: the tab only needs one to exist.
class TSilentSource : public TListingSource {
 public:
  void FetchPage(const TBaseSearchRequest&, int, QObject*, TPageHandler) override {}
  void FetchDetails(int, const QByteArrayList&, QObject*, TDetailsHandler) override {}
  void FetchWebPage(const QString&, int, QObject*, TWebPageHandler) override {}
  void FetchTime(QObject*, TTimeHandler) override {}
  void CancelAll(QObject*) override {}
  int DetailBatchSize() const override { return 20; }
};

TEBayFrame::TContext Context(bool modules) {
  TEBayFrame::TContext context;
  context.Source = std::make_shared<TSilentSource>();
  context.GalleryTemplate = QStringLiteral(QUARN_BENCH_BUILD_DIR "/common/galleryTemplate.html");
  if (modules)
    context.Scripts = {kModules, QStringLiteral("http://127.0.0.1:8870/"), QStringLiteral("2.23")};
  return context;
}

void BM_NewTabWithModulesVsWithout(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double with = 0, without = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      TEBayFrame tab(Context(false));
      QApplication::processEvents();
    }
    const auto t1 = Clock::now();
    {
      TEBayFrame tab(Context(true));
      QApplication::processEvents();
    }
    const auto t2 = Clock::now();
    without += std::chrono::duration<double>(t1 - t0).count();
    with += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    // The user looks at the new tab for a moment: the next tab's modules
    // are made meanwhile (not timed; their cost is reported below).
    const auto idle = Clock::now();
    while (Clock::now() - idle < std::chrono::milliseconds(TTabScripts::kSpareDelayMs + 100))
      QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = with / without;
  state.counters["with_ms"] = with / n * 1000;
  state.counters["without_ms"] = without / n * 1000;
}
BENCHMARK(BM_NewTabWithModulesVsWithout)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// What the program does while idle for the next tab: both modules loaded
// and their main run.
void BM_PrepareModules(benchmark::State& state) {
  for (auto _ : state)
    TTabScripts scripts(
        {kModules, QStringLiteral("http://127.0.0.1:8870/"), QStringLiteral("2.23")});
}
BENCHMARK(BM_PrepareModules)->Unit(benchmark::kMillisecond);

void BM_SiteViewItemURL(benchmark::State& state) {
  TTabScripts scripts({kModules, QStringLiteral("http://127.0.0.1:8870/"), QStringLiteral("2.23")});
  qint64 item = 110000000000LL;
  for (auto _ : state)
    benchmark::DoNotOptimize(scripts.SiteViewItemURL(77, QString::number(++item)));
}
BENCHMARK(BM_SiteViewItemURL)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunGuiBenchmarks(argc, argv);
}
