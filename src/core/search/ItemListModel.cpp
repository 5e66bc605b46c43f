/*
 * A tree model of listing rows, flat or under group rows by category, category path or listed
 * state. Each row is owned by a unique_ptr in FTop or in its group's Children and keeps its Parent
 * and its Row index, which must equal its slot; Insert, Renumber and Contains keep and check that.
 * FShown maps an item id to its row, and FCategoryGroups and FCaptionGroups map group keys to
 * group rows; Forget removes entries as rows leave. Filtering runs through TItemListFilter either
 * in one go or in timer-driven steps, and SortNow reorders every level in place under a layout
 * change. The internal pointer of every model index is its row.
 */
#include "core/search/ItemListModel.h"

#include <QMimeData>
#include <QTimer>
#include <algorithm>

#include "core/app/Clock.h"
#include "core/search/ItemListTexts.h"
#include "core/search/ListedItemIDs.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/Site.h"

namespace {

using C = TItemListColumns;

// Date-times compare by their wall-clock value, as the listing shows them.
// Asking the time zone for every comparison would make sorting a large list
// crawl; an unset time sorts before every real one.
qint64 MomentKey(const QDateTime& t) {
  // The key takes the date and clock reading only: two times with the same date and reading
  // compare equal whatever their offsets.
  if (!t.isValid()) return 0;
  return t.date().toJulianDay() * 86400000LL + t.time().msecsSinceStartOfDay();
}

// Example: for the Number column " 123" gives 123, "" gives 0 and "abc" gives -1, so unparsable
// ids sort before empty ones.
qint64 NumberKey(const QByteArray& text, qint64 empty, qint64 invalid) {
  if (text.isEmpty()) return empty;
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? v : invalid;
}

// These columns sort by text; every other column sorts by number.
bool IsTextColumn(int column) {
  switch (column) {
    case C::Title:
    case C::LocationInfo:
    case C::Seller:
    case C::HighBidder:
    case C::Location:
      return true;
    default:
      return false;
  }
}

// The sort key of a listing for a column: a number, or a text compared
// without regard to letter case.
const QString kNoText;

// Text points into the item, or into a folded copy while sorting, and owns nothing; End breaks
// ties between equal keys.
struct TSortKey {
  qint64 Number = 0;
  const QString* Text = &kNoText;
  qint64 End = 0;
};

TSortKey KeyOf(const TSimpleItem& item, int column, bool withShip) {
  TSortKey key;
  key.End = MomentKey(item.EndTime);
  switch (column) {
    case C::Number:
      key.Number = NumberKey(item.ItemID(), 0, -1);
      break;
    case C::Title:
      key.Text = &item.Title;
      break;
    case C::Bids:
      key.Number = item.BidCount;
      break;
    case C::Price:
      // With PriceWithShip on, a price of 1000 and shipping of 450 sort as 1450.
      key.Number = item.CurrentPrice + (withShip ? item.ShippingServiceCost : 0);
      break;
    case C::BuyItNow:
      key.Number = item.BuyItNowPrice + (withShip ? item.ShippingServiceCost : 0);
      break;
    case C::Shipping:
      key.Number = item.ShippingServiceCost;
      break;
    case C::Seller:
      key.Text = &item.Seller.UserID;
      break;
    case C::HighBidder:
      key.Text = &item.HighBidder.UserID;
      break;
    case C::LocationInfo:
    case C::Location:
      key.Text = &item.Location;
      break;
    case C::Picture:
      key.Number = item.HasPicture() ? 1 : 0;
      break;
    case C::State:
      key.Number = int(item.Condition);
      break;
    case C::Listed:
      key.Number = MomentKey(item.StartTime);
      break;
    case C::Category:
      key.Number = NumberKey(item.PrimaryCategoryID, 0, 0);
      break;
    default:  // the time columns, and those without a key of their own: end time
      key.Number = key.End;
      break;
  }
  return key;
}

int Sign(qint64 v) {
  return (v > 0) - (v < 0);
}

// Returns -1, 0 or 1; equal keys fall back to end time, so equal prices order by which ends first.
int CompareKeys(const TSortKey& a, const TSortKey& b, bool text,
                Qt::CaseSensitivity cs = Qt::CaseInsensitive) {
  int r = text ? Sign(QString::compare(*a.Text, *b.Text, cs)) : Sign(a.Number - b.Number);
  if (r == 0) r = Sign(a.End - b.End);
  return r;
}

}  // namespace

