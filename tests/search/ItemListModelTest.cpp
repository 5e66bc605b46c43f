/*
 * Drives the item list model that shows search results, reading it back through index, data and
 * rowCount the way a view would. Rows point at TSimpleItem objects owned by the fixture, shown
 * flat or grouped by category, by category path, or by listed-before, with sorting, the filter in
 * one go or in slices, colours, check boxes and a saved column layout. SetUp loads the English
 * language table and makes the clock return a fixed time, so end times and captions come out the
 * same on every run; TearDown undoes both because they are shared by the whole process. Order
 * lists the rows under a parent by item number, with groups as their bracketed title text.
 */
#include "core/search/ItemListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "core/app/Clock.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/search/ListedItemIDs.h"
#include "core/shopping/SimpleItem.h"

namespace {

using C = TItemListColumns;
using M = TItemListModel;

// A small category tree: Sammeln (1) > Figuren (11) > Star Wars (111), and
// Technik (2) > Kameras (21).
class TFakeTree : public TCategoryLookup {
 public:
  // The site is ignored; paths are given root first, and an unknown id yields an empty list, which
  // the model treats as a category not in the tree.
  QList<TPathEntry> CategoryPath(int, const QByteArray& id) const override {
    static const QHash<QByteArray, QList<TPathEntry>> paths = {
        {"1", {{"1", "Sammeln"}}},
        {"11", {{"1", "Sammeln"}, {"11", "Figuren"}}},
        {"111", {{"1", "Sammeln"}, {"11", "Figuren"}, {"111", "Star Wars"}}},
        {"2", {{"2", "Technik"}}},
        {"21", {{"2", "Technik"}, {"21", "Kameras"}}},
    };
    return paths.value(id);
  }
};

class ItemListModel : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
    // Every end time is set relative to Now, so with the clock returning Now the time left of each
    // listing is exactly its endMinutes.
    QuarnClock::SetEBaySource([this] { return Now; });
    Model.SetCategoryLookup(&Tree);
    Model.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // Both the clock source and the language table are global, so they are reset here, where a later
  // test cannot inherit them.
  void TearDown() override {
    QuarnClock::SetEBaySource({});
    LanguageTable().Clear();
  }

  // An auction owned by the test; the model only points at it.
  TSimpleItem* Item(const QByteArray& id, const QByteArray& category = QByteArray(),
                    TMoney price = 10000, int endMinutes = 60) {
    // Each item sits behind a unique_ptr, so its address stays the same when the vector grows; the
    // model keeps only raw pointers.
    Items.push_back(std::make_unique<TSimpleItem>());
    TSimpleItem* item = Items.back().get();
    item->SetItemID(id);
    item->Title = QStringLiteral("Listing ") + QString::fromLatin1(id);
    item->ListingType = TListingType::Chinese;
    item->CurrentPrice = price;
    item->PrimaryCategoryID = category;
    item->EndTime = Now.addSecs(endMinutes * 60);
    return item;
  }
  TSimpleItem* Add(const QByteArray& id, const QByteArray& category = QByteArray(),
                   TMoney price = 10000, int endMinutes = 60) {
    TSimpleItem* item = Item(id, category, price, endMinutes);
    Model.AddItem(item);
    return item;
  }

  QString Text(const QModelIndex& parent, int row, int column = C::Title) const {
    return Model.index(row, column, parent).data().toString();
  }
  // The item numbers of the rows below parent, in order ("[caption]" for groups).
  QStringList Order(const QModelIndex& parent = QModelIndex()) const {
    QStringList out;
    for (int r = 0; r < Model.rowCount(parent); ++r) {
      const QModelIndex i = Model.index(r, 0, parent);
      // KindRole 0 marks a listing, shown by the display text of column 0; any other kind is a
      // group, shown by its title-column text in brackets.
      out << (i.data(M::KindRole).toInt() == 0 ? i.data().toString()
                                               : QLatin1Char('[') + Text(parent, r) + ']');
    }
    return out;
  }
  int GroupRows() const {
    int groups = 0;
    // ForEachRow visits nested rows too, so group rows under other groups are counted as well.
    Model.ForEachRow([&](TItemListRow& row) { groups += row.IsGroup() ? 1 : 0; });
    return groups;
  }

  QDateTime Now{QDate(2009, 7, 20), QTime(12, 0)};
  TFakeTree Tree;
  std::vector<std::unique_ptr<TSimpleItem>> Items;
  // Declared last, the model is destroyed first, before the items and the tree it points at.
  M Model;
};

