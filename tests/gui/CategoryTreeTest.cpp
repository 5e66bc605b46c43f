// The category side of a search tab against quarn-sandbox with the shipped
// category trees: the tree panel, category searches, the finder, the site
// selector's flags, and a tab without categories.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "core/search/CategoryTreeModel.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/Categories.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/search/CategoryFinderForm.h"
#include "gui/search/CategoryTreePanel.h"
#include "gui/search/ItemListFrame.h"
#include "gui/search/SiteSelector.h"

namespace {

// Adds helpers for finding a category that holds listings and for checking where a listing's
// category sits in the shipped tree.
class CategoryTreeTest : public ShippedCategoriesFixture {
 protected:
  // The second-level category above a listing that a keyword search finds:
  // a category that surely holds listings.
  QByteArray BusyCategory(TEBayFrame* tab) {
    // Runs a keyword search for "neu" and returns the category at index 1 of the first listing's
    // category chain. It returns an empty id if the search never finishes, finds nothing, or the
    // chain is shorter than two, so the caller's ASSERT_FALSE on the result stops the test.
    tab->STDQueryEdit->setEditText(QStringLiteral("neu"));
    tab->SearchButtonClick(Qt::NoModifier);
    if (!WaitFor([&] { return !tab->Busy(); }) || tab->Items()->Count() == 0) return {};
    const auto chain =
        Categories()->GetCategoryChain(tab->SiteID(), tab->Items()->Items(0)->PrimaryCategoryID);
    return chain.size() >= 2 ? chain[1].CategoryID : QByteArray();
  }
  // True when the category appears anywhere in the chain that GetCategoryChain returns for the
  // listing's category.
  bool Under(int site, const QByteArray& itemCategory, const QByteArray& category) {
    for (const TCategory& c : Categories()->GetCategoryChain(site, itemCategory))
      if (c.CategoryID == category) return true;
    return false;
  }
  // Reads the rectangle of the current index rather than looking the id up, so it is only
  // meaningful right after SelectCategory; the EXPECT_EQ checks that the current node really is
  // that id.
  QRect NodeRect(TCategoryTreePanel* panel, const QByteArray& id) {
    const QModelIndex index = panel->CategoryTree->currentIndex();
    EXPECT_EQ(panel->SelectedCategoryID(), id);
    return panel->CategoryTree->visualRect(index);
  }
};

TEST_F(CategoryTreeTest, ChoosingACategoryAndSearchingInIt) {
  Start();
  TEBayFrame* tab = Form->CurrentSearchTab();
  TCategoryTreePanel* panel = tab->CategoryPanel();
  ASSERT_TRUE(panel->HasCategories()) << qPrintable(panel->Problem());
  ASSERT_EQ(tab->SiteID(), 77);
  const int topLevel = panel->Model()->rowCount();
  EXPECT_GT(topLevel, 10);
  // Only the top-level nodes exist at start, so the tree builds its nodes lazily.
  EXPECT_EQ(panel->LoadedNodeCount(), topLevel);  // nothing below is made yet

  // Select a busy category: its branch opens, nothing else.
  const QByteArray category = BusyCategory(tab);
  ASSERT_FALSE(category.isEmpty());
  // The keyword search inside BusyCategory must not open any branch.
  EXPECT_EQ(panel->LoadedNodeCount(), topLevel);
  ASSERT_TRUE(tab->SelectCategory(category));
  // Selecting a category opens only the path down to it, so the loaded count stays far below the
  // whole tree.
  EXPECT_LT(panel->LoadedNodeCount(), 200);
  const QRect rect = NodeRect(panel, category);
  SaveScreenshot(panel, QStringLiteral("category-tree.png"));

  // Its search icon runs a category search; every listing lies under it.
  QTest::mouseClick(panel->CategoryTree->viewport(), Qt::LeftButton, {},
                    QPoint(rect.left() + 6, rect.center().y()));
  // The click lands 6 pixels into the row, on the search icon. Busy is checked at once, so the
  // click must start the search before it returns.
  ASSERT_TRUE(tab->Busy()) << "the search icon did not start a search";
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  ASSERT_GT(tab->Items()->Count(), 0);
  // A category search must return only listings whose category chain contains the chosen category.
  for (int i = 0; i < tab->Items()->Count(); ++i)
    EXPECT_TRUE(Under(77, tab->Items()->Items(i)->PrimaryCategoryID, category))
        << tab->Items()->Items(i)->PrimaryCategoryID.constData();
  // The bold node marks the category the last search ran in, and the model reports it through
  // Qt::FontRole.
  EXPECT_EQ(panel->BoldCategory(), category);
  EXPECT_TRUE(panel->Model()
                  ->data(panel->CategoryTree->currentIndex(), Qt::FontRole)
                  .value<QFont>()
                  .bold());
  const auto chosen = Categories()->GetCategory(77, category);
  // Only the first 20 characters of the name are compared, so a shortened tab caption still
  // passes.
  EXPECT_TRUE(Form->TabStrip()->tabText(0).startsWith(chosen->CategoryName.left(20)));

  // Grouped by category path, the groups are the tree's real names.
  tab->ListView()->Model()->SetListMode(TItemListModel::TListMode::ByCategoryPath);
  // In the grouped mode row 0 is a group row. Its title must contain the first segment of the
  // path, the part before the first " > ".
  const QModelIndex group = tab->ListView()->Model()->index(0, TItemListColumns::Title);
  EXPECT_TRUE(tab->ListView()->Model()->data(group).toString().contains(
      chosen->FormatPath().section(QStringLiteral(" > "), 0, 0)))
      << qPrintable(tab->ListView()->Model()->data(group).toString()) << " / "
      << qPrintable(chosen->FormatPath());
  SaveScreenshot(Form.get(), QStringLiteral("category-search.png"));

  // Keywords only in the selected category.
  tab->STDSearchInKatCheck->setChecked(true);
  // Takes the first word of a listing already found under the category, so the restricted keyword
  // search has a word known to occur there.
  const QString word = tab->Items()->Items(0)->Title.section(QLatin1Char(' '), 0, 0);
  tab->STDQueryEdit->setEditText(word);
  // Builds and runs the action directly instead of pressing the search button, with
  // STDSearchInKatCheck limiting it to the selected category.
  const auto action = tab->BuildSearchAction();
  ASSERT_TRUE(tab->RunSearchAction(*action));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  ASSERT_GT(tab->Items()->Count(), 0) << qPrintable(word);
  for (int i = 0; i < tab->Items()->Count(); ++i)
    EXPECT_TRUE(Under(77, tab->Items()->Items(i)->PrimaryCategoryID, category));
  EXPECT_EQ(panel->BoldCategory(), category);

  // The context menu copies number, name and path.
  const struct {
    const char* Action;
    QString Expected;
  } copies[] = {{"COPY_CAT_NUMBER", QString::fromUtf8(category)},
                {"COPY_CAT_TITLE", chosen->CategoryName},
                {"COPY_CAT_PATH", chosen->FormatPath()}};
  // Each context-menu action is looked up by its object name and triggered without opening the
  // menu; the clipboard must then hold the matching text.
  for (const auto& c : copies) {
    panel->KatContextMenu->findChild<QAction*>(QLatin1String(c.Action))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), c.Expected) << c.Action;
  }

  // Another site: another tree, in that site's language.
  tab->SetSiteID(0);
  // Changing the site clears the selection and loads that site's tree. Its top-level row count
  // equals the number of Category children under the site's root.
  EXPECT_EQ(panel->SiteID(), 0);
  EXPECT_TRUE(panel->SelectedCategoryID().isEmpty());
  EXPECT_EQ(panel->Model()->rowCount(),
            int(Categories()->GetSiteRoot(0).SelectNodes("Category").size()));
}

