/*
 * Drives one search from its first result page to its last detail answer. Run checks the action
 * and builds either a Shopping request or a web-page reader. StartFirstCall asks for page 1, and
 * PageArrived learns the totals and asks for the rest of the first sequence. Every listing found
 * is queued into detail batches, whose answers DetailsArrived applies to the item list, and
 * CheckEnd calls Finish once no page and no batch is pending. Each request captures the generation
 * number, and NewGeneration bumps it and cancels the source's calls, so answers and delayed steps
 * of an earlier run are ignored.
 */
#include "core/search/SearchSession.h"

#include <QTimer>
#include <algorithm>

#include "core/app/LanguageTable.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchSequences.h"
#include "core/search/WebResultPage.h"
#include "core/shopping/BaseSearchRequest.h"
#include "core/shopping/EShopping.h"
#include "core/shopping/ListingSource.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"

// FSource is bound to the object FSourceHolder keeps, which works only because FSourceHolder is
// declared before FSource in the class; the list's hooks keep the listed count in step and forward
// its events as signals.
TSearchSession::TSearchSession(std::shared_ptr<TListingSource> source, TSearchSettings settings,
                               QObject* parent)
    : QObject(parent),
      FSourceHolder(std::move(source)),
      FSource(*FSourceHolder),
      FSettings(std::move(settings)),
      FItems(std::make_unique<TSimpleItemList>()) {
  // A sequence size below 1 would give no page ranges and no further pages after the first, so 0
  // or -3 become 1.
  FSettings.SequenceSize = qMax(1, FSettings.SequenceSize);
  // The session asks for details itself, in its own batches.
  FItems->SetAutoFetchDetails(false);
  FItems->OnItemAdded = [this](TSimpleItemList*, int index, TSimpleItem* item) {
    FStatus.ListedCount = FItems->Count();
    Q_EMIT ItemAdded(index, item);
  };
  FItems->OnItemChanged = [this](TSimpleItemList*, TItemChangeKind kind, TSimpleItem* item, int) {
    Q_EMIT ItemChanged(item, kind);
  };
  FItems->OnCleared = [this](TSimpleItemList*) {
    FStatus.ListedCount = 0;
    Q_EMIT Cleared();
  };
}

TSearchSession::~TSearchSession() {
  // No answer may reach a session that is going away; the listings go last.
  FSource.CancelAll(this);
  // FItems is destroyed after this body, and its hooks capture this, so they are dropped first and
  // nothing the list does meanwhile can reach the session.
  FItems->OnItemAdded = nullptr;
  FItems->OnItemChanged = nullptr;
  FItems->OnCleared = nullptr;
}

// Uses the settings' text hook when set; otherwise a key missing from the language table is shown
// as the key itself, and a known key is formatted with args only when there are any.
QString TSearchSession::Text(const char* key, const QVariantList& args) const {
  const QString name = QLatin1String(key);
  if (FSettings.Text) return FSettings.Text(name, args);
  if (!HasKey(name)) return name;
  return args.isEmpty() ? TranslateOrKey(name) : TranslateFormat(name, args);
}

void TSearchSession::SetSequenceSize(int size) {
  // The current search keeps the sequences it was cut into (the tab lists
  // them); the next search takes the new size.
  if (FAction)
    FPendingSequenceSize = qMax(1, size);
  else
    FSettings.SequenceSize = qMax(1, size);
}

// The count is the number of page ranges that the total page count and sequence size give; until
// the first page has told the totals there are none.
int TSearchSession::SequenceCount() const {
  return FTotalsKnown ? int(SequencePageRanges(FStatus.TotalPages, FSettings.SequenceSize).size())
                      : 0;
}

// FFailedPages is a set with no order, so the copy is sorted before it is returned.
QList<int> TSearchSession::FailedPages() const {
  QList<int> pages(FFailedPages.begin(), FFailedPages.end());
  std::sort(pages.begin(), pages.end());
  return pages;
}

