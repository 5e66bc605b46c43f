#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <functional>
#include <memory>
#include <vector>

#include "core/search/CategoryLookup.h"
#include "core/search/DisplaySettings.h"
#include "core/search/ItemListColumns.h"
#include "core/search/ItemListFilter.h"
#include "core/search/ItemListRow.h"

class QTimer;
class TIniFile;
class TListedItemIDs;
class TSimpleItem;

// The rows of a result list: one per listing and, while grouping, group rows
// above them (by category, by category path, or new against listed before).
// It shows every listing only once, formats the cells, sorts, and hands the
// colours and styles of each row to the view through roles (the view maps
// them to its own palette, which this headless core does not know).
//
// The listings belong to the tab's listing list: the tab clears this model
// (or removes the row) before it frees a listing.
class TItemListModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum TRole {
    KindRole = Qt::UserRole + 1,  // int: TItemListRow::TKind
    ItemIDRole,                   // QByteArray: listing rows
    ListedBeforeRole,             // bool
    FilterColumnRole,             // int, -1: none
    TextColorRole,                // uint 0xAARRGGBB; none: the list's font colour
    BoldRole,                     // bool: this cell's text is bold
    BackgroundColorRole,          // uint 0xAARRGGBB; none: the window colour
    FrameColorRole,               // uint 0xAARRGGBB: frame around the cell; none: no frame
    ImageIndexRole,               // int: 0 picture, 1 new, 2 used; none: no image
    HiddenRole,                   // bool: a filter or the chosen folder hides the listing
  };

  enum class TListMode { Flat = 0, ByCategory = 1, ByCategoryPath = 2, ByListed = 3 };
  Q_ENUM(TListMode)

  static constexpr quint32 kHighlightColor = 0xFF0000FFu;  // filter highlight: blue
  static constexpr quint32 kViewedColor = 0xFF008000u;     // green
  static constexpr quint32 kWatchedColor = 0xFFFF0000u;    // red
  static constexpr quint32 kGroupBackground = 0xFFBFBFFFu;
  static constexpr quint32 kOddBackground = 0xFFEEEEFFu;
  static constexpr quint32 kFilterFrameColor = 0xFFFF0000u;

  explicit TItemListModel(QObject* parent = nullptr);
  ~TItemListModel() override;

  // --- what the tab and the main window supply; an unassigned one answers no ---
  using TItemTest = std::function<bool(const QByteArray& itemID)>;
  TItemTest IsListed;                                       // number seen in an earlier list
  std::function<void(const QByteArray& itemID)> AddListed;  // remember a new number
  TItemTest IsViewed;                                       // opened in this run: green
  TItemTest IsFavorite;                                     // on the watch list: red
  // The watch list's own look: asked first for a listing cell's text colour,
  // image and hint (TextColorRole, ImageIndexRole, Qt::ToolTipRole; an invalid answer leaves the
  // list's own rule) and alone for its background (BackgroundColorRole;
  // invalid: the window colour, no stripes).
  std::function<QVariant(const TItemListRow& row, int column, int role)> StyleOverride;
  // Plugs the main window's listed-items store into IsListed and AddListed.
  void UseListedStore(TListedItemIDs* store);

  // The category tree for the category groups; none: the process-wide one.
  void SetCategoryLookup(const TCategoryLookup* lookup);
  const TCategoryLookup& Lookup() const { return FLookup ? *FLookup : TCategoryLookup::Current(); }
  // The tab's site, for listings that do not name their own.
  void SetSiteID(int siteID) { FSiteID = siteID; }
  int SiteID() const { return FSiteID; }
  // Day names and number separators of the cell texts.
  void SetLocale(const QLocale& locale) { FLocale = locale; }
  const QLocale& Locale() const { return FLocale; }
  // How cells show prices, days and currencies; every cell is repainted.
  void SetDisplaySettings(const TDisplaySettings& display);
  const TDisplaySettings& DisplaySettings() const { return FDisplay; }

  // --- rows ---
  // Adds a row for the listing unless its number is already shown.
  void AddItem(TSimpleItem* item);
  // The listing row with that number (exact comparison), or an invalid index.
  QModelIndex FindRow(const QByteArray& itemID, int column = 0) const;
  TItemListRow* RowOf(const QByteArray& itemID) const;
  // Listing rows below the row, at any depth (nullptr: the whole list).
  int CountItems(const TItemListRow* row) const;
  // Deletes the row (a group row with everything below it) and forgets its
  // numbers; groups left empty go with it. False for a row not in this list.
  bool RemoveItem(TItemListRow* row);
  bool RemoveItem(const QByteArray& itemID) { return RemoveItem(RowOf(itemID)); }
  // Deletes every row and forgets every number.
  void Clear();
  bool IsShown(const QByteArray& itemID) const { return FShown.contains(itemID); }
  int ShownCount() const { return int(FShown.size()); }

  QModelIndex IndexOfRow(const TItemListRow* row, int column = 0) const;
  TItemListRow* RowAt(const QModelIndex& index) const;
  TSimpleItem* ItemAt(const QModelIndex& index) const;
  // Every row in tree order (a group before its children).
  void ForEachRow(const std::function<void(TItemListRow& row)>& visit) const;
  // A listing's fields changed (details, refresh): repaint its row.
  void ItemChanged(const QByteArray& itemID);
  // The filter's marks of a row: text colour (0: font colour) and the column
  // whose cell it frames (-1: none).
  void SetRowFilterState(TItemListRow* row, quint32 textColor, int filterColumn);

  // The text of a cell, as the view shows it.
  QString CellText(const TItemListRow& row, int column) const;

  // --- filter: rules hide, highlight or keep rows by their cell texts ---
  // The rules (see TItemListFilter); while the filter is active every row is
  // filtered again. Rule columns are named by their header captions.
  // How rows are filtered again: all at once, or in slices (ReapplyFilterInSteps).
  enum class TFilterApply { Now, InSteps };
  void SetFilterRules(const QStringList& lines, TFilterMode mode,
                      TFilterApply apply = TFilterApply::Now);
  const TItemListFilter& Filter() const { return FFilter; }
  bool FilterActive() const { return FFilterActive; }
  // On: every row is filtered, and so is every row added while it stays on;
  // off: every row is shown in its own colour again.
  void SetFilterActive(bool active, TFilterApply apply = TFilterApply::Now);
  void ReapplyFilter();
  // The same in slices of rowsPerStep rows, one per turn of the event loop,
  // so that a long list never holds the window up; views hear FilterChanged
  // once, when every row is done. Rows added meanwhile are filtered as they
  // come; a removal starts the pass over; a new pass replaces a running one.
  static constexpr int kFilterStepRows = 20000;
  void ReapplyFilterInSteps(int rowsPerStep = kFilterStepRows);
  bool FilterPassRunning() const { return FPassRestart || !FPassRows.empty(); }
  // Runs the next slice now (what the event loop does); true when the pass is done.
  bool FilterStep();
  // The column a rule names: the first whose caption equals the text in any
  // letter case, skipping the columns that never show a text; -1: none.
  int ColumnOfCaption(const QString& caption) const;
  // Listing rows a filter hides now.
  int HiddenCount() const { return FHiddenCount; }

  // --- check boxes (the watch list) ---
  // On: every listing row has a check box in the title column.
  void SetCheckable(bool checkable);
  bool Checkable() const { return FCheckable; }
  void SetChecked(TItemListRow* row, bool checked);
  // Listing rows that are checked and not hidden, in list order.
  QList<TItemListRow*> CheckedRows() const;

  // --- dragging rows (the watch list's rows onto its folders) ---
  // The format of dragged listings: their item numbers, one per line.
  static constexpr QLatin1String kItemIDsMimeType{"application/x-quarn-item-ids"};
  void SetDragEnabled(bool enabled) { FDragEnabled = enabled; }
  // The numbers a drag carries.
  static QList<QByteArray> ItemIDsOf(const QMimeData* data);

  // --- folders (the watch list): a second reason to leave rows out ---
  // Asks every listing row whether it shows; views hear FilterChanged once
  // when any row changed. Returns the rows whose visibility changed.
  QList<TItemListRow*> ApplyFolderVisibility(
      const std::function<bool(const TItemListRow& row)>& visible);

  // --- grouping ---
  TListMode ListMode() const { return FListMode; }
  // Regroups every listing row for the mode (0 to 3); others are ignored.
  void SetListMode(TListMode mode);

  // --- sorting ---
  int SortColumn() const { return FColumns.SortColumn; }
  bool SortAscending() const { return FColumns.SortAscending; }
  void SetSortColumn(int column, bool ascending);
  // A header click: that column ascending, or the other direction when it
  // already is the sort column; then SortNow.
  void HeaderClick(int column);
  // Sorts every level by the sort column and direction.
  void SortNow();
  // The order of two rows for the column, ascending: < 0 when a comes first.
  int CompareRows(const TItemListRow& a, const TItemListRow& b, int column) const;

  // --- columns ---
  TItemListColumns& Columns() { return FColumns; }
  const TItemListColumns& Columns() const { return FColumns; }
  void SaveColumns(TIniFile& ini) const;
  void LoadColumns(const TIniFile& ini);

  // --- QAbstractItemModel ---
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

 Q_SIGNALS:
  // On: rows were added and may be out of order. Off: just sorted.
  void OnSortStateChange(bool outOfOrder);
  void ListModeChanged(TListMode mode);
  // Many rows were shown, hidden or recoloured at once: views filter again.
  void FilterChanged();
  // A row's check box was set or cleared.
  void CheckChanged(TItemListRow* row);
  void SortChanged(int column, bool ascending);

 private:
  using TRows = std::vector<std::unique_ptr<TItemListRow>>;

  TRows& Children(TItemListRow* parent);
  const TRows& Children(const TItemListRow* parent) const;
  void Renumber(TRows& rows, size_t from = 0);
  TItemListRow* Insert(TItemListRow* parent, std::unique_ptr<TItemListRow> row, bool notify);
  // The group row a listing row belongs in for the current mode, made when
  // missing; nullptr: the top level.
  TItemListRow* GroupFor(const TItemListRow& row, bool notify);
  TItemListRow* MakeGroup(TItemListRow* parent, TItemListRow::TKind kind, const QString& caption,
                          const QByteArray& categoryID, bool notify);
  const QList<TCategoryLookup::TPathEntry>& PathOf(int siteID, const QByteArray& categoryID);
  int SiteOf(const TSimpleItem& item) const;
  void Forget(const TItemListRow& row);
  void SortLevel(TRows& rows, int column, bool ascending);
  bool Contains(const TItemListRow* row) const;
  void ApplyFilterToRow(TItemListRow& row, const QDateTime& now);
  // The cell text with the clock read once by the caller (invalid: read here when needed).
  QString CellTextAt(const TItemListRow& row, int column, QDateTime now) const;
  // The text a rule tests: the cell text; for the category column the category's path.
  QString FilterTextAt(const TItemListRow& row, int column, const QDateTime& now) const;
  void ResetFilterOfRow(TItemListRow& row);

  TRows FTop;
  QHash<QByteArray, TItemListRow*> FShown;           // ShownIDs, with the row of each
  QHash<QByteArray, TItemListRow*> FCategoryGroups;  // category id -> its group row
  QHash<QString, TItemListRow*> FCaptionGroups;      // caption -> top-level caption group
  QHash<QByteArray, QList<TCategoryLookup::TPathEntry>> FPathCache;  // "site:id"
  const TCategoryLookup* FLookup = nullptr;
  TListMode FListMode = TListMode::Flat;
  int FSiteID = 77;
  QLocale FLocale;
  TDisplaySettings FDisplay;
  bool FCheckable = false;
  bool FDragEnabled = false;
  TItemListColumns FColumns;
  TItemListFilter FFilter;
  bool FFilterActive = false;
  int FHiddenCount = 0;
  // The running filter pass: the rows still to do, from FPassNext on.
  void CancelFilterPass();
  std::vector<TItemListRow*> FPassRows;
  size_t FPassNext = 0;
  int FPassStep = kFilterStepRows;
  bool FPassRestart = false;
  QDateTime FPassNow;
  QTimer* FPassTimer = nullptr;
};
