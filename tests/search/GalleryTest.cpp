// The gallery against a page that records what it is told: fragments,
// order, hiding with filters, blanks, sizes, borders by state and the
// page's mouse commands.
#include "core/search/Gallery.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Unlike the feed test's page, clearing the body here also forgets the display and border records,
// so after a rebuild ShownTags sees only what the gallery set since then; pictures set earlier are
// kept.
class TRecordingPage : public TGalleryPage {
 public:
  void AppendHtml(const QString& html) override { Body << html; }
  void ClearBody() override {
    Body.clear();
    Displayed.clear();
    Borders.clear();
  }
  void SetDisplay(const QByteArray& tag, bool shown) override { Displayed[tag] = shown; }
  void SetBorder(const QByteArray& tag, const QString& border) override { Borders[tag] = border; }
  void SetPicture(const QByteArray& tag, const QString& url) override { Pictures[tag] = url; }

  // The tags whose fragments are in the body and shown, in page order.
  QStringList ShownTags() const {
    QStringList tags;
    for (const QString& html : Body) {
      // The tag is the text between `id="img_` and the next quote, so a fragment made for tag
      // "123" yields "123".
      const QString tag =
          html.section(QStringLiteral("id=\"img_"), 1).section(QLatin1Char('"'), 0, 0);
      // A tag never passed to SetDisplay counts as shown, so only an explicit false leaves a
      // fragment out of the shown list.
      if (Displayed.value(tag.toLatin1(), true)) tags << tag;
    }
    return tags;
  }
  QStringList Body;
  QHash<QByteArray, bool> Displayed;
  QHash<QByteArray, QString> Borders;
  QHash<QByteArray, QString> Pictures;
};

// Both picture paths are non-empty by default; passing "" for both makes a thumbnail with no
// picture, which the gallery treats as a blank.
std::unique_ptr<TThumb> Thumb(const char* tag, const char* small = "/c/s.jpg",
                              const char* large = "/c/l.jpg") {
  auto thumb = std::make_unique<TThumb>();
  thumb->Tag = tag;
  thumb->SmallPicture = QString::fromLatin1(small);
  thumb->LargePicture = QString::fromLatin1(large);
  return thumb;
}

