/*
 * Drives a TItemListFrame on its own: the fixture fixes the clock, loads the English language
 * table and adds TSimpleItem listings through AddItem, then the tests click and key the tree view
 * and its header and read the result back through the model, the header and the frame's signals.
 * The sort indicator is checked against the model's sort column. The column can be set without
 * sorting, while the arrow appears only after SortNow or a header click and goes away with new
 * rows, regrouping, a new column, a load or a clear. The column layout is round-tripped through
 * TIniFile, and painting is checked on a grabbed viewport image.
 */
#include "gui/search/ItemListFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "core/app/Clock.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/shopping/SimpleItem.h"

namespace {

using C = TItemListColumns;

// Returns a path only for id "21", two levels deep, so listings in that category group under a
// parent with one child group; any other id gets an empty path.
class TTwoLevels : public TCategoryLookup {
 public:
  QList<TPathEntry> CategoryPath(int, const QByteArray& id) const override {
    if (id == "21") return {{"2", "Technik"}, {"21", "Kameras"}};
    return {};
  }
};

// Items owns the listings while the frame receives raw pointers; frames are locals in each test
// and are destroyed before the fixture's members.
class ItemListFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
    // A fixed clock makes the time-dependent columns deterministic: a listing ending at 10:00 the
    // next day is always 22 hours away.
    QuarnClock::SetEBaySource([] { return QDateTime(QDate(2009, 7, 20), QTime(12, 0)); });
  }
  void TearDown() override {
    // An empty source, so the fixed clock does not outlive this fixture.
    QuarnClock::SetEBaySource({});
    LanguageTable().Clear();
  }

  std::unique_ptr<TItemListFrame> Frame() {
    auto frame = std::make_unique<TItemListFrame>();
    // The lookup is held by pointer; Tree is a fixture member and therefore outlives every frame.
    frame->Model()->SetCategoryLookup(&Tree);
    frame->resize(1200, 400);
    return frame;
  }
  // Each listing is an auction titled "Listing <id>" that ends at 10:00 the day after the clock.
  // Callers change fields through the returned pointer, which stays valid because unique_ptr keeps
  // the item's address when the vector grows.
  TSimpleItem* Add(TItemListFrame& frame, const QByteArray& id, TMoney price,
                   const QByteArray& category = QByteArray()) {
    Items.push_back(std::make_unique<TSimpleItem>());
    TSimpleItem* item = Items.back().get();
    item->SetItemID(id);
    item->Title = QStringLiteral("Listing ") + QString::fromLatin1(id);
    item->ListingType = TListingType::Chinese;
    item->CurrentPrice = price;
    item->PrimaryCategoryID = category;
    item->EndTime = QDateTime(QDate(2009, 7, 21), QTime(10, 0));
    frame.AddItem(item);
    return item;
  }
  // A shown frame with the listings b, c and a (priced 200, 300 and 100), unsorted.
  std::unique_ptr<TItemListFrame> ShownFrameOfThree() {
    auto frame = Frame();
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    Add(*frame, "b", 20000);
    Add(*frame, "c", 30000);
    Add(*frame, "a", 10000);
    return frame;
  }
  // The middle of a column's section in header viewport coordinates; sectionViewportPosition
  // accounts for moved sections and scrolling, so the point hits the logical column wherever it is
  // shown.
  static QPoint SectionPoint(const QHeaderView* header, int column) {
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  }
  // Only top-level rows are read, so in a grouped mode this would list groups rather than
  // listings.
  static QStringList TopOrder(const TItemListFrame& frame) {
    QStringList out;
    const QAbstractItemModel* m = frame.ItemList->model();
    for (int r = 0; r < m->rowCount(); ++r)
      out << m->index(r, 0).data().toString();
    return out;
  }

  TTwoLevels Tree;
  std::vector<std::unique_ptr<TSimpleItem>> Items;
};

