#pragma once

#include <QByteArrayList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include "core/search/FrameStatus.h"
#include "core/shopping/ShoppingEnums.h"

class TBaseSearchRequest;
class TListingSource;
class TSearchAction;
class TWebResultReader;
class TSimpleItem;
class TSimpleItemList;
struct TListingDetails;
struct TListingPage;

// How a search session asks for its listings.
struct TSearchSettings {
  // Result pages per sequence.
  int SequenceSize = 5;
  // Listings per result page.
  int PageSize = 50;
  // What every search page asks for besides the basics.
  QStringList IncludeSelectors{QStringLiteral("Details"), QStringLiteral("ItemSpecifics"),
                               QStringLiteral("SearchDetails"), QStringLiteral("SellerInfo")};
  // Completes every listing with a detail call.
  bool FetchDetails = true;
  // A failed page or detail batch is asked for once more after this pause.
  int RetryDelayMs = 1500;
  // Attribute searches read their result pages, web pages, with the maker's
  // server's patterns (see TWebResultReader): the page counter and the item
  // numbers. Asked when such a search starts; unset: none.
  std::function<std::pair<QString, QString>()> WebResultPatterns;
  // The scheduler priority of those pages.
  int WebPagePriority = 1;
  // The status texts: key and arguments to text. Empty: the language table,
  // where a missing text shows its key instead of stopping anything.
  std::function<QString(const QString& key, const QVariantList& args)> Text;
};

// One search from start to end, without any window: the listing list, the
// current action and its request, the page sequences, the detail calls, the
// busy state and the status record. A search tab shows a session; quarn-cli
// runs one; the watch list and other searches reuse it.
//
// A run asks for the first page, then for the other pages of the first
// sequence once the first page told how many there are; every listing that
// arrives is queued for its details, ten (the source's batch) at a time, the
// last incomplete batch once all pages are in. The search has ended when its
// pages and its detail calls are all done, whichever comes last. A failed page
// or detail batch is asked for again once after a short pause; if it fails
// again it is counted, the status says so, and Refresh asks for it anew.
//
// Every run, sequence change, refresh and cancel starts a new generation: an
// answer of an earlier one is dropped, so nothing stale can reach the list or
// keep the session busy.
class TSearchSession : public QObject {
  Q_OBJECT

 public:
  // The session shares the source with whoever made it: it may outlive them.
  explicit TSearchSession(std::shared_ptr<TListingSource> source, TSearchSettings settings = {},
                          QObject* parent = nullptr);
  ~TSearchSession() override;

  TSimpleItemList& Items() const { return *FItems; }
  const TSearchAction* Action() const { return FAction.get(); }
  const TBaseSearchRequest* Request() const { return FRequest.get(); }
  // The site of the current search; -1 before the first.
  int SiteID() const;
  // Whether the current search is an attribute search (web result pages).
  bool IsWebSearch() const { return !FWebSearchAddress.isEmpty(); }
  // The address of a web result page (from 1) of an attribute search, the
  // attribute worker's; "" when it has none. May raise EScriptError.
  using TWebPageAddress = std::function<QString(const QString& searchAddress, int page)>;
  void SetWebPageAddress(TWebPageAddress address) { FWebPageAddress = std::move(address); }
  const TSearchSettings& Settings() const { return FSettings; }
  // Result pages per sequence from the next search on (at once before the first).
  void SetSequenceSize(int size);
  const TFrameStatus& Status() const { return FStatus; }
  // Writable for the share that is the tab's own (the gallery's pictures).
  TFrameStatus& Status() { return FStatus; }
  bool Busy() const { return FBusy; }
  int CurrentSequence() const { return FCurrentSequence; }
  // Sequences of the search; 0 before the first page told how many pages there are.
  int SequenceCount() const;
  // Pages of the current run that failed twice, in page order.
  QList<int> FailedPages() const;
  int FailedDetailBatches() const { return FFailedBatches; }
  // Whether the last run left pages or detail batches that failed.
  bool Partial() const { return !FFailedPages.isEmpty() || FFailedBatches > 0; }
  // eBay's warnings of the current run, each once.
  const QStringList& Warnings() const { return FWarnings; }
  // Why the last Run refused its action; empty after a run that started.
  const QString& RefusedReason() const { return FRefusedReason; }