// An interval of 0 runs one filter step each time the event loop comes round, so a long pass
// leaves the interface responsive.
TItemListModel::TItemListModel(QObject* parent) : QAbstractItemModel(parent) {
  FPassTimer = new QTimer(this);
  FPassTimer->setInterval(0);
  connect(FPassTimer, &QTimer::timeout, this, [this] { FilterStep(); });
}

TItemListModel::~TItemListModel() = default;

void TItemListModel::SetDisplaySettings(const TDisplaySettings& display) {
  if (display == FDisplay) return;
  FDisplay = display;
  // Every level of rows repaints: prices, days and bold type may all change.
  std::function<void(const TRows&)> repaint = [&](const TRows& rows) {
    if (rows.empty()) return;
    Q_EMIT dataChanged(IndexOfRow(rows.front().get(), 0),
                       IndexOfRow(rows.back().get(), columnCount() - 1));
    for (const auto& r : rows)
      if (r->Group) repaint(r->Group->Children);
  };
  repaint(FTop);
}

void TItemListModel::UseListedStore(TListedItemIDs* store) {
  // A null store turns both callbacks off, so new rows count as not listed before and nothing is
  // recorded.
  if (!store) {
    IsListed = nullptr;
    AddListed = nullptr;
    return;
  }
  IsListed = [store](const QByteArray& id) { return store->IsListed(id); };
  AddListed = [store](const QByteArray& id) { store->AddListed(id); };
}

void TItemListModel::SetCategoryLookup(const TCategoryLookup* lookup) {
  // Cached paths came from the previous lookup, so they are dropped with it.
  FLookup = lookup;
  FPathCache.clear();
}

// --- tree plumbing ---

TItemListModel::TRows& TItemListModel::Children(TItemListRow* parent) {
  // A non-null parent must be a group row: its Group is dereferenced.
  return parent ? parent->Group->Children : FTop;
}

const TItemListModel::TRows& TItemListModel::Children(const TItemListRow* parent) const {
  return parent ? parent->Group->Children : FTop;
}

// Row must match the slot after any erase or reorder; rows before from are already right.
void TItemListModel::Renumber(TRows& rows, size_t from) {
  for (size_t i = from; i < rows.size(); ++i)
    rows[i]->Row = int(i);
}

// Always appends at the end of the parent's children; notify is false inside a model reset, where
// begin/endInsertRows must not be called.
TItemListRow* TItemListModel::Insert(TItemListRow* parent, std::unique_ptr<TItemListRow> row,
                                     bool notify) {
  TRows& rows = Children(parent);
  const int pos = int(rows.size());
  if (notify) beginInsertRows(IndexOfRow(parent), pos, pos);
  row->Parent = parent;
  row->Row = pos;
  TItemListRow* raw = row.get();
  rows.push_back(std::move(row));
  if (notify) endInsertRows();
  return raw;
}

bool TItemListModel::Contains(const TItemListRow* row) const {
  // Walks up to the top, checking at each level that the slot Row names really holds this row;
  // nullptr gives false.
  for (const TItemListRow* r = row; r; r = r->Parent) {
    const TRows& siblings = Children(r->Parent);
    if (r->Row < 0 || size_t(r->Row) >= siblings.size() || siblings[size_t(r->Row)].get() != r)
      return false;
  }
  return row != nullptr;
}

QModelIndex TItemListModel::IndexOfRow(const TItemListRow* row, int column) const {
  if (!row || !C::IsValid(column)) return QModelIndex();
  return createIndex(row->Row, column, const_cast<TItemListRow*>(row));
}

// Indexes of another model are rejected, since their internal pointer is not a row of this tree.
TItemListRow* TItemListModel::RowAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return static_cast<TItemListRow*>(index.internalPointer());
}

TSimpleItem* TItemListModel::ItemAt(const QModelIndex& index) const {
  const TItemListRow* row = RowAt(index);
  return row && row->IsListing() ? row->Subject : nullptr;
}

// Depth-first, a group before its children.
void TItemListModel::ForEachRow(const std::function<void(TItemListRow& row)>& visit) const {
  std::function<void(const TRows&)> walk = [&](const TRows& rows) {
    for (const auto& r : rows) {
      visit(*r);
      if (r->Group) walk(r->Group->Children);
    }
  };
  walk(FTop);
}

// --- rows ---