TEST_F(ItemListFrameTest, StartsWithTheColumnLayoutCaptionsAndTimer) {
  auto frame = Frame();
  const QHeaderView* header = frame->ItemList->header();
  EXPECT_EQ(frame->ItemList->objectName(), QStringLiteral("ItemList"));
  ASSERT_EQ(header->count(), 17);
  EXPECT_EQ(frame->ItemList->model()->headerData(C::Left, Qt::Horizontal).toString(),
            QStringLiteral("Time left"));
  EXPECT_EQ(frame->ItemList->model()->headerData(C::Title, Qt::Horizontal, Qt::ToolTipRole),
            QStringLiteral("Item title"));
  for (int c : {int(C::Number), int(C::Dest), int(C::LocationInfo), int(C::Category)})
    EXPECT_TRUE(header->isSectionHidden(c)) << c;
  // Every column's visual position must match the Order given by its definition in C::Def.
  for (int c = 0; c < C::kCount; ++c)
    EXPECT_EQ(header->visualIndex(c), C::Def(c).Order) << c;
  EXPECT_EQ(header->sectionSize(C::Title), 250);
  // The next sort goes by the time left, but nothing is sorted yet: no arrow.
  EXPECT_EQ(frame->Model()->SortColumn(), int(C::Left));
  EXPECT_TRUE(frame->Model()->SortAscending());
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  // The tree's expand decorations sit in the title column, not in column 0.
  EXPECT_EQ(frame->ItemList->treePosition(), int(C::Title));
  EXPECT_TRUE(frame->ItemListTimer->isActive());
  EXPECT_EQ(frame->ItemListTimer->interval(), 1000);
}

TEST_F(ItemListFrameTest, HeaderClicksSortAndFlipTheArrow) {
  auto frame = ShownFrameOfThree();
  QSignalSpy sortState(frame.get(), &TItemListFrame::OnSortStateChange);
  QHeaderView* header = frame->ItemList->header();

  // A click on an unsorted column sorts ascending: prices 100, 200 and 300 give a, b, c.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionPoint(header, C::Price));
  EXPECT_EQ(header->sortIndicatorSection(), int(C::Price));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(TopOrder(*frame), QStringList({"a", "b", "c"}));
  ASSERT_GE(sortState.count(), 1);
  EXPECT_FALSE(sortState.last().at(0).toBool());

  // A second click on the column that shows the arrow reverses it.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionPoint(header, C::Price));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(TopOrder(*frame), QStringList({"c", "b", "a"}));
}

