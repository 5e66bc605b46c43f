// The result list with a very large search: 100 000 listings added one by
// one, sorted by price, grouped by category path (a tree four levels deep with
// 2 000 categories) and flattened again. Each step should stay well under
// 300 ms. The add benchmark also reports the memory a listing costs: the
// listing itself and its row in the list.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <vector>

#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/search/ItemListFilter.h"
#include "core/search/ItemListModel.h"
#include "core/search/ItemListTexts.h"
#include "core/shopping/SimpleItem.h"

namespace {

constexpr int kListings = 100000;

// Five top categories, five below each, eight below those, and the leaves
// below them: 5 + 25 + 200 + 1770 = 2000 categories, four levels deep.
class TBenchTree : public TCategoryLookup {
 public:
  // Builds the tree depth first from one counter, so ids run 1 to 2000 in visiting order: the
  // first top category gets "1", its first child "2", that child's first child "3", and the nine
  // leaves below it "4" to "12".
  TBenchTree() {
    int next = 1;
    // Copies the parent's path, appends the new entry, stores the result under the new id and
    // returns it, so children extend their parent's path and every stored path starts at a top
    // category.
    auto add = [&](const QList<TPathEntry>& above) {
      const QByteArray id = QByteArray::number(next++);
      QList<TPathEntry> path = above;
      path.append({id, QStringLiteral("Category ") + QString::fromLatin1(id)});
      Paths.insert(id, path);
      return path;
    };
    for (int a = 0; a < 5; ++a) {
      const auto pa = add({});
      for (int b = 0; b < 5; ++b) {
        const auto pb = add(pa);
        for (int c = 0; c < 8; ++c) {
          const auto pc = add(pb);
          // Numbers the 200 third-level categories 0 to 199: the first 170 get nine leaves and the
          // last 30 get eight, so 170 * 9 + 30 * 8 = 1770 leaves.
          const int count = a * 40 + b * 8 + c < 170 ? 9 : 8;
          for (int d = 0; d < count; ++d)
            Leaves << add(pc).last().CategoryID;
        }
      }
    }
    // next was post-incremented after the last id, so it is one past the number of categories:
    // 2000.
    Count = next - 1;
  }
  // The int argument is ignored; an id not in Paths yields an empty path, because QHash::value
  // returns a default-constructed list.
  QList<TPathEntry> CategoryPath(int, const QByteArray& id) const override {
    return Paths.value(id);
  }