// Integer percent, rounded down: 3 done of 4 asked gives 75; with nothing asked it reports 100
// rather than dividing by zero.
int TSearchSession::Percent(int done, int asked) {
  return asked > 0 ? done * 100 / asked : 100;
}

// The step is queued on the event loop with the current generation; if Cancel, Clear or a new run
// bumps FGeneration before the timer fires, the step is skipped. The timer is tied to this object,
// so it does not fire after the session is gone.
void TSearchSession::InThisGeneration(int delayMs, std::function<void()> step) {
  QTimer::singleShot(delayMs, this, [this, generation = FGeneration, step = std::move(step)] {
    if (generation == FGeneration) step();
  });
}

// Duplicates are checked against the run's list, so each text is raised once and FWarnings keeps
// them in first-seen order; Finish shows the first.
void TSearchSession::AddWarnings(const QStringList& warnings) {
  for (const QString& warning : warnings) {
    if (FWarnings.contains(warning)) continue;
    FWarnings << warning;
    Q_EMIT Warning(warning);
  }
}

// BusyChanged is raised only on a real change, so a repeated Cancel stays silent.
void TSearchSession::SetBusy(bool busy) {
  if (FBusy == busy) return;
  FBusy = busy;
  Q_EMIT BusyChanged(busy);
}

void TSearchSession::NewGeneration() {
  // What is still out belongs to the old generation; what the last run
  // found (failed pages, warnings) stays readable until the next one starts.
  ++FGeneration;
  FSource.CancelAll(this);
  FDetailQueue.clear();
  FWebItemIDs.clear();
  FPagesPending = FBatchesPending = 0;
  // StartFirstCall sets this again afterwards; RunSequence leaves it false, so its pages do not
  // retake the totals as a first page would.
  FFirstCall = false;
}

// ---- runs -------------------------------------------------------------------

void TSearchSession::Refuse(const QString& problem) {
  // A damaged or foreign action runs nothing, least of all the previous search.
  FRefusedReason = Text("MSG_SEARCH_NOT_RUNNABLE", {problem});
  // Only the status text and the reason change; the previous action, request and listings stay as
  // they were.
  FStatus.StatusText = FRefusedReason;
  Q_EMIT Refused(FRefusedReason);
}

// Both paths commit FAction only after the action proved runnable, and each clears the other
// path's state. An attribute search drops FRequest, and a request search drops the web address and
// reader, so IsWebSearch and SiteID follow the kind just started.
bool TSearchSession::Run(const TSearchAction& action) {
  if (action.Kind() == TSearchKind::Attributes) {
    QString problem;
    if (!PrepareWebSearch(action, problem)) {
      Refuse(problem);
      return false;
    }
    FRefusedReason.clear();
    FAction = action.Clone();
    FRequest.reset();
    StartFirstCall();
    return true;
  }
  std::unique_ptr<TBaseSearchRequest> request;
  QString problem;
  try {
    request = action.CreateRequest();
  } catch (const EShopping& error) {
    problem = error.Message();
  }
  // CreateRequest may either return nothing or raise EShopping; when there is no message, the
  // request type names the problem.
  if (!request) {
    Refuse(problem.isEmpty() ? action.RequestType() : problem);
    return false;
  }
  FRefusedReason.clear();
  FAction = action.Clone();
  FWebSearchAddress.clear();
  FWebReader.reset();
  for (const QString& selector : FSettings.IncludeSelectors)
    request->IncludeSelector.Add(selector);
  // PageSize is clamped to 1..200 so it fits the 8-bit field: 0 becomes 1 and 500 becomes 200.
  request->MaxEntries = quint8(qBound(1, FSettings.PageSize, 200));
  FRequest = std::move(request);
  StartFirstCall();
  return true;
}

