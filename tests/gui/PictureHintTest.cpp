// The picture hint of the result list: resting the mouse on a picture cell
// shows the listing's first picture below the cell, fitted to the screen; it
// never shows a picture of a row the mouse has left, and it goes with the
// mouse, the list's rows, the window's activation and scrolling. Pictures come
// from a cache of its own: files written beforehand are served at once, and a
// local server that answers only when told keeps a download in flight.
#include "gui/search/PictureHint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/ImageWrapper.h"
#include "core/shopping/SimpleItem.h"
#include "gui/search/ItemListFrame.h"

namespace {

using C = TItemListColumns;

// Longer than the pause before the picture is asked for, with room to spare.
constexpr int kSettleMs = 300;

class TCategories : public TCategoryLookup {
 public:
  QList<TPathEntry> CategoryPath(int, const QByteArray& id) const override {
    if (id == "21") return {{"2", "Technik"}, {"21", "Kameras"}};
    return {};
  }
};

// Answers every request with a picture, but only once Release is called.
class THeldPictureServer : public QObject {
 public:
  THeldPictureServer() {
    Server.listen(QHostAddress::LocalHost);
    connect(&Server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = Server.nextPendingConnection())
        Sockets.push_back(socket);
    });
  }
  QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Server.serverPort()).arg(path);
  }
  int Connections() const { return int(Sockets.size()); }
  // Answers every request that has come and is still waiting.
  void Release(const QByteArray& picture) {
    for (QTcpSocket* socket : Sockets) {
      if (Answered.contains(socket) || socket->state() != QAbstractSocket::ConnectedState) continue;
      Answered.insert(socket);
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                    QByteArray::number(picture.size()) + "\r\nConnection: close\r\n\r\n" + picture);
      socket->disconnectFromHost();
    }
  }

  QTcpServer Server;
  std::vector<QTcpSocket*> Sockets;  // children of the server
  std::set<QTcpSocket*> Answered;
};

QByteArray Png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class PictureHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
    QuarnClock::SetEBaySource([] { return QDateTime(QDate(2009, 7, 20), QTime(12, 0)); });
    Cache.SetCacheFolder(Folder.path());
    Frame = std::make_unique<TItemListFrame>();
    Frame->Model()->SetCategoryLookup(&Categories);
    Frame->SetPictureCache(&Cache);
    // The picture column first, so its cells sit at the left of the screen.
    QHeaderView* header = Frame->ItemList->header();
    header->moveSection(header->visualIndex(C::Picture), 0);
    // Low on the screen: a large picture below a cell has to move up.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Frame->setGeometry(screen.left() + 20, screen.bottom() - 350, 600, 300);
    Frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
    Frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
  }
  void TearDown() override {
    Frame.reset();
    QuarnClock::SetEBaySource({});
    LanguageTable().Clear();
  }

  // A listing whose pictures are at urls.
  TSimpleItem* Add(const QByteArray& id, const QStringList& urls,
                   const QByteArray& category = QByteArray()) {
    Items.push_back(std::make_unique<TSimpleItem>());
    TSimpleItem* item = Items.back().get();
    item->SetItemID(id);
    item->Title = QStringLiteral("Listing ") + QString::fromLatin1(id);
    item->ListingType = TListingType::Chinese;
    item->CurrentPrice = 10000;
    item->PrimaryCategoryID = category;
    item->EndTime = QDateTime(QDate(2009, 7, 21), QTime(10, 0));
    item->PictureURLs = urls;
    Frame->AddItem(item);
    return item;
  }
  // A listing whose picture is in the cache already.
  QString AddWithPicture(const QByteArray& id, QSize size, QColor colour) {
    const QString url =
        QStringLiteral("http://pictures.invalid/") + QString::fromLatin1(id) + ".png";
    Put(url, Png(size, colour));
    Add(id, {url});
    return url;
  }
  void Put(const QString& url, const QByteArray& bytes) {
    QFile file(Cache.OriginalPath(url));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QWidget* Viewport() const { return Frame->ItemList->viewport(); }
  QRect Cell(const QByteArray& id, int column = C::Picture) const {
    return Frame->ItemList->visualRect(Frame->FindRow(id).siblingAtColumn(column));
  }
  void MoveTo(QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, Viewport()->mapToGlobal(pos), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
  }
  void Hover(const QByteArray& id, int column = C::Picture) { MoveTo(Cell(id, column).center()); }
  // Where the hint's top left corner goes for the listing's picture cell.
  QPoint Corner(const QByteArray& id) const {
    return Viewport()->mapToGlobal(Cell(id).bottomLeft());
  }
  TPictureHint* Hint() const { return Frame->PictureHint(); }
  bool WaitForHint() {
    return QTest::qWaitFor([this] { return Hint()->isVisible(); }, 5000);
  }
  // The hint stays hidden for longer than any pause.
  bool StaysHidden() {
    for (int waited = 0; waited < kSettleMs; waited += 10) {
      if (Hint()->isVisible()) return false;
      QTest::qWait(10);
    }
    return !Hint()->isVisible();
  }
  QRect Available() const { return Frame->screen()->availableGeometry(); }

  QTemporaryDir Folder;
  THTTPThreadManager Scheduler{20};
  THTTPImageWrapper Cache{Scheduler};
  TCategories Categories;
  std::vector<std::unique_ptr<TSimpleItem>> Items;
  std::unique_ptr<TItemListFrame> Frame;
};

