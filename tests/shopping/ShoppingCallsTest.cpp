// The calls end to end: through the scheduler, over HTTP, to a local endpoint
// that records what it gets and answers like the Shopping API.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app/Clock.h"
#include "core/net/HTTPThreadManager.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/MultipleItemsDetailDataRequest.h"
#include "core/shopping/MultipleItemsMinimalDataRequest.h"
#include "core/shopping/MultipleItemsStatusDataRequest.h"
#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/shopping/TimeRequest.h"
#include "shopping/FakeShoppingServer.h"
#include "shopping/ShoppingTestUtil.h"

using namespace ShoppingTest;
using TCall = TFakeShoppingServer::TCall;

namespace {

// Reads the page a recorded search call asked for. A call with no PageNumber value counts as page
// 1, so a first request that sends none still sorts as page 1.
int PageOf(const TCall& call) {
  const QByteArrayList pages = call.Values("PageNumber");
  return pages.isEmpty() ? 1 : pages.first().toInt();
}

// Answers item calls with every requested listing, located "Detail".
QByteArray DetailAnswer(const TCall& call) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetMultipleItemsResponse "
      "xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack>";
  // Each ItemID value becomes one Item, in call order. A number sent twice is answered twice, and
  // a call with no ItemID values gets an answer holding only Ack.
  for (const QByteArray& id : call.Values("ItemID"))
    xml += "<Item><ItemID>" + id + "</ItemID><Location>Detail</Location></Item>";
  return xml + "</GetMultipleItemsResponse>";
}

// Only FindItemsAdvanced calls count, so detail calls in the same run add nothing. The result is
// sorted because page calls can go out and finish in any order.
std::vector<int> SortedPages(TFakeShoppingServer& server) {
  std::vector<int> pages;
  for (const TCall& c : server.Calls("FindItemsAdvanced"))
    pages.push_back(PageOf(c));
  std::sort(pages.begin(), pages.end());
  return pages;
}

// Installs counting handlers over the list's own handlers. A test that later assigns one of them,
// as the batch test does with OnFirstPage, loses that count. The lambdas capture this, so the
// object must outlive every event the list can still raise. Errors keeps each error's ClassName so
// tests can compare error kinds as strings.
struct TSearchEvents {
  explicit TSearchEvents(TSimpleItemList& list) {
    list.OnSearchStarted = [this](TSimpleItemList*) { ++Started; };
    list.OnFirstPage = [this](TSimpleItemList*, const TResponseText&, TXMLDocument&) { ++First; };
    list.OnNextPage = [this](TSimpleItemList*, const TResponseText&, TXMLDocument&) { ++Next; };
    list.OnFinished = [this](TSimpleItemList*) { ++Finished; };
    list.OnError = [this](TSimpleItemList*, const EShopping& e) {
      Errors.push_back(e.ClassName());
    };
  }
  int Started = 0, First = 0, Next = 0, Finished = 0;
  std::vector<std::string> Errors;
};

// SetUp runs InstallShoppingApiAppID before every test. The first search case expects the calls to
// carry kBuiltInShoppingAppID as their AppID.
class ShoppingCalls : public ::testing::Test {
 protected:
  void SetUp() override { InstallShoppingApiAppID(); }
};

