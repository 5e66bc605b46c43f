#pragma once
// The floor of a benchmark of transfers: the requests the scheduler started
// (recorded as they start: address, body, headers as sent) fetched again by a
// plain libcurl multi loop, so many at a time, over kept-alive connections,
// with nothing read and no scheduler.
#include <curl/curl.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <optional>
#include <string>
#include <vector>

#include "core/net/HTTPClient.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"

struct TRecordedRequest {
  QByteArray Url;
  std::optional<QByteArray> Body;
  QList<QByteArray> Headers;
};

// Records every request the scheduler starts from now on (until its listener is cleared).
inline void RecordStarts(THTTPThreadManager& scheduler, std::vector<TRecordedRequest>& into) {
  scheduler.SetOnStarted([&into](const THTTPThread& worker) {
    TRecordedRequest r{worker.URL().toUtf8(), worker.PostData(), {}};
    for (const auto& [name, value] : worker.Client().RequestHeaders)
      r.Headers << name + ": " + value;
    into.push_back(std::move(r));
  });
}

// Fetches the requests `parallel` at a time; the seconds, and in *ok those answered below 400.
inline double FetchWithCurlMulti(const std::vector<TRecordedRequest>& requests, int parallel,
                                 int* ok) {
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(parallel));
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
    const TRecordedRequest& r = requests[next];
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
  while (next < requests.size() && running < parallel)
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
