// The search session on a scripted listing source: the test answers each page
// and detail call by hand, in the order it chooses.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtTest/QTest>

#include "core/search/SearchAction.h"
#include "core/search/SearchSession.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/BaseSearchRequest.h"
#include "core/shopping/ListingSource.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"

namespace {

// Stands in for the listing source by recording each page, detail and web call instead of sending
// it, so a test answers them by hand in any order it likes. CancelAll only marks calls as
// withdrawn, and Deliver drops answers to withdrawn calls unless HonourCancel is off.
class TScriptedSource : public TListingSource {
 public:
  // Keywords holds the UTF-8 of QueryKeywords when the request is a TAdvancedSearchRequest, and
  // stays empty for any other request type.
  struct TPageCall {
    int Page;
    QByteArray Keywords;
    QObject* Context;
    TPageHandler Handler;
    bool Withdrawn = false;
  };
  struct TDetailCall {
    QByteArrayList ItemIDs;
    QObject* Context;
    TDetailsHandler Handler;
    bool Withdrawn = false;
  };

  struct TWebCall {
    QString Address;
    QObject* Context;
    TWebPageHandler Handler;
    bool Withdrawn = false;
  };

  // Calls are appended in the order the session makes them, and nothing removes them except a
  // test. An index therefore names the nth call made, not a page: in the retry test, Pages[3] is
  // the second try of page 2.
  std::vector<TPageCall> Pages;
  std::vector<TDetailCall> Details;
  std::vector<TWebCall> WebPages;
  // Off: withdrawn calls still answer, as a transfer that was already on its way.
  bool HonourCancel = true;

  void FetchPage(const TBaseSearchRequest& search, int page, QObject* context,
                 TPageHandler handler) override {
    QByteArray keywords;
    if (auto* adv = dynamic_cast<const TAdvancedSearchRequest*>(&search))
      keywords = adv->QueryKeywords.toUtf8();
    Pages.push_back({page, keywords, context, std::move(handler)});
  }
  // The site argument is ignored; only the numbers asked for and the handler are kept.
  void FetchDetails(int, const QByteArrayList& ids, QObject* context,
                    TDetailsHandler handler) override {
    Details.push_back({ids, context, std::move(handler)});
  }
  void FetchWebPage(const QString& address, int, QObject* context,
                    TWebPageHandler handler) override {
    WebPages.push_back({address, context, std::move(handler)});
  }
  // Answers at once, inside the call, with the current UTC time and an empty error text, so the
  // session never waits for the clock.
  void FetchTime(QObject*, TTimeHandler handler) override {
    handler(QDateTime::currentDateTimeUtc(), QString());
  }
  // Marks but never erases, so indexes held by a test stay valid and a withdrawn call can still be
  // answered to imitate a reply that was already on its way.
  void CancelAll(QObject* context) override {
    for (auto& w : WebPages)
      if (w.Context == context) w.Withdrawn = true;
    for (auto& p : Pages)
      if (p.Context == context) p.Withdrawn = true;
    for (auto& d : Details)
      if (d.Context == context) d.Withdrawn = true;
  }
  // With 10 per batch, a first page of 12 listings sends one full batch of 10 at once and leaves 2
  // waiting for the next listings or the end of the pages.
  int DetailBatchSize() const override { return 10; }