TEST_F(ShoppingCalls, SearchQueuesThePagesOfASequence) {
  struct Case {
    int MaxPages;
    int TotalPages;
    std::vector<int> Pages;
  };
  // Each case is {MaxPages, TotalPages, expected pages}. The pages asked for are 1 to
  // min(MaxPages, TotalPages), e.g. {3, 2} asks only for 1 and 2 because the first answer says
  // there are two.
  const Case cases[] = {{3, 10, {1, 2, 3}}, {3, 2, {1, 2}}, {1, 10, {1}}, {3, 1, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.MaxPages) + "/" + std::to_string(c.TotalPages));
    // The server answers 4 listings per page, numbered from 1000, so page p holds IDs 1000+4(p-1)
    // to 1003+4(p-1).
    TFakeShoppingServer server(
        [&](const TCall& call) { return SearchAnswer(4, PageOf(call), c.TotalPages); });
    TSimpleItemList list(&server.Scheduler);
    // With detail refreshes off, only FindItemsAdvanced calls reach the server, and the first
    // recorded call is a search page.
    list.SetAutoFetchDetails(false);
    TSearchEvents events(list);
    auto* request = new TAdvancedSearchRequest;
    request->SiteID = 77;
    request->QueryKeywords = QStringLiteral("harry potter");
    list.StartSearch(request, c.MaxPages);
    // OnSearchStarted has fired by the time StartSearch returns, before any answer arrives.
    EXPECT_EQ(events.Started, 1);
    ASSERT_TRUE(WaitFor([&] { return events.Finished == 1; }));
    // Waits a little longer so any extra page call still in flight would show up in SortedPages.
    Settle(50);
    EXPECT_EQ(SortedPages(server), c.Pages);
    EXPECT_EQ(events.First, 1);
    // Page 1 raises OnFirstPage and each later page raises OnNextPage, so {3, 10} gives 1 + 2.
    EXPECT_EQ(events.Next, int(c.Pages.size()) - 1);
    EXPECT_EQ(events.Finished, 1);
    EXPECT_EQ(list.TotalPages, c.TotalPages);
    // TotalItems is read from the answer, where SearchAnswer writes totalPages * count (10 * 4 =
    // 40). It is not a count of the listings received.
    EXPECT_EQ(list.TotalItems, c.TotalPages * 4);
    ASSERT_EQ(list.Count(), int(c.Pages.size()) * 4);
    // Pages arrive in any order; every listing knows where it came from.
    for (int i = 0; i < list.Count(); ++i) {
      const TSimpleItem* item = list.Items(i);
      // Since IDs start at 1000, n is the listing's zero-based place in the whole result. For
      // example, ID 1006 gives n = 6, page 6/4+1 = 2 and position 6%4+1 = 3.
      const int n = item->ItemID().toInt() - 1000;
      EXPECT_EQ(item->PageNumber, n / 4 + 1);
      EXPECT_EQ(item->PagePosition, n % 4 + 1);
    }
    // The earliest call carries the request's SiteID as text, the XML content type and the
    // keywords as an element value.
    const TCall first = server.Calls().front();
    EXPECT_EQ(first.SiteID, "77");
    EXPECT_EQ(first.AppID, kBuiltInShoppingAppID);
    EXPECT_EQ(first.ContentType, "text/xml;charset=utf-8");
    EXPECT_EQ(first.Values("QueryKeywords"), QByteArrayList({"harry potter"}));
  }
}

TEST_F(ShoppingCalls, FirstPageTotalsAreReadDefensively) {
  // The keywords double as the TotalPages text the server puts in its answer, so each case chooses
  // how the page count reads. "none" removes the element entirely.
  TFakeShoppingServer server([](const TCall& call) {
    const QByteArray totals = call.Values("QueryKeywords").value(0);
    QByteArray answer = SearchAnswer(2, PageOf(call), 1);
    const QByteArray tag = "<TotalPages>1</TotalPages>";
    if (totals == "none") return answer.replace(tag, "");
    return answer.replace(tag, "<TotalPages>" + totals + "</TotalPages>");
  });
  struct Case {
    const char* Totals;
    int TotalPages;  // afterwards, starting from 7
    std::vector<int> Pages;
  };
  // A count that parses, even a negative one or INT_MAX, is stored as read, with pages capped at
  // MaxPages 3. Text that does not parse, or that overflows int, stores 0 and fetches only page 1.
  // A missing element leaves the earlier 7, so up to 3 pages are fetched.
  const Case cases[] = {{"2147483647", 2147483647, {1, 2, 3}},
                        {"-5", -5, {1}},
                        {"many", 0, {1}},
                        {"99999999999", 0, {1}},
                        {"none", 7, {1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Totals);
    TSimpleItemList list(&server.Scheduler);
    list.SetAutoFetchDetails(false);
    TSearchEvents events(list);
    list.TotalPages = 7;  // as left by an earlier search
    auto* request = new TAdvancedSearchRequest;
    request->QueryKeywords = QString::fromLatin1(c.Totals);
    // The one server keeps calls from earlier cases, so only the calls after this index belong to
    // this case.
    const size_t before = server.Calls().size();
    list.StartSearch(request, 3);
    ASSERT_TRUE(WaitFor([&] { return events.Finished == 1; }));
    EXPECT_EQ(list.TotalPages, c.TotalPages);
    std::vector<int> pages;
    const std::vector<TCall> calls = server.Calls();
    for (size_t i = before; i < calls.size(); ++i)
      pages.push_back(PageOf(calls[i]));
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, c.Pages);
  }
}