// The arrow names the column the rows are sorted by, and only while they are:
// rows that came since, a regrouping, another sort column or an emptied list
// take it away.
TEST_F(ItemListFrameTest, TheArrowShowsOnlyWhileTheRowsAreSorted) {
  auto frame = Frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  const QHeaderView* header = frame->ItemList->header();
  const auto arrow = [header] {
    return std::pair{header->sortIndicatorSection(), header->sortIndicatorOrder()};
  };
  // End times of 11:00, 9:00 and 10:00 the next day: ascending by time left, c (9:00) comes before
  // a (10:00) and b (11:00), as checked after SortNow.
  Add(*frame, "b", 20000)->EndTime = QDateTime(QDate(2009, 7, 21), QTime(11, 0));
  Add(*frame, "c", 30000)->EndTime = QDateTime(QDate(2009, 7, 21), QTime(9, 0));
  Add(*frame, "a", 10000)->EndTime = QDateTime(QDate(2009, 7, 21), QTime(10, 0));
  // As a search fills the list: arrival order, whatever the next sort takes.
  EXPECT_EQ(frame->Model()->SortColumn(), int(C::Left));
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  EXPECT_EQ(frame->SortedColumn(), -1);

  frame->SortNow();  // the tab's sort button, or the sort at the end of a search
  EXPECT_EQ(TopOrder(*frame), QStringList({"c", "a", "b"}));
  EXPECT_EQ(arrow(), std::pair(int(C::Left), Qt::AscendingOrder));

  // d ends at 12:00 and costs 50, so it is last by time left and first by price, as the two clicks
  // below show.
  Add(*frame, "d", 5000)->EndTime = QDateTime(QDate(2009, 7, 21), QTime(12, 0));  // a later page
  EXPECT_EQ(header->sortIndicatorSection(), -1);

  // No arrow on the sort column: a click on it sorts it as any other, ascending.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionPoint(header, C::Left));
  EXPECT_EQ(arrow(), std::pair(int(C::Left), Qt::AscendingOrder));
  EXPECT_EQ(TopOrder(*frame), QStringList({"c", "a", "b", "d"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionPoint(header, C::Price));
  EXPECT_EQ(arrow(), std::pair(int(C::Price), Qt::AscendingOrder));
  // Prices ascending: d 50, a 100, b 200, c 300.
  EXPECT_EQ(TopOrder(*frame), QStringList({"d", "a", "b", "c"}));

  // The same sort column again keeps the arrow; another one takes it away.
  frame->Model()->SetSortColumn(C::Price, true);
  EXPECT_EQ(arrow(), std::pair(int(C::Price), Qt::AscendingOrder));
  // The same column in the other direction also counts as another sort, so the arrow goes until
  // SortNow.
  frame->Model()->SetSortColumn(C::Price, false);
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  frame->SortNow();
  EXPECT_EQ(arrow(), std::pair(int(C::Price), Qt::DescendingOrder));
  // A loaded SortColumn entry moves the model's sort column to Bids without sorting, so the arrow
  // is gone until the next SortNow.
  TIniFile columns;
  columns.WriteInteger(C::Section(), QStringLiteral("SortColumn"), C::Bids);
  frame->LoadColumns(columns);
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  frame->SortNow();
  EXPECT_EQ(header->sortIndicatorSection(), int(C::Bids));

  frame->SetListMode(TItemListModel::TListMode::ByCategory);
  EXPECT_EQ(header->sortIndicatorSection(), -1);
  frame->SortNow();
  EXPECT_EQ(header->sortIndicatorSection(), int(C::Bids));
  frame->Clear();
  EXPECT_EQ(header->sortIndicatorSection(), -1);
}

// A double click on a column's header is one click: one sort, one turn of the
// arrow, however the system hands the double click to the header.
TEST_F(ItemListFrameTest, ADoubleClickOnAHeaderSortsOnce) {
  using TDoubleClick = std::function<void(TItemListFrame & frame, const QPoint& at)>;
  // Two deliveries of the same double click: one goes through the frame's window handle, so the
  // point is mapped from the header viewport into the frame; the other sends each event of the
  // sequence straight to the viewport.
  const struct {
    const char* Name;
    TDoubleClick Click;
  } deliveries[] = {
      {"through the window",
       [](TItemListFrame& frame, const QPoint& at) {
         QWidget* header = frame.ItemList->header()->viewport();
         QTest::mouseDClick(frame.windowHandle(), Qt::LeftButton, {}, header->mapTo(&frame, at));
       }},
      {"press, release, press, double click, release",
       [](TItemListFrame& frame, const QPoint& at) {
         QWidget* header = frame.ItemList->header()->viewport();
         QTest::mousePress(header, Qt::LeftButton, {}, at);
         QTest::mouseRelease(header, Qt::LeftButton, {}, at);
         QTest::mousePress(header, Qt::LeftButton, {}, at);
         QTest::mouseDClick(header, Qt::LeftButton, {}, at);
         QTest::mouseRelease(header, Qt::LeftButton, {}, at);
       }},
  };
  const struct {
    int Column;
    Qt::SortOrder Order;
    QStringList Rows;
  } steps[] = {
      {C::Price, Qt::AscendingOrder, {"a", "b", "c"}},   // unsorted: ascending
      {C::Price, Qt::DescendingOrder, {"c", "b", "a"}},  // sorted by it: turned round
      {C::Title, Qt::AscendingOrder, {"a", "b", "c"}},   // another column: ascending
  };
  // Each delivery starts from a fresh frame of three listings; Items is cleared first so it only
  // holds the new frame's listings.
  for (const auto& delivery : deliveries) {
    Items.clear();
    auto frame = ShownFrameOfThree();
    QHeaderView* header = frame->ItemList->header();
    QSignalSpy sortState(frame.get(), &TItemListFrame::OnSortStateChange);
    for (const auto& step : steps) {
      // Cleared for each step so every double click is counted on its own and must yield exactly
      // one sort state change.
      sortState.clear();
      delivery.Click(*frame, SectionPoint(header, step.Column));
      EXPECT_EQ(sortState.count(), 1) << delivery.Name << ": sorts on " << step.Column;
      EXPECT_EQ(header->sortIndicatorSection(), step.Column) << delivery.Name;
      EXPECT_EQ(header->sortIndicatorOrder(), step.Order) << delivery.Name << ", " << step.Column;
      EXPECT_EQ(TopOrder(*frame), step.Rows) << delivery.Name << ", " << step.Column;
    }
    // A single click after it counts again.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, SectionPoint(header, C::Title));
    // Titles were ascending before this click, so it reverses them: "Listing c" comes first.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder) << delivery.Name;
    EXPECT_EQ(TopOrder(*frame), QStringList({"c", "b", "a"})) << delivery.Name;
  }
}

TEST_F(ItemListFrameTest, HeaderMenuHidesAndShowsColumnsAndTheLayoutRoundTrips) {
  auto frame = Frame();
  QHeaderView* header = frame->ItemList->header();
  // One action per column, indexed by logical column.
  const QList<QAction*> actions = frame->HeaderMenu()->actions();
  ASSERT_EQ(actions.size(), 17);
  EXPECT_EQ(actions[C::Seller]->text(), QStringLiteral("Seller"));
  // Number starts hidden, so its action starts unchecked; each trigger toggles the column.
  EXPECT_FALSE(actions[C::Number]->isChecked());
  actions[C::Seller]->trigger();  // hide
  actions[C::Number]->trigger();  // show
  EXPECT_TRUE(header->isSectionHidden(C::Seller));
  EXPECT_FALSE(header->isSectionHidden(C::Number));
  header->resizeSection(C::Title, 333);
  // Moves End to visual position 0, which the loaded frame must reproduce.
  header->moveSection(header->visualIndex(C::End), 0);
  frame->Model()->SetSortColumn(C::Bids, false);

  TIniFile ini;
  frame->SaveColumns(ini);
  auto other = Frame();
  other->LoadColumns(ini);
  const QHeaderView* h = other->ItemList->header();
  EXPECT_TRUE(h->isSectionHidden(C::Seller));
  EXPECT_FALSE(h->isSectionHidden(C::Number));
  EXPECT_EQ(h->sectionSize(C::Title), 333);
  EXPECT_EQ(h->logicalIndex(0), int(C::End));
  EXPECT_EQ(other->Model()->SortColumn(), int(C::Bids));
  EXPECT_FALSE(other->Model()->SortAscending());
  EXPECT_EQ(h->sortIndicatorSection(), -1);  // loaded, not yet sorted
  other->SortNow();
  EXPECT_EQ(h->sortIndicatorSection(), int(C::Bids));
  EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
  // A hidden column keeps its width for when it is shown again.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ItemList"), QStringLiteral("9.Width"), 0), 100);

  // The picture column stays within its limits.
  header->resizeSection(C::Picture, 300);
  // A requested width of 300 is clamped to 50.
  EXPECT_EQ(header->sectionSize(C::Picture), 50);
}

TEST_F(ItemListFrameTest, ClicksEnterAndRightClicksReachTheTab) {
  auto frame = Frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  Add(*frame, "111", 10000);
  Add(*frame, "222", 20000);
  QSignalSpy open(frame.get(), &TItemListFrame::OnOpenItem);
  QSignalSpy menu(frame.get(), &TItemListFrame::OnItemContextMenu);
  QTreeView* list = frame->ItemList;
  // The title cell of the second row; its centre is the click target below.
  const QRect second = list->visualRect(frame->FindRow("222").siblingAtColumn(C::Title));

  // A single left click opens the row: OnOpenItem fires once with its id, and the row takes focus.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_EQ(open.count(), 1);
  EXPECT_EQ(open.last().at(0).toByteArray(), QByteArray("222"));
  EXPECT_EQ(frame->FocusedItemID(), QByteArray("222"));

  // Return opens the current row, here the one SelectItem chose.
  frame->SelectItem("111");
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(open.count(), 2);
  EXPECT_EQ(open.last().at(0).toByteArray(), QByteArray("111"));

  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, second.center());
  ASSERT_EQ(menu.count(), 1);
  // The context menu signal carries a model index, which ItemAt maps back to the listing.
  EXPECT_EQ(frame->Model()->ItemAt(menu.last().at(0).toModelIndex())->ItemID(), "222");
  EXPECT_EQ(open.count(), 2);  // a right click opens nothing
}

TEST_F(ItemListFrameTest, GroupsOpenIndentAndSelectItemFindsRowsInside) {
  auto frame = Frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  // Listing 1 is in category 21, so it sits under Technik and then Kameras; listing 2 has no path.
  Add(*frame, "1", 10000, "21");
  Add(*frame, "2", 10000);
  frame->SetListMode(TItemListModel::TListMode::ByCategoryPath);
  QTreeView* list = frame->ItemList;
  // Grouped modes indent by kGroupIndent, while the flat mode below uses no indentation.
  EXPECT_EQ(list->indentation(), TItemListFrame::kGroupIndent);
  const QModelIndex technik = list->model()->index(0, 0);
  EXPECT_TRUE(list->isExpanded(technik));
  EXPECT_TRUE(list->isExpanded(list->model()->index(0, 0, technik)));

  Add(*frame, "3", 10000, "21");  // joins the open group
  // Everything is collapsed, so SelectItem must reopen the groups on its way to the row.
  list->collapseAll();
  frame->SelectItem("3");
  EXPECT_EQ(frame->FocusedItemID(), QByteArray("3"));
  EXPECT_TRUE(list->isExpanded(technik));
  EXPECT_TRUE(list->selectionModel()->isRowSelected(frame->FindRow("3").row(),
                                                    frame->FindRow("3").parent()));

  frame->SetListMode(TItemListModel::TListMode::Flat);
  EXPECT_EQ(frame->FocusedItemID(), QByteArray("3"));  // regrouping keeps the focus
  EXPECT_EQ(list->indentation(), 0);
  EXPECT_EQ(list->model()->rowCount(), 3);
}

TEST_F(ItemListFrameTest, RowsPaintTheirBackgroundsAndWrapLongTitles) {
  auto frame = Frame();
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  Add(*frame, "1", 10000);
  Add(*frame, "2", 10000);
  QTreeView* list = frame->ItemList;
  // High-bidder cells are compared because that cell is empty for these listings, so the middle
  // pixel shows only what the row paints.
  const QRect first = list->visualRect(frame->FindRow("1").siblingAtColumn(C::HighBidder));
  const QRect second = list->visualRect(frame->FindRow("2").siblingAtColumn(C::HighBidder));
  EXPECT_EQ(first.height(), TItemListFrame::kRowHeight);
  const QImage image = list->viewport()->grab().toImage();
  // The empty high-bidder cell shows the bare row colour.
  EXPECT_EQ(QColor(image.pixel(second.center())), QColor(238, 238, 255));
  EXPECT_NE(QColor(image.pixel(first.center())), QColor(238, 238, 255));

  // Eight words of forty 'w's each with a space, 328 characters; the new title is checked only
  // after SetDisplaySettings and an event pass.
  Items.front()->Title = QString(40, QLatin1Char('w')).append(QLatin1Char(' ')).repeated(8);
  TDisplaySettings display;
  display.UseWordWrap = true;
  frame->SetDisplaySettings(display);
  QApplication::processEvents();
  const int wrapped = list->visualRect(frame->FindRow("1").siblingAtColumn(C::Title)).height();
  // More than two text lines tall means the title has wrapped.
  EXPECT_GT(wrapped, 2 * list->fontMetrics().height());
  display.UseWordWrap = false;
  frame->SetDisplaySettings(display);
  QApplication::processEvents();
  EXPECT_EQ(list->visualRect(frame->FindRow("1").siblingAtColumn(C::Title)).height(),
            TItemListFrame::kRowHeight);
}

}  // namespace