TEST(Gallery, FragmentIsThePageTextWithTagSizeAndPicture) {
  const QString html = TThumbList::Fragment("123", 120, 90, QStringLiteral("file:///c/a.jpg"));
  EXPECT_TRUE(html.startsWith(
      QStringLiteral("<span id=\"img_123\" ondblclick=\"javascript:top.document.title='*123';\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("onmouseout=\"javascript:top.document.title='<';\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("<table id=\"tbl_123\" style=\"display:inline;\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("width=\"120\" height=\"90\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("url(file:///c/a.jpg) no-repeat center center")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</table>&nbsp;</span>")));
  // Nothing from a tag or an address breaks out of the page text.
  const QString hostile =
      TThumbList::Fragment("1'\"><script>", 1, 1, QStringLiteral("a) ;x:url('b\"<"));
  // The tag and the address in the hostile call must come out escaped, so neither a raw script tag
  // nor a url( closed early by the address may appear.
  EXPECT_FALSE(hostile.contains(QStringLiteral("<script>")));
  EXPECT_FALSE(hostile.contains(QStringLiteral("url(a)")));
  // The border text is built from the state's colour and the width given, as "solid <width>px
  // <colour>".
  EXPECT_EQ(TThumbList::BorderStyle(TThumb::Watched, 2), QStringLiteral("solid 2px red"));
  EXPECT_EQ(TThumbList::BorderStyle(TThumb::ListedBefore, 3), QStringLiteral("solid 3px purple"));
}

TEST(Gallery, ThumbnailsFollowTheListFiltersAndBlanks) {
  TRecordingPage page;
  TThumbList gallery(&page);
  ASSERT_TRUE(gallery.AddThumb(Thumb("1")));
  ASSERT_TRUE(gallery.AddThumb(Thumb("2", "", "")));  // no picture
  ASSERT_TRUE(gallery.AddThumb(Thumb("3")));
  // AddThumb refuses a tag it already holds and keeps the first thumbnail, so the count stays at
  // three.
  EXPECT_FALSE(gallery.AddThumb(Thumb("1", "/other.jpg")));  // the tag is there: nothing changes
  EXPECT_EQ(gallery.Count(), 3);
  // Tag 2 has no picture, and blanks are off, so only 1 and 3 are shown, in the order they were
  // added.
  EXPECT_EQ(page.ShownTags(), QStringList({"1", "3"}));
  // A thumbnail added with no state set gets the blue border at width 2.
  EXPECT_EQ(page.Borders["1"], QStringLiteral("solid 2px blue"));

  // Hiding and showing only switch display; the fragment stays in the body, so showing again
  // restores the old order.
  gallery.HideThumb("3");  // its row is filtered out
  EXPECT_EQ(page.ShownTags(), QStringList({"1"}));
  gallery.ShowThumb("3");
  EXPECT_EQ(page.ShownTags(), QStringList({"1", "3"}));

  // Blanks on: the placeholder, in the list's order.
  gallery.RowSource = [] {
    // With this row source the shown order becomes 3, 2: the page follows the source's order, and
    // row 1, flagged true, is not among the shown.
    return QList<TThumbList::TRow>{{"3", false}, {"2", false}, {"1", true}};
  };
  gallery.SetShowBlanks(true);
  EXPECT_EQ(page.ShownTags(), QStringList({"3", "2"}));
  // Body[1] is tag 2's fragment, which now carries the placeholder picture instead of an empty
  // address.
  EXPECT_TRUE(page.Body[1].contains(QLatin1String(TThumbList::kNoPicture)));

  // Large mode takes the large pictures; a thumbnail without a row is not shown.
  gallery.SetThumbSize(400, 300);
  gallery.SetLargeMode(true);
  // Refresh rebuilds the body from the rows given, so only tag 1 gets a fragment, made from its
  // large picture at the size set above.
  gallery.Refresh({{"1", false}});
  ASSERT_EQ(page.Body.size(), 1);
  EXPECT_TRUE(page.Body[0].contains(QStringLiteral("l.jpg")));
  EXPECT_TRUE(page.Body[0].contains(QStringLiteral("width=\"400\" height=\"300\"")));

  // Clear empties both the thumbnail list and the page body.
  gallery.Clear();
  EXPECT_EQ(gallery.Count(), 0);
  EXPECT_TRUE(page.Body.isEmpty());
}

TEST(Gallery, PageCommandsAndBordersByState) {
  TRecordingPage page;
  TThumbList gallery(&page);
  QSet<QByteArray> viewed;
  // The hook lets the caller overrule a thumbnail's state; here it answers Viewed once the tag is
  // in the set, and otherwise keeps the current state.
  gallery.OnThumbState = [&](const TThumb& thumb, quint8 current) -> quint8 {
    return viewed.contains(thumb.Tag) ? quint8(TThumb::Viewed) : current;
  };
  gallery.AddThumb(Thumb("7"));
  QSignalSpy clicks(&gallery, &TThumbList::ThumbClicked);
  QSignalSpy hovers(&gallery, &TThumbList::ThumbHovered);
  QSignalSpy doubles(&gallery, &TThumbList::ThumbDoubleClicked);
  QSignalSpy left(&gallery, &TThumbList::ThumbLeft);

  // Page commands arrive as the document title: ">" before a tag is a hover, "#" a click, "*" a
  // double click, and "<" alone means the mouse left.
  gallery.HandleTitle(QStringLiteral(">7"));
  EXPECT_EQ(gallery.HoveredTag(), "7");
  // The tag goes into the viewed set before the click, so the state asked for on the click is
  // Viewed, and the border turns green.
  viewed.insert("7");  // the click opens it
  gallery.HandleTitle(QStringLiteral("#7"));
  EXPECT_EQ(gallery.ClickedTag(), "7");
  EXPECT_EQ(page.Borders["7"], QStringLiteral("solid 2px green"));
  gallery.HandleTitle(QStringLiteral("*7"));
  gallery.HandleTitle(QStringLiteral("<"));
  EXPECT_TRUE(gallery.HoveredTag().isEmpty());
  // An unknown tag and an empty title raise no signal, so each spy still counts exactly one.
  gallery.HandleTitle(QStringLiteral("#999"));  // not a thumbnail of this gallery
  gallery.HandleTitle(QString());
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(hovers.count(), 1);
  EXPECT_EQ(doubles.count(), 1);
  EXPECT_EQ(left.count(), 1);

  gallery.SetState("7", TThumb::Watched);
  EXPECT_EQ(page.Borders["7"], QStringLiteral("solid 2px red"));
  // SetState on a tag the gallery does not hold sets no border.
  gallery.SetState("404", TThumb::Watched);  // unknown: nothing
  EXPECT_FALSE(page.Borders.contains("404"));
}

}  // namespace