void TItemListModel::AddItem(TSimpleItem* item) {
  if (!item) return;
  const QByteArray id = item->ItemID();
  // A listing whose id is already shown is ignored.
  if (FShown.contains(id)) return;

  auto row = std::make_unique<TItemListRow>();
  row->Kind = TItemListRow::Listing;
  row->Subject = item;
  row->ListedBefore = IsListed && IsListed(id);
  TItemListRow* raw = row.get();
  FShown.insert(id, raw);
  // Filtered before it is inserted, so a view sees it hidden or shown at once;
  // a filtered row still goes into its group.
  if (FFilterActive) ApplyFilterToRow(*raw, QuarnClock::NowEBayOrLocal());
  // In a grouped mode the group is found or made (announced to views) before the row goes in.
  Insert(FListMode != TListMode::Flat ? GroupFor(*raw, true) : nullptr, std::move(row), true);
  // The id is recorded only after its own ListedBefore was read, so it shows as new this time and
  // as listed before in later searches.
  if (!raw->ListedBefore && AddListed) AddListed(id);
  // true: the new row was appended, not put at its sorted place; SortNow sends false.
  Q_EMIT OnSortStateChange(true);
}

QModelIndex TItemListModel::FindRow(const QByteArray& itemID, int column) const {
  return IndexOfRow(RowOf(itemID), column);
}

TItemListRow* TItemListModel::RowOf(const QByteArray& itemID) const {
  TItemListRow* row = FShown.value(itemID, nullptr);
  // The row counts only if its item still carries the id it was filed under.
  return row && row->Subject && row->Subject->ItemID() == itemID ? row : nullptr;
}

int TItemListModel::CountItems(const TItemListRow* row) const {
  // A listing counts 0; nullptr counts the whole list; group rows themselves are not counted.
  if (row && row->IsListing()) return 0;
  int count = 0;
  for (const auto& child : Children(row))
    count += child->IsListing() ? 1 : CountItems(child.get());
  return count;
}

// Map entries are removed only when they point at this very row, so an entry already taken over by
// another row survives.
void TItemListModel::Forget(const TItemListRow& row) {
  if (row.IsListing()) {
    if (row.Hidden) --FHiddenCount;
    if (row.Subject) {
      auto it = FShown.find(row.Subject->ItemID());
      if (it != FShown.end() && it.value() == &row) FShown.erase(it);
    }
    return;
  }
  if (row.Kind == TItemListRow::CategoryGroup) {
    auto it = FCategoryGroups.find(row.Group->CategoryID);
    if (it != FCategoryGroups.end() && it.value() == &row) FCategoryGroups.erase(it);
  } else {
    auto it = FCaptionGroups.find(row.Group->Caption);
    if (it != FCaptionGroups.end() && it.value() == &row) FCaptionGroups.erase(it);
  }
  for (const auto& child : row.Group->Children)
    Forget(*child);
}

bool TItemListModel::RemoveItem(TItemListRow* row) {
  // A pointer to a row that is no longer in the tree is refused.
  if (!Contains(row)) return false;
  // A running pass holds the rows it has still to filter: start it over.
  if (FilterPassRunning()) FPassRestart = true;
  // A group that loses its last listing would linger as an empty header.
  while (row->Parent && row->Parent->ChildCount() == 1)
    row = row->Parent;
  // The maps are cleaned before erase destroys the rows they point at.
  Forget(*row);
  TItemListRow* parent = row->Parent;
  TRows& siblings = Children(parent);
  const int pos = row->Row;
  beginRemoveRows(IndexOfRow(parent), pos, pos);
  siblings.erase(siblings.begin() + pos);
  Renumber(siblings, size_t(pos));
  endRemoveRows();
  return true;
}

void TItemListModel::Clear() {
  // The pass holds raw pointers into the tree, so it stops before the rows are destroyed.
  CancelFilterPass();
  beginResetModel();
  FTop.clear();
  FShown.clear();
  FCategoryGroups.clear();
  FCaptionGroups.clear();
  FPathCache.clear();
  FHiddenCount = 0;
  endResetModel();
}

void TItemListModel::ItemChanged(const QByteArray& itemID) {
  const QModelIndex first = FindRow(itemID, 0);
  if (first.isValid()) Q_EMIT dataChanged(first, first.siblingAtColumn(C::kCount - 1));
}

void TItemListModel::SetRowFilterState(TItemListRow* row, quint32 textColor, int filterColumn) {
  if (!row) return;
  row->TextColor = textColor;
  row->FilterColumn = filterColumn;
  const QModelIndex first = IndexOfRow(row, 0);
  Q_EMIT dataChanged(first, first.siblingAtColumn(C::kCount - 1));
}

// --- filter ---

