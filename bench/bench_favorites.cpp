// The watch list. At start-up every stored number is asked for through
// quarn-sandbox by the favourites session: one GetSingleItem call per number
// with the watch list's details, each answer parsed into a listing and a row
// of the list. Two floors: the bare scheduler sending the same calls with the
// same headers and reading nothing (bare_s, ratio), and the very requests the
// session made fetched again by a plain curl multi loop 15 at a time (curl_s,
// ratio_curl; goal at most 1.3). Both run under the same limits: the configured
// ones (15 at once, 20 new connections in any 5 s) and the 15-at-once limit
// alone. Second, the folder filter: choosing a folder over 5 000 rows.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include "CurlReplay.h"
#include "core/app/AppCore.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/MultipleItemsDetailDataRequest.h"
#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/watch/FavoritesSession.h"
#include "sandbox/SandboxProcess.h"

namespace {

constexpr int kWatched = 5000;
constexpr int kSiteID = 77;
constexpr int kParallel = 15;  // the configured MaxConcurentConnections

SandboxProcess& Sandbox() {
  static SandboxProcess child(
      {"--port", "0", "--seed", "1", "--items-per-site", "6000", "--clock-speed", "0"});
  return child;
}

// kWatched numbers of the sandbox's German site, from its search pages.
const QList<QByteArray>& WatchedNumbers() {
  static const QList<QByteArray> numbers = [] {
    QList<QByteArray> ids;
    httplib::Client client("127.0.0.1", Sandbox().Port());
    const httplib::Headers headers = {{"X-EBAY-API-APP-ID", kBuiltInShoppingAppID},
                                      {"X-EBAY-API-SITE-ID", std::to_string(kSiteID)},
                                      {"X-EBAY-API-VERSION", "567"},
                                      {"X-EBAY-API-CALL-NAME", "FindItemsAdvanced"}};
    static const QRegularExpression itemID(QStringLiteral("<ItemID>(\\d+)</ItemID>"));
    for (int page = 1; ids.size() < kWatched && page <= 100; ++page) {
      const std::string body =
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><FindItemsAdvancedRequest "
          "xmlns=\"urn:ebay:apis:eBLBaseComponents\"><PageNumber>" +
          std::to_string(page) +
          "</PageNumber><MaxEntries>100</MaxEntries></FindItemsAdvancedRequest>";
      auto res = client.Post("/shopping?", headers, body, "text/xml;charset=utf-8");
      if (!res || res->status != 200) break;
      const QString text = QString::fromStdString(res->body);
      for (auto m = itemID.globalMatch(text); m.hasNext() && ids.size() < kWatched;)
        ids << m.next().captured(1).toLatin1();
    }
    return ids;
  }();
  return numbers;
}

// The store as the program writes it: most numbers unsorted, a tenth in folders.
const QString& StoreFile() {
  static QTemporaryDir dir;
  static const QString file = [] {
    const QString name = dir.filePath(QStringLiteral("FavoriteItems.txt"));
    QByteArray text;
    const QList<QByteArray>& ids = WatchedNumbers();
    for (int i = 0; i < ids.size(); ++i) {
      if (i % 500 == 0 && i > 0) text += "[Folder " + QByteArray::number(i / 500) + "]\r\n";
      text += ids[i] + (i % 7 == 0 ? "=a comment\r\n" : "\r\n");
    }
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    return name;
  }();
  return file;
}

struct TLimits {
  int TickMs;
  int PerTick;  // 0: any number
};

TLimits LimitsOf(const benchmark::State& state) {
  return state.range(0) ? TLimits{THTTPThreadManager::kTickIntervalMs, 20} : TLimits{5, 0};
}

void Configure(THTTPThreadManager& scheduler, const TLimits& limits) {
  scheduler.SetMaxConcurentConnections(kParallel);
  scheduler.SetMaxNewConnections(limits.PerTick > 0 ? limits.PerTick : 1 << 30);
}

// The program's road; returns the seconds and the rows made.
double LoadThroughSession(const TLimits& limits, int* rows,
                          std::vector<TRecordedRequest>* recorded) {
  THTTPThreadManager scheduler(limits.TickMs);
  Configure(scheduler, limits);
  RecordStarts(scheduler, *recorded);
  TFavoritesSession session(&scheduler, kSiteID);
  TItemListModel model;
  // As the watch list does: a row per listing, sorted once per turn of the loop.
  QTimer sort;
  sort.setSingleShot(true);
  sort.setInterval(0);
  QObject::connect(&sort, &QTimer::timeout, [&] { model.SortNow(); });
  QObject::connect(&session, &TFavoritesSession::ItemAdded, [&](TSimpleItem* item) {
    model.AddItem(item);
    sort.start();
  });
  QObject::connect(&session, &TFavoritesSession::ItemChanged,
                   [&](TSimpleItem* item, TItemChangeKind) { model.ItemChanged(item->ItemID()); });
  QEventLoop loop;
  QObject::connect(&session, &TFavoritesSession::LoadedChanged, &loop, &QEventLoop::quit);
  QElapsedTimer timer;
  timer.start();
  session.LoadFavorites(StoreFile());
  loop.exec();
  QCoreApplication::processEvents();  // the last sort
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  *rows = model.ShownCount();
  return seconds;
}

// The floor: the same calls, the same bodies and headers, nothing read.
double LoadBare(const TLimits& limits, int* answered) {
  THTTPThreadManager scheduler(limits.TickMs);
  Configure(scheduler, limits);
  QEventLoop loop;
  int done = 0, ok = 0;
  const int total = int(WatchedNumbers().size());
  QElapsedTimer timer;
  timer.start();
  TMultipleItemsDetailDataRequest shape;
  shape.SiteID = kSiteID;
  for (const char* part : {"Details", "ItemSpecifics", "ShippingCosts"})
    shape.IncludeSelector.Add(QLatin1String(part));
  const QStringList headers = shape.GetHeaders();
  for (const QByteArray& id : WatchedNumbers()) {
    shape.ItemIDs = {id};
    THTTPThreadData call;
    call.URL = ShoppingAPIAccess().URL();
    call.PostData = shape.RequestXML();
    call.OnPrepare = [headers](THTTPThreadManager&, THTTPThread& worker) {
      TBaseRequest::ApplyHeaders(headers, worker);
    };
    call.OnDone = [&](THTTPThread& worker) {
      if (worker.Completed() && worker.ResponseSize() > 200) ++ok;
      if (++done == total) loop.quit();
    };
    call.KeepBinary = true;
    call.Priority = 1;
    call.Owner = &shape;
    scheduler.Enqueue(std::move(call));
  }
  loop.exec();
  *answered = ok;
  return double(timer.nsecsElapsed()) / 1e9;
}

bool SandboxReady(benchmark::State& state) {
  if (Sandbox().Port() <= 0) {
    state.SkipWithError("quarn-sandbox did not start (set QUARN_SANDBOX)");
    return false;
  }
  AppCore().ShoppingApiUrl = QString::fromStdString(Sandbox().Address()) + "shopping?";
  if (WatchedNumbers().size() != kWatched) {
    state.SkipWithError("the sandbox has too few listings");
    return false;
  }
  return true;
}

// Argument: 1 the configured limits, 0 only the 15-at-once limit.
void BM_LoadWatchListVsBareScheduler(benchmark::State& state) {
  if (!SandboxReady(state)) return;
  const TLimits limits = LimitsOf(state);
  double ours = 0, floor = 0, curl = 0;
  for (auto _ : state) {
    int rows = 0, answered = 0, fetched = 0;
    std::vector<TRecordedRequest> recorded;
    ours += LoadThroughSession(limits, &rows, &recorded);
    floor += LoadBare(limits, &answered);
    curl += FetchWithCurlMulti(recorded, kParallel, &fetched);
    if (rows != kWatched || answered != kWatched || fetched != int(recorded.size())) {
      state.SkipWithError("not every watched listing arrived");
      break;
    }
  }
  const double n = double(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["bare_s"] = floor / n;
  state.counters["ratio"] = ours / floor;
  state.counters["curl_s"] = curl / n;
  state.counters["ratio_curl"] = ours / curl;
  state.counters["rows/s"] = kWatched * n / ours;
}
BENCHMARK(BM_LoadWatchListVsBareScheduler)
    ->ArgName("configured_limits")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);

// Choosing a node of the folder tree with 5 000 watched listings: every row
// asked whether it shows, the changed ones reported. Listings are made here,
// no network: 10 folders of 250, the rest unsorted, ends spread over ten days.
void BM_FolderFilter(benchmark::State& state) {
  TFavoritesSession session(nullptr, kSiteID);
  TSimpleItemList items;
  items.SetAutoFetchDetails(false);
  TItemListModel model;
  const QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(12, 0), QTimeZone::utc());
  TFavoriteFolders& folders = session.Folders();
  QList<TFavoriteDirNode*> made;
  for (int f = 0; f < 10; ++f)
    made << folders.CreateFolder(QStringLiteral("Folder %1").arg(f));
  for (int i = 0; i < kWatched; ++i) {
    auto item = std::make_unique<TSimpleItem>(&items);
    const QByteArray id = QByteArray::number(110000000000LL + i * 37);
    item->SetItemID(id);
    item->EndTime = now.addSecs(qint64(i) * 173 - 3600);
    session.Store().Add(id);
    if (i % 2 == 0) folders.PutIntoFolder(id, made[(i / 2) % 10]);
    model.AddItem(items.Items(items.Add(std::move(item))));
  }
  const QList<TTreeNode*> nodes = {
      folders.Node(TFavoriteNodeKind::All), folders.Node(TFavoriteNodeKind::Unsorted), made[3],
      folders.Node(TFavoriteNodeKind::EndingShortly), folders.Node(TFavoriteNodeKind::Ended)};
  int next = 0;
  for (auto _ : state) {
    session.ApplyFolderFilter(model, nodes[next], now);
    next = (next + 1) % int(nodes.size());
  }
  state.counters["rows"] = kWatched;
  state.counters["per_row"] =
      benchmark::Counter(double(state.iterations()) * kWatched,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FolderFilter)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The scheduler hands finished transfers to the main thread's event loop.
  QCoreApplication app(argc, argv);
  InstallShoppingApiAppID();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