  // Answers page call `index` with `count` listings numbered from `firstID`.
  void AnswerPage(size_t index, int count, int totalPages, qint64 firstID,
                  const QStringList& warnings = {}) {
    TListingPage page;
    page.Page = Pages.at(index).Page;
    page.TotalPages = totalPages;
    // Derived only so the field is set, e.g. 5 pages give 250 items; no test checks it.
    page.TotalItems = totalPages * 50;
    page.Warnings = warnings;
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<TSimpleItem>();
      // Numbers run from firstID on, e.g. firstID 1000 and count 12 give "1000" to "1011", so each
      // page's listings can be told apart by their leading digits.
      item->SetItemID(QByteArray::number(firstID + i));
      item->Title = QStringLiteral("Listing %1").arg(firstID + i);
      page.Items.push_back(std::move(item));
    }
    Deliver(Pages.at(index), page);
  }
  // Sends a failed page with no listings, but still with its page number so the session can tell
  // which page to try again.
  void FailPage(size_t index) {
    TListingPage page;
    page.Page = Pages.at(index).Page;
    page.Failed = true;
    page.Error = QStringLiteral("HTTP 500");
    Deliver(Pages.at(index), page);
  }
  // Answers detail call `index`, for its numbers and any extra ones.
  void AnswerDetails(size_t index, bool failed = false, const QByteArrayList& extra = {}) {
    TListingDetails details;
    details.ItemIDs = Details.at(index).ItemIDs;
    details.Failed = failed;
    // A failed answer carries no updates at all. Otherwise there is one update per number, extras
    // included, and each sets Location to "detailed" so a test can see which listings got their
    // details.
    if (!failed)
      for (const QByteArray& id : details.ItemIDs + extra)
        details.Updates.emplace_back(id, [id](TSimpleItem& item) {
          item.SetItemID(id);
          item.Location = QStringLiteral("detailed");
        });
    Deliver(Details.at(index), details);
  }
  void AnswerWebPage(size_t index, const QByteArray& body, bool failed = false) {
    TWebPage page;
    page.Address = WebPages.at(index).Address;
    page.Failed = failed;
    page.Body = body;
    Deliver(WebPages.at(index), page);
  }
  // Counts every call made for that page number, first tries, retries and withdrawn calls alike.
  size_t PagesAsked(int page) const {
    return size_t(std::count_if(Pages.begin(), Pages.end(),
                                [page](const TPageCall& c) { return c.Page == page; }));
  }

 private:
  // Calls the handler straight away on the test's stack, so the session has reacted, and made any
  // new calls, before the Answer method returns.
  template <class Call, class Answer>
  void Deliver(Call& call, Answer& answer) {
    if (call.Withdrawn && HonourCancel) return;
    call.Handler(answer);
  }
};

// Builds a keyword search action for site 77 with the given words.
TSearchAction Keywords(const QString& words) {
  TAdvancedSearchRequest request;
  request.SiteID = 77;
  request.QueryKeywords = words;
  return TSearchAction(request);
}

// SequenceSize 3 groups pages as 1–3, 4–6, 7–9 and so on. RetryDelayMs 0 makes a retry due at
// once, yet it still goes through a timer, hence Settle. Text joins a key and its arguments with
// spaces, so status texts can be compared as plain strings.
class SearchSession : public ::testing::Test {
 protected:
  SearchSession() {
    Settings.SequenceSize = 3;
    Settings.RetryDelayMs = 0;
    Settings.Text = [](const QString& key, const QVariantList& args) {
      QStringList parts{key};
      for (const QVariant& a : args)
        parts << a.toString();
      return parts.join(QLatin1Char(' '));
    };
  }
  // Lets the session's retry timers fire.
  static void Settle() { QTest::qWait(20); }

  // Declared before Source, which is bound to the object it holds; member order guarantees
  // SourceHolder exists first. The session takes the shared pointer, the test uses the reference.
  std::shared_ptr<TScriptedSource> SourceHolder = std::make_shared<TScriptedSource>();
  TScriptedSource& Source = *SourceHolder;
  TSearchSettings Settings;
};

TEST_F(SearchSession, EndsWhenPagesAndDetailsAreAllDoneWhicheverComesLast) {
  TSearchSession session(SourceHolder, Settings);
  QSignalSpy finished(&session, &TSearchSession::Finished);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  EXPECT_TRUE(session.Busy());
  ASSERT_EQ(Source.Pages.size(), 1u);

  // Page 1 of 5 with 12 listings: pages 2 and 3 go out as the rest of the first sequence, one
  // batch of 10 goes, and listings 1010 and 1011 wait.
  Source.AnswerPage(0, 12, 5, 1000);  // a full batch goes out at once, two wait
  ASSERT_EQ(Source.Pages.size(), 3u) << "pages 2 and 3 of the first sequence";
  ASSERT_EQ(Source.Details.size(), 1u);
  EXPECT_EQ(session.Status().TotalPages, 5);
  // Five pages in sequences of three give two sequences, 1–3 and 4–5.
  EXPECT_EQ(session.SequenceCount(), 2);

  Source.AnswerDetails(0);
  Source.AnswerPage(1, 5, 5, 2000);
  EXPECT_TRUE(session.Busy()) << "page 3 is still out";
  // The empty page 3 completes the first sequence, which releases the waiting listings.
  Source.AnswerPage(2, 0, 5, 0);
  ASSERT_EQ(Source.Details.size(), 2u) << "the last, incomplete batch goes once the pages are in";
  // The 2 left from page 1 plus the 5 of page 2 make 7.
  EXPECT_EQ(Source.Details[1].ItemIDs.size(), 7);
  EXPECT_TRUE(session.Busy()) << "its details are still out";
  EXPECT_EQ(finished.count(), 0);

  Source.AnswerDetails(1);
  EXPECT_FALSE(session.Busy());
  EXPECT_EQ(finished.count(), 1);
  // 12 listings from page 1 and 5 from page 2; the empty page 3 adds none.
  EXPECT_EQ(session.Items().Count(), 17);
  EXPECT_EQ(session.Items().Items(16)->Location, QStringLiteral("detailed"));
  EXPECT_FALSE(session.Partial());
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("STATUS_ITEM_END"));
  EXPECT_EQ(session.Status().FirstPage, 1);
  // The last page of the sequence that ran, not the last of the search.
  EXPECT_EQ(session.Status().LastPage, 3);
  // -1 once the search has ended.
  EXPECT_EQ(session.Status().ListProgress, -1);
}

