// The gallery of a search tab against a real quarn-sandbox: the pictures of a
// search arrive as thumbnails in both sizes, the page's clicks, hovers and
// double clicks reach the tab, borders follow the listings' state, filters
// hide thumbnails, Ctrl with a sort orders them, and Alt switches it all off.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include "core/net/ImageWrapper.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/search/GalleryView.h"
#include "gui/search/ItemListFrame.h"
#include "gui/search/ThumbHintWindow.h"

namespace {

class GallerySearchTest : public SearchTabFixture {
 protected:
  static std::vector<std::string> Catalogue() {
    return {"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"};
  }

  // Searches and waits until every picture is in and the page has it all.
  void SearchAndWait(TEBayFrame* tab, const QString& words,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Search(tab, words, modifiers);
    ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); })) << "the search never finished";
    ASSERT_TRUE(WaitFor([&] { return PageSettled(tab); })) << "the pictures never arrived";
  }
  static bool PageSettled(TEBayFrame* tab) {
    return tab->GalleryFeed()->Progress() == -1 && tab->GalleryView()->PageReady() &&
           tab->GalleryView()->PendingScripts() == 0 && HTTPImageWrapper().ScalingJobs() == 0;
  }
  // A picture of the window once the page has drawn the pictures in sight
  // (they are loaded as they come into view).
  void ShowScreenshot(const QString& name) {
    QTest::qWait(1500);
    Form->UpdateStatusBar();
    SaveScreenshot(Form.get(), name);
  }
  // Runs a script in the tab's gallery page and waits for its answer.
  static QVariant Eval(TEBayFrame* tab, const QString& script) {
    QVariant result;
    bool done = false;
    // After what is still queued for the page.
    WaitFor([&] { return tab->GalleryView()->PendingScripts() == 0; });
    tab->GalleryView()->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    WaitFor([&] { return done; });
    return result;
  }
  // The tags of the thumbnails the page shows, in page order.
  static QStringList ShownTags(TEBayFrame* tab) {
    return Eval(tab, QStringLiteral("Array.from(document.querySelectorAll('span[id^=img_]'))"
                                    ".filter(e => getComputedStyle(e).display != 'none')"
                                    ".map(e => e.id.substring(4))"))
        .toStringList();
  }
  static QString Border(TEBayFrame* tab, const QByteArray& tag) {
    return Eval(tab, QStringLiteral("document.getElementById('tbl_%1').style.border")
                         .arg(QLatin1String(tag)))
        .toString();
  }
  // Fires a mouse event on a thumbnail as the user's mouse would.
  static void Fire(TEBayFrame* tab, const QByteArray& tag, const char* event) {
    Eval(tab, QStringLiteral("document.getElementById('img_%1').dispatchEvent("
                             "new MouseEvent('%2', {bubbles: true})); true")
                  .arg(QLatin1String(tag), QLatin1String(event)));
  }
  // Listings of the list with and without a picture, in list order.
  static QList<QByteArray> Listings(TEBayFrame* tab, bool withPicture) {
    QList<QByteArray> ids;
    tab->ListView()->Model()->ForEachRow([&](TItemListRow& row) {
      if (row.IsListing() && row.Subject && row.Subject->HasPicture() == withPicture)
        ids << row.Subject->ItemID();
    });
    return ids;
  }
  // Listings whose thumbnail has its picture, in list order.
  static QList<QByteArray> WithThumbnail(TEBayFrame* tab) {
    QList<QByteArray> ids;
    for (const QByteArray& id : Listings(tab, true))
      if (const TThumb* t = tab->Thumbs()->FindThumb(id); t && !t->SmallPicture.isEmpty())
        ids << id;
    return ids;
  }
};

