// What feeds a search tab's gallery: both thumbnail sizes of a listing's
// first picture from the picture cache (the size shown first), blank places,
// filtered rows, the picture progress, failures and withdrawal; the left
// column's widths per mode; and the hint beside a thumbnail.
#include "core/search/GalleryFeed.h"

#include <gtest/gtest.h>

#include <vips/vips8>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/app/LanguageTable.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageWrapper.h"
#include "core/search/CategoryLookup.h"
#include "core/search/Gallery.h"
#include "core/search/ThumbHint.h"
#include "core/shopping/SimpleItem.h"

namespace {

class TRecordingPage : public TGalleryPage {
 public:
  void AppendHtml(const QString& html) override { Body << html; }
  void ClearBody() override { Body.clear(); }
  void SetDisplay(const QByteArray& tag, bool shown) override { Displayed[tag] = shown; }
  void SetBorder(const QByteArray&, const QString&) override {}
  void SetPicture(const QByteArray& tag, const QString& url) override { Pictures[tag] = url; }
  QStringList Body;
  QHash<QByteArray, bool> Displayed;
  QHash<QByteArray, QString> Pictures;
};

QByteArray Jpeg(int width, int height) {
  vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3));
  image = image.linear({1, 1, 1}, {90, 160, 220}).cast(VIPS_FORMAT_UCHAR);
  void* buffer = nullptr;
  size_t size = 0;
  image.write_to_buffer(".jpg", &buffer, &size);
  const QByteArray bytes(static_cast<const char*>(buffer), qsizetype(size));
  g_free(buffer);
  return bytes;
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class GalleryFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scheduler.SetMaxNewConnections(1000);
    Cache.SetCacheFolder(Folder.path() + QLatin1Char('/'));
    Feed.SetSizes(Sizes);
  }

  // A listing whose picture is in the cache already (no download needed).
  std::unique_ptr<TSimpleItem> WithPicture(const char* id) {
    auto item = std::make_unique<TSimpleItem>();
    item->SetItemID(id);
    const QString url = QStringLiteral("http://pics.invalid/%1.jpg").arg(QLatin1String(id));
    item->PictureURLs << url;
    QFile file(Cache.OriginalPath(url));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Picture);
    return item;
  }
  bool Idle() const { return Cache.PendingRequests() == 0 && Cache.ScalingJobs() == 0; }

  QTemporaryDir Folder;
  const QByteArray Picture = Jpeg(500, 375);
  const TThumbSizes Sizes{120, 90, 400, 300};
  THTTPThreadManager Scheduler{0};
  THTTPImageWrapper Cache{Scheduler};
  TRecordingPage Page;
  TThumbList Gallery{&Page};
  TGalleryFeed Feed{Gallery, &Cache};
};

TEST_F(GalleryFeedTest, BothSizesArriveTheShownOneFirstAndBlanksTakeTheirPlace) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large mode" : "small mode");
    Feed.Clear();
    Gallery.SetLargeMode(large);
    QSignalSpy progress(&Feed, &TGalleryFeed::ProgressChanged);
    auto pictured = WithPicture(large ? "20" : "10");
    TSimpleItem blank;
    blank.SetItemID(large ? "21" : "11");
    TSimpleItem unknown;  // has a picture whose address is not known yet
    unknown.SetItemID(large ? "22" : "12");
    unknown.PictureExists = true;

    Feed.AddToGallery(*pictured);
    Feed.AddToGallery(blank);
    Feed.AddToGallery(unknown);
    ASSERT_TRUE(WaitFor([&] { return Idle() && Feed.Progress() == -1; }));

    const QString url = pictured->PictureURLs.first();
    const TThumb* thumb = Gallery.FindThumb(pictured->ItemID());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->SmallPicture, Cache.ScaledPath(url, 120, 90));
    EXPECT_EQ(thumb->LargePicture, Cache.ScaledPath(url, 400, 300));
    // The page shows the picture of the size shown (put in with the thumbnail,
    // or set when it arrived second: a picture scaled from the cache is not
    // bound to the order the requests were handed over).
    const QString tagged = QStringLiteral("id=\"img_%1\"").arg(QLatin1String(pictured->ItemID()));
    const auto fragment = std::find_if(Page.Body.begin(), Page.Body.end(),
                                       [&](const QString& html) { return html.contains(tagged); });
    ASSERT_NE(fragment, Page.Body.end());
    const QString shown = Page.Pictures.value(pictured->ItemID(), *fragment);
    const QString wanted = large ? Cache.ScaledPath(url, 400, 300) : Cache.ScaledPath(url, 120, 90);
    EXPECT_TRUE(shown.contains(wanted)) << qPrintable(shown);
    EXPECT_TRUE(thumb->Displayed);

    const TThumb* empty = Gallery.FindThumb(blank.ItemID());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->SmallPicture.isEmpty() && empty->LargePicture.isEmpty());
    EXPECT_FALSE(empty->Displayed);  // blanks are not shown
    EXPECT_EQ(Gallery.FindThumb(unknown.ItemID()), nullptr);
    EXPECT_EQ(Gallery.Count(), 2);

    // 0 when the first request went out, -1 when both were answered.
    ASSERT_GE(progress.count(), 2);
    EXPECT_EQ(progress.first().at(0).toInt(), 0);
    EXPECT_EQ(progress.last().at(0).toInt(), -1);
  }
}