TEST_F(SearchSession, FailedPagesAndBatchesAreRetriedOnceThenCountedAndRefreshed) {
  TSearchSession session(SourceHolder, Settings);
  QSignalSpy pageFailed(&session, &TSearchSession::PageFailed);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  // Ten listings exactly fill one batch, so nothing waits.
  Source.AnswerPage(0, 10, 3, 1000);  // pages 2 and 3 out, one batch out
  Source.FailPage(1);
  Settle();
  // Pages[3] is this second try of page 2; it is failed next.
  ASSERT_EQ(Source.PagesAsked(2), 2u) << "a failed page is asked for once more";
  EXPECT_EQ(pageFailed.count(), 0) << "not counted before its second try";
  Source.FailPage(3);
  Settle();
  EXPECT_EQ(Source.PagesAsked(2), 2u) << "and only once";
  EXPECT_EQ(pageFailed.count(), 1);
  // Page 3 is the last page out, so its 4 listings go as a short batch at once; that is
  // Details[1].
  Source.AnswerPage(2, 4, 3, 2000);
  // Failing the first batch sends its retry later as Details[2].
  Source.AnswerDetails(0, true);
  Settle();
  ASSERT_EQ(Source.Details.size(), 3u) << "batch retried; the 4 of page 3 went out";
  Source.AnswerDetails(1);
  Source.AnswerDetails(2, true);  // the batch's second try
  Settle();
  EXPECT_EQ(Source.Details.size(), 3u) << "a batch is tried twice, not more";

  EXPECT_FALSE(session.Busy());
  EXPECT_TRUE(session.Partial());
  EXPECT_EQ(session.FailedPages(), QList<int>{2});
  EXPECT_EQ(session.FailedDetailBatches(), 1);
  // The fixture's Text shows the key followed by its arguments, here 1 and 3.
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("STATUS_PAGES_FAILED 1 3"));

  // Refresh asks for the whole sequence again, the failed page with it.
  Source.Pages.clear();
  session.Refresh();
  ASSERT_EQ(Source.Pages.size(), 3u);
  EXPECT_EQ(Source.PagesAsked(2), 1u);
  // Refresh drops the listings gathered so far and clears the partial state before its pages
  // answer.
  EXPECT_EQ(session.Items().Count(), 0);
  EXPECT_FALSE(session.Partial());
}

TEST_F(SearchSession, RefreshAfterAFirstPageThatNeverCameRunsTheFirstCallAgain) {
  TSearchSession session(SourceHolder, Settings);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  // Pages[0] is the first page; its retry after Settle becomes Pages[1], which fails too.
  Source.FailPage(0);
  Settle();
  Source.FailPage(1);
  EXPECT_FALSE(session.Busy()) << "a search whose first page failed still ends";
  EXPECT_EQ(session.FailedPages(), QList<int>{1});
  session.Refresh();
  EXPECT_TRUE(session.Busy());
  // Pages was not cleared: the two failed calls plus one new first-page call.
  ASSERT_EQ(Source.Pages.size(), 3u);
  // One page of 3 listings, so its short batch goes out at once.
  Source.AnswerPage(2, 3, 1, 1000);
  ASSERT_EQ(Source.Details.size(), 1u);
  Source.AnswerDetails(0);
  EXPECT_FALSE(session.Busy());
  EXPECT_EQ(session.Items().Count(), 3);
}