int TItemListModel::ColumnOfCaption(const QString& caption) const {
  for (int c = 0; c < C::kCount; ++c) {
    // These two columns are skipped so a rule naming their caption matches none of them.
    if (c == C::Dest || c == C::LocationInfo) continue;  // never show a text
    if (TItemListTexts::Lang(C::Def(c).CaptionKey).compare(caption, Qt::CaseInsensitive) == 0)
      return c;
  }
  return -1;
}

QString TItemListModel::FilterTextAt(const TItemListRow& row, int column,
                                     const QDateTime& now) const {
  // The category column is matched by its caption, not its id.
  if (column == C::Category && row.Subject)
    return FLookup ? FLookup->CategoryCaption(SiteOf(*row.Subject), row.Subject->PrimaryCategoryID)
                   : TCategoryLookup::Current().CategoryCaption(SiteOf(*row.Subject),
                                                                row.Subject->PrimaryCategoryID);
  return CellTextAt(row, column, now);
}

void TItemListModel::ApplyFilterToRow(TItemListRow& row, const QDateTime& now) {
  // Group rows and rows without an id keep their state.
  if (!row.IsListing() || !row.Subject || row.Subject->ItemID().isEmpty()) return;
  const TFilterOutcome outcome =
      FFilter.Apply([&](int column) { return FilterTextAt(row, column, now); });
  row.TextColor = outcome.Highlight ? kHighlightColor : 0;
  row.FilterColumn = outcome.FilterColumn;
  // The count changes only when the row's state flips: a row hidden before and hidden again leaves
  // it as it is.
  if (row.Hidden != !outcome.Visible) FHiddenCount += outcome.Visible ? -1 : 1;
  row.Hidden = !outcome.Visible;
}

void TItemListModel::ResetFilterOfRow(TItemListRow& row) {
  if (!row.IsListing()) return;
  row.TextColor = 0;
  row.FilterColumn = -1;
  row.Hidden = false;
}

void TItemListModel::SetFilterRules(const QStringList& lines, TFilterMode mode,
                                    TFilterApply apply) {
  // Unchanged rules do nothing; with the filter off the rules are only stored, to be applied when
  // it is switched on.
  if (lines == FFilter.Lines() && mode == FFilter.Mode()) return;
  FFilter.SetRules(lines, mode,
                   [this](const QString& caption) { return ColumnOfCaption(caption); });
  if (!FFilterActive) return;
  if (apply == TFilterApply::InSteps)
    ReapplyFilterInSteps();
  else
    ReapplyFilter();
}

void TItemListModel::SetFilterActive(bool active, TFilterApply apply) {
  if (active == FFilterActive) return;
  CancelFilterPass();
  FFilterActive = active;
  if (active) {
    if (apply == TFilterApply::InSteps)
      ReapplyFilterInSteps();
    else
      ReapplyFilter();
    return;
  }
  // Switching off shows every row again and clears colors and frame columns.
  ForEachRow([this](TItemListRow& row) { ResetFilterOfRow(row); });
  FHiddenCount = 0;
  Q_EMIT FilterChanged();
}

void TItemListModel::ReapplyFilter() {
  CancelFilterPass();
  if (!FFilterActive) return;
  // One moment for the whole pass: time texts are matched as shown now.
  const QDateTime now = QuarnClock::NowEBayOrLocal();
  ForEachRow([this, &now](TItemListRow& row) { ApplyFilterToRow(row, now); });
  Q_EMIT FilterChanged();
}

void TItemListModel::ReapplyFilterInSteps(int rowsPerStep) {
  CancelFilterPass();
  if (!FFilterActive) return;
  // At least one row per step, so the pass always ends.
  FPassStep = std::max(1, rowsPerStep);
  // Rows are collected in the first step rather than here, so rows added or removed meanwhile are
  // seen.
  FPassRestart = true;  // the first step collects the rows
  FPassTimer->start();
}

void TItemListModel::CancelFilterPass() {
  FPassTimer->stop();
  FPassRows.clear();
  FPassNext = 0;
  FPassRestart = false;
}

bool TItemListModel::FilterStep() {
  // No pass is running: reports done.
  if (!FPassTimer->isActive() && !FPassRestart && FPassRows.empty()) return true;
  if (FPassRestart) {
    FPassRestart = false;
    FPassRows.clear();
    FPassNext = 0;
    // One moment for the whole stepped pass, taken when the rows are collected.
    FPassNow = QuarnClock::NowEBayOrLocal();
    ForEachRow([this](TItemListRow& row) {
      if (row.IsListing()) FPassRows.push_back(&row);
    });
  }
  // Example: 2500 rows at 1000 per step run 0-999, 1000-1999, then 2000-2499, and the last step
  // ends the pass.
  const size_t end = std::min(FPassRows.size(), FPassNext + size_t(FPassStep));
  for (; FPassNext < end; ++FPassNext)
    ApplyFilterToRow(*FPassRows[FPassNext], FPassNow);
  // false while rows remain; the running timer calls again.
  if (FPassNext < FPassRows.size()) return false;
  CancelFilterPass();
  Q_EMIT FilterChanged();
  return true;
}