// Nothing of the session changes until every check has passed, so a refused action leaves the
// previous web search usable. The checks run in order and the first failure names the problem: an
// integer SiteID of at least 0 after trimming, a non-empty address, a non-empty first page
// address, then the reader's pattern check.
bool TSearchSession::PrepareWebSearch(const TSearchAction& action, QString& problem) {
  bool siteOk = false;
  const int siteID = action.PairValue(QStringLiteral("SiteID")).trimmed().toInt(&siteOk);
  const QString address = action.PairValue(QStringLiteral("AttributeSearchURL")).trimmed();
  if (!siteOk || siteID < 0) {
    problem = QStringLiteral("SiteID");
    return false;
  }
  if (address.isEmpty()) {
    problem = QStringLiteral("AttributeSearchURL");
    return false;
  }
  // The first page's address tells whether the module can make them at all.
  QString first;
  try {
    // With no address hook set, first stays empty and the action is refused as GetAttributeURL.
    if (FWebPageAddress) first = FWebPageAddress(address, 1);
  } catch (const std::exception& error) {
    problem = QString::fromUtf8(error.what());
    return false;
  }
  if (first.trimmed().isEmpty()) {
    problem = QStringLiteral("GetAttributeURL");
    return false;
  }
  // Without a pattern hook both patterns are empty, and the reader decides whether that is usable.
  const auto [pageCount, itemNumber] =
      FSettings.WebResultPatterns ? FSettings.WebResultPatterns() : std::pair<QString, QString>();
  auto reader = std::make_unique<TWebResultReader>(pageCount, itemNumber);
  if (!reader->ItemPatternProblem().isEmpty()) {
    problem = reader->ItemPatternProblem();
    return false;
  }
  FWebReader = std::move(reader);
  FWebSearchAddress = address;
  FWebSiteID = siteID;
  return true;
}

int TSearchSession::SiteID() const {
  if (IsWebSearch()) return FWebSiteID;
  return FRequest ? int(FRequest->SiteID) : -1;
}

// Clear comes first, so the old generation is cancelled and the list emptied before any counter is
// reset. A size set with SetSequenceSize during the previous search is applied here. Only page 1
// is asked; the rest of the first sequence waits for the totals it brings.
void TSearchSession::StartFirstCall() {
  Clear();
  if (FPendingSequenceSize > 0) {
    FSettings.SequenceSize = FPendingSequenceSize;
    FPendingSequenceSize = 0;
  }
  FTotalsKnown = false;
  FCurrentSequence = 1;
  FStatus.FirstPage = FStatus.LastPage = FStatus.TotalPages = FStatus.TotalItems = 0;
  FFirstCall = true;
  FStatus.StatusText = Text("STATUS_LIST_INI");
  StartRun();
  RequestPage(1, 0);
}

// Resets the per-run counters, failures, warnings and no-results flag; details progress stays -1
// until the first batch is asked.
void TSearchSession::StartRun() {
  FPagesAsked = FPagesDone = 0;
  FPagesEnded = false;
  FFailedPages.clear();
  FBatchesAsked = FBatchesDone = FFailedBatches = 0;
  FWarnings.clear();
  FNoResults = false;
  FStatus.ListProgress = 0;
  FStatus.DetailsProgress = -1;
  SetBusy(true);
  Q_EMIT Started();
}

// Example: with three ranges, n 9 is clamped to 3. If that range is pages 11 to 12, LastPage
// starts at 10, because every page that arrives with listings adds one, and it reads 12 once both
// have arrived.
void TSearchSession::RunSequence(int n) {
  if (!FRequest && !IsWebSearch()) return;
  const auto ranges = SequencePageRanges(FStatus.TotalPages, FSettings.SequenceSize);
  if (!FTotalsKnown || ranges.isEmpty()) {
    // Without a first page there are no sequences yet: ask for it again.
    StartFirstCall();
    return;
  }
  n = qBound(1, n, int(ranges.size()));
  // Clear may set the status to cancelled; STATUS_LIST_RUN below replaces it.
  Clear();
  FCurrentSequence = n;
  const auto [first, last] = ranges[n - 1];
  FStatus.FirstPage = first;
  FStatus.LastPage = first - 1;
  FStatus.StatusText = Text("STATUS_LIST_RUN");
  StartRun();
  for (int page = first; page <= last; ++page)
    RequestPage(page, 0);
}