// A cancelled search's numbers and late answers never reach the next one.
TEST_F(SearchSession, NothingOfAnEarlierSearchReachesTheNextOne) {
  Source.HonourCancel = false;  // answers already on their way still arrive
  TSearchSession session(SourceHolder, Settings);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("old"))));
  // One page with 3 listings: the search's pages are all in, so the short batch cannot wait.
  Source.AnswerPage(0, 3, 1, 1000);  // the only page: its partial batch goes out at once
  ASSERT_EQ(Source.Details.size(), 1u);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("new"))));
  // Index 0 is the old search's first page; the session must ignore this answer.
  Source.AnswerPage(0, 2, 1, 5000);  // the old first page answers once more, late
  // Details[0] belongs to the old search; its updates must not add listings to the new one.
  Source.AnswerDetails(0);           // the old details answer late
  EXPECT_EQ(session.Items().Count(), 0);
  EXPECT_TRUE(session.Busy());

  // The new search's first page, 12 listings of 7 pages: a full batch of 2000 to 2009 goes and two
  // listings wait.
  Source.AnswerPage(1, 12, 7, 2000);
  ASSERT_EQ(Source.Details.size(), 2u);
  for (const QByteArray& id : Source.Details[1].ItemIDs)
    EXPECT_TRUE(id.startsWith("200")) << id.constData();

  // Cancel in the middle of a sequence: the partial batch of two is dropped too.
  session.Cancel();
  EXPECT_FALSE(session.Busy());
  // Seven pages in sequences of three leave sequence 3 with page 7 alone.
  session.RunSequence(3);  // page 7 alone
  // Answers the newest call, the one RunSequence just made, with no listings.
  Source.AnswerPage(Source.Pages.size() - 1, 0, 7, 0);
  ASSERT_EQ(Source.Details.size(), 2u) << "no listing of this sequence, no detail call";
  EXPECT_FALSE(session.Busy());
}

TEST_F(SearchSession, ADamagedActionRunsNothingAndKeepsTheCurrentSearch) {
  TSearchSession session(SourceHolder, Settings);
  QSignalSpy refused(&session, &TSearchSession::Refused);
  QSignalSpy started(&session, &TSearchSession::Started);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  Source.AnswerPage(0, 3, 1, 1000);
  Source.AnswerDetails(0);
  ASSERT_FALSE(session.Busy());

  // SiteID holds "x7", which is not a number, so the action cannot be run.
  TSearchAction damaged(QStringLiteral(
      "<Action><Data Type=\"TAdvancedSearchRequest\" Version=\"2.230\"><SiteID>x7</SiteID>"
      "<QueryKeywords>other</QueryKeywords></Data><Info/></Action>"));
  // A data type the session does not know.
  TSearchAction foreign(QStringLiteral("<Action><Data Type=\"TSomethingElse\"/><Info/></Action>"));
  for (const TSearchAction* action : {&damaged, &foreign}) {
    EXPECT_FALSE(session.Run(*action));
    EXPECT_FALSE(session.Busy());
  }
  EXPECT_EQ(refused.count(), 2);
  // Only the first Run started; the two refused actions raised Refused alone.
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(Source.Pages.size(), 1u) << "nothing ran, least of all the previous search";
  EXPECT_EQ(session.Items().Count(), 3);
  EXPECT_TRUE(session.Status().StatusText.startsWith(QStringLiteral("MSG_SEARCH_NOT_RUNNABLE")));
  auto* request = dynamic_cast<const TAdvancedSearchRequest*>(session.Request());
  ASSERT_NE(request, nullptr);
  // The refused actions left the earlier request in place.
  EXPECT_EQ(request->QueryKeywords, QStringLiteral("leica"));
}