QString TItemListModel::CellText(const TItemListRow& row, int column) const {
  // An invalid time makes CellTextAt ask the clock only for the time columns.
  return CellTextAt(row, column, QDateTime());
}

QString TItemListModel::CellTextAt(const TItemListRow& row, int column, QDateTime now) const {
  if (row.IsGroup()) {
    if (column == C::Title) return row.Group->Caption;
    // A group shows its caption as title and its listing count in the Left column.
    if (column == C::Left) return TItemListTexts::GroupCountText(CountItems(&row));
    return QString();
  }
  if (!row.Subject) return QString();
  // Only the time columns need the clock, and asking it is not free.
  const bool timed = column == C::Left || column == C::End || column == C::Listed;
  if (timed && !now.isValid()) now = QuarnClock::NowEBayOrLocal();
  return TItemListTexts::CellText(*row.Subject, column, now, FLocale, FDisplay);
}

// --- grouping ---

int TItemListModel::SiteOf(const TSimpleItem& item) const {
  // An item's own site wins over the model's.
  return item.Site ? item.Site->SiteID : FSiteID;
}

const QList<TCategoryLookup::TPathEntry>& TItemListModel::PathOf(int siteID,
                                                                 const QByteArray& categoryID) {
  // The tree is asked once per category: a large list holds many listings
  // of few categories, and the real tree answers from an XML document.
  const QByteArray key = QByteArray::number(siteID) + ':' + categoryID;
  auto it = FPathCache.find(key);
  if (it == FPathCache.end())
    it = FPathCache.insert(key, Lookup().CategoryPath(siteID, categoryID));
  return it.value();
}

TItemListRow* TItemListModel::MakeGroup(TItemListRow* parent, TItemListRow::TKind kind,
                                        const QString& caption, const QByteArray& categoryID,
                                        bool notify) {
  auto group = std::make_unique<TItemListRow>();
  group->Kind = kind;
  group->Group = std::make_unique<TItemListRow::TGroup>();
  group->Group->Caption = caption;
  group->Group->CategoryID = categoryID;
  // The group is registered by category id or by caption, so later listings find it instead of
  // making another.
  TItemListRow* raw = Insert(parent, std::move(group), notify);
  if (kind == TItemListRow::CategoryGroup)
    FCategoryGroups.insert(categoryID, raw);
  else
    FCaptionGroups.insert(caption, raw);
  return raw;
}

TItemListRow* TItemListModel::GroupFor(const TItemListRow& row, bool notify) {
  if (!row.IsListing() || !row.Subject) return nullptr;
  const TSimpleItem& item = *row.Subject;
  switch (FListMode) {
    case TListMode::ByCategory: {
      const QByteArray& id = item.PrimaryCategoryID;
      // A listing without a category is placed at the top level, outside any group.
      if (id.isEmpty()) return nullptr;
      if (TItemListRow* group = FCategoryGroups.value(id, nullptr)) return group;
      QString caption = Lookup().CategoryCaption(SiteOf(item), id);
      // A category the lookup does not know gets a fixed caption.
      if (caption.isEmpty()) caption = TItemListTexts::Lang("ILC_LEFT_ITEM_UNKNOWN");
      return MakeGroup(nullptr, TItemListRow::CategoryGroup, caption, id, notify);
    }
    case TListMode::ByCategoryPath: {
      const QByteArray& id = item.PrimaryCategoryID;
      if (id.isEmpty()) return nullptr;
      TItemListRow* parent = nullptr;
      // Path levels go from the root down; a level whose category already has a group reuses it,
      // so listings with a shared ancestor share its group.
      for (const TCategoryLookup::TPathEntry& level : PathOf(SiteOf(item), id)) {
        TItemListRow* group = FCategoryGroups.value(level.CategoryID, nullptr);
        if (!group)
          group = MakeGroup(parent, TItemListRow::CategoryGroup, level.Caption, level.CategoryID,
                            notify);
        parent = group;
      }
      // An empty path leaves the listing at the top level.
      return parent;
    }
    case TListMode::ByListed: {
      // Two groups at most: one for listings seen before, one for new ones.
      const QString caption = TItemListTexts::Lang(row.ListedBefore ? "GROUP_MODE_LISTED_LISTED"
                                                                    : "GROUP_MODE_LISTED_NEW");
      if (TItemListRow* group = FCaptionGroups.value(caption, nullptr)) return group;
      return MakeGroup(nullptr, TItemListRow::CaptionGroup, caption, QByteArray(), notify);
    }
    default:
      return nullptr;
  }
}

