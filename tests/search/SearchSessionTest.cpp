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

class TScriptedSource : public TListingSource {
 public:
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

  std::vector<TPageCall> Pages;
  std::vector<TDetailCall> Details;
  // Off: withdrawn calls still answer, as a transfer that was already on its way.
  bool HonourCancel = true;

  void FetchPage(const TBaseSearchRequest& search, int page, QObject* context,
                 TPageHandler handler) override {
    QByteArray keywords;
    if (auto* adv = dynamic_cast<const TAdvancedSearchRequest*>(&search))
      keywords = adv->QueryKeywords.toUtf8();
    Pages.push_back({page, keywords, context, std::move(handler)});
  }
  void FetchDetails(int, const QByteArrayList& ids, QObject* context,
                    TDetailsHandler handler) override {
    Details.push_back({ids, context, std::move(handler)});
  }
  void FetchTime(QObject*, TTimeHandler handler) override {
    handler(QDateTime::currentDateTimeUtc(), QString());
  }
  void CancelAll(QObject* context) override {
    for (auto& p : Pages)
      if (p.Context == context) p.Withdrawn = true;
    for (auto& d : Details)
      if (d.Context == context) d.Withdrawn = true;
  }
  int DetailBatchSize() const override { return 10; }

  // Answers page call `index` with `count` listings numbered from `firstID`.
  void AnswerPage(size_t index, int count, int totalPages, qint64 firstID,
                  const QStringList& warnings = {}) {
    TListingPage page;
    page.Page = Pages.at(index).Page;
    page.TotalPages = totalPages;
    page.TotalItems = totalPages * 50;
    page.Warnings = warnings;
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<TSimpleItem>();
      item->SetItemID(QByteArray::number(firstID + i));
      item->Title = QStringLiteral("Listing %1").arg(firstID + i);
      page.Items.push_back(std::move(item));
    }
    Deliver(Pages.at(index), page);
  }
  void FailPage(size_t index) {
    TListingPage page;
    page.Page = Pages.at(index).Page;
    page.Failed = true;
    page.Error = QStringLiteral("HTTP 500");
    Deliver(Pages.at(index), page);
  }
  void AnswerDetails(size_t index, bool failed = false) {
    TListingDetails details;
    details.ItemIDs = Details.at(index).ItemIDs;
    details.Failed = failed;
    if (!failed)
      for (const QByteArray& id : details.ItemIDs)
        details.Updates.emplace_back(
            id, [](TSimpleItem& item) { item.Location = QStringLiteral("detailed"); });
    Deliver(Details.at(index), details);
  }
  size_t PagesAsked(int page) const {
    return size_t(std::count_if(Pages.begin(), Pages.end(),
                                [page](const TPageCall& c) { return c.Page == page; }));
  }

 private:
  template <class Call, class Answer>
  void Deliver(Call& call, Answer& answer) {
    if (call.Withdrawn && HonourCancel) return;
    call.Handler(answer);
  }
};

TSearchAction Keywords(const QString& words) {
  TAdvancedSearchRequest request;
  request.SiteID = 77;
  request.QueryKeywords = words;
  return TSearchAction(request);
}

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

  Source.AnswerPage(0, 12, 5, 1000);  // a full batch goes out at once, two wait
  ASSERT_EQ(Source.Pages.size(), 3u) << "pages 2 and 3 of the first sequence";
  ASSERT_EQ(Source.Details.size(), 1u);
  EXPECT_EQ(session.Status().TotalPages, 5);
  EXPECT_EQ(session.SequenceCount(), 2);

  Source.AnswerDetails(0);
  Source.AnswerPage(1, 5, 5, 2000);
  EXPECT_TRUE(session.Busy()) << "page 3 is still out";
  Source.AnswerPage(2, 0, 5, 0);
  ASSERT_EQ(Source.Details.size(), 2u) << "the last, incomplete batch goes once the pages are in";
  EXPECT_EQ(Source.Details[1].ItemIDs.size(), 7);
  EXPECT_TRUE(session.Busy()) << "its details are still out";
  EXPECT_EQ(finished.count(), 0);

  Source.AnswerDetails(1);
  EXPECT_FALSE(session.Busy());
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(session.Items().Count(), 17);
  EXPECT_EQ(session.Items().Items(16)->Location, QStringLiteral("detailed"));
  EXPECT_FALSE(session.Partial());
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("STATUS_ITEM_END"));
  EXPECT_EQ(session.Status().FirstPage, 1);
  EXPECT_EQ(session.Status().LastPage, 3);
  EXPECT_EQ(session.Status().ListProgress, -1);
}

