// Category trees on the real 18 000-category German tree (the shipped trees
// when the real file is not at hand), each measured against a floor in the
// same run; the counter "ratio" is our time over the floor's.
//
//  - FirstSiteLookup: the first lookup of a site cuts its fragment out of
//    Categories.xml (read, MD5, select, copy, write). Floor: xmllint --xpath
//    of the same Site element. Goal: ratio <= 1.2.
//  - FinderQuery: a finder query over the site. Floor: a bare case-insensitive
//    scan of the site's names in a vector. Goal: ratio <= 2.
//  - OpenTreeAndExpandToLeaf: showing the site's tree and opening it at a
//    leaf. Floor: making a node for every category. The counter "nodes" is
//    how many nodes the lazy tree made; far below "categories".
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "core/search/CategoryTreeModel.h"
#include "core/shopping/Categories.h"
#include "core/shopping/CategoryFinder.h"

namespace {

constexpr int kSite = 77;

QString Source() {
  const QString real = QStringLiteral(QUARN_BENCH_SOURCE_DIR "/../shared/data/RealCategories.xml");
  return QFile::exists(real) ? real
                             : QStringLiteral(QUARN_BENCH_BUILD_DIR "/SiteData/Categories.xml");
}

bool HaveSource(benchmark::State& state) {
  if (QFile::exists(Source())) return true;
  state.SkipWithError("no Categories.xml: build the program folder first");
  return false;
}

void BM_FirstSiteLookup(benchmark::State& state) {
  if (!HaveSource(state)) return;
  QTemporaryDir fragments;
  const QStringList xmllint{QStringLiteral("--noout"), QStringLiteral("--xpath"),
                            QStringLiteral("/*/Site[@ID=\"%1\"]").arg(kSite), Source()};
  double ours = 0, floor = 0;
  for (auto _ : state) {
    QFile::remove(fragments.filePath(QStringLiteral("CategoriesFragment.%1.xml").arg(kSite)));
    QElapsedTimer timer;
    timer.start();
    TCategories categories(Source(), fragments.path());
    benchmark::DoNotOptimize(categories.GetSiteRoot(kSite));
    ours += timer.nsecsElapsed();

    state.PauseTiming();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    timer.restart();
    process.start(QStringLiteral("xmllint"), {xmllint[1], xmllint[2], xmllint[3]});
    process.waitForFinished(-1);
    floor += timer.nsecsElapsed();
    if (process.exitCode() != 0) state.SkipWithError("xmllint failed (package libxml2-utils)");
    state.ResumeTiming();
  }
  state.counters["ratio"] = ours / floor;
  state.counters["floor_ms"] = floor / 1e6 / state.iterations();
}
BENCHMARK(BM_FirstSiteLookup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FinderQuery(benchmark::State& state) {
  if (!HaveSource(state)) return;
  QTemporaryDir fragments;
  TCategories categories(Source(), fragments.path());
  const TCategories::TSiteIndex* index = categories.SiteIndex(kSite);
  std::vector<QString> names;
  for (const TCategory& c : index->Categories)
    names.push_back(c.CategoryName);
  TCategoryFinderQuery query;
  query.Parse(QStringLiteral("auto*"));
  double ours = 0, floor = 0;
  size_t found = 0, scanned = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    found = query.Find(categories, kSite).size();
    ours += timer.nsecsElapsed();
    state.PauseTiming();
    timer.restart();
    scanned = 0;
    for (const QString& name : names)
      scanned += name.contains(QLatin1String("auto"), Qt::CaseInsensitive);
    benchmark::DoNotOptimize(scanned);
    floor += timer.nsecsElapsed();
    state.ResumeTiming();
  }
  state.counters["ratio"] = ours / floor;
  state.counters["found"] = double(found);
  state.counters["categories"] = double(names.size());
}
BENCHMARK(BM_FinderQuery)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenTreeAndExpandToLeaf(benchmark::State& state) {
  if (!HaveSource(state)) return;
  QTemporaryDir fragments;
  TCategories categories(Source(), fragments.path());
  const TCategories::TSiteIndex* index = categories.SiteIndex(kSite);
  // The deepest category: the longest way down.
  QByteArray leaf;
  qsizetype depth = -1;
  for (const TCategory& c : index->Categories)
    if (c.CategoryIDPath.count(':') > depth) {
      depth = c.CategoryIDPath.count(':');
      leaf = c.CategoryID;
    }
  double ours = 0, floor = 0;
  int nodes = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TCategoryTreeModel model;
    model.SetSite(kSite, &categories);
    benchmark::DoNotOptimize(model.NodeOfCategory(leaf, true));
    nodes = model.LoadedNodeCount();
    ours += timer.nsecsElapsed();

    state.PauseTiming();
    timer.restart();
    TCategoryTreeModel full;
    full.SetSite(kSite, &categories);
    for (const TCategory& c : index->Categories)  // open every branch
      if (!c.LeafCategory) full.NodeOfCategory(c.CategoryID, true);
    floor += timer.nsecsElapsed();
    state.ResumeTiming();
  }
  state.counters["ratio"] = ours / floor;
  state.counters["nodes"] = nodes;
  state.counters["categories"] = double(index->Categories.size());
}
BENCHMARK(BM_OpenTreeAndExpandToLeaf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