void TItemListModel::SetListMode(TListMode mode) {
  if (mode == FListMode) return;
  beginResetModel();
  // Take every listing row out of the tree in tree order; the group rows go.
  TRows listings;
  listings.reserve(FShown.size());
  std::function<void(TRows&)> collect = [&](TRows& rows) {
    for (auto& r : rows) {
      if (r->IsListing())
        listings.push_back(std::move(r));
      else
        collect(r->Group->Children);
    }
  };
  collect(FTop);
  FTop.clear();
  FCategoryGroups.clear();
  FCaptionGroups.clear();
  FListMode = mode;
  // Only the flat mode puts every listing at the top level.
  FTop.reserve(mode == TListMode::Flat ? listings.size() : 0);
  for (auto& r : listings) {
    // notify is false: the reset already tells views that everything changed.
    TItemListRow* group = GroupFor(*r, false);
    Insert(group, std::move(r), false);
  }
  endResetModel();
  Q_EMIT ListModeChanged(mode);
}

// --- sorting ---

void TItemListModel::SetSortColumn(int column, bool ascending) {
  if (!C::IsValid(column)) return;
  FColumns.SortColumn = column;
  FColumns.SortAscending = ascending;
  Q_EMIT SortChanged(column, ascending);
}

void TItemListModel::HeaderClick(int column) {
  if (!C::IsValid(column)) return;
  // Clicking the sorted column reverses it; another column starts ascending.
  SetSortColumn(column, column == SortColumn() ? !SortAscending() : true);
  SortNow();
}

int TItemListModel::CompareRows(const TItemListRow& a, const TItemListRow& b, int column) const {
  // Groups compare by listing count, larger first: 5 listings before 3.
  if (a.IsGroup() && b.IsGroup()) return Sign(qint64(CountItems(&b)) - CountItems(&a));
  // Mixed pairs or rows without an item compare equal.
  if (a.IsGroup() || b.IsGroup() || !a.Subject || !b.Subject) return 0;
  return CompareKeys(KeyOf(*a.Subject, column, FDisplay.PriceWithShip),
                     KeyOf(*b.Subject, column, FDisplay.PriceWithShip), IsTextColumn(column));
}

void TItemListModel::SortLevel(TRows& rows, int column, bool ascending) {
  struct TEntry {
    TItemListRow* Row;
    TSortKey Key;
    int Count;
  };
  const bool text = IsTextColumn(column);
  std::vector<TEntry> listings, groups;
  std::vector<bool> groupSlot(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    TItemListRow* r = rows[i].get();
    if (r->IsGroup()) {
      // Each group's children are sorted before the group's own count is taken.
      SortLevel(r->Group->Children, column, ascending);
      groups.push_back({r, {}, CountItems(r)});
      groupSlot[i] = true;
    } else {
      listings.push_back(
          {r, r->Subject ? KeyOf(*r->Subject, column, FDisplay.PriceWithShip) : TSortKey(), 0});
    }
  }
  // Texts are folded once up front: comparing folded texts exactly is many
  // times faster than folding both sides in each of the n log n comparisons.
  std::vector<QString> folded;
  if (text) {
    folded.reserve(listings.size());
    for (TEntry& e : listings) {
      // reserve keeps the vector from reallocating, so each pointer to folded.back() stays valid
      // through the sort.
      folded.push_back(e.Key.Text->toCaseFolded());
      e.Key.Text = &folded.back();
    }
  }
  const int dir = ascending ? 1 : -1;
  // stable_sort keeps earlier order among equal keys; dir of -1 turns the order round.
  std::stable_sort(listings.begin(), listings.end(), [&](const TEntry& a, const TEntry& b) {
    return dir * CompareKeys(a.Key, b.Key, text, Qt::CaseSensitive) < 0;
  });
  // Ascending puts groups with more listings first; descending puts them last.
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const TEntry& a, const TEntry& b) { return dir * (b.Count - a.Count) < 0; });
  // A group row and a listing row compare equal, so neither kind moves past
  // the other: groups are ordered among the places groups held, listings
  // among theirs.
  TRows sorted(rows.size());
  size_t g = 0, l = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Sorted entries refill the slots of their own kind, in order.
    TItemListRow* r = groupSlot[i] ? groups[g++].Row : listings[l++].Row;
    sorted[i].reset(r);
  }
  // The sorted vector now owns every row, so the old pointers must let go or the rows would be
  // deleted twice.
  for (auto& r : rows)
    (void)r.release();
  rows = std::move(sorted);
  Renumber(rows);
}

