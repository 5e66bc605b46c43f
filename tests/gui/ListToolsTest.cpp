// The result list's tools in a search tab against quarn-sandbox: grouping
// buttons, sort refresh, the item menu, and the filters as a user sets them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "core/search/ItemListColumns.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/common/PanelStack.h"
#include "gui/search/FilterPanel.h"
#include "gui/search/ItemListFrame.h"

namespace {

using C = TItemListColumns;

// Fixture for the list-tool tests: one helper starts the program and runs a search, and two static
// helpers count listing rows and find context-menu actions.
class ListToolsTest : public SearchTabFixture {
 protected:
  // Starts the program with fixed command-line options, types "neu" into the current tab's query
  // box and clicks search with no modifier. It then waits until the tab is idle. EXPECT_TRUE only
  // records a timeout, so the tab is returned even if the search never finished.
  TEBayFrame* SearchNeu() {
    StartProgram({"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"});
    TEBayFrame* tab = Form->CurrentSearchTab();
    tab->STDQueryEdit->setEditText(QStringLiteral("neu"));
    tab->SearchButtonClick(Qt::NoModifier);
    EXPECT_TRUE(WaitFor([&] { return !tab->Busy(); }));
    return tab;
  }
  // Counts listing rows only. Every row whose KindRole is not 0 is a group row, so it is walked
  // into rather than counted. This gives the same count in flat and grouped list modes.
  static int ShownListings(QTreeView* view) {
    int count = 0;
    // The walk is a std::function because it calls itself, which a plain lambda cannot do.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < view->model()->rowCount(parent); ++r) {
        const QModelIndex i = view->model()->index(r, 0, parent);
        if (i.data(TItemListModel::KindRole).toInt() == 0)
          ++count;
        else
          walk(i);
      }
    };
    walk(QModelIndex());
    return count;
  }
  // Looks through every QMenu named ItemContextMenu for an action with the given object name and
  // returns the first match, or nullptr. The menu has to be opened first, through
  // OpenItemContextMenu, before any of its actions exist.
  static QAction* MenuAction(QWidget* tab, const char* name) {
    for (QMenu* menu : tab->findChildren<QMenu*>(QStringLiteral("ItemContextMenu")))
      if (auto* a = menu->findChild<QAction*>(QLatin1String(name))) return a;
    return nullptr;
  }
};

TEST_F(ListToolsTest, GroupingButtonsSortRefreshAndTheItemMenu) {
  TEBayFrame* tab = SearchNeu();
  // The rest of the test needs at least one listing: it builds the menu for the first item and its
  // seller.
  ASSERT_GT(tab->Items()->Count(), 0);
  TItemListModel* model = tab->ListView()->Model();
  EXPECT_TRUE(tab->SortRefreshButton->isEnabled());
  // Clicking sort-refresh uses it up, so the button is disabled until there is something to
  // refresh again.
  tab->SortRefreshButton->click();
  EXPECT_FALSE(tab->SortRefreshButton->isEnabled());

  using M = TItemListModel::TListMode;
  // Each grouping button must switch the model to its own mode. Flat is clicked last, so the loop
  // ends with a flat list.
  for (M mode : {M::ByCategory, M::ByCategoryPath, M::ByListed, M::Flat}) {
    tab->ListModeButtons[size_t(mode)]->click();
    EXPECT_EQ(model->ListMode(), mode);
  }
  tab->ListView()->SetListMode(M::ByCategory);  // from elsewhere: the button follows
  EXPECT_TRUE(tab->ListModeButtons[size_t(M::ByCategory)]->isChecked());
  tab->ListView()->SetListMode(M::Flat);

  const TSimpleItem* item = tab->Items()->Items(0);
  // The menu is built for the first listing. Checking OPEN_IN_NEW_TAB first makes sure it exists
  // before other actions are triggered by name.
  tab->OpenItemContextMenu(item->ItemID(), QPoint(100, 100));
  ASSERT_NE(MenuAction(tab, "OPEN_IN_NEW_TAB"), nullptr);
  // Each copy action puts one field of the item on the clipboard, and that field is compared right
  // after the action runs.
  MenuAction(tab, "ILC_NUMBER_CAPTION")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(item->ItemID()));
  MenuAction(tab, "ILC_TITLE_CAPTION")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), item->Title);
  // Only listings that carry a link are checked for the link copy.
  if (!item->ViewItemURLForNaturalSearch.isEmpty()) {
    MenuAction(tab, "ITEM_LINK")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), item->ViewItemURLForNaturalSearch);
  }

  // The seller's other listings open in a new tab.
  const QString seller = item->Seller.UserID;
  // The tab count is taken first, so exactly one new tab can be detected afterwards.
  const int tabs = Form->SearchTabCount();
  MenuAction(tab, "SELLER_OTHER_ITEMS")->trigger();
  ASSERT_EQ(Form->SearchTabCount(), tabs + 1);
  TEBayFrame* sellerTab = Form->CurrentSearchTab();
  // The seller's tab searches on its own, so the test waits until it is idle before reading its
  // items.
  ASSERT_TRUE(WaitFor([&] { return !sellerTab->Busy(); }));
  ASSERT_GT(sellerTab->Items()->Count(), 0);
  // Seller IDs are compared in lower case, so a difference in letter case alone does not fail the
  // check.
  for (int i = 0; i < sellerTab->Items()->Count(); ++i)
    EXPECT_EQ(sellerTab->Items()->Items(i)->Seller.UserID.toLower(), seller.toLower());
}