TEST_F(ShoppingCalls, RequestPagesContinuesASearch) {
  TFakeShoppingServer server([](const TCall& call) { return SearchAnswer(2, PageOf(call), 5); });
  TSimpleItemList list(&server.Scheduler);
  list.SetAutoFetchDetails(false);
  TSearchEvents events(list);
  // Five pages of two exist, but only three are fetched by the first run.
  list.StartSearch(new TAdvancedSearchRequest, 3);
  ASSERT_TRUE(WaitFor([&] { return events.Finished == 1; }));
  EXPECT_EQ(SortedPages(server), std::vector<int>({1, 2, 3}));
  // This call asks for exactly pages 4 and 5, the rest of the five the first answer announced, and
  // raises OnFinished a second time. Page 1 is not fetched again.
  list.RequestPages(4, 0);
  ASSERT_TRUE(WaitFor([&] { return events.Finished == 2; }));
  Settle(50);
  EXPECT_EQ(SortedPages(server), std::vector<int>({1, 2, 3, 4, 5}));
  EXPECT_EQ(list.Count(), 10);
  // The stored search request is left at the last page asked for.
  EXPECT_EQ(list.SearchRequest()->PageNumber, 5);
  // Pages 2 to 5 each raise OnNextPage across the two runs, giving 4.
  EXPECT_EQ(events.Next, 4);
}

TEST_F(ShoppingCalls, TwentyFiveListingsAreCompletedInBatchesOfTen) {
  TFakeShoppingServer server([](const TCall& call) {
    // A single search page of 25 listings. Every other call is a detail call, answered from its
    // own IDs.
    return call.CallName == "FindItemsAdvanced" ? SearchAnswer(25, 1, 1) : DetailAnswer(call);
  });
  TSimpleItemList list(&server.Scheduler);
  TSearchEvents events(list);
  qsizetype queuedAfterPage = -1;
  // Replaces the first-page handler, so events.First stays 0. It records how many numbers were
  // still queued, not yet sent, when the page was handled.
  list.OnFirstPage = [&](TSimpleItemList* l, const TResponseText&, TXMLDocument&) {
    queuedAfterPage = l->DetailsRequest()->ItemIDs.size();
  };
  auto* request = new TAdvancedSearchRequest;
  request->SiteID = 3;
  list.StartSearch(request, 1);
  // Done only when the search has finished and every listing has been refreshed by a detail
  // answer, whose Location reads Detail.
  ASSERT_TRUE(WaitFor([&] {
    if (events.Finished != 1 || list.Count() != 25) return false;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Items(i)->Location != QLatin1String("Detail")) return false;
    return true;
  }));
  // Two full batches went out while the page was read; five waited for its end.
  EXPECT_EQ(queuedAfterPage, 5);
  EXPECT_TRUE(list.DetailsRequest()->ItemIDs.isEmpty());
  const std::vector<TCall> details = server.Calls("GetMultipleItems");
  // 25 listings in batches of ten give 10 + 10 + 5, which is three GetMultipleItems calls. The
  // sizes are sorted because the calls can finish in any order.
  ASSERT_EQ(details.size(), 3u);
  std::vector<qsizetype> sizes;
  for (const TCall& c : details) {
    sizes.push_back(c.Values("ItemID").size());
    // The detail calls reuse the search request's SiteID 3.
    EXPECT_EQ(c.SiteID, "3");
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, std::vector<qsizetype>({5, 10, 10}));
  EXPECT_EQ(list.Count(), 25);  // refreshed in place, nothing added twice
}