void TItemListModel::SortNow() {
  const int column = SortColumn();
  const bool ascending = SortAscending();
  // A layout change, not a reset: the view keeps its selection, focus and
  // open groups across a sort.
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indexes are remembered as row pointer and column, which survive the reorder, then
  // turned back into indexes at the rows' new places.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::pair<TItemListRow*, int>> where;
  where.reserve(size_t(before.size()));
  for (const QModelIndex& i : before)
    where.emplace_back(RowAt(i), i.column());
  SortLevel(FTop, column, ascending);
  QModelIndexList after;
  after.reserve(before.size());
  for (const auto& [row, col] : where)
    after << IndexOfRow(row, col);
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  Q_EMIT OnSortStateChange(false);
}

// --- columns ---

void TItemListModel::SaveColumns(TIniFile& ini) const {
  FColumns.Save(ini);
}

void TItemListModel::LoadColumns(const TIniFile& ini) {
  FColumns.Load(ini);
  // Captions and the sort indicator may both have changed with the loaded columns.
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, C::kCount - 1);
  Q_EMIT SortChanged(FColumns.SortColumn, FColumns.SortAscending);
}

// --- QAbstractItemModel ---

QModelIndex TItemListModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 of a parent has children.
  if (!C::IsValid(column) || row < 0 || (parent.isValid() && parent.column() != 0))
    return QModelIndex();
  const TItemListRow* p = RowAt(parent);
  // A listing never has children.
  if (p && !p->Group) return QModelIndex();
  const TRows& rows = Children(p);
  if (size_t(row) >= rows.size()) return QModelIndex();
  return createIndex(row, column, rows[size_t(row)].get());
}

QModelIndex TItemListModel::parent(const QModelIndex& child) const {
  const TItemListRow* r = RowAt(child);
  if (!r || !r->Parent) return QModelIndex();
  // The parent index always points at column 0, the column that holds children.
  return createIndex(r->Parent->Row, 0, r->Parent);
}

int TItemListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(FTop.size());
  if (parent.column() != 0) return 0;
  const TItemListRow* p = RowAt(parent);
  return p ? p->ChildCount() : 0;
}

int TItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() && parent.column() != 0 ? 0 : C::kCount;
}

bool TItemListModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