TEST_F(ItemListModel, ShowsEveryNumberOnceAndMarksListedBefore) {
  TListedItemIDs store;
  store.AddListed(QByteArray("200"));
  Model.UseListedStore(&store);
  QSignalSpy sortState(&Model, &M::OnSortStateChange);

  Add("100");
  Add("200");
  // A number already shown is ignored, whether the same object comes again or a new object carries
  // that number, so only two rows result and only two sort-state signals fire.
  Add("100");  // the same number again, e.g. in a later sequence
  Model.AddItem(Item("100"));
  EXPECT_EQ(Model.rowCount(), 2);
  EXPECT_EQ(Model.ShownCount(), 2);
  EXPECT_EQ(sortState.count(), 2);
  EXPECT_TRUE(sortState.last().at(0).toBool());

  const QModelIndex fresh = Model.FindRow("100", C::Title);
  const QModelIndex known = Model.FindRow("200", C::Title);
  EXPECT_FALSE(fresh.data(M::ListedBeforeRole).toBool());
  EXPECT_TRUE(known.data(M::ListedBeforeRole).toBool());
  // New listings are remembered for the next list, and shown bold until then.
  EXPECT_TRUE(store.IsListed(QByteArray("100")));
  // Without BoldLine only the title cell of a new listing is bold; with it, every cell of the line
  // is bold.
  EXPECT_TRUE(fresh.data(M::BoldRole).toBool());
  EXPECT_FALSE(fresh.siblingAtColumn(C::Seller).data(M::BoldRole).toBool());
  EXPECT_FALSE(known.data(M::BoldRole).toBool());
  TDisplaySettings bold;
  bold.BoldLine = true;
  Model.SetDisplaySettings(bold);
  EXPECT_TRUE(fresh.siblingAtColumn(C::Seller).data(M::BoldRole).toBool());

  M next;
  next.UseListedStore(&store);
  next.AddItem(Items.front().get());
  EXPECT_TRUE(next.FindRow("100").data(M::ListedBeforeRole).toBool());
  // FindRow for a number not in the model gives an invalid index.
  EXPECT_FALSE(Model.FindRow("300").isValid());
}

TEST_F(ItemListModel, ColoursFollowViewedWatchedFilterAndRowParity) {
  Add("1");
  Add("2");
  Add("3");
  QSet<QByteArray> viewed{"1", "3"}, watched{"3"};
  Model.IsViewed = [&](const QByteArray& id) { return viewed.contains(id); };
  Model.IsFavorite = [&](const QByteArray& id) { return watched.contains(id); };

  const QModelIndex one = Model.FindRow("1", C::Title);
  const QModelIndex two = Model.FindRow("2", C::Title);
  const QModelIndex three = Model.FindRow("3", C::Title);
  EXPECT_EQ(one.data(M::TextColorRole).toUInt(), M::kViewedColor);
  EXPECT_FALSE(one.data(M::BoldRole).toBool());  // viewed: green, not bold
  // A row neither viewed nor watched has no text colour of its own and stays bold as new.
  EXPECT_FALSE(two.data(M::TextColorRole).isValid());
  EXPECT_TRUE(two.data(M::BoldRole).toBool());
  // Row 3 is both viewed and watched; the watched colour wins.
  EXPECT_EQ(three.data(M::TextColorRole).toUInt(), M::kWatchedColor);  // red over green

  // The highlight colours the text of the whole row, but the frame goes only on the matched
  // column, so the title cell has none.
  Model.SetRowFilterState(Model.RowOf("2"), M::kHighlightColor, C::Seller);
  EXPECT_EQ(two.data(M::TextColorRole).toUInt(), M::kHighlightColor);
  EXPECT_EQ(two.siblingAtColumn(C::Seller).data(M::FrameColorRole).toUInt(), M::kFilterFrameColor);
  EXPECT_FALSE(two.data(M::FrameColorRole).isValid());

  // Stripes go by row parity: the top row has no background, the second gets the odd one.
  EXPECT_FALSE(one.data(M::BackgroundColorRole).isValid());
  EXPECT_EQ(two.data(M::BackgroundColorRole).toUInt(), M::kOddBackground);
  Model.SetListMode(M::TListMode::ByListed);
  // In listed-before mode the top row is a group, which takes the group background instead of a
  // stripe.
  EXPECT_EQ(Model.index(0, 0).data(M::BackgroundColorRole).toUInt(), M::kGroupBackground);
}