  // Each category id maps to its full path from the top, ending with itself.
  QHash<QByteArray, QList<TPathEntry>> Paths;
  // Only leaf ids, in creation order; listings draw their category from here.
  QList<QByteArray> Leaves;
  int Count = 0;
};

// A function-local static, built on the first call and shared by every benchmark and by
// MakeListings.
const TBenchTree& Tree() {
  static const TBenchTree tree;
  return tree;
}

// Resident memory and heap bytes in use, for the cost per listing.
size_t ResidentBytes() {
  // The second field of statm is resident pages, multiplied here by the page size; 0 means the
  // file could not be read or had fewer than two fields, and BM_AddListings then leaves out its
  // resident counter.
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? size_t(parts[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}
size_t HeapBytes() {
  // glibc's count of heap bytes currently handed out by malloc, so a difference of two readings is
  // what was allocated and kept in between.
  return mallinfo2().uordblks;
}

// Titles that differ, so that filter words hit some rows and miss others.
QString VariedTitle(int i) {
  // Eighteen words, picked by different divisions of i: for i = 25 the title is "chair red camera
  // shoes no. 25", and the trailing number makes every title distinct.
  static const char* const kWords[] = {"lamp",  "red",     "shoes", "camera", "vintage", "lens",
                                       "table", "chair",   "brass", "silver", "blue",    "retro",
                                       "book",  "leather", "watch", "gold",   "set",     "mint"};
  constexpr int n = int(sizeof(kWords) / sizeof(kWords[0]));
  return QStringLiteral("%1 %2 %3 %4 no. %5")
      .arg(QLatin1String(kWords[i % n]), QLatin1String(kWords[(i / n) % n]),
           QLatin1String(kWords[(i / 7) % n]), QLatin1String(kWords[(i / 11) % n]))
      .arg(i);
}

// Without a title function every listing shares one title apart from its number, so filter words
// would hit all rows or none.
std::vector<std::unique_ptr<TSimpleItem>> MakeListings(QString (*title)(int) = nullptr) {
  std::vector<std::unique_ptr<TSimpleItem>> items;
  items.reserve(kListings);
  const QDateTime now = QDateTime::currentDateTime();
  quint32 seed = 12345;
  // A linear congruential step that wraps modulo 2^32 in quint32; the fixed seed gives the same
  // prices, bids, sellers and categories on every run, while end times follow the current clock.
  auto rnd = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < kListings; ++i) {
    auto item = std::make_unique<TSimpleItem>();
    item->SetItemID(QByteArray::number(110000000000LL + i));
    item->Title =
        title ? title(i)
              : QStringLiteral("Nikon D70 digital camera body with charger and strap #%1").arg(i);
    // Two of every three listings are auctions, the third fixed price.
    item->ListingType = (i % 3) ? TListingType::Chinese : TListingType::FixedPriceItem;
    item->CurrentPrice = TMoney(rnd() % 10000000);
    item->BuyItNowPrice = TMoney(rnd() % 10000000);
    item->ShippingServiceCost = TMoney(rnd() % 100000);
    item->CurrencyID = TCurrencyCode::EUR;
    item->BidCount = quint8(rnd() % 40);
    item->EndTime = now.addSecs(qint64(rnd() % (10 * 86400)));
    item->StartTime = item->EndTime.addDays(-7);
    item->Seller.UserID = QStringLiteral("seller_%1").arg(rnd() % 5000);
    item->Location = QStringLiteral("Muenchen");
    item->Country = QStringLiteral("DE");
    item->PostalCode = "80331";
    // Every listing sits in a leaf, so grouping builds paths four levels deep; this call also
    // builds the tree if it does not exist yet.
    item->PrimaryCategoryID = Tree().Leaves[int(rnd() % quint32(Tree().Leaves.size()))];
    items.push_back(std::move(item));
  }
  return items;
}

// Built once and kept until exit, so the raw pointers Fill hands to models stay valid for every
// benchmark.
const std::vector<std::unique_ptr<TSimpleItem>>& Listings() {
  static const auto items = MakeListings();
  return items;
}

void Fill(TItemListModel& model) {
  for (const auto& item : Listings())
    model.AddItem(item.get());
}

void BM_AddListings(benchmark::State& state) {
  // The two differences count the listings, and the category tree built along with them, only if
  // this is the first call to Listings(); otherwise they are near zero.
  const size_t heap0 = HeapBytes();
  const size_t rss0 = ResidentBytes();
  const auto& items = Listings();  // built once, outside the timing
  const size_t listingHeap = HeapBytes() - heap0;
  const size_t listingRss = ResidentBytes() - rss0;
  size_t rowHeap = 0;
  for (auto _ : state) {
    // Creating and destroying the model are paused, so only the AddItem calls are timed.
    state.PauseTiming();
    auto model = std::make_unique<TItemListModel>();
    model->SetCategoryLookup(&Tree());
    const size_t before = HeapBytes();
    state.ResumeTiming();
    Fill(*model);
    state.PauseTiming();
    // Heap bytes kept by the filled model; the last iteration's value is the one reported.
    rowHeap = HeapBytes() - before;
    // Every listing must become exactly one row in flat mode.
    if (model->rowCount() != int(items.size())) state.SkipWithError("listings missing");
    model.reset();
    state.ResumeTiming();
  }
  if (listingRss > 0)
    state.counters["listing_rss_bytes"] = double(listingRss) / double(items.size());
  state.counters["listing_heap_bytes"] = double(listingHeap) / double(items.size());
  state.counters["row_heap_bytes"] = double(rowHeap) / double(items.size());
}
BENCHMARK(BM_AddListings)->Unit(benchmark::kMillisecond)->Iterations(3);

// No category lookup is set, since grouping plays no part in this sort.
void BM_SortByPrice(benchmark::State& state) {
  TItemListModel model;
  Fill(model);
  bool ascending = true;
  for (auto _ : state) {
    model.SetSortColumn(TItemListColumns::Price, ascending);
    // The direction flips each iteration, so every sort reorders the rows instead of meeting an
    // order it has just produced.
    model.SortNow();
    ascending = !ascending;
  }
}
BENCHMARK(BM_SortByPrice)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortByTitle(benchmark::State& state) {
  TItemListModel model;
  Fill(model);
  bool ascending = true;
  for (auto _ : state) {
    model.SetSortColumn(TItemListColumns::Title, ascending);
    model.SortNow();
    ascending = !ascending;
  }
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond)->Iterations(3);

// Only the switch to grouped is timed; the switch back to flat is paused so every iteration starts
// from the same flat list.
void BM_GroupByCategoryPath(benchmark::State& state) {
  TItemListModel model;
  model.SetCategoryLookup(&Tree());
  Fill(model);
  for (auto _ : state) {
    model.SetListMode(TItemListModel::TListMode::ByCategoryPath);
    state.PauseTiming();
    model.SetListMode(TItemListModel::TListMode::Flat);
    state.ResumeTiming();
  }
  // Grouped once more after the loop, which left the model flat, so the group rows can be counted.
  model.SetListMode(TItemListModel::TListMode::ByCategoryPath);
  int groups = 0;
  model.ForEachRow([&](TItemListRow& row) { groups += row.IsGroup() ? 1 : 0; });
  state.counters["group_rows"] = groups;
  state.counters["tree_categories"] = Tree().Count;
}
BENCHMARK(BM_GroupByCategoryPath)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BackToFlat(benchmark::State& state) {
  TItemListModel model;
  model.SetCategoryLookup(&Tree());
  Fill(model);
  for (auto _ : state) {
    state.PauseTiming();
    // Grouping is paused here, so the time is only the flattening.
    model.SetListMode(TItemListModel::TListMode::ByCategoryPath);
    state.ResumeTiming();
    model.SetListMode(TItemListModel::TListMode::Flat);
  }
}
BENCHMARK(BM_BackToFlat)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortGroupedByPrice(benchmark::State& state) {
  TItemListModel model;
  model.SetCategoryLookup(&Tree());
  Fill(model);
  // Grouped before the loop, so each sort orders rows within the category groups.
  model.SetListMode(TItemListModel::TListMode::ByCategoryPath);
  bool ascending = true;
  for (auto _ : state) {
    model.SetSortColumn(TItemListColumns::Price, ascending);
    model.SortNow();
    ascending = !ascending;
  }
}
BENCHMARK(BM_SortGroupedByPrice)->Unit(benchmark::kMillisecond)->Iterations(3);

// The texts of one screenful of rows, as the view paints them every second.
void BM_PaintScreenful(benchmark::State& state) {
  TItemListModel model;
  Fill(model);
  for (auto _ : state) {
    // Forty rows by every column, read through the default display role as a view would paint
    // them.
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < TItemListColumns::kCount; ++c)
        benchmark::DoNotOptimize(model.index(r, c).data());
  }
}
BENCHMARK(BM_PaintScreenful)->Unit(benchmark::kMicrosecond);

const QStringList kFiveRules = {"Title = lamp", "Title = \"red shoes\"", "Seller ! seller_17",
                                "Title = vint* brass", "Title = lens?"};

// Re-applying five rules to 100 000 rows, against a bare loop that matches
// the same compiled patterns over the same cell texts kept in vectors.
void BM_ReapplyFilter(benchmark::State& state) {
  // Its own listings with varied titles, kept apart from the shared Listings() and freed when the
  // benchmark ends.
  const auto items = MakeListings(&VariedTitle);
  std::vector<QString> titles, sellers;
  for (const auto& item : items) {
    titles.push_back(item->Title);
    sellers.push_back(item->Seller.UserID);
  }
  TItemListModel model;
  model.SetCategoryLookup(&Tree());
  for (const auto& item : items)
    model.AddItem(item.get());
  model.SetFilterRules(kFiveRules, TFilterMode::Rules);
  // The floor: the very patterns, compiled the same way, one loop.
  struct TRule {
    bool Title;
    std::vector<QRegularExpression> Words;
  };
  std::vector<TRule> rules;
  for (const QString& line : kFiveRules) {
    // The rule's text starts after the first '=' or '!', and is split into words and turned into
    // patterns by the filter's own functions.
    const qsizetype at = line.indexOf(QRegularExpression(QStringLiteral("[=!]")));
    TRule rule{line.startsWith(QLatin1String("Title")), {}};
    for (const QString& word : TItemListFilter::SplitWords(line.mid(at + 1))) {
      QRegularExpression re(TItemListFilter::WordPattern(word),
                            QRegularExpression::CaseInsensitiveOption |
                                QRegularExpression::DotMatchesEverythingOption |
                                QRegularExpression::InvertedGreedinessOption |
                                QRegularExpression::UseUnicodePropertiesOption);
      re.optimize();
      rule.Words.push_back(re);
    }
    rules.push_back(std::move(rule));
  }
  double ours = 0, floor = 0;
  int hidden = 0, floorMatched = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    // Turning the filter off and on makes the model apply all five rules to every row again; the
    // hidden count is read inside the timed span.
    model.SetFilterActive(false);
    model.SetFilterActive(true);
    hidden = model.HiddenCount();
    ours += double(timer.nsecsElapsed());
    // The floor has its own timer and runs with benchmark timing paused, so the time column holds
    // only the model's work.
    state.PauseTiming();
    timer.restart();
    floorMatched = 0;
    for (size_t r = 0; r < titles.size(); ++r) {
      for (const TRule& rule : rules) {
        const QString& text = rule.Title ? titles[r] : sellers[r];
        // A row counts once, at the first rule whose words all match its text.
        bool all = true;
        for (const QRegularExpression& re : rule.Words)
          if (!re.match(text).hasMatch()) {
            all = false;
            break;
          }
        if (all) {
          ++floorMatched;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(floorMatched);
    floor += double(timer.nsecsElapsed());
    state.ResumeTiming();
  }
  // Above 1 means the model is slower than the bare loop; both totals are summed over all
  // iterations.
  state.counters["ratio"] = ours / floor;
  state.counters["hidden"] = hidden;
  state.counters["matched_floor"] = floorMatched;
}
BENCHMARK(BM_ReapplyFilter)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke batch in the title filter: the rule changes and the rows are
// filtered again in slices, one per turn of the event loop (the pause before
// it is the view's). Counters: the longest slice in milliseconds and that
// slice against one frame (16.7 ms); the whole batch is the time column.
void BM_TitleFilterKeystroke(benchmark::State& state) {
  const auto items = MakeListings(&VariedTitle);
  TItemListModel model;
  for (const auto& item : items)
    model.AddItem(item.get());
  // Rules name the title column by its caption from the language table, which main loads before
  // any benchmark runs.
  const QString title = TItemListTexts::Lang("ILC_TITLE_CAPTION");
  const QStringList typed = {QStringLiteral("l"), QStringLiteral("la"), QStringLiteral("lam"),
                             QStringLiteral("lamp")};
  using A = TItemListModel::TFilterApply;
  model.SetFilterActive(true);
  int step = 0;
  double longest = 0;
  for (auto _ : state) {
    // Iterations cycle through the prefixes l, la, lam, lamp, so eight iterations type the word
    // twice; InSteps makes the model wait for FilterStep calls.
    model.SetFilterRules({title + QLatin1Char('=') + typed[step++ % typed.size()]},
                         TFilterMode::Restrictive, A::InSteps);
    bool done = false;
    while (!done) {
      QElapsedTimer slice;
      slice.start();
      // Each slice is timed alone; FilterStep returns true after the last slice, and longest keeps
      // the maximum over every slice of every iteration.
      done = model.FilterStep();
      longest = std::max(longest, slice.nsecsElapsed() / 1e6);
    }
  }
  state.counters["longest_slice_ms"] = longest;
  state.counters["frame_ratio"] = longest / 16.7;
}
BENCHMARK(BM_TitleFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(8);
}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before the language table and the Qt classes the benchmarks
  // use.
  QCoreApplication app(argc, argv);
  // Filter rules name columns by their captions.
  LanguageTable().LoadFile(QStringLiteral(QUARN_BENCH_SOURCE_DIR "/data/common/Lang.ini"),
                           QStringLiteral("English"));
  benchmark::Initialize(&argc, argv);
  // Unknown command-line arguments end the program with exit code 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