TEST_F(GallerySearchTest, ASearchFillsTheGalleryInBothSizes) {
  StartProgram(Catalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  EXPECT_EQ(tab->ControllerPageControl->currentWidget(), tab->EBayControllerTabSheet);
  QSignalSpy progress(tab->GalleryFeed(), &TGalleryFeed::ProgressChanged);
  SearchAndWait(tab, QStringLiteral("neu"));
  // The picture progress went from 0 through its steps back to idle.
  ASSERT_GE(progress.count(), 3);
  EXPECT_EQ(progress.first().at(0).toInt(), 0);
  EXPECT_GT(progress.at(progress.count() - 2).at(0).toInt(), 50);
  EXPECT_EQ(tab->Status().ImageProgress, -1);
  // The gallery page comes to the front with the search.
  EXPECT_EQ(tab->ControllerPageControl->currentWidget(), tab->GalleryTabSheet);

  const QList<QByteArray> pictured = Listings(tab, true);
  const QList<QByteArray> blank = Listings(tab, false);
  ASSERT_GT(pictured.size(), 50);
  ASSERT_EQ(pictured.size() + blank.size(), 100);
  // Every listing has its thumbnail, pictures in both sizes on disk; the few
  // pictures the sandbox serves broken leave blank places.
  TThumbList* thumbs = tab->Thumbs();
  EXPECT_EQ(thumbs->Count(), 100);
  QStringList withFiles;
  for (const QByteArray& id : pictured) {
    const TThumb* thumb = thumbs->FindThumb(id);
    ASSERT_NE(thumb, nullptr) << id.constData();
    if (thumb->SmallPicture.isEmpty() && thumb->LargePicture.isEmpty()) continue;
    EXPECT_EQ(QImage(thumb->SmallPicture).size(), QSize(120, 90)) << id.constData();
    EXPECT_EQ(QImage(thumb->LargePicture).size(), QSize(400, 300)) << id.constData();
    withFiles << QString::fromLatin1(id);
  }
  EXPECT_GT(withFiles.size(), pictured.size() * 9 / 10);
  // The page shows those with a picture (blanks are off).
  QStringList shown = ShownTags(tab);
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()),
            QSet<QString>(withFiles.begin(), withFiles.end()));
  const int smallWidth = tab->MainSplitter->sizes().value(0);
  ShowScreenshot(QStringLiteral("gallery-small.png"));

  // Large: the column widens for a 400-pixel thumbnail, the page takes the large pictures.
  QTest::mouseClick(tab->GalleryBigThumbsButton, Qt::LeftButton);
  EXPECT_TRUE(thumbs->LargeMode());
  EXPECT_GE(tab->MainSplitter->sizes().value(0), 400 + 15);
  ASSERT_TRUE(WaitFor([&] { return PageSettled(tab); }));
  const QString tag = withFiles.first();
  EXPECT_EQ(
      Eval(tab, QStringLiteral("document.getElementById('tbl_%1').offsetWidth").arg(tag)).toInt(),
      400);
  EXPECT_TRUE(Eval(tab, QStringLiteral("document.getElementById('tbl_%1').innerHTML").arg(tag))
                  .toString()
                  .contains(QStringLiteral("_400x300.jpg")));
  ShowScreenshot(QStringLiteral("gallery-large.png"));

  // Small again: the column gets its small width back.
  QTest::mouseClick(tab->GalleryTinyThumbsButton, Qt::LeftButton);
  EXPECT_FALSE(thumbs->LargeMode());
  EXPECT_EQ(tab->MainSplitter->sizes().value(0), smallWidth);

  // Blanks on: every listing shows, those without a picture with the placeholder.
  QTest::mouseClick(tab->GalleryShowBlankImagesButton, Qt::LeftButton);
  ASSERT_TRUE(thumbs->ShowBlanks());
  shown = ShownTags(tab);
  EXPECT_EQ(shown.size(), 100);
  if (!blank.isEmpty())
    EXPECT_TRUE(Eval(tab, QStringLiteral("document.getElementById('tbl_%1').innerHTML")
                              .arg(QString::fromLatin1(blank.first())))
                    .toString()
                    .contains(QStringLiteral("../gfx/no_pix.gif")));
}

TEST_F(GallerySearchTest, ThePageMouseOpensHintsAndMenusAndBordersFollowTheState) {
  StartProgram(Catalogue());
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  TEBayFrame* tab = Form->CurrentSearchTab();
  SearchAndWait(tab, QStringLiteral("neu"));
  const QList<QByteArray> pictured = WithThumbnail(tab);
  ASSERT_GE(pictured.size(), 3);
  const QByteArray first = pictured[0];
  const QByteArray second = pictured[1];

  // New listings have blue borders.
  EXPECT_EQ(Border(tab, first), QStringLiteral("2px solid blue"));

  // Hovering shows the hint beside the thumbnail with the listing's title.
  TThumbHint* hint = TThumbHint::Instance();
  Fire(tab, first, "mouseover");
  ASSERT_TRUE(WaitFor([&] { return hint->isVisible(); }, 10000)) << "no hint";
  const TSimpleItem* item = tab->Items()->FindByID(first);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(hint->Content().Title, item->Title);
  EXPECT_FALSE(hint->Content().Rows.isEmpty());
  const QRect thumbOnScreen(tab->GalleryView()->mapToGlobal(QPoint(0, 0)),
                            tab->GalleryView()->size());
  EXPECT_TRUE(thumbOnScreen.contains(hint->geometry().topLeft() - QPoint(4, 0)));
  SaveScreenshot(hint, QStringLiteral("gallery-hint.png"));
  Fire(tab, first, "mouseout");
  ASSERT_TRUE(WaitFor([&] { return !hint->isVisible(); }, 10000));

  // A click opens the listing: its row is focused and its border turns green.
  Fire(tab, first, "click");
  ASSERT_TRUE(WaitFor([&] { return tab->ListView()->FocusedItemID() == first; }, 10000));
  EXPECT_EQ(tab->Thumbs()->ClickedTag(), first);
  EXPECT_EQ(Border(tab, first), QStringLiteral("2px solid green"));

  // A double click opens the listing too (its clicks do).
  Fire(tab, second, "click");
  Fire(tab, second, "dblclick");
  ASSERT_TRUE(WaitFor([&] { return tab->ListView()->FocusedItemID() == second; }, 10000));
  EXPECT_EQ(Border(tab, second), QStringLiteral("2px solid green"));

  // Watched listings turn red when their state is asked for again.
  tab->Host.IsFavorite = [&](const QByteArray& id) { return id == pictured[2]; };
  tab->Thumbs()->Refresh();
  EXPECT_EQ(Border(tab, pictured[2]), QStringLiteral("2px solid red"));

  // The same search again: what was listed before is purple, what was viewed green.
  tab->Host.IsFavorite = nullptr;
  SearchAndWait(tab, QStringLiteral("neu"));
  const QList<QByteArray> again = WithThumbnail(tab);
  ASSERT_TRUE(again.contains(first) && again.contains(pictured[2]));
  EXPECT_EQ(Border(tab, first), QStringLiteral("2px solid green"));
  EXPECT_EQ(Border(tab, pictured[2]), QStringLiteral("2px solid purple"));
}

