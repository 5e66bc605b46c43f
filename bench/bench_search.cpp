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
#include <curl/curl.h>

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

struct TRecorded {
  QByteArray Url;
  std::optional<QByteArray> Body;
  QList<QByteArray> Headers;
};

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
double SearchInWindow(std::vector<TRecorded>& recorded, int* listings, int* thumbnails,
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
  scheduler.SetOnStarted([&](const THTTPThread& worker) {
    TRecorded r{worker.URL().toUtf8(), worker.PostData(), {}};
    for (const auto& [name, value] : worker.Client().RequestHeaders)
      r.Headers << name + ": " + value;
    recorded.push_back(std::move(r));
  });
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

// The recorded requests through a plain multi loop, kParallel at a time.
double FetchBare(const std::vector<TRecorded>& requests, int* ok) {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(kParallel));
  struct TTransfer {
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    std::string Body;
  };
  std::vector<TTransfer> transfers(requests.size());
  const auto sink = +[](char* data, size_t size, size_t n, void* out) -> size_t {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
  };
  QElapsedTimer timer;
  timer.start();
  size_t next = 0;
  int running = 0;
  const auto add = [&] {
    const TRecorded& r = requests[next];
    TTransfer& t = transfers[next++];
    t.Easy = curl_easy_init();
    curl_easy_setopt(t.Easy, CURLOPT_URL, r.Url.constData());
    curl_easy_setopt(t.Easy, CURLOPT_WRITEFUNCTION, sink);
    curl_easy_setopt(t.Easy, CURLOPT_WRITEDATA, &t.Body);
    for (const QByteArray& h : r.Headers)
      t.Headers = curl_slist_append(t.Headers, h.constData());
    curl_easy_setopt(t.Easy, CURLOPT_HTTPHEADER, t.Headers);
    if (r.Body) {
      curl_easy_setopt(t.Easy, CURLOPT_POSTFIELDSIZE, long(r.Body->size()));
      curl_easy_setopt(t.Easy, CURLOPT_POSTFIELDS, r.Body->constData());
    }
    curl_multi_add_handle(multi, t.Easy);
    ++running;
  };
  while (next < requests.size() && running < kParallel)
    add();
  *ok = 0;
  while (running > 0) {
    int still = 0;
    curl_multi_perform(multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      long code = 0;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
      if (msg->data.result == CURLE_OK && code < 400) ++*ok;
      curl_multi_remove_handle(multi, msg->easy_handle);
      --running;
      if (next < requests.size()) add();
    }
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  for (TTransfer& t : transfers) {
    curl_easy_cleanup(t.Easy);
    curl_slist_free_all(t.Headers);
  }
  curl_multi_cleanup(multi);
  return seconds;
}

void BM_SearchInWindowVsBareRequests(benchmark::State& state) {
  if (!Sandbox().Running()) {
    state.SkipWithError("quarn-sandbox did not start");
    return;
  }
  double ours = 0, bare = 0, list = 0;
  int listings = 0, thumbnails = 0, requests = 0;
  for (auto _ : state) {
    std::vector<TRecorded> recorded;
    double listDone = 0;
    const double s = SearchInWindow(recorded, &listings, &thumbnails, &listDone);
    list += listDone;
    if (s < 0) {
      state.SkipWithError("the search did not complete");
      return;
    }
    int ok = 0;
    const double b = FetchBare(recorded, &ok);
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