void TSearchSession::Refresh() {
  if (!FRequest && !IsWebSearch()) return;
  RunSequence(FCurrentSequence);
}

// wasBusy is read before SetBusy, so the cancelled text appears only when something was running;
// -1 hides every progress value.
void TSearchSession::Cancel() {
  const bool wasBusy = FBusy;
  NewGeneration();
  FStatus.ListProgress = FStatus.DetailsProgress = FStatus.ImageProgress = -1;
  if (wasBusy) FStatus.StatusText = Text("PROCESS_CANCELED");
  SetBusy(false);
}

void TSearchSession::Clear() {
  // Cancelling first means no answer still on its way can add to the emptied list.
  Cancel();
  FItems->Clear();  // its OnCleared resets the listed count
}

// ---- pages ------------------------------------------------------------------

void TSearchSession::RequestPage(int page, int attempt) {
  // Only the first attempt is counted, and a retry reuses that count, so FPagesPending drops
  // exactly once per page, when its final answer arrives.
  if (attempt == 0) {
    ++FPagesAsked;
    ++FPagesPending;
  }
  if (IsWebSearch()) {
    RequestWebPage(page, attempt);
    return;
  }
  const quint64 generation = FGeneration;
  try {
    // The generation is taken when asking, so PageArrived ignores an answer that belongs to a
    // cancelled run.
    FSource.FetchPage(*FRequest, page, this, [this, generation, attempt](TListingPage& answer) {
      PageArrived(generation, attempt, answer);
    });
  } catch (const EShopping& error) {
    FailPageLater(page, error.Message());
  }
}

void TSearchSession::FailPageLater(int page, const QString& message) {
  // Reported like any failed page, after the caller has finished its step.
  InThisGeneration(0, [this, generation = FGeneration, page, message] {
    TListingPage failed;
    failed.Page = page;
    failed.Failed = true;
    failed.Error = message;
    PageArrived(generation, 1, failed);
  });
}

// Each page gets its own address from the hook; a missing hook, an empty address or an exception
// fails that page in the same deferred way.
void TSearchSession::RequestWebPage(int page, int attempt) {
  const quint64 generation = FGeneration;
  QString address;
  try {
    if (FWebPageAddress) address = FWebPageAddress(FWebSearchAddress, page);
  } catch (const std::exception& error) {
    FailPageLater(page, QString::fromUtf8(error.what()));
    return;
  }
  if (address.trimmed().isEmpty()) {
    FailPageLater(page, QStringLiteral("GetAttributeURL"));
    return;
  }
  try {
    FSource.FetchWebPage(address, FSettings.WebPagePriority, this,
                         [this, generation, attempt, page](TWebPage& answer) {
                           // The web answer becomes a listing page; the reader fills it from the
                           // body only when the fetch succeeded, and a failed fetch keeps just its
                           // error.
                           TListingPage result;
                           result.Page = page;
                           result.Failed = answer.Failed;
                           result.Error = answer.Error;
                           if (!answer.Failed && FWebReader) FWebReader->Read(answer.Body, result);
                           // A result page without listings is the end of the
                           // search only when it is the first.
                           result.NoResults = !answer.Failed && result.ItemIDs.isEmpty();
                           PageArrived(generation, attempt, result);
                         });
  } catch (const EShopping& error) {
    FailPageLater(page, error.Message());
  }
}