TEST_F(GalleryFeedTest, FilteredSwitchedOffFailedAndWithdrawnRequests) {
  // A filtered row's thumbnail starts hidden.
  auto hidden = WithPicture("30");
  Feed.IsRowHidden = [](const QByteArray& id) { return id == "30"; };
  Feed.AddToGallery(*hidden);
  ASSERT_TRUE(WaitFor([&] { return Idle() && Gallery.FindThumb("30"); }));
  EXPECT_TRUE(Gallery.FindThumb("30")->FilterHidden);
  EXPECT_FALSE(Gallery.FindThumb("30")->Displayed);
  Feed.IsRowHidden = nullptr;

  // Switched off: nothing is asked for and nothing is added.
  Feed.SetEnabled(false);
  auto off = WithPicture("31");
  TSimpleItem blank;
  blank.SetItemID("32");
  Feed.AddToGallery(*off);
  Feed.AddToGallery(blank);
  EXPECT_EQ(Feed.Asked(), 0);
  EXPECT_EQ(Feed.Progress(), -1);
  EXPECT_EQ(Gallery.Count(), 1);
  Feed.SetEnabled(true);

  // A picture that cannot be had leaves a blank place, and the progress ends.
  TSimpleItem broken;
  broken.SetItemID("33");
  broken.PictureURLs << QStringLiteral("http://127.0.0.1:1/gone.jpg");
  Feed.AddToGallery(broken);
  EXPECT_EQ(Feed.Progress(), 0);
  Scheduler.Tick();
  ASSERT_TRUE(WaitFor([&] { return Feed.Progress() == -1; }));
  ASSERT_NE(Gallery.FindThumb("33"), nullptr);
  EXPECT_TRUE(Gallery.FindThumb("33")->SmallPicture.isEmpty());

  // Clearing withdraws what is under way: nothing arrives afterwards.
  TSimpleItem waiting;
  waiting.SetItemID("34");
  waiting.PictureURLs << QStringLiteral("http://127.0.0.1:1/slow.jpg");
  Feed.AddToGallery(waiting);
  Feed.Clear();
  EXPECT_EQ(Feed.Progress(), -1);
  EXPECT_EQ(Cache.PendingRequests(), 0);
  Scheduler.Tick();
  QCoreApplication::processEvents();
  EXPECT_EQ(Gallery.Count(), 0);
}

TEST_F(GalleryFeedTest, APictureArrivingForAShownThumbnailReplacesItsPicture) {
  TSimpleItem item;
  item.SetItemID("40");
  Feed.AddToGallery(item);  // no picture known: a blank place
  ASSERT_NE(Gallery.FindThumb("40"), nullptr);
  auto later = WithPicture("40");  // the details bring one
  Feed.AddToGallery(*later);
  ASSERT_TRUE(WaitFor([&] { return Idle() && Feed.Progress() == -1; }));
  EXPECT_EQ(Page.Body.size(), 1);  // the same place in the page
  EXPECT_TRUE(Page.Pictures.value("40").contains(QStringLiteral("_120x90.jpg")));
  EXPECT_TRUE(Gallery.FindThumb("40")->Displayed);
}