Qt::ItemFlags TItemListModel::flags(const QModelIndex& index) const {
  const TItemListRow* r = RowAt(index);
  if (!r) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (r->IsListing()) f |= Qt::ItemNeverHasChildren;
  if (FCheckable && r->IsListing() && index.column() == C::Title) f |= Qt::ItemIsUserCheckable;
  if (FDragEnabled && r->IsListing()) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList TItemListModel::mimeTypes() const {
  return {QString(kItemIDsMimeType)};
}

QMimeData* TItemListModel::mimeData(const QModelIndexList& indexes) const {
  QList<QByteArray> ids;
  for (const QModelIndex& index : indexes) {
    const TItemListRow* r = RowAt(index);
    // A selection gives one index per cell, so each id is taken once.
    if (r && r->IsListing() && r->Subject && !ids.contains(r->Subject->ItemID()))
      ids << r->Subject->ItemID();
  }
  // No listing among the indexes: nothing to drag.
  if (ids.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // Ids are joined one per line; ItemIDsOf splits them again.
  data->setData(QString(kItemIDsMimeType), ids.join('\n'));
  return data;
}

QList<QByteArray> TItemListModel::ItemIDsOf(const QMimeData* data) {
  QList<QByteArray> ids;
  if (!data || !data->hasFormat(QString(kItemIDsMimeType))) return ids;
  // Blank lines are skipped and ids trimmed, so a trailing newline yields no empty id.
  for (const QByteArray& id : data->data(QString(kItemIDsMimeType)).split('\n'))
    if (!id.trimmed().isEmpty()) ids << id.trimmed();
  return ids;
}

bool TItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TItemListRow* r = RowAt(index);
  if (!r || role != Qt::CheckStateRole || !FCheckable || !r->IsListing() ||
      index.column() != C::Title)
    return false;
  // Anything other than Qt::Checked unchecks.
  SetChecked(r, value.toInt() == Qt::Checked);
  return true;
}

void TItemListModel::SetCheckable(bool checkable) {
  if (checkable == FCheckable) return;
  // Every row's flags and check state change, so views are reset.
  beginResetModel();
  FCheckable = checkable;
  endResetModel();
}

void TItemListModel::SetChecked(TItemListRow* row, bool checked) {
  // No change, no signals.
  if (!row || !row->IsListing() || row->Checked == checked) return;
  row->Checked = checked;
  const QModelIndex cell = IndexOfRow(row, C::Title);
  Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
  Q_EMIT CheckChanged(row);
}

QList<TItemListRow*> TItemListModel::CheckedRows() const {
  QList<TItemListRow*> rows;
  ForEachRow([&rows](TItemListRow& row) {
    // Checked rows that are hidden are left out.
    if (row.IsListing() && row.Checked && !row.IsHidden()) rows << &row;
  });
  return rows;
}

QList<TItemListRow*> TItemListModel::ApplyFolderVisibility(
    const std::function<bool(const TItemListRow& row)>& visible) {
  QList<TItemListRow*> changed;
  ForEachRow([&](TItemListRow& row) {
    if (!row.IsListing()) return;
    const bool hidden = !visible(row);
    // FolderHidden is separate from the filter's Hidden; only rows whose state flips are
    // collected.
    if (hidden == row.FolderHidden) return;
    row.FolderHidden = hidden;
    changed << &row;
  });
  if (!changed.isEmpty()) Q_EMIT FilterChanged();
  return changed;
}

QVariant TItemListModel::data(const QModelIndex& index, int role) const {
  const TItemListRow* r = RowAt(index);
  if (!r) return QVariant();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return CellText(*r, column);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(
          int((C::Def(column).RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case KindRole:
      return int(r->Kind);
    case ItemIDRole:
      return r->Subject ? QVariant(r->Subject->ItemID()) : QVariant();
    case ListedBeforeRole:
      return r->ListedBefore;
    case FilterColumnRole:
      return r->FilterColumn;
    case HiddenRole:
      return r->IsHidden();
    case Qt::CheckStateRole:
      if (FCheckable && r->IsListing() && column == C::Title)
        return int(r->Checked ? Qt::Checked : Qt::Unchecked);
      return QVariant();
    case BackgroundColorRole:
      // Group rows get their own background even with an installed look.
      if (r->IsGroup()) return kGroupBackground;
      // An installed look decides listing rows' backgrounds alone: no stripes.
      if (StyleOverride && r->IsListing()) return StyleOverride(*r, column, role);
      // Odd rows of each level are striped by their index within that level.
      if (r->Row % 2 == 1) return kOddBackground;
      return QVariant();
    default:
      break;
  }
  if (!r->IsListing() || !r->Subject) return QVariant();
  const QByteArray& id = r->Subject->ItemID();
  if (StyleOverride &&
      (role == TextColorRole || role == ImageIndexRole || role == Qt::ToolTipRole)) {
    // An invalid answer from the installed look falls back to the model's own.
    const QVariant own = StyleOverride(*r, column, role);
    if (own.isValid()) return own;
  }
  switch (role) {
    case TextColorRole: {
      // Watched beats viewed; both beat a filter's highlight.
      if (IsFavorite && IsFavorite(id)) return kWatchedColor;
      if (IsViewed && IsViewed(id)) return kViewedColor;
      return r->TextColor ? QVariant(r->TextColor) : QVariant();
    }
    case BoldRole:
      // Listings seen before or viewed are never bold; otherwise the title is bold, and the whole
      // line with BoldLine.
      if (r->ListedBefore || (IsViewed && IsViewed(id))) return false;
      return column == C::Title || FDisplay.BoldLine;
    case FrameColorRole:
      // The frame marks the cell of the column whose rule matched.
      return column == r->FilterColumn ? QVariant(kFilterFrameColor) : QVariant();
    case ImageIndexRole:
      // Image 0 marks a picture, 1 a new and 2 a used item; anything else has no image.
      if (column == C::Picture) return r->Subject->HasPicture() ? QVariant(0) : QVariant();
      if (column == C::State) {
        if (r->Subject->Condition == TItemCondition::New) return 1;
        if (r->Subject->Condition == TItemCondition::Used) return 2;
      }
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant TItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !C::IsValid(section)) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return TItemListTexts::Lang(C::Def(section).CaptionKey);
    case Qt::ToolTipRole:
      return TItemListTexts::Lang(C::Def(section).HintKey);
    case Qt::InitialSortOrderRole:
      // Every column starts ascending when its header is first clicked.
      return int(Qt::AscendingOrder);
    default:
      return QVariant();
  }
}
