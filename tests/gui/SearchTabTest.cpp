// A search tab against a real quarn-sandbox: type a keyword, press search, and
// watch the listings arrive, complete, page and sort as a user would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <memory>

#include "core/app/AppCore.h"
#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/app/AlertWindow.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/search/EBayFrame.h"
#include "gui/search/ItemListFrame.h"
#include "sandbox/SandboxProcess.h"

namespace {

// Adds nothing to the fixture: each test calls StartProgram itself, with its own arguments.
class SearchTabTest : public SearchTabFixture {};

std::vector<std::string> LiveCatalogue() {
  // The same arguments SearchOptionsRequestTest uses. The fault test appends fault settings to
  // this list.
  return {"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"};
}

TEST_F(SearchTabTest, KeywordSearchFillsTheListPagesSortsAndOpensNewTabs) {
  StartProgram(LiveCatalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  QSignalSpy begins(tab, &TEBayFrame::OnSearchBegin);
  QSignalSpy ends(tab, &TEBayFrame::OnSearchEnd);
  Search(tab, QStringLiteral("neu"));
  // Busy turns true as soon as the button is pressed, before any reply is handled, and the tab
  // caption stays red while the search runs.
  EXPECT_TRUE(tab->Busy());
  EXPECT_EQ(Form->TabStrip()->tabTextColor(0), QColor(Qt::red));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); })) << "the search never finished";
  EXPECT_EQ(begins.count(), 1);
  EXPECT_EQ(ends.count(), 1);

  // The first sequence (two pages of 50) with details from the detail calls.
  TSimpleItemList* items = tab->Items();
  // 100 is two pages of 50, because prefs.ini sets SequenceSize to 2.
  ASSERT_EQ(items->Count(), 100);
  // More than two pages guarantees a second sequence for the Next button further down.
  EXPECT_GT(tab->Status().TotalPages, 2);
  EXPECT_EQ(tab->ListView()->Model()->ShownCount(), 100);
  int withPictures = 0;
  for (int i = 0; i < items->Count(); ++i) {
    const TSimpleItem* item = items->Items(i);
    EXPECT_TRUE(item->Title.contains(QStringLiteral("neu"), Qt::CaseInsensitive));
    // qMax accepts a listing that has only a current price or only a Buy It Now price.
    EXPECT_GT(qMax(item->CurrentPrice, item->BuyItNowPrice), 0);
    EXPECT_TRUE(item->EndTime.isValid());
    EXPECT_FALSE(item->Seller.UserID.isEmpty());
    if (!item->PictureURLs.isEmpty()) ++withPictures;
  }
  // Pictures come only from the detail calls, so more than 50 of the 100 must have them.
  EXPECT_GT(withPictures, 50) << "details (pictures) did not arrive";
  EXPECT_EQ(Form->TabStrip()->tabText(0), QStringLiteral("neu"));
  EXPECT_NE(Form->TabStrip()->tabTextColor(0), QColor(Qt::red));

  // eBay time only becomes valid once the clock has a source, so the status bar is updated only
  // after it is. Panels 4 to 8 then hold the page range, total pages, shown items, total items and
  // the eBay time.
  ASSERT_TRUE(WaitFor([] { return QuarnClock::EBayNow().isValid(); }, 10000));
  Form->UpdateStatusBar();
  EXPECT_EQ(Form->StatusPanelText(4), QStringLiteral("1 - 2"));
  EXPECT_EQ(Form->StatusPanelText(5), QString::number(tab->Status().TotalPages));
  EXPECT_EQ(Form->StatusPanelText(6), QStringLiteral("100"));
  EXPECT_EQ(Form->StatusPanelText(7), QString::number(tab->Status().TotalItems));
  EXPECT_TRUE(Form->StatusPanelText(8).startsWith(QStringLiteral("eBay time: ")));
  EXPECT_TRUE(tab->SequencePanel->isVisible());
  SaveScreenshot(Form.get(), QStringLiteral("search-results.png"));

  // Opening a listing selects its row and records it as viewed.
  const QByteArray opened = items->Items(7)->ItemID();
  tab->NavigateItem(opened);
  EXPECT_EQ(tab->ListView()->FocusedItemID(), opened);
  EXPECT_TRUE(Form->ViewedItems.IsViewed(opened));

  // The second sequence brings the next two pages.
  QSet<QByteArray> first;
  // The first sequence's IDs are recorded so the second sequence, and the refresh of it, can be
  // shown to share none of them.
  for (int i = 0; i < items->Count(); ++i)
    first.insert(items->Items(i)->ItemID());
  tab->SequenceNextButton->click();
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  EXPECT_EQ(tab->CurrentSequence(), 2);
  // Sequence 2 with two pages per sequence covers pages 3 and 4.
  EXPECT_EQ(tab->Status().FirstPage, 3);
  EXPECT_EQ(tab->Status().LastPage, 4);
  ASSERT_EQ(items->Count(), 100);
  for (int i = 0; i < items->Count(); ++i)
    EXPECT_FALSE(first.contains(items->Items(i)->ItemID()));

  // The tool bar's refresh loads the shown sequence again.
  Form->EBayViewRefreshButton->click();
  EXPECT_TRUE(tab->Busy());
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  EXPECT_EQ(tab->CurrentSequence(), 2);
  EXPECT_EQ(tab->Status().LastPage, 4);
  EXPECT_EQ(items->Count(), 100);
  for (int i = 0; i < items->Count(); ++i)
    EXPECT_FALSE(first.contains(items->Items(i)->ItemID()));

  // Sorting by price orders the rows.
  TItemListModel* model = tab->ListView()->Model();
  // Each pair of neighbouring rows must compare as not greater under column 3's own comparison,
  // which is the same function the sort uses.
  model->SetSortColumn(3, true);
  model->SortNow();
  for (int r = 1; r < model->rowCount(); ++r) {
    const TItemListRow* a = model->RowAt(model->index(r - 1, 0));
    const TItemListRow* b = model->RowAt(model->index(r, 0));
    ASSERT_LE(model->CompareRows(*a, *b, 3), 0) << "row " << r;
  }
  Form->UpdateStatusBar();
  EXPECT_EQ(Form->StatusPanelText(4), QStringLiteral("3 - 4"));
  SaveScreenshot(Form.get(), QStringLiteral("search-sorted.png"));

  // With Ctrl the search runs in a new tab; the first keeps its results.
  Search(tab, QStringLiteral("Canon"), Qt::ControlModifier);
  ASSERT_EQ(Form->SearchTabCount(), 2);
  TEBayFrame* second = Form->CurrentSearchTab();
  ASSERT_NE(second, tab);
  ASSERT_TRUE(WaitFor([&] { return !second->Busy(); }));
  EXPECT_GT(second->Items()->Count(), 0);
  EXPECT_EQ(tab->Items()->Count(), 100);
  EXPECT_EQ(Form->TabStrip()->tabText(1), QStringLiteral("Canon"));
  // Two history entries, for "neu" and "Canon": paging to the next sequence and refreshing add
  // none.
  EXPECT_EQ(Form->SearchHistory.Count(), 2);
}

