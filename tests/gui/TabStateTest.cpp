// A search tab's state across a restart and into a new tab: the left
// column, the folded panels, the list's columns, the input histories, the
// filter rules and words; and the files that hold them, broken or huge.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <memory>

#include "MakerDialogs.h"
#include "MiniMakerServer.h"
#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/TextList.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListColumns.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchOptions.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/SellerSearchRequest.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/common/PanelStack.h"
#include "gui/search/EBayFrame.h"
#include "gui/search/FilterPanel.h"
#include "gui/search/ItemListFrame.h"
#include "gui/search/SearchOptionsView.h"

namespace {

using C = TItemListColumns;

// The combo box's entries are collected in display order, so histories can be compared as whole
// lists.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i)
    items << box->itemText(i);
  return items;
}

class TabStateTest : public ::testing::Test {
 protected:
  // AppCore is global, so it is reset first; the language file and a minimal prefs.ini are in
  // place before any Start reads them.
  void SetUp() override {
    AppCore() = TAppCore();
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=English\n[Connection]\n[Network]\n");
  }
  // The global core and the language table are cleared again, so later tests don't see this test's
  // state.
  void TearDown() override {
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }
  // Start can run more than once in a test to simulate a restart; each call resets AppCore and
  // reads only the files the last close wrote. ApiBaseUrl points at the in-process maker server,
  // its dialogs are answered before RunStartup, and the fixed window size keeps splitter and
  // column sizes comparable across starts.
  std::unique_ptr<TQuarnMainForm> Start() {
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    auto form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    AnswerMakerDialogs(*form);
    EXPECT_TRUE(form->RunStartup()) << qPrintable(form->StartupError());
    form->resize(1300, 800);
    form->show();
    return form;
  }
  TempProgramFolder Folder;
  TMiniMakerServer Maker;
};

TEST_F(TabStateTest, EveryInputAndPanelComesBackAfterARestart) {
  {
    auto form = Start();
    TEBayFrame* tab = form->CurrentSearchTab();
    // The left column is set to 333 here; after the restart it is checked with a tolerance of 2
    // pixels.
    tab->MainSplitter->setSizes({333, 900});
    tab->PanelStack->Panel(QStringLiteral("FilterPanel"))->SetMinimized(false);
    tab->PanelStack->Panel(QStringLiteral("CategoryPanel"))->SetMinimized(true);
    // The Seller column is set to exactly 177 pixels, which must come back exactly, in this tab
    // and in tabs opened later.
    tab->ListView()->ItemList->header()->resizeSection(C::Seller, 177);
    for (const char* q : {"lampe", "tisch"})
      tab->STDQueryEdit->addItem(QString::fromLatin1(q));
    tab->SellerEdit->addItem(QStringLiteral("hans.technik"));
    tab->FilterPanel()->SetRuleLines({"Title = defekt", "Seller ! hans"});
    tab->FilterPanel()->SetInvertHistory({"rot", "blau"});
    tab->SetGalleryShowBlanks(true);
    // Two open searches: the keyword one here, a seller one in a new tab.
    TAdvancedSearchRequest keywords;
    keywords.SiteID = 3;
    keywords.QueryKeywords = QStringLiteral("brass lamp");
    // Prices are in units of Money::kScale, so this sets a maximum of 80 whole units.
    keywords.PriceMax = 80 * Money::kScale;
    tab->RunSearchAction(TSearchAction(keywords));
    TSellerSearchRequest seller;
    seller.SiteID = 77;
    seller.SellerID = QStringLiteral("hans.technik");
    form->NewSearchTab()->RunSearchAction(TSearchAction(seller));
    // Closing the form writes the state files; the scope then destroys the form before the second
    // Start.
    form->close();
  }
  auto form = Start();
  TEBayFrame* tab = form->CurrentSearchTab();
  EXPECT_NEAR(tab->MainSplitter->sizes().value(0), 333, 2);
  EXPECT_FALSE(tab->PanelStack->Panel(QStringLiteral("FilterPanel"))->Minimized());
  EXPECT_TRUE(tab->PanelStack->Panel(QStringLiteral("CategoryPanel"))->Minimized());
  EXPECT_EQ(tab->ListView()->ItemList->header()->sectionSize(C::Seller), 177);
  EXPECT_EQ(Items(tab->STDQueryEdit), QStringList({"lampe", "tisch"}));
  EXPECT_EQ(Items(tab->SellerEdit), QStringList({"hans.technik"}));
  EXPECT_EQ(tab->FilterPanel()->RuleLines(), QStringList({"Title = defekt", "Seller ! hans"}));
  EXPECT_EQ(tab->FilterPanel()->InvertHistory(), QStringList({"rot", "blau"}));
  EXPECT_TRUE(tab->GalleryShowBlankImagesButton->isChecked());
  EXPECT_TRUE(tab->Thumbs()->ShowBlanks());
  EXPECT_FALSE(tab->Thumbs()->LargeMode());

  // The open searches are back in their tabs, shown, not run.
  ASSERT_EQ(form->SearchTabCount(), 2);
  EXPECT_EQ(tab->STDQueryEdit->currentText(), QStringLiteral("brass lamp"));
  EXPECT_EQ(tab->SiteID(), 3);
  EXPECT_TRUE(tab->STDOptionsTree->Model()->IsChecked(TSearchOptionsModel::TOption::PriceMax));
  // A restored search fills its inputs but is not run again, so the tab is not busy.
  EXPECT_FALSE(tab->Busy());
  TEBayFrame* second = form->SearchTabAt(1);
  EXPECT_EQ(second->SellerEdit->currentText(), QStringLiteral("hans.technik"));
  EXPECT_EQ(second->SearchModePages->currentWidget(), second->SearchModeSellerTabSheet);
  // The first tab stays in front while the others come back behind it, each
  // with the panels of the first; choosing one brings it to the front.
  EXPECT_EQ(form->CurrentSearchTab(), tab);
  EXPECT_TRUE(tab->isVisible());
  EXPECT_FALSE(second->isVisible());
  // The hidden second tab already carries the first tab's column widths.
  EXPECT_EQ(second->ListView()->ItemList->header()->sectionSize(C::Seller), 177);
  form->SelectSearchTab(1);
  EXPECT_EQ(form->CurrentSearchTab(), second);
  EXPECT_TRUE(second->isVisible());
  form->SelectSearchTab(0);
  // Only one tab is left after this, so the tab created next is the second one.
  form->CloseSearchTab(1);

  // A new tab takes the state over, the gallery's modes too.
  tab->MainSplitter->setSizes({300, 900});
  tab->SetGalleryLarge(true);
  EXPECT_TRUE(tab->GalleryBigThumbsButton->isChecked());
  // The splitter was set to 300, but large gallery mode widens the left column to at least 415.
  EXPECT_GE(tab->MainSplitter->sizes().value(0), 415);
  TEBayFrame* other = form->NewSearchTab();
  ASSERT_NE(other, tab);
  EXPECT_EQ(Items(other->STDQueryEdit), QStringList({"lampe", "tisch"}));
  EXPECT_EQ(other->FilterPanel()->RuleLines(), tab->FilterPanel()->RuleLines());
  EXPECT_EQ(other->ListView()->ItemList->header()->sectionSize(C::Seller), 177);
  EXPECT_TRUE(other->PanelStack->Panel(QStringLiteral("CategoryPanel"))->Minimized());
  EXPECT_EQ(other->SiteID(), tab->SiteID());
  EXPECT_TRUE(other->Thumbs()->LargeMode());
  EXPECT_TRUE(other->Thumbs()->ShowBlanks());
  // In large mode the new tab's thumbnails are 400 pixels wide.
  EXPECT_EQ(other->Thumbs()->ThumbWidth(), 400);

  // Large mode is kept over a restart: the small width becomes the least one.
  form->close();
  form = Start();
  tab = form->CurrentSearchTab();
  EXPECT_TRUE(tab->Thumbs()->LargeMode());
  EXPECT_TRUE(tab->GalleryBigThumbsButton->isChecked());
  tab->SetGalleryLarge(false);
  // The splitter was last 300 and then widened in large mode; switching back to small mode sets it
  // to exactly 285.
  EXPECT_EQ(tab->MainSplitter->sizes().value(0), 285);
}