TEST_F(ShoppingCalls, NestedItemizeRunsSendOnceAtTheOutermostEnd) {
  TFakeShoppingServer server(DetailAnswer);
  TSimpleItemList list(&server.Scheduler);
  // Begins are counted: two Begins need two Ends, and only the last End sends the numbers gathered
  // in between.
  list.ItemItemizeBegin();
  list.ItemItemizeBegin();
  list.ItemItemize("1");
  list.ItemItemizeEnd();
  Settle();
  EXPECT_TRUE(server.Calls().empty());
  EXPECT_EQ(list.ItemizeCount(), 1);
  list.ItemItemize("2");
  list.ItemItemizeEnd();
  // The outermost End sends one call with both numbers in the order they were itemized. Since
  // neither number was in the list, the answers add two listings.
  ASSERT_TRUE(WaitFor([&] { return list.Count() == 2; }));
  Settle(50);
  const std::vector<TCall> calls = server.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].CallName, "GetMultipleItems");
  EXPECT_EQ(calls[0].Values("ItemID"), QByteArrayList({"1", "2"}));
  EXPECT_TRUE(list.PendingIDs().IsEmpty());
}

TEST_F(ShoppingCalls, UpdateResendsWhatIsStillPending) {
  bool answerItems = false;
  TFakeShoppingServer server(
      [&](const TCall& call) { return answerItems ? DetailAnswer(call) : ItemsAnswer({}); });
  TSimpleItemList list(&server.Scheduler);
  list.SetAutoFetchDetails(false);
  // After Add the list owns the listing. The raw pointer stays usable only while the list keeps
  // it.
  auto owned = std::make_unique<TSimpleItem>(&list);
  TSimpleItem* item = owned.get();
  item->SetItemID("5");
  list.Add(std::move(owned));
  list.ItemItemizeBegin();
  list.ItemItemize("5");
  list.ItemItemizeEnd();
  // Waits for the one empty-answer call, then settles so that answer is applied before the pending
  // check.
  ASSERT_TRUE(WaitFor([&] { return server.Calls().size() == 1; }));
  Settle();
  EXPECT_TRUE(list.IsPending("5"));  // the answer did not hold it

  answerItems = true;
  // Update sends the still-pending number again. This time the answer holds it, so the listing is
  // refreshed and the number leaves the pending list.
  item->Update();
  ASSERT_TRUE(WaitFor([&] { return item->Location == QLatin1String("Detail"); }));
  const std::vector<TCall> calls = server.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Values("ItemID"), QByteArrayList({"5"}));
  EXPECT_FALSE(list.IsPending("5"));
  EXPECT_EQ(list.ItemizeCount(), 0);
}