namespace {

// Default widths fit long prices with shipping, times left and end times in
// the list's font; a width from the user's settings is kept as it is.
TEST_F(ItemListFrameTest, DefaultWidthsFitTheirTextsAndSavedWidthsWin) {
  // Set before any row is added, so the defaults are measured with these settings.
  TDisplaySettings display;
  display.PriceWithShip = true;
  auto frame = Frame();
  frame->SetDisplaySettings(display);
  TSimpleItem* item = Add(*frame, "1", 1234567);
  item->ShippingServiceCost = 1999;
  item->ListingType = TListingType::FixedPriceItem;
  item->BuyItNowPrice = 1234567;
  // Ending nine days after the clock and started the day before it, so the Left, End and Listed
  // cells all have text.
  item->EndTime = QDateTime(QDate(2009, 7, 29), QTime(23, 59));
  item->StartTime = QDateTime(QDate(2009, 7, 19), QTime(23, 59));
  frame->show();
  const QHeaderView* header = frame->ItemList->header();
  const QFontMetrics metrics(frame->ItemList->font());
  for (int column : {C::BuyItNow, C::Left, C::End, C::Listed, C::Shipping}) {
    const QString text = frame->FindRow("1").siblingAtColumn(column).data().toString();
    ASSERT_FALSE(text.isEmpty()) << column;
    // Strictly wider than the cell's text in the list's font, so the text fits without being cut.
    EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(text)) << qPrintable(text);
  }

  TIniFile saved;
  // The key names logical column 3, which is C::Price, as checked below.
  saved.WriteInteger(C::Section(), QStringLiteral("3.Width"), 61);
  auto other = Frame();
  other->LoadColumns(saved);
  // The saved width is applied exactly as stored, with no widening to fit text.
  EXPECT_EQ(other->ItemList->header()->sectionSize(C::Price), 61);
}

}  // namespace