TEST_F(ItemListModel, SortsByPriceWithShippingAndBreaksTiesByEndTime) {
  TSimpleItem* a = Add("a", {}, 100000, 30);  // 10 + 4.5 shipping = 14.5
  a->ShippingServiceCost = 45000;
  Add("b", {}, 140000, 40);  // 14
  Add("c", {}, 145000, 20);  // 14.5, ends first
  Add("d", {}, 50000, 10);

  QSignalSpy sortState(&Model, &M::OnSortStateChange);
  Model.HeaderClick(C::Price);
  // With shipping the prices are a 14.5, b 14, c 14.5 and d 5; a and c tie, and c ends at 20
  // minutes, before a at 30, so c comes first.
  EXPECT_EQ(Order(), QStringList({"d", "b", "c", "a"}));
  ASSERT_EQ(sortState.count(), 1);
  EXPECT_FALSE(sortState.last().at(0).toBool());

  Model.HeaderClick(C::Price);  // same column again: the other way round
  EXPECT_FALSE(Model.SortAscending());
  // Descending turns the tie round as well, so a comes before c.
  EXPECT_EQ(Order(), QStringList({"a", "c", "b", "d"}));

  TDisplaySettings withoutShipping;
  withoutShipping.PriceWithShip = false;
  Model.SetDisplaySettings(withoutShipping);
  Model.SetSortColumn(C::Price, true);
  Model.SortNow();
  // Without shipping a counts 10, so the order is d 5, a 10, b 14, c 14.5.
  EXPECT_EQ(Order(), QStringList({"d", "a", "b", "c"}));

  Model.HeaderClick(C::Left);  // a new column starts ascending
  EXPECT_TRUE(Model.SortAscending());
  // Time left sorts by end: d 10, c 20, a 30, b 40 minutes.
  EXPECT_EQ(Order(), QStringList({"d", "c", "a", "b"}));
}