TEST(GalleryColumnWidths, EachModeKeepsItsWidth) {
  TGalleryColumnWidths widths;
  // First switch to large: the small width is remembered, the column widens
  // to what a large thumbnail needs.
  EXPECT_EQ(widths.ToLarge(300, 450), 450);
  EXPECT_EQ(widths.SmallWidth, 300);
  // The user widens it; back to small gives the small width again.
  EXPECT_EQ(widths.Moved(520, true), 520);
  EXPECT_EQ(widths.ToSmall(520), 300);
  // And large again gives the user's large width.
  EXPECT_EQ(widths.ToLarge(300, 450), 520);
  // A remembered width below the minimum is not used.
  TGalleryColumnWidths narrow{300, 420};
  EXPECT_EQ(narrow.ToLarge(300, 450), 450);
  EXPECT_EQ(narrow.ToLarge(600, 450), 600);
  // The splitter never leaves the column between 11 and 284 pixels.
  struct Case {
    int Width;
    int Kept;
  } cases[] = {{10, 10}, {11, 285}, {200, 285}, {284, 285}, {285, 285}, {400, 400}};
  for (const Case& c : cases) {
    TGalleryColumnWidths w;
    EXPECT_EQ(w.Moved(c.Width, false), c.Kept) << c.Width;
    EXPECT_EQ(w.SmallWidth, c.Kept);
  }
}

class TOneCategory : public TCategoryLookup {
 public:
  QList<TPathEntry> CategoryPath(int siteID, const QByteArray& id) const override {
    if (siteID != 77 || id != "9355") return {};
    return {{"15032", QStringLiteral("Handys")}, {"9355", QStringLiteral("Smartphones")}};
  }
};

TEST(ThumbHintContent, RowsOnlyWithValuesPathLeafFirstAndAFixedMeasure) {
  LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                           QStringLiteral("English"));
  const QDateTime now(QDate(2009, 7, 20), QTime(12, 0));
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const TOneCategory categories;
  TDisplaySettings display;
  display.PriceWithShip = true;

  TSimpleItem auction;
  auction.Title = QStringLiteral("Phone");
  auction.PrimaryCategoryID = "9355";
  auction.ListingType = TListingType::Chinese;
  auction.CurrentPrice = 100000;
  auction.BidCount = 3;
  auction.ShippingServiceCost = 45000;
  auction.CurrencyID = TCurrencyCode::EUR;
  auction.Condition = TItemCondition::Used;
  auction.EndTime = now.addSecs(2 * 86400 + 3 * 3600 + 10 * 60);
  TThumbHintContent hint = TThumbHintContent::Build(auction, 77, now, us, display, categories);
  EXPECT_EQ(hint.CategoryPath, QStringLiteral("Smartphones < Handys"));
  EXPECT_EQ(hint.Title, QStringLiteral("Phone"));
  const QList<TThumbHintContent::TRow> rows = {
      {QStringLiteral("Price incl. shipping:"), QStringLiteral("10.00 / 14.50 \u20AC (3 Bids)")},
      {QStringLiteral("Condition:"), QStringLiteral("Used")},
      {QStringLiteral("Shipping:"), QStringLiteral("4.50 \u20AC")},
      {QStringLiteral("Time left:"), QStringLiteral("2d 3h 10m")}};
  EXPECT_EQ(hint.Rows, rows);
  EXPECT_EQ(hint.MeasureRows.last().Value, QStringLiteral("30d 23h 25m"));

  // Buy it now without shipping, an unknown category and no end time.
  TSimpleItem fixed;
  fixed.Title = QStringLiteral("Lamp");
  fixed.PrimaryCategoryID = "1";
  fixed.ListingType = TListingType::FixedPriceItem;
  fixed.BuyItNowPrice = 250000;
  fixed.CurrencyID = TCurrencyCode::EUR;
  hint = TThumbHintContent::Build(fixed, 77, now, us, display, categories);
  EXPECT_TRUE(hint.CategoryPath.isEmpty());
  ASSERT_EQ(hint.Rows.size(), 2);
  EXPECT_EQ(hint.Rows[0].Label, QStringLiteral("Buy It Now:"));
  EXPECT_EQ(hint.Rows[1],
            (TThumbHintContent::TRow{QStringLiteral("Time left:"), QStringLiteral("Unknown")}));
  LanguageTable().Clear();
}

}  // namespace