  // Runs the action's search from its first page. A search request action
  // asks eBay's Shopping API; an attribute search ("Attributes": SiteID and
  // AttributeSearchURL) reads eBay's result web pages, whose addresses come
  // from SetWebPageAddress, and fetches the listings they name with detail
  // calls. An action that gives neither (of another kind, damaged, without
  // page addresses or patterns) is refused: nothing changes but the status
  // text, Refused is raised and false returned.
  bool Run(const TSearchAction& action);
  // Runs sequence n (from 1) of the current search; the list starts empty.
  void RunSequence(int n);
  // Runs the current sequence again: every page of it, failed ones included;
  // after a first page that never arrived, the first call again.
  void Refresh();
  // Withdraws every call; the listings stay.
  void Cancel();
  // Cancel, and the listings go.
  void Clear();

 Q_SIGNALS:
  // A run or sequence started (busy from now on).
  void Started();
  // The first page told the totals (Status has them).
  void FirstPageReceived();
  void PageReceived(int page);
  void PageFailed(int page, const QString& error);
  void DetailsFailed(int count, const QString& error);
  // A listing of a page or a detail answer could not be read.
  void ItemError(const QString& error);
  void Warning(const QString& message);
  void NoResults(const QString& message);
  void Refused(const QString& message);
  void ItemAdded(int index, TSimpleItem* item);
  void ItemChanged(TSimpleItem* item, TItemChangeKind kind);
  // The listings are about to go.
  void Cleared();
  void BusyChanged(bool busy);
  // Pages and detail calls are all done.
  void Finished();

 private:
  void StartFirstCall();
  void StartRun();
  void RequestPage(int page, int attempt);
  void RequestWebPage(int page, int attempt);
  // A page that could not even be asked for fails as an answer would.
  void FailPageLater(int page, const QString& message);
  bool PrepareWebSearch(const TSearchAction& action, QString& problem);
  void Refuse(const QString& problem);
  void PageArrived(quint64 generation, int attempt, TListingPage& page);
  void QueueDetails(const QByteArray& itemID);
  void SendDetails(bool all);
  void RequestDetails(const QByteArrayList& itemIDs, int attempt);
  void DetailsArrived(quint64 generation, int attempt, TListingDetails& details);
  void CheckEnd();
  void Finish();
  void SetBusy(bool busy);
  void NewGeneration();
  // Runs step after delayMs, unless a new generation has begun meanwhile.
  void InThisGeneration(int delayMs, std::function<void()> step);
  // Raises Warning for each message not seen in this run yet.
  void AddWarnings(const QStringList& warnings);
  static int Percent(int done, int asked);
  QString Text(const char* key, const QVariantList& args = {}) const;

  std::shared_ptr<TListingSource> FSourceHolder;
  TListingSource& FSource;
  TSearchSettings FSettings;
  std::unique_ptr<TSimpleItemList> FItems;
  std::unique_ptr<TSearchAction> FAction;
  std::unique_ptr<TBaseSearchRequest> FRequest;
  // The attribute search's address and site, its page reader, the numbers
  // its pages named (their detail answers add the listings).
  QString FWebSearchAddress;
  int FWebSiteID = -1;
  std::unique_ptr<TWebResultReader> FWebReader;
  TWebPageAddress FWebPageAddress;
  QSet<QByteArray> FWebItemIDs;
  TFrameStatus FStatus;
  QString FRefusedReason;
  QStringList FWarnings;
  quint64 FGeneration = 0;
  int FPendingSequenceSize = 0;  // 0: none; else taken by the next Run
  bool FBusy = false;
  int FCurrentSequence = 1;
  bool FTotalsKnown = false;
  bool FFirstCall = false;  // the run's first page tells the totals
  bool FNoResults = false;  // the first page said the search found nothing
  int FPagesAsked = 0;      // pages of the run
  int FPagesPending = 0;    // asked and not yet answered for good
  int FPagesDone = 0;
  bool FPagesEnded = false;  // no page of the run is left
  QSet<int> FFailedPages;
  QByteArrayList FDetailQueue;
  int FBatchesAsked = 0;
  int FBatchesPending = 0;
  int FBatchesDone = 0;
  int FFailedBatches = 0;
};