// A first failure schedules the one retry and leaves the page pending; any other answer is final
// and counted done. Example: with pages 1 to 5 asked, if page 3 fails twice, ListProgress reaches
// 100 and FailedPages holds 3.
void TSearchSession::PageArrived(quint64 generation, int attempt, TListingPage& page) {
  if (generation != FGeneration) return;
  if (page.Failed && attempt == 0) {
    InThisGeneration(FSettings.RetryDelayMs,
                     [this, number = page.Page] { RequestPage(number, 1); });
    return;
  }
  --FPagesPending;
  ++FPagesDone;
  FStatus.ListProgress = Percent(FPagesDone, FPagesAsked);
  // FFirstCall is cleared whatever the answer, so a failed page 1 leaves the totals unknown, and
  // Refresh then starts the first call again.
  const bool firstCall = FFirstCall;
  FFirstCall = false;

  if (page.Failed) {
    FFailedPages.insert(page.Page);
    Q_EMIT PageFailed(page.Page, page.Error);
  } else if (page.NoResults) {
    if (firstCall) {
      FNoResults = true;
      FTotalsKnown = true;
      FStatus.TotalPages = FStatus.TotalItems = 0;
      FStatus.StatusText = Text("MSG_NO_ITEMS_FOUND");
      Q_EMIT NoResults(FStatus.StatusText);
    }
  } else {
    AddWarnings(page.Warnings);
    for (const QString& error : page.ItemErrors)
      Q_EMIT ItemError(error);
    if (IsWebSearch()) {
      // Web pages count their pages on the first page only; without a
      // counter the search has that one page.
      if (firstCall) FStatus.TotalPages = qMax(1, page.TotalPages);
    } else {
      // A negative total means the page did not say, and the previous value is kept.
      if (page.TotalPages >= 0) FStatus.TotalPages = page.TotalPages;
      if (page.TotalItems >= 0) FStatus.TotalItems = page.TotalItems;
    }
    if (firstCall) {
      FTotalsKnown = true;
      FStatus.FirstPage = 1;
      FStatus.LastPage = 0;
    }
    ++FStatus.LastPage;
    for (auto& item : page.Items) {
      // The number is read before the listing is moved into the list.
      const QByteArray id = item->ItemID();
      FItems->Add(std::move(item));
      if (FSettings.FetchDetails && !id.isEmpty()) QueueDetails(id);
    }
    // Listings named by number come with their detail answers.
    for (const QByteArray& id : page.ItemIDs) {
      // A number already listed, or already queued in this generation, is not asked for again.
      if (FWebItemIDs.contains(id) || FItems->FindByID(id)) continue;
      FWebItemIDs.insert(id);
      QueueDetails(id);
    }
    if (firstCall) {
      FStatus.StatusText = Text("STATUS_LIST_RUN");
      Q_EMIT FirstPageReceived();
    }
    Q_EMIT PageReceived(page.Page);
    if (firstCall) {
      // Example: SequenceSize 5 and TotalPages 3 ask for pages 2 and 3; TotalPages 1 asks for
      // none. Progress is recomputed because the count of pages asked just grew: 1 done of 3 gives
      // 33.
      const int last = qMin(FSettings.SequenceSize, FStatus.TotalPages);
      for (int next = 2; next <= last; ++next)
        RequestPage(next, 0);
      FStatus.ListProgress = Percent(FPagesDone, FPagesAsked);
    }
  }
  CheckEnd();
}

// ---- details ----------------------------------------------------------------

void TSearchSession::QueueDetails(const QByteArray& itemID) {
  FDetailQueue << itemID;
  SendDetails(false);
}

// Sends full batches only, or with all set the remainder too: with a batch size of 10 and 23
// queued, it sends 10 and 10 and keeps 3, or with all it sends 10, 10 and 3.
void TSearchSession::SendDetails(bool all) {
  const int batch = qMax(1, FSource.DetailBatchSize());
  while (FDetailQueue.size() >= batch || (all && !FDetailQueue.isEmpty())) {
    const QByteArrayList ids = FDetailQueue.mid(0, batch);
    FDetailQueue.remove(0, ids.size());
    RequestDetails(ids, 0);
  }
}

