// A 2.5 MB search result page read the way script modules read pages: parsed
// into a document and queried with HTSQL for every link and its item number,
// against the floor of gumbo's own parse of the same bytes. Memory: the
// document's tree against gumbo's tree of the same page.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <malloc.h>

#include <chrono>

#include "core/scrape/HTMLDocument.h"
#include "core/scrape/HTSQL.h"

namespace {

// A result page of the time: a header with navigation, then rows of listings
// with picture, title link, price, bids, time left and the seller's links.
QByteArray ResultPage(qsizetype targetBytes) {
  QByteArray page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Lampe | eBay</title>"
      "<style>td{padding:2px}</style></head><body><div id=\"header\"><ul class=\"nav\">";
  for (int i = 0; i < 40; ++i)
    page += "<li><a href=\"/sch/i.html?_sacat=" + QByteArray::number(1000 + i) + "\">Kategorie " +
            QByteArray::number(i) + "</a></li>";
  page += "</ul></div><span class=\"pages\">Seite 1 von 40</span><table id=\"ResultSetItems\">";
  for (int i = 0; page.size() < targetBytes; ++i) {
    const QByteArray id = QByteArray::number(110000000000LL + i);
    page += "<tr class=\"lvresult\" id=\"item" + id +
            "\"><td class=\"pic\"><a href=\"/itm?item=" + id + "\"><img src=\"/pics/" + id +
            "/1_140x105.jpg\" alt=\"\" width=\"140\" height=\"105\"></a></td>"
            "<td class=\"title\"><a class=\"item\" href=\"/itm?item=" +
            id +
            "\">Stehlampe Messing Jugendstil &amp; Glasschirm, sehr gut erhalten</a>"
            "<div class=\"sub\">Zustand: Gebraucht &middot; Abholung möglich</div></td>"
            "<td class=\"prc\"><span class=\"bold\">EUR " +
            QByteArray::number(10 + i % 90) + ",50</span></td><td class=\"bids\">" +
            QByteArray::number(i % 17) +
            " Gebote</td><td class=\"time\">2T 03Std 12Min</td>"
            "<td class=\"seller\"><a href=\"/sch/seller?sid=verkaeufer" +
            QByteArray::number(i % 300) + "\">verkaeufer" + QByteArray::number(i % 300) +
            "</a> (<a href=\"/feedback?userid=verkaeufer" + QByteArray::number(i % 300) +
            "\">1234</a>)<br><a href=\"/watch?item=" + id + "\">Beobachten</a></td></tr>\n";
  }
  page += "</table><div id=\"footer\">Copyright</div></body></html>";
  return page;
}

const QByteArray& Page() {
  static const QByteArray page = ResultPage(2500 * 1000);
  return page;
}

constexpr const char* kSelect =
    "Select href ~ '[?&]item=(?P<ItemId>\\d{8,})' FROM all WHERE tagname='a' INTO links";

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

void BM_ParseAndSelectLinksVsGumbo(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const QByteArray& page = Page();
  double oursTotal = 0, gumboTotal = 0;
  int rows = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), size_t(page.size()));
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    const auto t1 = Clock::now();
    THTSQL engine;
    engine.AttachDocument(std::shared_ptr<THTMLDocument>(THTMLDocument::FromBytes(page)));
    engine.ExecuteSingleSQLCommand(QLatin1String(kSelect));
    rows = engine.GetSelectResultRowCount(QStringLiteral("links"));
    const auto t2 = Clock::now();
    gumboTotal += std::chrono::duration<double>(t1 - t0).count();
    oursTotal += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = oursTotal / gumboTotal;
  state.counters["gumbo_ms"] = gumboTotal / n * 1000;
  state.counters["ours_ms"] = oursTotal / n * 1000;
  state.counters["links"] = rows;
  state.counters["page_MB"] = double(page.size()) / 1e6;
  state.SetBytesProcessed(int64_t(page.size()) * state.iterations());
}
BENCHMARK(BM_ParseAndSelectLinksVsGumbo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The tree kept in memory: the document's (after the parse, gumbo's pieces
// are gone) against gumbo's own tree of the same page.
void BM_TreeMemoryVsGumbo(benchmark::State& state) {
  const QByteArray& page = Page();
  size_t gumboBytes = 0, ourBytes = 0;
  for (auto _ : state) {
    size_t before = HeapInUse();
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), size_t(page.size()));
    gumboBytes = HeapInUse() - before;
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    before = HeapInUse();
    auto document = THTMLDocument::FromBytes(page);
    ourBytes = HeapInUse() - before;
    benchmark::DoNotOptimize(document.get());
  }
  state.counters["gumbo_MB"] = double(gumboBytes) / 1e6;
  state.counters["document_MB"] = double(ourBytes) / 1e6;
  state.counters["memory_ratio"] = double(ourBytes) / double(gumboBytes);
}
BENCHMARK(BM_TreeMemoryVsGumbo)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