TEST_F(GallerySearchTest, FiltersHideThumbnailsAndCtrlSortOrdersThem) {
  StartProgram(Catalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  SearchAndWait(tab, QStringLiteral("neu"));
  const QList<QByteArray> pictured = WithThumbnail(tab);
  ASSERT_GT(pictured.size(), 10);

  // The title filter: only listings whose title holds the word keep their thumbnail.
  const TSimpleItem* probe = tab->Items()->FindByID(pictured[3]);
  ASSERT_NE(probe, nullptr);
  const QString word = probe->Title.section(QLatin1Char(' '), 0, 0);
  tab->ListView()->TitleFilterCombo->setEditText(word);
  tab->ListView()->ApplyTitleFilter();
  ASSERT_TRUE(WaitFor([&] { return !tab->ListView()->Model()->FilterPassRunning(); }));
  QStringList expected;
  for (const QByteArray& id : WithThumbnail(tab))
    if (!tab->ListView()->RowOf(id)->Hidden) expected << QString::fromLatin1(id);
  ASSERT_LT(expected.size(), pictured.size());
  ASSERT_FALSE(expected.isEmpty());
  QStringList shown = ShownTags(tab);
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()),
            QSet<QString>(expected.begin(), expected.end()));

  // Sorted by title with Ctrl: the gallery takes the list's order, still filtered.
  tab->ListView()->Model()->SetSortColumn(1, true);
  tab->SortList(Qt::ControlModifier);
  QStringList sorted;
  for (const QByteArray& id : WithThumbnail(tab))
    if (!tab->ListView()->RowOf(id)->Hidden) sorted << QString::fromLatin1(id);
  EXPECT_EQ(ShownTags(tab), sorted);
  // Without Ctrl the list is sorted and the gallery keeps its order.
  const QStringList before = ShownTags(tab);
  tab->ListView()->Model()->SetSortColumn(1, false);
  tab->SortList(Qt::NoModifier);
  EXPECT_EQ(ShownTags(tab), before);

  // The filter off: every thumbnail is back.
  tab->ListView()->ClearTitleFilter();
  ASSERT_TRUE(WaitFor([&] { return !tab->ListView()->Model()->FilterPassRunning(); }));
  EXPECT_EQ(ShownTags(tab).size(), pictured.size());
}

TEST_F(GallerySearchTest, AltSwitchesTheGalleryOffForOneSearch) {
  StartProgram(Catalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  SearchAndWait(tab, QStringLiteral("neu"), Qt::AltModifier);
  EXPECT_FALSE(tab->GalleryEnabled());
  EXPECT_EQ(tab->ControllerPageControl->currentWidget(), tab->EBayControllerTabSheet);
  EXPECT_EQ(tab->Thumbs()->Count(), 0);
  EXPECT_EQ(tab->GalleryFeed()->Asked(), 0);
  EXPECT_EQ(tab->Items()->Count(), 100);
  EXPECT_TRUE(Eval(tab, QStringLiteral("document.body.innerText"))
                  .toString()
                  .contains(QStringLiteral("Alt key")));
  // The next search without Alt has its gallery again.
  SearchAndWait(tab, QStringLiteral("neu"));
  EXPECT_TRUE(tab->GalleryEnabled());
  EXPECT_EQ(tab->Thumbs()->Count(), 100);
}

}  // namespace