TEST_F(SearchSession, WarningsKeepTheirResultsAndNoResultsEndsTheSearch) {
  TSearchSession session(SourceHolder, Settings);
  QSignalSpy warnings(&session, &TSearchSession::Warning);
  QSignalSpy noResults(&session, &TSearchSession::NoResults);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  // A page that carries a warning still counts its listings.
  Source.AnswerPage(0, 4, 1, 1000, {QStringLiteral("Input ignored")});
  Source.AnswerDetails(0);
  EXPECT_EQ(session.Items().Count(), 4);
  EXPECT_EQ(warnings.count(), 1);
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("STATUS_EBAY_WARNING Input ignored"));

  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("nothing"))));
  TListingPage empty;
  empty.Page = 1;
  empty.NoResults = true;
  // Handed to the handler directly, since AnswerPage cannot build a page marked NoResults.
  Source.Pages.back().Handler(empty);
  EXPECT_FALSE(session.Busy());
  EXPECT_EQ(noResults.count(), 1);
  EXPECT_EQ(session.Items().Count(), 0);
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("MSG_NO_ITEMS_FOUND"));
}

TEST_F(SearchSession, SequencesAskForTheirOwnPages) {
  TSearchSession session(SourceHolder, Settings);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  // Pages 1 to 3 of 7, all empty, so the count of sequences is known: 7 pages in threes give
  // three.
  Source.AnswerPage(0, 0, 7, 0);
  Source.AnswerPage(1, 0, 7, 0);
  Source.AnswerPage(2, 0, 7, 0);
  ASSERT_EQ(session.SequenceCount(), 3);
  for (const auto& [sequence, pages] :
       std::vector<std::pair<int, std::vector<int>>>{{2, {4, 5, 6}}, {3, {7}}, {9, {7}}}) {
    Source.Pages.clear();
    session.RunSequence(sequence);
    std::vector<int> asked;
    for (const auto& call : Source.Pages)
      asked.push_back(call.Page);
    EXPECT_EQ(asked, pages) << "sequence " << sequence;
    EXPECT_EQ(session.Status().FirstPage, pages.front());
  }
}

// ---- attribute searches: eBay's result web pages ---------------------------

// A result page of the kind the maker's patterns read: listing links, then
// the pager with the counter (when given) and a foot.
QByteArray ResultPage(const QList<qint64>& numbers, const QByteArray& counter = {}) {
  // Each listing link ends with its number and sits on its own line; the results div closes before
  // any pager.
  QByteArray body = "<html><body><div id=\"results\">";
  for (qint64 n : numbers)
    body += "<a class=\"item\" href=\"http://ebay/itm?item=" + QByteArray::number(n) + "\">x</a>\n";
  body += "</div>";
  // The foot's link is not a result; only the counter tells where the results end.
  if (!counter.isEmpty())
    body += "<span class=\"pages\">" + counter +
            "</span><div class=\"foot\"><a class=\"item\" href=\"http://ebay/itm?item=99999999\">"
            "similar</a></div>";
  body += "</body></html>";
  return body;
}

// A null site or address leaves that pair out, so a test can build an action that lacks a field.
TSearchAction AttributeSearch(const QString& site, const QString& address) {
  TSearchAction::TPairs pairs;
  if (!site.isNull()) pairs.append({QStringLiteral("SiteID"), site});
  if (!address.isNull()) pairs.append({QStringLiteral("AttributeSearchURL"), address});
  return TSearchAction(QStringLiteral("Attributes"), pairs);
}

class AttributeSession : public SearchSession {
 protected:
  AttributeSession() {
    // The lambda reads the fixture's members each time the session asks, so a test that changes
    // ItemPattern before building a session gets the new one.
    Settings.WebResultPatterns = [this] { return std::pair{PageCountPattern, ItemPattern}; };
  }
  void Prepare(TSearchSession& session) {
    // Page addresses append "&_pgn=" and the page number, e.g. page 3 ends in "&_pgn=3".
    session.SetWebPageAddress([](const QString& address, int page) {
      return address + QStringLiteral("&_pgn=") + QString::number(page);
    });
  }
  static QList<qint64> Numbers(qint64 first, int count) {
    QList<qint64> out;
    for (int i = 0; i < count; ++i)
      out << first + i;
    return out;
  }