TEST_F(SearchTabTest, ItemsOpenAtTheAddressOfTheTabsModuleAndModulesSeeTheTab) {
  StartProgram(LiveCatalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  ASSERT_TRUE(tab->Scripts().Common().Loaded()) << "fetched at log-on";
  QStringList opened;
  // Replaces the host's item opener, so the addresses are collected instead of pages being opened.
  tab->Host.OpenItemPage = [&](const QString& address, bool) { opened << address; };
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  const QByteArray id = tab->Items()->Items(3)->ItemID();
  // Built from the sandbox address, the item number and site 77.
  const QString address = QString::fromStdString(Sandbox->Address()) + QStringLiteral("itm?item=") +
                          QString::fromLatin1(id) + QStringLiteral("&site=77");
  EXPECT_EQ(tab->ItemAddress(id), address);
  // A module opens an item as a click on its row does.
  const QJSValue result = tab->Scripts().Common().Engine().evaluate(
      QStringLiteral("EBayFrame.NavigateItem('%1', false); EBayFrame.Version")
          .arg(QString::fromLatin1(id)));
  // One script both opens the item and returns EBayFrame.Version, which must equal the program's
  // version string.
  EXPECT_EQ(result.toString(), AppCore().Version.VersionString);
  EXPECT_EQ(opened, QStringList{address});
  EXPECT_EQ(tab->ListView()->FocusedItemID(), id);
  EXPECT_GT(tab->Scripts()
                .Common()
                .Engine()
                .evaluate(QStringLiteral("EBayFrame.CurrentDateTime"))
                .toNumber(),
            40000.0);
  // Anything but an item number is ignored.
  tab->Scripts().Common().Engine().evaluate(QStringLiteral("EBayFrame.NavigateItem('1; x', true)"));
  // An argument that is not an item number opens nothing, so only one address is recorded.
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(SearchTabTest, SellerSearchAndCancel) {
  StartProgram(LiveCatalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  Search(tab, QStringLiteral("Canon"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  ASSERT_GT(tab->Items()->Count(), 0);
  const QString seller = tab->Items()->Items(0)->Seller.UserID;

  // On the seller page the search button searches by SellerEdit's text instead of the query box.
  tab->SearchModePages->setCurrentWidget(tab->SearchModeSellerTabSheet);
  tab->SellerEdit->setEditText(seller);
  tab->SearchButtonClick(Qt::NoModifier);
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  ASSERT_GT(tab->Items()->Count(), 0);
  for (int i = 0; i < tab->Items()->Count(); ++i)
    EXPECT_EQ(tab->Items()->Items(i)->Seller.UserID, seller);
  EXPECT_EQ(Form->TabStrip()->tabText(0), seller);
  // The searched seller is placed first in the seller box's list.
  EXPECT_EQ(tab->SellerEdit->findText(seller), 0);

  // Cancelling: busy off at once, the caption stays red until a search ends.
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(tab->Busy());
  // Pressed while the "neu" search is still busy.
  Form->ProcessCancelButton->click();
  EXPECT_FALSE(tab->Busy());
  EXPECT_FALSE(Form->ProcessCancelButton->isEnabled());
  EXPECT_EQ(tab->Status().StatusText, Translate(QStringLiteral("PROCESS_CANCELED")));
  EXPECT_EQ(tab->Status().ListProgress, -1);
  EXPECT_EQ(Form->TabStrip()->tabTextColor(0), QColor(Qt::red));
  // Pending replies get their turn here, and they must not make the tab busy again.
  QCoreApplication::processEvents();
  EXPECT_FALSE(tab->Busy());
}

TEST_F(SearchTabTest, NoResultEndsTheSearchWithANotice) {
  StartProgram(LiveCatalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  // A keyword no listing contains gives no items and exactly one alert, and it is still added to
  // the search history.
  Search(tab, QStringLiteral("xyzzyplugh"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  EXPECT_EQ(tab->Items()->Count(), 0);
  ASSERT_EQ(Form->Alerts()->Count(), 1);
  EXPECT_EQ(Form->Alerts()->MessageAt(0).Text, Translate(QStringLiteral("MSG_NO_ITEMS_FOUND")));
  EXPECT_EQ(Form->SearchHistory.Count(), 1);
}

TEST_F(SearchTabTest, ABrokenServerLeavesTheOtherPagesAndEnds) {
  std::vector<std::string> args = LiveCatalogue();
  // Makes the sandbox's shopping calls fail at random: some are dropped, some answer with HTTP
  // 500, and some return bad XML.
  args.insert(args.end(), {"--faults", "shopping:drop=0.2,http500=0.15,badxml=0.15"});
  StartProgram(args);
  TEBayFrame* tab = Form->CurrentSearchTab();
  // A few tries: a first page that fails leaves nothing to continue from.
  for (int attempt = 0; attempt < 5 && tab->Items()->Count() == 0; ++attempt) {
    Search(tab, QStringLiteral("neu"));
    // Failed pages and detail calls are tried again once; the search ends on its own.
    ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }, 30000)) << "the search never ended";
  }
  EXPECT_GT(tab->Items()->Count(), 0);
  // Never more than one sequence of 100.
  EXPECT_LE(tab->Items()->Count(), 100);
  EXPECT_EQ(tab->ListView()->Model()->ShownCount(), tab->Items()->Count());
  // A result with holes says so.
  const TSearchSession& session = tab->Session();
  // When any page failed, the status text must say so; when none failed, the whole sequence of 100
  // must be there.
  if (!session.FailedPages().isEmpty())
    EXPECT_TRUE(tab->Status().StatusText.contains(QStringLiteral("could not be loaded")))
        << qPrintable(tab->Status().StatusText);
  else
    EXPECT_EQ(tab->Items()->Count(), 100);
  SaveScreenshot(Form.get(), QStringLiteral("search-faults.png"));
}

}  // namespace