TEST_F(ShoppingCalls, ItemizeWithGetSingleItemAndItsSelector) {
  TFakeShoppingServer server(DetailAnswer);
  TSimpleItemList list(&server.Scheduler);
  auto* detail = new TMultipleItemsDetailDataRequest;
  // The selectors are added as "ShippingCosts" and "details". Each call carries them capitalised
  // and sorted as one IncludeSelector value, "Details,ShippingCosts".
  detail->IncludeSelector.Add("ShippingCosts");
  detail->IncludeSelector.Add("details");
  int ownFinished = 0;
  // The request's own OnFinished receives the request as sender, and the wait below needs it to
  // have run once.
  detail->OnFinished = [&](TBaseMultipleItemsRequest* sender) {
    EXPECT_EQ(sender, detail);
    ++ownFinished;
  };
  // The run uses the given request, and ItemizeRequest returns it until the run's answers are in,
  // after which it returns nullptr. The numbers then go out one per GetSingleItem call.
  list.ItemItemizeBegin(detail);
  EXPECT_EQ(list.ItemizeRequest(), detail);
  // A second request while the run is open is dropped; its numbers go to the first.
  list.ItemItemizeBegin(new TMultipleItemsStatusDataRequest);
  list.ItemItemize("11");
  list.ItemItemize("12");
  list.ItemItemizeEnd();
  // Two Ends are needed because the dropped request's Begin still counted.
  list.ItemItemizeEnd();
  ASSERT_TRUE(WaitFor([&] { return ownFinished == 1 && list.ItemizeRequest() == nullptr; }));
  const std::vector<TCall> calls = server.Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const TCall& c : calls) {
    EXPECT_EQ(c.CallName, "GetSingleItem");
    EXPECT_EQ(c.Values("ItemID").size(), 1);
    EXPECT_EQ(c.Values("IncludeSelector"), QByteArrayList({"Details,ShippingCosts"}));
    EXPECT_LT(c.Body.indexOf("<ItemID>"), c.Body.indexOf("<IncludeSelector>"));
  }
  // One listing is added for each answered GetSingleItem call.
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.PendingIDs().IsEmpty());
}

TEST_F(ShoppingCalls, AddItemIDOfGetSingleItemSendsAtOnce) {
  TFakeShoppingServer server(DetailAnswer);
  TMultipleItemsDetailDataRequest request;
  // Used alone, outside a list, the request needs its scheduler set before numbers are added.
  request.SetScheduler(&server.Scheduler);
  std::vector<QByteArray> items;
  int started = 0, finished = 0;
  request.OnItem = [&](TBaseMultipleItemsRequest*, const QByteArray& id, TDomNode) {
    items.push_back(id);
  };
  request.OnStarted = [&](TBaseMultipleItemsRequest*) { ++started; };
  request.OnFinished = [&](TBaseMultipleItemsRequest*) { ++finished; };
  // Each AddItemID on this request starts a call at once, so ItemIDs never holds a number and
  // OnStarted has run twice before the wait.
  request.AddItemID("1");
  request.AddItemID("2");
  EXPECT_TRUE(request.ItemIDs.isEmpty());
  EXPECT_EQ(started, 2);
  ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
  // OnItem sees each answered number, and the two answers may arrive in either order, hence the
  // sort.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, std::vector<QByteArray>({"1", "2"}));
}

TEST_F(ShoppingCalls, BrokenPagesAreReportedAndTheOthersUsed) {
  // Page 1 announces 4 pages of 3. Page 2 is an error reply from a fixture, page 3 holds a listing
  // whose BidCount is not a number, and page 4 is cut off mid-document.
  TFakeShoppingServer server([](const TCall& call) -> QByteArray {
    switch (PageOf(call)) {
      case 1:
        return SearchAnswer(3, 1, 4);
      case 2:
        return Fixture("FindItems_failure_RequestError.xml");
      case 3:
        return "<FindItemsAdvancedResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
               "<Ack>Success</Ack><SearchResult><ItemArray><Item><ItemID>31</ItemID></Item>"
               "<Item><ItemID>32</ItemID><BidCount>drei</BidCount></Item><Item><ItemID>33"
               "</ItemID></Item></ItemArray></SearchResult></FindItemsAdvancedResponse>";
      default:
        return "<FindItemsAdvancedResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Succ";
    }
  });
  TSimpleItemList list(&server.Scheduler);
  list.SetAutoFetchDetails(false);
  TSearchEvents events(list);
  // MaxPages 4, so all four announced pages are asked for.
  list.StartSearch(new TAdvancedSearchRequest, 4);
  ASSERT_TRUE(WaitFor([&] { return events.Finished == 1; }));
  // One error each for page 2, listing 32 and page 4: two of kind EShopping and one
  // EShoppingReturnError. Sorting removes the order of arrival.
  std::sort(events.Errors.begin(), events.Errors.end());
  EXPECT_EQ(events.Errors,
            std::vector<std::string>({"EShopping", "EShopping", "EShoppingReturnError"}));
  // Three listings come from page 1, plus 31 and 33 from page 3. Only listing 32 is lost, not its
  // whole page.
  EXPECT_EQ(list.Count(), 5);
  EXPECT_NE(list.FindByID("33"), nullptr);
  EXPECT_EQ(list.FindByID("32"), nullptr);
  EXPECT_EQ(events.Next, 1);  // only page 3 was usable
}