// Batches are counted like pages, on the first attempt only. A site ID of -1 from SiteID is sent
// as 0.
void TSearchSession::RequestDetails(const QByteArrayList& itemIDs, int attempt) {
  if (attempt == 0) {
    ++FBatchesAsked;
    ++FBatchesPending;
    if (FStatus.DetailsProgress < 0) FStatus.DetailsProgress = 0;
  }
  const quint64 generation = FGeneration;
  const int siteID = qMax(0, SiteID());
  try {
    FSource.FetchDetails(siteID, itemIDs, this,
                         [this, generation, attempt](TListingDetails& answer) {
                           DetailsArrived(generation, attempt, answer);
                         });
  } catch (const EShopping& error) {
    // A call that could not be made is reported later as a final failed batch, attempt 1, with the
    // same item numbers.
    InThisGeneration(0, [this, generation, itemIDs, message = error.Message()] {
      TListingDetails failed;
      failed.ItemIDs = itemIDs;
      failed.Failed = true;
      failed.Error = message;
      DetailsArrived(generation, 1, failed);
    });
  }
}

void TSearchSession::DetailsArrived(quint64 generation, int attempt, TListingDetails& details) {
  if (generation != FGeneration) return;
  // The same retry rule as pages: the first failure is asked again after RetryDelayMs and keeps
  // the batch pending.
  if (details.Failed && attempt == 0) {
    InThisGeneration(FSettings.RetryDelayMs,
                     [this, ids = details.ItemIDs] { RequestDetails(ids, 1); });
    return;
  }
  --FBatchesPending;
  ++FBatchesDone;
  FStatus.DetailsProgress = Percent(FBatchesDone, FBatchesAsked);
  // Once all pages are in, the status shows the detail stage.
  if (FPagesEnded) FStatus.StatusText = Text("STATUS_ITEM_RUN");
  if (details.Failed) {
    ++FFailedBatches;
    Q_EMIT DetailsFailed(int(details.ItemIDs.size()), details.Error);
  } else {
    AddWarnings(details.Warnings);
    // Each update is applied on its own, so a listing that cannot be read raises ItemError without
    // stopping the rest.
    for (const auto& [itemID, update] : details.Updates) {
      // Only listings of this search: an answer adds none but those its
      // web pages named.
      if (!FItems->FindByID(itemID) && !FWebItemIDs.contains(itemID)) continue;
      try {
        FItems->ApplyItemUpdate(itemID, update);
      } catch (const EShopping& error) {
        Q_EMIT ItemError(error.Message());
      }
    }
  }
  CheckEnd();
}

// ---- the end ----------------------------------------------------------------

void TSearchSession::CheckEnd() {
  // Runs after every final answer, and while any page is pending nothing ends. The first time none
  // is, the pages are marked ended once per run and the leftover detail queue is flushed; the
  // search finishes when the last batch, if any, has answered.
  if (FPagesPending > 0) return;
  if (!FPagesEnded) {
    FPagesEnded = true;
    FStatus.ListProgress = -1;
    if (!FNoResults) FStatus.StatusText = Text("STATUS_LIST_END");
    // The last, incomplete batch goes out once the pages are in.
    SendDetails(true);
    if (FBatchesPending > 0) FStatus.StatusText = Text("STATUS_ITEM_RUN");
  }
  if (FBatchesPending > 0) return;
  Finish();
}

// The status text names the first outcome that applies, in this order: failed pages, failed
// batches, a warning, no results, finished details, finished list. Example: 2 failed pages of 5
// give STATUS_PAGES_FAILED with 2 and 5, even when batches failed too.
void TSearchSession::Finish() {
  FStatus.ListProgress = FStatus.DetailsProgress = -1;
  if (!FFailedPages.isEmpty())
    FStatus.StatusText = Text("STATUS_PAGES_FAILED", {int(FFailedPages.size()), FPagesAsked});
  else if (FFailedBatches > 0)
    FStatus.StatusText = Text("STATUS_DETAILS_FAILED", {FFailedBatches, FBatchesAsked});
  else if (!FWarnings.isEmpty())
    FStatus.StatusText = Text("STATUS_EBAY_WARNING", {FWarnings.first()});
  else if (FNoResults)
    FStatus.StatusText = Text("MSG_NO_ITEMS_FOUND");
  else if (FBatchesAsked > 0)
    FStatus.StatusText = Text("STATUS_ITEM_END");
  else
    FStatus.StatusText = Text("STATUS_LIST_END");
  SetBusy(false);
  Q_EMIT Finished();
}