TEST_F(PictureHintTest, ShowsThePictureBelowTheCellFittedToTheScreen) {
  const QRect screen = Available();
  const struct {
    const char* Name;
    QSize Picture;
    QSize Shown;
    bool AgainstRight;   // moved left to the screen's right edge
    bool AgainstBottom;  // moved up to the screen's bottom edge
  } cases[] = {
      {"small", QSize(120, 90), QSize(120, 90), false, false},
      {"too tall below the cell", QSize(200, screen.height() - 10),
       QSize(200, screen.height() - 10), false, true},
      {"too wide right of the cell", QSize(screen.width() - 5, 50), QSize(screen.width() - 5, 50),
       true, false},
      {"larger than the screen", QSize(3000, 2000),
       QSize(3000, 2000).scaled(screen.size(), Qt::KeepAspectRatio), true, true},
      {"taller than the screen", QSize(2000, 3000),
       QSize(2000, 3000).scaled(screen.size(), Qt::KeepAspectRatio), false, true},
  };
  QByteArray id = "100";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    id = QByteArray::number(id.toInt() + 1);
    AddWithPicture(id, c.Picture, QColor(30, 160, 90));
    const QPoint corner = Corner(id);
    ASSERT_EQ(corner.x() + c.Shown.width() > screen.right() + 1, c.AgainstRight);
    ASSERT_EQ(corner.y() + c.Shown.height() > screen.bottom() + 1, c.AgainstBottom);
    Hover(id);
    EXPECT_TRUE(Frame->ShowHintTimer->isActive());
    ASSERT_TRUE(WaitForHint());
    const QPoint expected(c.AgainstRight ? screen.right() + 1 - c.Shown.width() : corner.x(),
                          c.AgainstBottom ? screen.bottom() + 1 - c.Shown.height() : corner.y());
    EXPECT_EQ(Hint()->geometry(), QRect(expected, c.Shown));
    EXPECT_EQ(Hint()->Picture().size(), c.Shown);
    // The picture itself, scaled smoothly where it had to be.
    EXPECT_EQ(Hint()->Picture().pixelColor(c.Shown.width() / 2, c.Shown.height() / 2),
              QColor(30, 160, 90));
    // Moving within the cell changes nothing.
    MoveTo(Cell(id).center() + QPoint(1, 1));
    EXPECT_FALSE(Frame->ShowHintTimer->isActive());
    EXPECT_TRUE(Hint()->isVisible());
    MoveTo(QPoint(-1, -1));  // no row
    EXPECT_FALSE(Hint()->isVisible());
  }
  // A hint that stays on top and leaves the keyboard and the mouse to the list.
  EXPECT_TRUE(Hint()->windowFlags().testFlag(Qt::ToolTip));
  EXPECT_TRUE(Hint()->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(Hint()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(Hint()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(Frame->isActiveWindow());
}

TEST_F(PictureHintTest, OnlyAListingRowWithAPictureInItsPictureCellShowsAHint) {
  AddWithPicture("1", QSize(80, 60), Qt::red);
  Add("2", {});
  AddWithPicture("3", QSize(80, 60), Qt::blue);
  Add("4", {}, "21");  // in a category group once the list is grouped
  const struct {
    const char* Name;
    std::function<void()> Move;
  } cases[] = {
      {"a listing without a picture", [&] { Hover("2"); }},
      {"another column of a listing with a picture", [&] { Hover("3", C::Title); }},
      {"below the last row",
       [&] { MoveTo(QPoint(Cell("3").center().x(), Viewport()->height() - 2)); }},
      {"the mouse leaves the list",
       [&] {
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(Viewport(), &leave);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Hover("1");
    ASSERT_TRUE(WaitForHint());
    c.Move();
    EXPECT_FALSE(Hint()->isVisible());
    EXPECT_FALSE(Frame->ShowHintTimer->isActive());
    EXPECT_TRUE(StaysHidden());
  }

  // A group row's picture cell.
  Frame->SetListMode(TItemListModel::TListMode::ByCategoryPath);
  Hover("1");
  ASSERT_TRUE(WaitForHint());
  const QAbstractItemModel* rows = Frame->ItemList->model();
  QModelIndex group;
  for (int row = 0; row < rows->rowCount() && !group.isValid(); ++row)
    if (rows->index(row, 0).data(TItemListModel::KindRole).toInt() != TItemListRow::Listing)
      group = rows->index(row, C::Picture);
  ASSERT_TRUE(group.isValid());
  MoveTo(Frame->ItemList->visualRect(group).center());
  EXPECT_FALSE(Hint()->isVisible());
  EXPECT_TRUE(StaysHidden());
}

TEST_F(PictureHintTest, ARowLeftBeforeItsPictureCameNeverShowsIt) {
  THeldPictureServer server;
  const QString slow = server.Url(QStringLiteral("/slow.png"));
  Add("slow", {slow});
  AddWithPicture("quick", QSize(64, 48), Qt::green);
  Add("none", {});

  // Left before the pause is over: nothing is asked for.
  Hover("slow");
  Hover("quick");
  ASSERT_TRUE(WaitForHint());
  EXPECT_EQ(Hint()->size(), QSize(64, 48));
  EXPECT_EQ(server.Connections(), 0);

  // Left while its picture is on its way, back and forth: one request at a
  // time, and the answers that come for the rows left show nothing.
  const char* next[] = {"quick", "none", "quick", "none"};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Hover("slow");
    EXPECT_FALSE(Hint()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Cache.PendingRequests() == 1 && server.Connections() == round + 1; }, 5000));
    Hover(next[round]);
    EXPECT_EQ(Cache.PendingRequests(), 0);
  }
  server.Release(Png(QSize(300, 200), Qt::magenta));
  EXPECT_TRUE(StaysHidden());
  EXPECT_EQ(Cache.PendingRequests(), 0);

  // Hovered again, the slow row's picture does come.
  Hover("slow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.Connections() == 5; }, 5000));
  server.Release(Png(QSize(300, 200), Qt::magenta));
  ASSERT_TRUE(WaitForHint());
  EXPECT_EQ(Hint()->size(), QSize(300, 200));
  EXPECT_EQ(Hint()->Picture().pixelColor(150, 100), QColor(Qt::magenta));

  // Left and hovered again, it comes without being fetched or read again.
  ASSERT_TRUE(QFile::remove(Cache.OriginalPath(slow)));
  Hover("none");
  Hover("slow");
  ASSERT_TRUE(WaitForHint());
  EXPECT_EQ(Hint()->size(), QSize(300, 200));
  EXPECT_EQ(server.Connections(), 5);
}

TEST_F(PictureHintTest, ABrokenPictureShowsNothing) {
  const QString url = QStringLiteral("http://pictures.invalid/broken.jpg");
  Put(url, QByteArray("\xFF\xD8\xFF\xE0 cut off", 14));
  Add("broken", {url});
  Hover("broken");
  EXPECT_TRUE(StaysHidden());
  EXPECT_EQ(Cache.PendingRequests(), 0);
  // Nor does a listing that says it has a picture but gives no address.
  TSimpleItem* item = Add("unnamed", {});
  item->PictureExists = true;
  Hover("unnamed");
  EXPECT_TRUE(StaysHidden());
}

TEST_F(PictureHintTest, ScrollingPutsAnotherRowUnderTheMouse) {
  // Each listing's picture is as wide as its number says.
  for (int i = 0; i < 40; ++i)
    AddWithPicture(QByteArray::number(100 + i), QSize(100 + i, 40), Qt::darkCyan);
  QTreeView* list = Frame->ItemList;
  const auto widthUnder = [&](QPoint pos) {
    return list->indexAt(pos).siblingAtColumn(C::Title).data().toString().mid(8).toInt();
  };
  const QPoint mouse = list->visualRect(list->model()->index(0, C::Picture)).center();
  MoveTo(mouse);
  ASSERT_TRUE(WaitForHint());
  EXPECT_EQ(Hint()->width(), widthUnder(mouse));

  QScrollBar* bar = list->verticalScrollBar();
  const int step = list->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                       ? 3
                       : 3 * TItemListFrame::kRowHeight;
  ASSERT_GT(bar->maximum(), step);
  const int before = widthUnder(mouse);
  bar->setValue(bar->value() + step);
  ASSERT_NE(widthUnder(mouse), before);
  EXPECT_FALSE(Hint()->isVisible());
  EXPECT_TRUE(Frame->ShowHintTimer->isActive());
  ASSERT_TRUE(WaitForHint());
  EXPECT_EQ(Hint()->width(), widthUnder(mouse));
  EXPECT_EQ(Hint()->pos(),
            Viewport()->mapToGlobal(list->visualRect(list->indexAt(mouse)).bottomLeft()));
}

TEST_F(PictureHintTest, GoesWithTheRowsAndWithTheWindowsActivation) {
  AddWithPicture("1", QSize(80, 60), Qt::red);
  THeldPictureServer server;
  Add("slow", {server.Url(QStringLiteral("/slow.png"))});

  Hover("1");
  ASSERT_TRUE(WaitForHint());
  QWidget other;
  other.setGeometry(650, 400, 100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(Hint()->isVisible());
  // An inactive window shows no hint.
  Hover("slow");
  Hover("1");
  EXPECT_TRUE(StaysHidden());

  Frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
  Hover("slow");
  Hover("1");
  ASSERT_TRUE(WaitForHint());
  Frame->Clear();
  EXPECT_FALSE(Hint()->isVisible());

  // A picture on its way is withdrawn with the rows.
  Add("slow", {server.Url(QStringLiteral("/slow.png"))});
  Hover("slow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Cache.PendingRequests() == 1; }, 5000));
  Frame->Clear();
  EXPECT_EQ(Cache.PendingRequests(), 0);
  EXPECT_EQ(Cache.PendingDownloads(), 0);
}

}  // namespace