TEST_F(ItemListModel, SortKeysOfNumbersTextsAndCategories) {
  struct Case {
    int Column;
    QStringList Ascending;
  };
  Add("100", "21")->Title = QStringLiteral("beta");
  Add("", "x")->Title = QStringLiteral("Alpha");     // empty number counts 0, category 0
  Add("abc", "3")->Title = QStringLiteral("gamma");  // not a number: -1
  Add("5", "")->Title = QStringLiteral("ALPHA");     // same title as "": earlier end decides
  // Subject is the item the row points at, so changing its end time after adding changes the
  // tie-breaking key directly.
  Model.RowOf("5")->Subject->EndTime = Now.addSecs(-60);
  const Case cases[] = {
      {C::Number, {"abc", "", "5", "100"}},
      {C::Title, {"5", "", "100", "abc"}},
      {C::Category, {"5", "", "abc", "100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Column);
    Model.SetSortColumn(c.Column, true);
    Model.SortNow();
    EXPECT_EQ(Order(), c.Ascending);
  }
}

TEST_F(ItemListModel, GroupsSortByTheirListingCountAndKeepTheirPlaces) {
  Model.SetListMode(M::TListMode::ByCategory);
  for (const char* id : {"a1", "a2", "a3"})
    Add(id, "21");
  Add("loose", "");
  for (const char* id : {"b1", "b2", "b3", "b4", "b5"})
    Add(id, "111");
  EXPECT_EQ(Order(),
            QStringList({"[Technik > Kameras]", "loose", "[Sammeln > Figuren > Star Wars]"}));
  // A group's time-left cell shows how many listings it holds.
  EXPECT_EQ(Text(QModelIndex(), 2, C::Left), QStringLiteral("(5 items)"));

  Model.SetSortColumn(C::Title, true);
  Model.SortNow();
  // Groups trade places among themselves; the loose listing stays between.
  EXPECT_EQ(Order(),
            QStringList({"[Sammeln > Figuren > Star Wars]", "loose", "[Technik > Kameras]"}));
  Model.SetSortColumn(C::Title, false);
  Model.SortNow();
  EXPECT_EQ(Order(),
            QStringList({"[Technik > Kameras]", "loose", "[Sammeln > Figuren > Star Wars]"}));
  // Inside a group the children follow the sort too: descending by title gives b5 down to b1.
  EXPECT_EQ(Order(Model.index(2, 0)), QStringList({"b5", "b4", "b3", "b2", "b1"}));
}

TEST_F(ItemListModel, ListModesRegroupAndLeaveNoStrayGroupRows) {
  TListedItemIDs store;
  store.AddListed(QByteArray("3"));
  Model.UseListedStore(&store);
  Add("1", "111");
  Add("2", "21");
  Add("3", "11");
  Add("4", "999");  // not in the tree
  Add("5", "");

  Model.SetListMode(M::TListMode::ByCategoryPath);
  // Listings whose category is unknown (999) or empty stay at the top level, after the groups.
  EXPECT_EQ(Order(), QStringList({"[Sammeln]", "[Technik]", "4", "5"}));
  const QModelIndex sammeln = Model.index(0, 0);
  EXPECT_EQ(Order(sammeln), QStringList({"[Figuren]"}));
  const QModelIndex figuren = Model.index(0, 0, sammeln);
  // Item 3 has category 11, so it sits in Figuren beside the Star Wars subgroup.
  EXPECT_EQ(Order(figuren), QStringList({"[Star Wars]", "3"}));
  // CountItems counts the listings under a group at every depth: items 1 and 3 under Sammeln.
  EXPECT_EQ(Model.CountItems(Model.RowAt(sammeln)), 2);
  EXPECT_EQ(Text(QModelIndex(), 0, C::Left), QStringLiteral("(2 items)"));
  // A group row has no price, so its price cell is empty.
  EXPECT_EQ(Text(QModelIndex(), 0, C::Price), QString());

  Model.SetListMode(M::TListMode::ByCategory);  // rebuilt, not stacked on the old groups
  // By category there is one group per full path: 999 goes under "Unknown", and the empty category
  // stays loose.
  EXPECT_EQ(Order(), QStringList({"[Sammeln > Figuren > Star Wars]", "[Sammeln > Figuren]",
                                  "[Technik > Kameras]", "[Unknown]", "5"}));
  // Four groups exactly show that the path-mode groups were dropped before regrouping.
  EXPECT_EQ(GroupRows(), 4);

  Model.SetListMode(M::TListMode::ByListed);
  EXPECT_EQ(Order(), QStringList({"[New items]", "[Listed before]"}));
  // The second group holds item 3, the one the store already knew.
  EXPECT_EQ(Order(Model.index(1, 0)), QStringList({"3"}));

  Model.SetListMode(M::TListMode::Flat);
  EXPECT_EQ(GroupRows(), 0);
  EXPECT_EQ(Model.rowCount(), 5);
  EXPECT_EQ(Model.ShownCount(), 5);
  for (int r = 0; r < Model.rowCount(); ++r)
    EXPECT_FALSE(Model.hasChildren(Model.index(r, 0)));

  // New listings go straight into their groups.
  Model.SetListMode(M::TListMode::ByCategoryPath);
  Add("6", "21");
  // Technik is top row 1 and Kameras its first child; 6 is appended after 2, already there.
  EXPECT_EQ(Order(Model.index(0, 0, Model.index(1, 0))), QStringList({"2", "6"}));
}

// The filter on the model: rows hidden, highlighted and framed by the
// rules, new rows filtered as they come (and still grouped), switched off
// all shown again.
TEST_F(ItemListModel, TheFilterHidesHighlightsAndFollowsNewRows) {
  Add("1", "111")->Title = QStringLiteral("Old lamp");
  Add("2", "21")->Seller.UserID = QStringLiteral("hans");
  Add("3", "21")->Title = QStringLiteral("Camera lamps");
  QSignalSpy changes(&Model, &M::FilterChanged);
  // Title "lamp" is a whole word, so it hides "Old lamp" but not "Camera lamps"; "!" highlights
  // seller hans; the category rule tests the category path against star*.
  Model.SetFilterRules({"title = lamp", "SELLER ! hans", "Category = star*"}, TFilterMode::Rules);
  // Rules set while the filter is off change no row and send no signal; switching it on sends
  // exactly one.
  EXPECT_EQ(changes.count(), 0);  // not active yet
  Model.SetFilterActive(true);
  EXPECT_EQ(changes.count(), 1);
  const auto hidden = [&](const char* id) {
    return Model.FindRow(id).data(M::HiddenRole).toBool();
  };
  EXPECT_TRUE(hidden("1"));
  EXPECT_FALSE(hidden("2"));
  EXPECT_FALSE(hidden("3"));
  EXPECT_EQ(Model.FindRow("2").data(M::TextColorRole).toUInt(), M::kHighlightColor);
  EXPECT_EQ(Model.FindRow("2", C::Seller).data(M::FrameColorRole).toUInt(), M::kFilterFrameColor);
  EXPECT_EQ(Model.HiddenCount(), 1);

  // A new row is filtered on arrival and still goes into its group; the
  // category rule tests the category's path.
  Model.SetListMode(M::TListMode::ByCategory);
  // "Yoda" matches no title rule; it is hidden by star* on the path Sammeln > Figuren > Star Wars.
  Add("4", "111")->Title = QStringLiteral("Yoda");
  EXPECT_TRUE(hidden("4"));
  EXPECT_EQ(Model.FindRow("4").parent().siblingAtColumn(C::Title).data().toString(),
            QStringLiteral("Sammeln > Figuren > Star Wars"));
  EXPECT_EQ(Model.HiddenCount(), 2);

  // Restrictive mode: only matches stay.
  Model.SetFilterRules({"Title = lamp*"}, TFilterMode::Restrictive);
  // New rules while the filter is active are applied at once and signalled once.
  EXPECT_EQ(changes.count(), 2);
  EXPECT_FALSE(hidden("1"));
  // In restrictive mode, lamp* keeps 1 and 3 and hides 2, whose title has no lamp.
  EXPECT_TRUE(hidden("2"));
  EXPECT_FALSE(hidden("3"));

  // Switching off clears both hidden flags and highlight colours.
  Model.SetFilterActive(false);
  for (const char* id : {"1", "2", "3", "4"}) {
    EXPECT_FALSE(hidden(id)) << id;
    EXPECT_FALSE(Model.FindRow(id).data(M::TextColorRole).isValid()) << id;
  }
  EXPECT_EQ(Model.HiddenCount(), 0);
}

// A pass in slices: rows change slice by slice, views hear of it once at the
// end; a removal midway starts it over, a clear ends it.
TEST_F(ItemListModel, AFilterPassInSlicesSurvivesRemovalsAndClears) {
  for (int i = 0; i < 10; ++i)
    Add(QByteArray::number(i + 1))->Title = i % 2 ? QStringLiteral("red") : QStringLiteral("blue");
  QSignalSpy changes(&Model, &M::FilterChanged);
  Model.SetFilterRules({"Title = red"}, TFilterMode::Restrictive);
  // In steps, switching on only starts a pass; rows change only as FilterStep runs.
  Model.SetFilterActive(true, M::TFilterApply::InSteps);
  EXPECT_TRUE(Model.FilterPassRunning());
  EXPECT_EQ(Model.HiddenCount(), 0);  // nothing done yet
  Model.FilterStep();                 // the first slice of 20 000 takes all ten
  EXPECT_FALSE(Model.FilterPassRunning());
  // Restrictive "red" hides the five blue rows.
  EXPECT_EQ(Model.HiddenCount(), 5);
  EXPECT_EQ(changes.count(), 1);

  Model.SetFilterRules({"Title = blue"}, TFilterMode::Restrictive);  // at once
  // Now the five red rows are hidden instead, which is again five.
  EXPECT_EQ(Model.HiddenCount(), 5);
  Model.ReapplyFilterInSteps(3);
  // With slices of 3 the first step cannot finish all ten rows; FilterStep returns false while the
  // pass still has rows left.
  EXPECT_FALSE(Model.FilterStep());
  ASSERT_TRUE(Model.RemoveItem("2"));  // a row of the pass goes
  // "red blue" holds the whole word blue, so row 11 is kept.
  Add("11")->Title = QStringLiteral("red blue");
  while (!Model.FilterStep()) {
  }
  // After 2 is removed, the red rows 4, 6, 8 and 10 are hidden, which makes 4.
  EXPECT_EQ(Model.HiddenCount(), 4);  // 1..10 without 2: 4 red hidden; 11 kept
  EXPECT_FALSE(Model.FindRow("11").data(M::HiddenRole).toBool());

  Model.ReapplyFilterInSteps(3);
  Model.FilterStep();
  Model.Clear();
  EXPECT_FALSE(Model.FilterPassRunning());
  // With no pass running, FilterStep returns true at once.
  EXPECT_TRUE(Model.FilterStep());
}

TEST_F(ItemListModel, RuleColumnsAreNamedByTheirCaptions) {
  EXPECT_EQ(Model.ColumnOfCaption(QStringLiteral("TITLE")), C::Title);
  // Location and LocationInfo share a caption (see the header test); a rule naming it gets
  // Location.
  EXPECT_EQ(Model.ColumnOfCaption(QStringLiteral("Location")), C::Location);  // the one with text
  EXPECT_EQ(Model.ColumnOfCaption(QStringLiteral("Category")), C::Category);
  EXPECT_EQ(Model.ColumnOfCaption(QStringLiteral("Colour")), -1);
}

TEST_F(ItemListModel, RemoveAndClearForgetTheNumbersAndEmptyGroups) {
  Model.SetListMode(M::TListMode::ByCategory);
  Add("1", "21");
  Add("2", "21");
  Add("3", "111");
  ASSERT_TRUE(Model.RemoveItem("1"));
  EXPECT_FALSE(Model.IsShown("1"));
  // Removing a number that is not shown returns false.
  EXPECT_FALSE(Model.RemoveItem("1"));
  Add("1", "21");  // may come back once removed
  // The number may come back after removal; it is appended to the end of its group.
  EXPECT_EQ(Order(Model.index(0, 0)), QStringList({"2", "1"}));

  ASSERT_TRUE(Model.RemoveItem("3"));  // the last of its group: the group goes too
  EXPECT_EQ(Order(), QStringList({"[Technik > Kameras]"}));
  // Removing a group row takes its listings with it, and the shown count drops to 0.
  ASSERT_TRUE(Model.RemoveItem(Model.RowAt(Model.index(0, 0))));  // a whole group
  EXPECT_EQ(Model.rowCount(), 0);
  EXPECT_EQ(Model.ShownCount(), 0);

  Add("4", "21");
  Add("5");
  Model.Clear();
  EXPECT_EQ(Model.rowCount(), 0);
  EXPECT_EQ(Model.ShownCount(), 0);
  // Clear forgets the old groups, so the same category makes a new group.
  Add("4", "21");  // a fresh group after Clear
  EXPECT_EQ(Order(), QStringList({"[Technik > Kameras]"}));
}

TEST_F(ItemListModel, SortingKeepsSelectionsOnTheirRows) {
  Add("a", {}, 30000);
  Add("b", {}, 10000);
  Add("c", {}, 20000);
  const QPersistentModelIndex a(Model.FindRow("a", C::Seller));
  Model.SetSortColumn(C::Price, true);
  Model.SortNow();
  ASSERT_TRUE(a.isValid());
  // The persistent index follows row a: at price 3 it is the highest, so it moves to row 2 and
  // keeps its column.
  EXPECT_EQ(a.row(), 2);
  EXPECT_EQ(a.column(), int(C::Seller));
  EXPECT_EQ(Model.ItemAt(a)->ItemID(), "a");
}

TEST_F(ItemListModel, StaysConsistentUnderTheModelTester) {
  // Fatal mode aborts the test at the first inconsistency between the model's signals and its
  // rows.
  QAbstractItemModelTester tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const char* categories[] = {"111", "11", "21", "", "999", "2"};
  for (int i = 0; i < 60; ++i)
    Add(QByteArray::number(i), categories[i % 6], 10000 * (i % 7), i % 11);
  int removed = 0;
  for (int mode : {2, 1, 3, 2, 0, 2}) {
    Model.SetListMode(M::TListMode(mode));
    // Mode 2 comes up three times, so "102" is added three times; the repeats are ignored.
    Add(QByteArray::number(100 + mode), categories[mode]);
    for (int column : {int(C::Price), int(C::Title), int(C::Left)}) {
      Model.HeaderClick(column);
      // Two clicks on a column sort it ascending, then descending.
      Model.HeaderClick(column);
    }
    // The numbers removed are 7, 14, up to 42, all among the first 60, so each removal must
    // succeed.
    ASSERT_TRUE(Model.RemoveItem(QByteArray::number(++removed * 7)));
  }
  Model.SetListMode(M::TListMode::ByCategoryPath);
  Model.RemoveItem(Model.RowAt(Model.index(0, 0)));
  Model.Clear();
  Add("x", "21");
  EXPECT_EQ(Model.rowCount(), 1);
}

// The watch list's additions: check boxes in the title column, folders as a
// second reason to leave rows out, and its own colours without stripes.
TEST_F(ItemListModel, CheckBoxesFoldersAndTheWatchListsLook) {
  QAbstractItemModelTester tester(&Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (const char* id : {"1", "2", "3", "4"})
    Add(id);
  const QModelIndex title = Model.FindRow("2", C::Title);
  EXPECT_FALSE(Model.flags(title) & Qt::ItemIsUserCheckable);
  // Until SetCheckable is called, cells are not checkable and setting a check state is refused.
  EXPECT_FALSE(Model.setData(title, Qt::Checked, Qt::CheckStateRole));
  Model.SetCheckable(true);
  EXPECT_TRUE(Model.flags(Model.FindRow("2", C::Title)) & Qt::ItemIsUserCheckable);
  // Only the title column takes a check box.
  EXPECT_FALSE(Model.flags(Model.FindRow("2", C::Seller)) & Qt::ItemIsUserCheckable);
  QSignalSpy checks(&Model, &M::CheckChanged);
  for (const char* id : {"2", "3", "4"})
    EXPECT_TRUE(Model.setData(Model.FindRow(id, C::Title), Qt::Checked, Qt::CheckStateRole));
  // Each accepted check sends one CheckChanged.
  EXPECT_EQ(checks.count(), 3);
  EXPECT_EQ(Model.FindRow("3", C::Title).data(Qt::CheckStateRole).toInt(), Qt::Checked);

  // A folder leaves 3 out: it keeps its check but no longer counts, and the
  // views hear of it once.
  QSignalSpy filtered(&Model, &M::FilterChanged);
  const auto changed = Model.ApplyFolderVisibility(
      [](const TItemListRow& row) { return row.Subject->ItemID() != "3"; });
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(filtered.count(), 1);
  EXPECT_TRUE(Model.FindRow("3").data(M::HiddenRole).toBool());
  QStringList checked;
  // Checked rows that are hidden are left out, though their Checked flag stays set.
  for (const TItemListRow* row : Model.CheckedRows())
    checked << QString::fromLatin1(row->Subject->ItemID());
  EXPECT_EQ(checked, QStringList({"2", "4"}));
  EXPECT_TRUE(Model.RowOf("3")->Checked);
  // The same folder again changes nothing and says nothing.
  Model.ApplyFolderVisibility([](const TItemListRow& row) { return row.Subject->ItemID() != "3"; });
  EXPECT_EQ(filtered.count(), 1);
  // A filter and a folder together: shown only when neither hides it.
  Model.SetFilterRules({"title = Listing 4"}, TFilterMode::Rules);
  Model.SetFilterActive(true);
  Model.ApplyFolderVisibility([](const TItemListRow&) { return true; });
  EXPECT_FALSE(Model.FindRow("3").data(M::HiddenRole).toBool());
  EXPECT_TRUE(Model.FindRow("4").data(M::HiddenRole).toBool());

  // The watch list's look: its answers win, an invalid one keeps the list's
  // rule for text, and backgrounds have no stripes.
  Model.StyleOverride = [](const TItemListRow& row, int column, int role) -> QVariant {
    if (row.Subject->ItemID() == "1" && role == M::TextColorRole) return 0xFF808080u;
    if (row.Subject->ItemID() == "1" && role == M::BackgroundColorRole) return 0xFFAAFF99u;
    if (role == M::ImageIndexRole && column == C::Title) return 5;
    return QVariant();
  };
  EXPECT_EQ(Model.FindRow("1").data(M::TextColorRole).toUInt(), 0xFF808080u);
  EXPECT_EQ(Model.FindRow("1").data(M::BackgroundColorRole).toUInt(), 0xFFAAFF99u);
  // Row "2" sits at row 1, where the list would normally stripe; with the override set there is no
  // stripe.
  EXPECT_FALSE(Model.FindRow("2").data(M::BackgroundColorRole).isValid());  // row 1: no stripe
  EXPECT_EQ(Model.FindRow("2", C::Title).data(M::ImageIndexRole).toInt(), 5);
  // The override gives an image index only for the title column, so the picture column's index
  // stays invalid.
  EXPECT_EQ(Model.FindRow("2", C::Picture).data(M::ImageIndexRole), QVariant());
}

TEST_F(ItemListModel, ColumnsSaveAndLoadAndSurviveBrokenSettings) {
  Model.Columns().Columns[C::Title].Width = 321;
  Model.Columns().MoveTo(C::Seller, 0);
  Model.Columns().Columns[C::Price].Visible = false;
  Model.SetSortColumn(C::Price, false);
  TIniFile ini;
  Model.SaveColumns(ini);
  // Settings go under "ItemList" as "<column>.Width" and "<column>.Visible", with SortColumn as a
  // number; Title is column 1 and Price column 3.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ItemList"), QStringLiteral("1.Width"), 0), 321);
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("ItemList"), QStringLiteral("3.Visible"), true));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ItemList"), QStringLiteral("SortColumn"), 0), 3);

  M other;
  // A fresh model reads width, order, visibility and sort back from the same file.
  other.LoadColumns(ini);
  EXPECT_EQ(other.Columns().Columns[C::Title].Width, 321);
  EXPECT_EQ(other.Columns().DisplayOrder()[0], int(C::Seller));
  EXPECT_FALSE(other.Columns().Columns[C::Price].Visible);
  EXPECT_EQ(other.SortColumn(), int(C::Price));
  EXPECT_FALSE(other.SortAscending());

  // A column shown by the user is shown again, though it starts hidden; junk
  // is tamed.
  TIniFile broken;
  broken.LoadFromText(
      "[ItemList]\n0.Visible=1\n1.Width=-50\n2.Width=999999\n13.Width=400\n"
      "5.Position=0\n9.Position=0\n4.Position=77\nSortColumn=99\n");
  M tamed;
  tamed.LoadColumns(broken);
  const TItemListColumns& c = tamed.Columns();
  EXPECT_TRUE(c.Columns[C::Number].Visible);
  // Widths are kept between 10 and 4000.
  EXPECT_GE(c.Columns[C::Title].Width, 10);
  EXPECT_LE(c.Columns[C::Bids].Width, 4000);
  EXPECT_EQ(c.Columns[C::Picture].Width, 50);
  QList<int> positions;
  // Whatever positions the file gives, each position from 0 to kCount - 1 ends up used exactly
  // once.
  for (const auto& col : c.Columns)
    positions << col.Position;
  std::sort(positions.begin(), positions.end());
  for (int p = 0; p < C::kCount; ++p)
    EXPECT_EQ(positions[p], p);
  EXPECT_EQ(c.DisplayOrder().back(), int(C::BuyItNow));
  // An out-of-range sort column falls back to time left, ascending.
  EXPECT_EQ(tamed.SortColumn(), int(C::Left));
  EXPECT_TRUE(tamed.SortAscending());
}

TEST_F(ItemListModel, HeaderShowsTranslatedCaptionsAndHints) {
  // There are 17 columns, with captions and tooltips taken from the language table loaded in
  // SetUp.
  EXPECT_EQ(Model.columnCount(), 17);
  EXPECT_EQ(Model.headerData(C::Title, Qt::Horizontal).toString(), QStringLiteral("Title"));
  EXPECT_EQ(Model.headerData(C::Left, Qt::Horizontal, Qt::ToolTipRole).toString(),
            QStringLiteral("Time left until the listing ends"));
  EXPECT_EQ(Model.headerData(C::LocationInfo, Qt::Horizontal).toString(),
            Model.headerData(C::Location, Qt::Horizontal).toString());
}

TEST(CategoryLookup, FormatsPathsAndKnowsNothingByDefault) {
  TFakeTree tree;
  // The full path is joined root first with " > ".
  EXPECT_EQ(tree.CategoryCaption(77, "111"), QStringLiteral("Sammeln > Figuren > Star Wars"));
  // Two levels, leaf first, joined with " < ": "Star Wars < Figuren".
  EXPECT_EQ(tree.FormatPath(77, "111", QString(), 2, true), QStringLiteral("Star Wars < Figuren"));
  EXPECT_EQ(tree.FormatPath(77, "111", QString(), 1, false), QStringLiteral("Sammeln"));
  // A separator can be given; a depth of 0 takes every level.
  EXPECT_EQ(tree.FormatPath(77, "11", QStringLiteral("/"), 0, false),
            QStringLiteral("Sammeln/Figuren"));
  // An unknown id gives no value at all, not an empty string.
  EXPECT_FALSE(tree.FormatPath(77, "404", QString(), 0, false).has_value());
  // Before a lookup is installed, the current one knows no category.
  EXPECT_FALSE(TCategoryLookup::Current().FormatPath(77, "111", QString(), 0, false).has_value());
  TCategoryLookup::SetCurrent(&tree);
  EXPECT_TRUE(TCategoryLookup::Current().FormatPath(77, "111", QString(), 0, false).has_value());
  // Reset, so that the fake tree, which belongs to this test, is not left installed afterwards.
  TCategoryLookup::SetCurrent(nullptr);
}

}  // namespace