// Broken and huge state files: the tab starts with what it can read.
TEST_F(TabStateTest, BrokenMissingAndHugeFilesAreSurvived) {
  // Every value here is bad: a non-number, a negative height, an out-of-range index, a non-boolean
  // flag, and a section header that is never closed.
  Folder.Write(QStringLiteral("settings/EBayFrame.ini"),
               "[Panels]\nControllerPage=abc\n[FilterPanel]\nHeight=-5\nIndex=99\nMinimized=x\n"
               "[ItemList");
  // The 30000 CRLF-ended lines are far more than the history keeps; only the first kHistoryLimit
  // of them are loaded, starting with "query 0".
  QByteArray many;
  for (int i = 0; i < 30000; ++i)
    many += "query " + QByteArray::number(i) + "\r\n";
  Folder.Write(QStringLiteral("settings/STDQuerys.txt"), many);
  // The length of 12 is given explicitly because the literal contains a zero byte, which would
  // otherwise end the string early.
  Folder.Write(QStringLiteral("settings/Sellers.txt"), QByteArray("\xff\xfe\x00garbage\r\n", 12));
  auto form = Start();
  TEBayFrame* tab = form->CurrentSearchTab();
  EXPECT_EQ(tab->STDQueryEdit->count(), TEBayFrame::kHistoryLimit);
  EXPECT_EQ(tab->STDQueryEdit->itemText(0), QStringLiteral("query 0"));
  EXPECT_GE(tab->MainSplitter->sizes().value(0), 285);
  // Even with an index of 99 in the file, the stack still holds its three panels.
  EXPECT_EQ(tab->PanelStack->Panels().size(), 3);
}

// Save replaces a line break inside an entry with a space, writes blank entries as empty lines,
// and ends every line with CRLF. Load skips blank lines and stops at the given count, which is why
// a cap of 2 keeps only the first two.
TEST(TextList, LoadsCappedNonBlankLinesAndSavesWhole) {
  TempProgramFolder folder;
  const QString path = folder.File(QStringLiteral("settings/list.txt"));
  EXPECT_TRUE(TextList::Load(path, 10).isEmpty());  // missing
  ASSERT_TRUE(TextList::Save(path, {"eins", "zwei\nlines", "", "dr\xC3\xBC"}));
  EXPECT_EQ(folder.Read(QStringLiteral("settings/list.txt")),
            QByteArray("eins\r\nzwei lines\r\n\r\ndr\xC3\xBC\r\n"));
  EXPECT_EQ(TextList::Load(path, 10), QStringList({"eins", "zwei lines", "dr\xC3\xBC"}));
  EXPECT_EQ(TextList::Load(path, 2), QStringList({"eins", "zwei lines"}));
}

}  // namespace
