// A search as the user sees it: the real main window over quarn-sandbox, at
// the default limits (15 transfers at once, 20 new connections in 5 seconds),
// timed from the search button until the list is complete and every listing
// with a picture has its thumbnail in the gallery page.
//
// Its floor: the very requests the search made (recorded from the scheduler
// as they started: address, body, headers), fetched by a plain libcurl multi
// loop 15 at a time over kept-alive connections: no scheduler, no window, no
// waiting for one answer before asking the next.
//
//   ours_s    the search in the window (list_s: until the list was complete)
//   bare_s    the same requests through the multi loop
//   ratio     ours_s / bare_s (goal: at most 1.5)
//   listings, thumbnails, requests: listings in the list, thumbnails with
//             their picture, requests the search made
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "BenchWindow.h"
#include "CurlReplay.h"
#include "GuiBench.h"
#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "core/net/HTTPClient.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageWrapper.h"
#include "core/search/Gallery.h"
#include "core/search/GalleryFeed.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/app/MakerSteps.h"
#include "gui/app/QuarnApplication.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/search/EBayFrame.h"
#include "gui/search/GalleryView.h"
#include "gui/search/ItemListFrame.h"
#include "sandbox/SandboxProcess.h"

namespace {

constexpr int kParallel = 15;
const char* const kWords = "auto";

SandboxProcess& Sandbox() {
  static SandboxProcess sandbox({"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories",
                                 QUARN_BENCH_BUILD_DIR "/SiteData/Categories.xml"});
  return sandbox;
}

// The list is complete and every picture has been fetched and put into the
// page (or has failed: the sandbox serves a few broken ones, as eBay does).
bool Complete(TEBayFrame* tab) {
  return !tab->Busy() && tab->Items()->Count() > 0 && tab->GalleryFeed()->Progress() == -1 &&
         tab->GalleryView()->PageReady() && tab->GalleryView()->PendingScripts() == 0 &&
         HTTPImageWrapper().ScalingJobs() == 0;
}

// Listings whose thumbnail shows its picture.
int WithThumbnail(TEBayFrame* tab) {
  int n = 0;
  tab->ListView()->Model()->ForEachRow([&](TItemListRow& row) {
    if (!row.IsListing() || !row.Subject) return;
    const TThumb* thumb = tab->Thumbs()->FindThumb(row.Subject->ItemID());
    n += thumb && !thumb->SmallPicture.isEmpty() ? 1 : 0;
  });
  return n;
}

// One search in a new window; the requests it made land in `recorded`.
double SearchInWindow(std::vector<TRecordedRequest>& recorded, int* listings, int* thumbnails,
                      double* listDone) {
  TempProgramFolder folder;
  FillBenchFolder(folder, true);
  auto form = MakeBenchWindow(folder, QString::fromStdString(Sandbox().Address()));
  if (!form->RunStartup()) return -1;
  form->resize(1400, 860);
  form->show();
  TEBayFrame* tab = form->CurrentSearchTab();
  // The gallery's page is made before the search, as a user's first look at it would.
  WaitFor([&] { return tab->GalleryView()->PageReady(); }, 30000);

  THTTPThreadManager& scheduler = HTTPThreadManager();
  recorded.clear();
  RecordStarts(scheduler, recorded);
  QElapsedTimer timer;
  timer.start();
  tab->STDQueryEdit->setEditText(QString::fromUtf8(kWords));
  tab->SearchButtonClick(Qt::NoModifier);
  double listSeconds = 0;
  const bool done = WaitFor([&] {
    if (listSeconds == 0 && !tab->Busy() && tab->Items()->Count() > 0)
      listSeconds = double(timer.nsecsElapsed()) / 1e9;
    return Complete(tab);
  });
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  *listDone = listSeconds;
  scheduler.SetOnStarted({});
  *listings = tab->Items()->Count();
  *thumbnails = WithThumbnail(tab);
  form.reset();
  AppCore() = TAppCore();
  return done ? seconds : -1;
}

void BM_SearchInWindowVsBareRequests(benchmark::State& state) {
  if (!Sandbox().Running()) {
    state.SkipWithError("quarn-sandbox did not start");
    return;
  }
  double ours = 0, bare = 0, list = 0;
  int listings = 0, thumbnails = 0, requests = 0;
  for (auto _ : state) {
    std::vector<TRecordedRequest> recorded;
    double listDone = 0;
    const double s = SearchInWindow(recorded, &listings, &thumbnails, &listDone);
    list += listDone;
    if (s < 0) {
      state.SkipWithError("the search did not complete");
      return;
    }
    int ok = 0;
    const double b = FetchWithCurlMulti(recorded, kParallel, &ok);
    if (ok != int(recorded.size())) {
      state.SkipWithError("a replayed request failed");
      return;
    }
    ours += s;
    bare += b;
    requests = int(recorded.size());
    state.SetIterationTime(s);
  }
  const double n = double(state.iterations());
  state.counters["ours_s"] = ours / n;
  state.counters["bare_s"] = bare / n;
  state.counters["list_s"] = list / n;
  state.counters["ratio"] = ours / bare;
  state.counters["listings"] = listings;
  state.counters["thumbnails"] = thumbnails;
  state.counters["requests"] = requests;
}
BENCHMARK(BM_SearchInWindowVsBareRequests)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunGuiBenchmarks(argc, argv);
}