TEST_F(SearchSession, FailedPagesAndBatchesAreRetriedOnceThenCountedAndRefreshed) {
  TSearchSession session(SourceHolder, Settings);
  QSignalSpy pageFailed(&session, &TSearchSession::PageFailed);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  Source.AnswerPage(0, 10, 3, 1000);  // pages 2 and 3 out, one batch out
  Source.FailPage(1);
  Settle();
  ASSERT_EQ(Source.PagesAsked(2), 2u) << "a failed page is asked for once more";
  EXPECT_EQ(pageFailed.count(), 0) << "not counted before its second try";
  Source.FailPage(3);
  Settle();
  EXPECT_EQ(Source.PagesAsked(2), 2u) << "and only once";
  EXPECT_EQ(pageFailed.count(), 1);
  Source.AnswerPage(2, 4, 3, 2000);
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
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("STATUS_PAGES_FAILED 1 3"));

  // Refresh asks for the whole sequence again, the failed page with it.
  Source.Pages.clear();
  session.Refresh();
  ASSERT_EQ(Source.Pages.size(), 3u);
  EXPECT_EQ(Source.PagesAsked(2), 1u);
  EXPECT_EQ(session.Items().Count(), 0);
  EXPECT_FALSE(session.Partial());
}

TEST_F(SearchSession, RefreshAfterAFirstPageThatNeverCameRunsTheFirstCallAgain) {
  TSearchSession session(SourceHolder, Settings);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  Source.FailPage(0);
  Settle();
  Source.FailPage(1);
  EXPECT_FALSE(session.Busy()) << "a search whose first page failed still ends";
  EXPECT_EQ(session.FailedPages(), QList<int>{1});
  session.Refresh();
  EXPECT_TRUE(session.Busy());
  ASSERT_EQ(Source.Pages.size(), 3u);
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
  Source.AnswerPage(0, 3, 1, 1000);  // the only page: its partial batch goes out at once
  ASSERT_EQ(Source.Details.size(), 1u);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("new"))));
  Source.AnswerPage(0, 2, 1, 5000);  // the old first page answers once more, late
  Source.AnswerDetails(0);           // the old details answer late
  EXPECT_EQ(session.Items().Count(), 0);
  EXPECT_TRUE(session.Busy());

  Source.AnswerPage(1, 12, 7, 2000);
  ASSERT_EQ(Source.Details.size(), 2u);
  for (const QByteArray& id : Source.Details[1].ItemIDs)
    EXPECT_TRUE(id.startsWith("200")) << id.constData();

  // Cancel in the middle of a sequence: the partial batch of two is dropped too.
  session.Cancel();
  EXPECT_FALSE(session.Busy());
  session.RunSequence(3);  // page 7 alone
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

  TSearchAction damaged(QStringLiteral(
      "<Action><Data Type=\"TAdvancedSearchRequest\" Version=\"2.230\"><SiteID>x7</SiteID>"
      "<QueryKeywords>other</QueryKeywords></Data><Info/></Action>"));
  TSearchAction foreign(QStringLiteral("<Action><Data Type=\"TSomethingElse\"/><Info/></Action>"));
  for (const TSearchAction* action : {&damaged, &foreign}) {
    EXPECT_FALSE(session.Run(*action));
    EXPECT_FALSE(session.Busy());
  }
  EXPECT_EQ(refused.count(), 2);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(Source.Pages.size(), 1u) << "nothing ran, least of all the previous search";
  EXPECT_EQ(session.Items().Count(), 3);
  EXPECT_TRUE(session.Status().StatusText.startsWith(QStringLiteral("MSG_SEARCH_NOT_RUNNABLE")));
  auto* request = dynamic_cast<const TAdvancedSearchRequest*>(session.Request());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->QueryKeywords, QStringLiteral("leica"));
}

TEST_F(SearchSession, WarningsKeepTheirResultsAndNoResultsEndsTheSearch) {
  TSearchSession session(SourceHolder, Settings);
  QSignalSpy warnings(&session, &TSearchSession::Warning);
  QSignalSpy noResults(&session, &TSearchSession::NoResults);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
  Source.AnswerPage(0, 4, 1, 1000, {QStringLiteral("Input ignored")});
  Source.AnswerDetails(0);
  EXPECT_EQ(session.Items().Count(), 4);
  EXPECT_EQ(warnings.count(), 1);
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("STATUS_EBAY_WARNING Input ignored"));

  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("nothing"))));
  TListingPage empty;
  empty.Page = 1;
  empty.NoResults = true;
  Source.Pages.back().Handler(empty);
  EXPECT_FALSE(session.Busy());
  EXPECT_EQ(noResults.count(), 1);
  EXPECT_EQ(session.Items().Count(), 0);
  EXPECT_EQ(session.Status().StatusText, QStringLiteral("MSG_NO_ITEMS_FOUND"));
}

TEST_F(SearchSession, SequencesAskForTheirOwnPages) {
  TSearchSession session(SourceHolder, Settings);
  ASSERT_TRUE(session.Run(Keywords(QStringLiteral("leica"))));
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

}  // namespace