TEST_F(CategoryTreeTest, TheFinderFindsChoosesAndSearches) {
  Start();
  TEBayFrame* tab = Form->CurrentSearchTab();
  TCategoryTreePanel* panel = tab->CategoryPanel();
  // A trailing * pattern, so the finder lists every category whose name starts with "auto".
  panel->KatSearchEdit->setText(QStringLiteral("auto*"));
  panel->KatSearchButton->click();
  ASSERT_TRUE(TCategoryFinderForm::Exists());
  TCategoryFinderForm* finder = TCategoryFinderForm::Instance();
  EXPECT_TRUE(finder->isVisible());
  EXPECT_EQ(finder->KatSearchQuery->text(), QStringLiteral("auto*"));
  const int rows = finder->katResult->topLevelItemCount();
  ASSERT_GT(rows, 0);
  // The count label must agree with the number of result rows.
  EXPECT_EQ(finder->matchedCount->text(), QStringLiteral("%1 matches").arg(rows));
  EXPECT_TRUE(finder->katResult->topLevelItem(0)->text(0).contains(QStringLiteral(" > ")) ||
              !finder->katResult->topLevelItem(0)->text(0).isEmpty());
  SaveScreenshot(finder, QStringLiteral("category-finder.png"));

  // Without a focused row the buttons do nothing.
  finder->OKButton->click();
  // OK with no current row leaves the finder open.
  EXPECT_TRUE(finder->isVisible());

  // Choose: the tab's tree opens at the category.
  finder->katResult->setCurrentItem(finder->katResult->topLevelItem(rows - 1));
  // Each result row keeps its category id in column 0 under Qt::UserRole.
  const QByteArray chosen =
      finder->katResult->topLevelItem(rows - 1)->data(0, Qt::UserRole).toByteArray();
  finder->OKButton->click();
  EXPECT_FALSE(finder->isVisible());
  EXPECT_EQ(panel->SelectedCategoryID(), chosen);

  // Typing in the finder writes into the tab's box; a bad pattern is a
  // message, and the old rows stay.
  panel->KatSearchButton->click();
  // The finder's query box mirrors into the tab's own search box as it changes. "auto(" is an
  // unbalanced pattern: the rows from the last good search stay, and the label names the bad
  // pattern.
  finder->KatSearchQuery->setText(QStringLiteral("auto("));
  EXPECT_EQ(panel->KatSearchEdit->text(), QStringLiteral("auto("));
  finder->startKatSearch->click();
  EXPECT_EQ(finder->katResult->topLevelItemCount(), rows);
  EXPECT_TRUE(finder->matchedCount->text().contains(QStringLiteral("auto(")));

  // Search in a category from the finder.
  finder->KatSearchQuery->setText(
      QString::fromUtf8(Categories()
                            ->GetCategory(77, chosen)
                            ->CategoryName.section(QLatin1Char(' '), 0, 0)
                            .toUtf8()));
  // Searches for the first word of the chosen category's name, so at least that category should
  // match.
  finder->startKatSearch->click();
  ASSERT_GT(finder->katResult->topLevelItemCount(), 0);
  finder->katResult->setCurrentItem(finder->katResult->topLevelItem(0));
  const QByteArray searched =
      finder->katResult->topLevelItem(0)->data(0, Qt::UserRole).toByteArray();
  // This button closes the finder and starts a category search in the focused row's category,
  // which then becomes the bold node.
  finder->CatSearchButton->click();
  EXPECT_FALSE(finder->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  EXPECT_EQ(panel->BoldCategory(), searched);
}

// The site selector shows the flag faded at rest and the name; eBay Motors has no flag.
TEST(SiteSelector, FlagsForEverySiteButMotors) {
  // Each of these site ids must have a flag resource.
  const int sites[] = {0,   2,   3,   15,  16,  23,  71,  77,  101, 123, 146, 186,
                       193, 196, 201, 203, 205, 207, 210, 211, 212, 216, 218, 223};
  for (int site : sites) {
    ASSERT_TRUE(TSiteSelector::HasFlag(site)) << site;
    // Flags are 30x18 PNG resources named SITE_<id>.
    const QImage flag(QStringLiteral(":/SITE_%1").arg(site), "PNG");
    EXPECT_EQ(flag.size(), QSize(30, 18)) << site;
    const QImage faded = TSiteSelector::FadedFlag(site);
    const QRgb full = flag.convertToFormat(QImage::Format_ARGB32).pixel(15, 9);
    // The faded flag keeps a third of the original alpha at the centre pixel, by integer division:
    // an opaque 255 becomes 85.
    EXPECT_EQ(qAlpha(faded.pixel(15, 9)), qAlpha(full) / 3) << site;
  }
  EXPECT_FALSE(TSiteSelector::HasFlag(100));

  QToolButton button;
  TSiteSelector selector(&button);
  QSignalSpy changes(&selector, &TSiteSelector::OnChange);
  EXPECT_TRUE(button.text().isEmpty());
  // Setting the same site twice emits OnChange only once.
  selector.SetSiteID(100);
  selector.SetSiteID(100);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(button.text(), QStringLiteral("eBay Motors"));
  // An icon no wider than one pixel counts as no flag for site 100.
  EXPECT_EQ(button.icon().pixmap(QSize(30, 18)).width() <= 1 ||
                button.icon().actualSize(QSize(30, 18)).width() <= 1,
            true);

  // The shared menu marks the site of the selector that opened it.
  QToolButton other;
  // The site menu is one shared static menu, so each ShowMenu must re-mark the checked site for
  // the selector that opens it. After the second selector opens it, only the action whose data is
  // 77 may be checked.
  TSiteSelector second(&other);
  second.SetSiteID(77);
  selector.ShowMenu();
  TSiteSelector::SiteMenu()->hide();
  second.ShowMenu();
  for (QAction* a : TSiteSelector::SiteMenu()->actions())
    EXPECT_EQ(a->isChecked(), a->data().toInt() == 77) << a->text().toStdString();
  TSiteSelector::SiteMenu()->hide();
}

// Without Categories.xml the tab works, empty tree, and the status says why.
class NoCategoriesTest : public SearchTabFixture {};

TEST_F(NoCategoriesTest, TheTabWorksAndTheStatusSaysWhy) {
  // The test expects these arguments to leave site 77 without categories, while the sandbox still
  // answers searches.
  StartProgram({"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"});
  TEBayFrame* tab = Form->CurrentSearchTab();
  EXPECT_FALSE(tab->CategoryPanel()->HasCategories());
  EXPECT_EQ(tab->CategoryPanel()->Model()->rowCount(), 0);
  EXPECT_TRUE(tab->Status().StatusText.contains(QStringLiteral("No categories for eBay site 77")))
      << qPrintable(tab->Status().StatusText);
  EXPECT_TRUE(tab->Status().StatusText.contains(QStringLiteral("Categories.xml")));
  // With no tree, selecting a category fails instead of opening anything.
  EXPECT_FALSE(tab->SelectCategory("9355"));
  tab->CategoryPanel()->KatSearchEdit->setText(QStringLiteral("auto"));
  tab->CategoryPanel()->KatSearchButton->click();
  // The finder still opens, with zero rows.
  EXPECT_EQ(TCategoryFinderForm::Instance()->katResult->topLevelItemCount(), 0);
  TCategoryFinderForm::Instance()->close();
  tab->STDQueryEdit->setEditText(QStringLiteral("neu"));
  tab->SearchButtonClick(Qt::NoModifier);
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  // A keyword search still works without categories.
  EXPECT_GT(tab->Items()->Count(), 0);
}

}  // namespace