TEST_F(ListToolsTest, FiltersHideHighlightAndRestrictTheRows) {
  TEBayFrame* tab = SearchNeu();
  QTreeView* view = tab->ListView()->ItemList;
  TItemListModel* model = tab->ListView()->Model();
  // This is the count with no filter, and every later step compares against it. More than 20 rows
  // leave room for some to be hidden and some to stay.
  const int all = ShownListings(view);
  ASSERT_GT(all, 20);
  // The word is the first space-separated part of the first title, so at least that listing
  // matches the title rule.
  const QString word = tab->Items()->Items(0)->Title.section(QLatin1Char(' '), 0, 0);
  const QString seller = tab->Items()->Items(1)->Seller.UserID;
  // The filter panel is opened the way a user would open it before using its controls.
  tab->PanelStack->Panel(QStringLiteral("FilterPanel"))->SetMinimized(false);

  // The rule list: hide the word's listings, highlight a seller's.
  TFilterPanel* filters = tab->FilterPanel();
  filters->FilterDataMemo->setPlainText(
      QStringLiteral("Title = %1\nSeller ! %2").arg(word, seller));
  filters->FilterActivateButton->click();
  // The model's hidden count must explain the drop exactly: shown rows equal all rows minus the
  // hidden ones.
  const int hidden = model->HiddenCount();
  EXPECT_GT(hidden, 0);
  EXPECT_EQ(ShownListings(view), all - hidden);
  // Counts top-level rows whose text colour is the model's highlight colour, which is what the
  // seller rule produces.
  int blue = 0;
  for (int r = 0; r < view->model()->rowCount(); ++r)
    blue += view->model()->index(r, 0).data(TItemListModel::TextColorRole).toUInt() ==
            TItemListModel::kHighlightColor;
  EXPECT_GT(blue, 0);
  SaveScreenshot(Form.get(), QStringLiteral("filtered-list.png"));

  // A bad pattern: a message, the other rule still hides.
  filters->FilterDataMemo->setPlainText(QStringLiteral("Title = [x\nTitle = %1").arg(word));
  // Apply reads the rules again while filtering stays active. The broken pattern shows the problem
  // label, and the valid word rule hides the same number of rows as before.
  filters->FilterApplyButton->click();
  EXPECT_TRUE(filters->FilterProblemLabel->isVisibleTo(filters));
  EXPECT_EQ(model->HiddenCount(), hidden);
  // Activate works as a toggle, so a second click turns the rules off and every row shows again.
  filters->FilterActivateButton->click();  // off
  EXPECT_EQ(ShownListings(view), all);

  // The title filter: only titles with the word stay; cleared, all are back.
  tab->ListView()->TitleFilterCombo->setEditText(word);
  // The title filter runs as a pass over the rows, so the test waits for FilterPassRunning to end
  // before counting.
  tab->ListView()->ApplyTitleFilter();
  ASSERT_TRUE(WaitFor([&] { return !model->FilterPassRunning(); }));
  // The title filter keeps exactly the listings the earlier word rule hid, so that hidden count is
  // the expected number of rows here.
  EXPECT_EQ(ShownListings(view), hidden);
  for (int r = 0; r < view->model()->rowCount(); ++r)
    EXPECT_TRUE(
        view->model()->index(r, C::Title).data().toString().contains(word, Qt::CaseInsensitive));
  // Deactivating the title filter must bring back every row without any further call.
  tab->ListView()->TitleFilterDeactivateButton->click();
  EXPECT_EQ(ShownListings(view), all);
}

}  // namespace