  // Captures the total after "von", digits and dots, so the grouped "1.002" is read as 1002.
  QString PageCountPattern =
      QStringLiteral(R"re(<span class="pages">\s*Seite\s+[\d.]+\s+von\s+([\d.]+))re");
  // Needs a named ItemId group of at least eight digits. It spells A CLASS in capitals while
  // ResultPage writes lower case, so the expectations below rely on the session matching without
  // regard to case.
  QString ItemPattern =
      QStringLiteral(R"re(<A CLASS="item" href="[^"]*[?&]item=(?P<ItemId>\d{8,})")re");
  const QString Address = QStringLiteral("http://ebay/sch/attr.html?_sacat=31388&a1=Canon");
};

TEST_F(AttributeSession, ReadsItsWebPagesAndAddsTheListingsTheyNameWithTheirDetails) {
  TSearchSession session(SourceHolder, Settings);
  Prepare(session);
  QSignalSpy finished(&session, &TSearchSession::Finished);
  ASSERT_TRUE(session.Run(AttributeSearch(QStringLiteral("77"), Address)));
  EXPECT_TRUE(session.IsWebSearch());
  EXPECT_EQ(session.SiteID(), 77);
  // An attribute search has no Shopping API request.
  EXPECT_EQ(session.Request(), nullptr);
  ASSERT_EQ(Source.WebPages.size(), 1u);
  EXPECT_EQ(Source.WebPages[0].Address, Address + QStringLiteral("&_pgn=1"));
  EXPECT_TRUE(Source.Pages.empty()) << "no Shopping API search page";

  // 12 listings, one of them twice; the counter says 1.002 pages (grouped).
  QList<qint64> first = Numbers(10000000, 12);
  // A second 10000001 makes 13 links with 12 distinct numbers.
  first.insert(3, 10000001);
  Source.AnswerWebPage(0, ResultPage(first, "Seite 1 von 1.002"));
  EXPECT_EQ(session.Status().TotalPages, 1002);
  // 1002 pages in sequences of three give 334 sequences.
  EXPECT_EQ(session.SequenceCount(), 334);
  ASSERT_EQ(Source.WebPages.size(), 3u) << "pages 2 and 3 of the first sequence";
  EXPECT_EQ(Source.WebPages[2].Address, Address + QStringLiteral("&_pgn=3"));
  EXPECT_EQ(session.Items().Count(), 0) << "listings come with their details";
  ASSERT_EQ(Source.Details.size(), 1u);
  // Ten of the 12 distinct numbers; 10000010 and 10000011 wait for more.
  EXPECT_EQ(Source.Details[0].ItemIDs.size(), 10);
  EXPECT_FALSE(Source.Details[0].ItemIDs.contains("99999999")) << "the foot is not searched";

  // An answer that names a listing no page named adds nothing.
  Source.AnswerDetails(0, false, {"55555555"});
  EXPECT_EQ(session.Items().Count(), 10);
  EXPECT_EQ(session.Items().FindByID("55555555"), nullptr);
  EXPECT_EQ(session.Items().Items(0)->Location, QStringLiteral("detailed"));

  // Page 2 repeats two listings of page 1; page 3 fails twice.
  Source.AnswerWebPage(1, ResultPage({10000000, 10000011, 20000000, 20000001}));
  Source.AnswerWebPage(2, QByteArray(), true);
  Settle();
  // WebPages[3] is the second try of page 3; it fails too.
  ASSERT_EQ(Source.WebPages.size(), 4u) << "a failed page is asked for once more";
  Source.AnswerWebPage(3, QByteArray(), true);
  ASSERT_EQ(Source.Details.size(), 2u) << "the last batch once the pages are in";
  // 10000011, named again by page 2, goes only once.
  EXPECT_EQ(Source.Details[1].ItemIDs,
            (QByteArrayList{"10000010", "10000011", "20000000", "20000001"}));
  Source.AnswerDetails(1);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(session.Busy());
  // The 12 distinct numbers of page 1 plus the two new ones of page 2.
  EXPECT_EQ(session.Items().Count(), 14);
  EXPECT_EQ(session.FailedPages(), QList<int>{3});

  // Another sequence asks for its own pages, through the module's addresses.
  Source.WebPages.clear();
  // Sequence 2 covers pages 4 to 6; running it drops the listings of the last run.
  session.RunSequence(2);
  ASSERT_EQ(Source.WebPages.size(), 3u);
  EXPECT_EQ(Source.WebPages[0].Address, Address + QStringLiteral("&_pgn=4"));
  EXPECT_EQ(session.Items().Count(), 0);
}

TEST_F(AttributeSession, FirstPagesWithoutCounterOrListingsOrSense) {
  const struct {
    const char* Name;
    QByteArray Body;
    int TotalPages;
    bool NoResults;
    int Listings;
  } cases[] = {
      {"no counter: one page", ResultPage(Numbers(30000000, 3)), 1, false, 3},
      {"counter of zero pages", ResultPage(Numbers(30000000, 2), "Seite 1 von 0"), 1, false, 2},
      {"no listings", ResultPage({}, "Seite 1 von 4"), 0, true, 0},
      {"empty body", QByteArray(), 0, true, 0},
      {"binary garbage", QByteArray("\xff\xfe\x00<a class=\"item\" href=\"?item=\xc3", 20), 0, true,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Source.WebPages.clear();
    Source.Details.clear();
    TSearchSession session(SourceHolder, Settings);
    Prepare(session);
    QSignalSpy noResults(&session, &TSearchSession::NoResults);
    ASSERT_TRUE(session.Run(AttributeSearch(QStringLiteral("3"), Address)));
    Source.AnswerWebPage(0, c.Body);
    // A first page that reports at most one page asks for no others.
    EXPECT_EQ(Source.WebPages.size(), 1u) << "no other page";
    EXPECT_EQ(session.Status().TotalPages, c.TotalPages);
    EXPECT_EQ(noResults.count(), c.NoResults ? 1 : 0);
    // Without listings no detail call is made, so there is none to answer.
    if (c.Listings > 0) {
      ASSERT_EQ(Source.Details.size(), 1u);
      Source.AnswerDetails(0);
    }
    EXPECT_EQ(session.Items().Count(), c.Listings);
    EXPECT_FALSE(session.Busy());
    if (c.NoResults) EXPECT_EQ(session.Status().StatusText, QStringLiteral("MSG_NO_ITEMS_FOUND"));
  }
}

TEST_F(AttributeSession, ActionsThatCannotRunAreRefusedAndKeepTheCurrentSearch) {
  // Stands in for a module that throws; the case expects its message in the reason.
  const auto throwing = [](const QString&, int) -> QString {
    throw std::runtime_error("AttributeWorker: GetAttributeURL: boom");
  };
  const struct {
    const char* Name;
    TSearchAction Action;
    TSearchSession::TWebPageAddress PageAddress;
    QString ItemPattern;
    const char* Reason;
  } cases[] = {
      {"no site", AttributeSearch(QString(), Address), nullptr, ItemPattern, "SiteID"},
      {"site not a number", AttributeSearch(QStringLiteral("US"), Address), nullptr, ItemPattern,
       "SiteID"},
      {"no address", AttributeSearch(QStringLiteral("77"), QString()), nullptr, ItemPattern,
       "AttributeSearchURL"},
      {"module without pages", AttributeSearch(QStringLiteral("77"), Address),
       [](const QString&, int) { return QString(); }, ItemPattern, "GetAttributeURL"},
      {"module fails", AttributeSearch(QStringLiteral("77"), Address), throwing, ItemPattern,
       "boom"},
      {"no item pattern", AttributeSearch(QStringLiteral("77"), Address), nullptr, QString(),
       "item_number_from_list_fetch"},
      {"pattern without ItemId", AttributeSearch(QStringLiteral("77"), Address), nullptr,
       QStringLiteral("item=(\\d+)"), "ItemId"},
      {"pattern does not compile", AttributeSearch(QStringLiteral("77"), Address), nullptr,
       QStringLiteral("item=(?P<ItemId>\\d+"), "item_number_from_list_fetch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set before the session is built, so the fixture's pattern lambda hands this pattern to it.
    ItemPattern = c.ItemPattern;
    TSearchSession session(SourceHolder, Settings);
    Prepare(session);
    if (c.PageAddress) session.SetWebPageAddress(c.PageAddress);
    // A keyword search is running first, so each case can check that a refused action leaves it
    // current.
    ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
    // The keyword search makes no web calls; the count is compared afterwards to show the refusal
    // sent none.
    const size_t webPagesBefore = Source.WebPages.size();
    QSignalSpy refused(&session, &TSearchSession::Refused);
    EXPECT_FALSE(session.Run(c.Action));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(session.RefusedReason().contains(QLatin1String(c.Reason)))
        << session.RefusedReason().toStdString();
    EXPECT_EQ(Source.WebPages.size(), webPagesBefore);
    EXPECT_FALSE(session.IsWebSearch());
    ASSERT_NE(session.Action(), nullptr);
    EXPECT_EQ(session.Action()->Kind(), TSearchKind::Keywords);
  }
}

}  // namespace