TEST_F(ShoppingCalls, AFirstPageThatIsNotXmlEndsTheSearch) {
  TFakeShoppingServer server([](const TCall&) { return QByteArray("Service Unavailable"); });
  TSimpleItemList list(&server.Scheduler);
  TSearchEvents events(list);
  list.StartSearch(new TAdvancedSearchRequest, 3);
  ASSERT_TRUE(WaitFor([&] { return events.Finished == 1; }));
  // Waits a little longer to show that no further page is asked for once the first page cannot be
  // read.
  Settle(50);
  EXPECT_EQ(events.Errors, std::vector<std::string>({"EShopping"}));
  EXPECT_EQ(events.First, 0);
  EXPECT_EQ(server.Calls().size(), 1u);
}

TEST_F(ShoppingCalls, CancelledOrDestroyedListsHearNothing) {
  TFakeShoppingServer server([](const TCall& call) {
    // Each answer is held back so the calls are still running when the list cancels or is deleted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return SearchAnswer(3, PageOf(call), 3);
  });
  TSimpleItemList list(&server.Scheduler);
  TSearchEvents events(list);
  list.StartSearch(new TAdvancedSearchRequest, 3);
  list.CancelAll();
  EXPECT_EQ(server.Scheduler.Queued(), 1);  // running, but ignored
  // The running call remains queued but no longer has the list as its owner, so its answer reaches
  // no handler.
  EXPECT_EQ(server.Scheduler.CountForOwner(&list), 0);

  // A second list is deleted while its search is running. Its handler writes a local counter,
  // which must stay 0 when the answer arrives.
  auto* doomed = new TSimpleItemList(&server.Scheduler);
  int doomedPages = 0;
  doomed->OnFirstPage = [&](TSimpleItemList*, const TResponseText&, TXMLDocument&) {
    ++doomedPages;
  };
  doomed->StartSearch(new TAdvancedSearchRequest, 3);
  delete doomed;

  Settle(600);
  EXPECT_EQ(events.First, 0);
  EXPECT_EQ(events.Finished, 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(doomedPages, 0);
}

TEST_F(ShoppingCalls, TheTimeRequestSetsTheProgramsEBayClock) {
  TFakeShoppingServer server([](const TCall&) { return Fixture("GeteBayTime_response.xml"); });
  // TimeRequest() is program-wide state. It is reset before and after so that no eBay time leaks
  // into or out of this test.
  TimeRequest().Reset();
  StartEBayTimeRequest(server.Scheduler);
  ASSERT_TRUE(WaitFor([] { return TimeRequest().EBayTime.isValid(); }));
  const std::vector<TCall> calls = server.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].CallName, "GeteBayTime");
  EXPECT_EQ(calls[0].SiteID, "none");
  // ten is the time the fixture answers with. EBayNow is that time plus what has passed since, so
  // it must lie within 30 seconds of it.
  const QDateTime ten(QDate(2008, 5, 20), QTime(10, 0), Qt::UTC);
  const QDateTime now = QuarnClock::EBayNow();
  ASSERT_TRUE(now.isValid());
  EXPECT_GE(now.toUTC(), ten);
  EXPECT_LT(now.toUTC(), ten.addSecs(30));
  // While the eBay clock is valid, NowEBayOrLocal follows it, so its date is the fixture's and not
  // the machine's.
  EXPECT_EQ(QuarnClock::NowEBayOrLocal().toUTC().date(), ten.date());
  TimeRequest().Reset();
  EXPECT_FALSE(QuarnClock::EBayNow().isValid());
  // Clears the clock's eBay source so later tests start without one.
  QuarnClock::SetEBaySource({});
}

}  // namespace
