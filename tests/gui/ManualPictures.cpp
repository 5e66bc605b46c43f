// Takes the pictures of the user manual from the real windows against a
// quarn-sandbox over the shipped category trees: one run per language,
// QUARN_MANUAL_LANGUAGE (Deutsch or English), into the folder
// QUARN_MANUAL_PICTURES. scripts/screenshots runs it for both languages;
// it is not one of the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageWrapper.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/app/NetMonitorForm.h"
#include "gui/common/PanelStack.h"
#include "gui/search/AttributePage.h"
#include "gui/search/CategoryTreePanel.h"
#include "gui/search/FilterPanel.h"
#include "gui/search/GalleryView.h"
#include "gui/search/ItemListFrame.h"
#include "gui/settings/QuarnConfigForm.h"
#include "gui/settings/QuarnWizardForm.h"
#include "gui/watch/AuctionAlarmWindow.h"
#include "gui/watch/FavoritenFrame.h"

namespace {

// What a language's pictures show: its site, a search and a category with a
// product finder there.
struct TScene {
  QString Language;
  int SiteID;
  QString Keywords;
  QByteArray PhoneCategory;
  QString FolderName;
  QString Comment;
  QString FilterRules;
};

TScene Scene() {
  // Any value other than Deutsch, including an unset variable, gives the English scene; each call
  // reads the environment again, so one run keeps one language only while the variable stays put.
  const QString language = qEnvironmentVariable("QUARN_MANUAL_LANGUAGE", QStringLiteral("English"));
  if (language == QLatin1String("Deutsch"))
    return {language,
            77,
            QStringLiteral("Lego"),
            "173471",
            QStringLiteral("Geschenke"),
            QStringLiteral("für Paul, bis 50 €"),
            QStringLiteral("Titel = Star Wars\nVerkäufer ! %1")};
  // The site ID goes into prefs.ini as DefaultSiteID, the category ID is handed to SelectCategory,
  // and the filter rules get the second listing's seller in place of %1.
  return {language,
          3,
          QStringLiteral("camera"),
          "174916",
          QStringLiteral("Presents"),
          QStringLiteral("for Paul, up to £50"),
          QStringLiteral("Title = Canon\nSeller ! %1")};
}

// Without QUARN_MANUAL_PICTURES the pictures go to manual-pictures in the build folder.
QString OutputFolder() {
  return qEnvironmentVariable("QUARN_MANUAL_PICTURES",
                              QStringLiteral(QUARN_BUILD_DIR "/manual-pictures"));
}

// Saves a picture of the widget as it is drawn now.
void Picture(QWidget* w, const QString& name) {
  // Pending events are handled and 400 ms allowed so that layouts and repaints started by the
  // caller's last step appear in the grab.
  QApplication::processEvents();
  QTest::qWait(400);
  QDir().mkpath(OutputFolder());
  const QString file = OutputFolder() + QLatin1Char('/') + name;
  // A failing ASSERT in this void helper ends only the helper, not the test; the test goes on to
  // its next step.
  ASSERT_TRUE(w->grab().save(file)) << qPrintable(file);
  // Each saved path is printed so a run's output lists every picture it wrote.
  std::printf("picture %s\n", qPrintable(file));
}

// Each test here starts the window with Start, acts like a user and calls Picture at the states
// the manual shows, waiting for the network and the web pages where needed.
class ManualPictures : public ShippedCategoriesFixture {
 protected:
  // The base preparation runs first; prefs.ini is then written anew with the scene's language and
  // site, a sequence size of 2 and the connection limits shown.
  void PrepareFolder() override {
    ShippedCategoriesFixture::PrepareFolder();
    const TScene scene = Scene();
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 QStringLiteral("[Application]\nLanguage=%1\nDefaultSiteID=%2\n"
                                "[ItemList]\nSequenceSize=2\n[Connection]\n[Network]\n"
                                "MaxConcurentConnections=30\nMaxNewConnectionsIn5Sec=100\n")
                     .arg(scene.Language)
                     .arg(scene.SiteID)
                     .toUtf8());
  }
  void StartAt1200() {
    Start();
    // One fixed window size, so each run's pictures have the same size; the 300 ms lets the new
    // layout settle.
    Form->resize(1200, 760);
    QTest::qWait(300);
  }
  // Searches and waits for the listings and the gallery's pictures.
  TEBayFrame* SearchAndWait(const QString& words) {
    TEBayFrame* tab = Form->CurrentSearchTab();
    Search(tab, words);
    // EXPECT rather than ASSERT: on a timeout the steps still run and the picture is taken anyway.
    EXPECT_TRUE(WaitFor([&] { return !tab->Busy(); }));
    EXPECT_TRUE(WaitFor([&] { return PageSettled(tab); }));
    QTest::qWait(1500);  // the page draws the pictures in sight
    // The status bar is updated explicitly so it shows this search's counts in the picture.
    Form->UpdateStatusBar();
    return tab;
  }
  static bool PageSettled(TEBayFrame* tab) {
    // Settled means all four at once: the gallery feed's progress back at -1, the page ready, no
    // scripts pending and no image scaling jobs left.
    return tab->GalleryFeed()->Progress() == -1 && tab->GalleryView()->PageReady() &&
           tab->GalleryView()->PendingScripts() == 0 && HTTPImageWrapper().ScalingJobs() == 0;
  }
  // The first thumbnails in sight of a gallery page have their pictures
  // (whose address holds the given text, e.g. the large pictures' size).
  static bool PicturesSet(QWebEnginePage* page, const QString& address) {
    // Takes the first three visible tables with an id starting tbl_ and needs each one's first
    // cell to have a background image whose address contains the text; with no visible table the
    // result is false.
    return RunScript(
               page,
               QStringLiteral(
                   "(function(){var t = Array.from(document.querySelectorAll('table[id^=tbl_]'))"
                   ".filter(function(e){return e.offsetWidth > 0;}).slice(0, 3);"
                   "return t.length > 0 && t.every(function(e){"
                   "var c = e.rows[0] && e.rows[0].cells[0];"
                   "return c && c.style.backgroundImage.indexOf(%1) >= 0;});})()")
                   .arg(QLatin1Char('\'') + address + QLatin1Char('\'')))
        .toBool();
  }
  static QVariant RunScript(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    // runJavaScript answers asynchronously, so the callback sets done and the wait below spins the
    // event loop up to 10 s; after a timeout the result is an invalid QVariant, which toBool turns
    // into false.
    page->runJavaScript(script, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    WaitFor([&] { return done; }, 10000);
    return result;
  }
};

TEST_F(ManualPictures, TheSetupWizard) {
  StartAt1200();
  TQuarnWizardForm wizard(AppCore(), Form.get());
  // Links in the wizard open nothing, so no browser window appears during the run.
  wizard.OpenUrl = [](const QUrl&) {};
  wizard.show();
  for (QRadioButton* radio : wizard.LanguageRadioGroup->findChildren<QRadioButton*>())
    if (radio->text() == Scene().Language) radio->click();
  Picture(&wizard, QStringLiteral("wizard-language.png"));
  // Two steps forward lead from the language page to the site page.
  wizard.next();
  wizard.next();
  Picture(&wizard, QStringLiteral("wizard-site.png"));
}

TEST_F(ManualPictures, ASearchItsListAndTheGallery) {
  StartAt1200();
  TEBayFrame* tab = SearchAndWait(Scene().Keywords);
  // More than 20 listings are needed so the list and the gallery are full in the picture.
  ASSERT_GT(tab->Items()->Count(), 20);
  tab->ControllerPageControl->setCurrentIndex(0);
  Picture(Form.get(), QStringLiteral("search.png"));

  tab->ControllerPageControl->setCurrentIndex(1);
  // Large thumbnails load addresses containing 400x300; the wait below checks for that text, and
  // tiny thumbnails are set back afterwards.
  QTest::mouseClick(tab->GalleryBigThumbsButton, Qt::LeftButton);
  WaitFor([&] { return PageSettled(tab); });
  WaitFor([&] { return PicturesSet(tab->GalleryView()->page(), QStringLiteral("400x300")); },
          15000);
  QTest::qWait(1500);
  Picture(Form.get(), QStringLiteral("gallery.png"));
  QTest::mouseClick(tab->GalleryTinyThumbsButton, Qt::LeftButton);

  // Grouped by category, with a rule list that hides and highlights.
  tab->ControllerPageControl->setCurrentIndex(0);
  using M = TItemListModel::TListMode;
  // The list mode buttons are indexed by the TListMode value.
  tab->ListModeButtons[size_t(M::ByCategory)]->click();
  // The category and search panels are folded so the filter panel with its rules gets the room.
  tab->PanelStack->Panel(QStringLiteral("CategoryPanel"))->SetMinimized(true);
  tab->PanelStack->Panel(QStringLiteral("SearchPanel"))->SetMinimized(true);
  tab->PanelStack->Panel(QStringLiteral("FilterPanel"))->SetMinimized(false);
  TFilterPanel* filters = tab->FilterPanel();
  filters->FilterDataMemo->setPlainText(
      Scene().FilterRules.arg(tab->Items()->Items(1)->Seller.UserID));
  filters->FilterActivateButton->click();
  Picture(Form.get(), QStringLiteral("filters.png"));

  // The network monitor while a second search runs.
  Form->TMINetMontor->trigger();
  TNetMonitorForm* monitor = Form->NetMonitor();
  ASSERT_NE(monitor, nullptr);
  Search(tab, QStringLiteral("Canon"));
  // The wait result is ignored: the picture is taken once a current request shows, or after 10 s
  // in any case.
  WaitFor([&] { return monitor->RequestsCurrentLabel->text().toInt() > 0; }, 10000);
  Picture(monitor, QStringLiteral("netmonitor.png"));
  // The second search must end before the monitor closes and the test finishes.
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  monitor->close();
}

TEST_F(ManualPictures, CategoriesAndAnAttributeForm) {
  StartAt1200();
  TEBayFrame* tab = Form->CurrentSearchTab();
  TCategoryTreePanel* panel = tab->CategoryPanel();
  ASSERT_TRUE(panel->HasCategories()) << qPrintable(panel->Problem());
  ASSERT_TRUE(tab->SelectCategory(Scene().PhoneCategory));
  // The tree with the room of the search panel, the category opened.
  TCollapsiblePanel* searchPanel = tab->PanelStack->Panel(QStringLiteral("SearchPanel"));
  // Folding the search panel gives the category tree its room for the picture; it is unfolded
  // again afterwards.
  searchPanel->SetMinimized(true);
  panel->CategoryTree->expand(panel->CategoryTree->currentIndex());
  panel->CategoryTree->scrollTo(panel->CategoryTree->currentIndex(),
                                QAbstractItemView::PositionAtCenter);
  Picture(tab->ControllerPageControl, QStringLiteral("categories.png"));
  searchPanel->SetMinimized(false);
  panel->CategoryTree->collapse(panel->CategoryTree->currentIndex());
  // Events are handled so the collapse and the unfolded panel are laid out before scrollTo and
  // visualRect read positions.
  QApplication::processEvents();
  panel->CategoryTree->scrollTo(panel->CategoryTree->currentIndex(),
                                QAbstractItemView::PositionAtCenter);

  const QRect rect = panel->CategoryTree->visualRect(panel->CategoryTree->currentIndex());
  // The click lands 9 pixels right of the attribute icon's left edge, at the row's vertical centre
  // of the current category, which opens the attribute form.
  QTest::mouseClick(
      panel->CategoryTree->viewport(), Qt::LeftButton, {},
      QPoint(rect.left() + TCategoryTreePanel::kAttributeIconLeft + 9, rect.center().y()));
  QWebEnginePage* page = tab->AttributePage()->Browser()->page();
  ASSERT_TRUE(WaitFor(
      [&] {
        // The page counts as ready only when it is loaded and its form holds a select element; up
        // to 20 s.
        return tab->AttributePage()->Loaded() &&
               RunScript(page, QStringLiteral("document.querySelector('select') != null")).toBool();
      },
      20000))
      << "no form";
  // Ticks the first box and chooses in the first list, as a user would.
  RunScript(page,
            QStringLiteral("(function(){var c = document.querySelector('input[type=checkbox]');"
                           "if (c) c.checked = true;"
                           "var s = document.querySelector('select');"
                           "if (s && s.options.length > 1) s.selectedIndex = 1; })()"));
  QTest::qWait(700);
  Picture(Form.get(), QStringLiteral("attributes.png"));
}

TEST_F(ManualPictures, TheWatchListAndTheAlarm) {
  StartAt1200();
  TEBayFrame* tab = SearchAndWait(Scene().Keywords);
  TFavoritenFrame* watch = Form->FavoritesTab();
  ASSERT_NE(watch, nullptr);
  const QString folder = Scene().FolderName;
  // The folder question answers itself with the scene's folder name, so no dialog stops the test.
  watch->AskText = [folder](const QString&, const QString&, const QString&) {
    return std::optional<QString>(folder);
  };
  QList<QByteArray> ids;
  const TSimpleItem* auction = nullptr;
  // Up to six listings are collected, plus the first auction with a valid end time if it is not
  // already among them, so the list can hold seven.
  for (int i = 0; i < tab->Items()->Count() && ids.size() < 6; ++i) {
    const TSimpleItem* item = tab->Items()->Items(i);
    ids << item->ItemID();
    if (!auction && item->IsAuction() && item->EndTime.isValid()) auction = item;
  }
  ASSERT_NE(auction, nullptr);
  if (!ids.contains(auction->ItemID())) ids << auction->ItemID();
  // The first three go to the watch list directly; index 3 is given a null folder and every later
  // one the scene folder. Index 3 needs at least four collected listings.
  for (int i = 0; i < ids.size(); ++i) {
    if (i < 3)
      tab->Host.AddFavorite(ids[i]);
    else
      tab->Host.AddFavoriteToFolder(ids[i], i == 3 ? nullptr : &folder);
  }
  // The comment goes on the item at index 3 so it shows in the picture.
  watch->Session().Store().SetComment(ids[3], Scene().Comment);
  ASSERT_TRUE(WaitFor([&] { return watch->ListView()->Model()->ShownCount() == ids.size(); }));
  Form->ShowFavoritesUnit();
  watch->FavoriteDirsTree->expandAll();
  // The panel stack is split into 330 and 360 pixels.
  watch->PanelStack->setSizes({330, 360});
  WaitFor([&] { return watch->Thumbs()->Count() == ids.size(); });
  // Any set background picture counts here, as the addresses hold "url(".
  WaitFor([&] { return PicturesSet(watch->GalleryView()->page(), QStringLiteral("url(")); }, 15000);
  QTest::qWait(1500);  // the gallery draws the pictures as they come
  Picture(Form.get(), QStringLiteral("watchlist.png"));

  // Four minutes and fifty seconds before the auction's end.
  const QDateTime end = watch->Session().Items().FindByID(auction->ItemID())->EndTime;
  // The clock is replaced so AlarmTick sees the time 290 s before the end at once, and it must
  // open exactly one alarm window.
  watch->Now = [end] { return end.addSecs(-290); };
  watch->AlarmTick();
  const QList<TAuctionAlarm*> alarms = watch->findChildren<TAuctionAlarm*>();
  ASSERT_EQ(alarms.size(), 1);
  alarms.first()->showNormal();
  QTest::qWait(1500);  // the listing's picture
  Picture(alarms.first(), QStringLiteral("alarm.png"));
  alarms.first()->close();
}

TEST_F(ManualPictures, TheSettings) {
  StartAt1200();
  // Instead of running the dialog modally, the hook shows it, takes the picture and returns 0
  // (QDialog::Rejected), so OpenSettings returns without a click.
  Form->ExecSettingsDialog = [](TQuarnConfigForm& dialog) {
    dialog.show();
    Picture(&dialog, QStringLiteral("settings.png"));
    return 0;
  };
  Form->OpenSettings();
}

}  // namespace
