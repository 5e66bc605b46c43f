// The gallery's web page: thumbnails appended once it has loaded, hidden and
// bordered through the page, and the page's clicks and hovers coming back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <functional>

#include "gui/search/GalleryView.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs a script in the page and waits for its answer.
QVariant Eval(TGalleryView& view, const QString& script) {
  QVariant result;
  bool done = false;
  view.page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  WaitFor([&] { return done; });
  return result;
}

TEST(GalleryView, ThumbnailsReachThePageAndItsMouseComesBack) {
  QTemporaryDir dir;
  QStringList pictures;
  for (int i = 0; i < 12; ++i) {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 30, 180, 220));
    pictures << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
    ASSERT_TRUE(image.save(pictures.last()));
  }
  TGalleryView view(QStringLiteral(QUARN_SOURCE_DIR "/data/common/galleryTemplate.html"));
  view.resize(300, 400);
  view.show();
  TThumbList* thumbs = view.Thumbs();
  thumbs->SetThumbSize(120, 90);
  // Added before the page is ready: they wait and arrive in order.
  for (int i = 0; i < 12; ++i) {
    auto thumb = std::make_unique<TThumb>();
    thumb->Tag = QByteArray::number(1000 + i);
    thumb->SmallPicture = pictures[i];
    thumbs->AddThumb(std::move(thumb));
  }
  ASSERT_TRUE(WaitFor([&] { return view.PageReady() && view.PendingScripts() == 0; }));
  ASSERT_TRUE(WaitFor([&] {
    return Eval(view, QStringLiteral("document.querySelectorAll('span[id^=img_]').length"))
               .toInt() == 12;
  }));
  EXPECT_EQ(Eval(view, QStringLiteral("document.body.firstElementChild.id")).toString(),
            QStringLiteral("img_1000"));

  thumbs->HideThumb("1003");
  thumbs->SetState("1004", TThumb::Watched);
  ASSERT_TRUE(WaitFor([&] {
    return Eval(view, QStringLiteral("document.getElementById('img_1003').style.display"))
               .toString() == QLatin1String("none");
  }));
  ASSERT_TRUE(WaitFor([&] {
    return Eval(view, QStringLiteral("document.getElementById('tbl_1004').style.border"))
        .toString()
        .contains(QLatin1String("red"));
  }));

  // The page's own handlers report clicks and hovers by title.
  QSignalSpy clicks(thumbs, &TThumbList::ThumbClicked);
  QSignalSpy hovers(thumbs, &TThumbList::ThumbHovered);
  Eval(view, QStringLiteral("document.getElementById('img_1005').click();"));
  Eval(view,
       QStringLiteral(
           "document.getElementById('img_1006').dispatchEvent(new MouseEvent('mouseover'));"));
  ASSERT_TRUE(WaitFor([&] { return clicks.count() == 1 && hovers.count() == 1; }));
  EXPECT_EQ(clicks.first().at(0).toByteArray(), "1005");
  EXPECT_EQ(thumbs->HoveredTag(), "1006");

  QDir().mkpath(QStringLiteral(QUARN_BUILD_DIR "/screenshots"));
  // Pictures load on their own time: give the page a moment before the picture.
  QDeadlineTimer settle(800);
  while (!settle.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  view.grab().save(QStringLiteral(QUARN_BUILD_DIR "/screenshots/gallery-page.png"));

  thumbs->Clear();
  ASSERT_TRUE(WaitFor(
      [&] { return Eval(view, QStringLiteral("document.body.children.length")).toInt() == 0; }));
}

}  // namespace
