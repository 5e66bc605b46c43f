#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>

#include "core/search/ItemListModel.h"

class QComboBox;
class QMenu;
class QToolButton;
class QTimer;
class QTreeView;
class THTTPImageWrapper;
class TIniFile;
class TPictureHint;
class TSimpleItem;
class TVisibleRowsProxy;

// The result list of a search tab (and of the watch list): a tree list over
// TItemListModel with 17 columns the user can resize, move, hide and sort by,
// optional group rows, and colours for new, viewed, watched and highlighted
// listings. The tab feeds it listings and listens to its three signals.
// Resting the mouse on a picture cell shows the listing's first picture in a
// hint below the cell (see SetPictureCache).
class TItemListFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 28;
  static constexpr int kHeaderHeight = 18;
  static constexpr int kGroupIndent = 8;

  explicit TItemListFrame(QWidget* parent = nullptr);
  ~TItemListFrame() override;

  QTreeView* ItemList = nullptr;    // the list itself
  QTimer* ItemListTimer = nullptr;  // once a second: time left and day names move on
  TItemListModel* Model() const { return Model_; }

  // --- rows (see TItemListModel) ---
  void AddItem(TSimpleItem* item) { Model_->AddItem(item); }
  // The listing's row as the view shows it; invalid when absent or filtered out.
  QModelIndex FindRow(const QByteArray& itemID) const;
  TItemListRow* RowOf(const QByteArray& itemID) const { return Model_->RowOf(itemID); }
  int CountItems(const TItemListRow* row) const { return Model_->CountItems(row); }
  bool RemoveItem(TItemListRow* row) { return Model_->RemoveItem(row); }
  // Deletes every row, hides the picture hint and withdraws its requests.
  void Clear();
  // Focuses, selects and shows the listing's row, unless it is focused already.
  void SelectItem(const QByteArray& itemID);
  // The focused listing's number; empty when the focus is on no listing row.
  QByteArray FocusedItemID() const;
  void SetListMode(TItemListModel::TListMode mode);
  void SortNow() { Model_->SortNow(); }
  // The column the rows are sorted by, -1 while they are not (rows came or
  // were regrouped since the last sort, the list was emptied, or the sort
  // column changed); only then does the header show an arrow, on that column.
  int SortedColumn() const { return SortedColumn_; }

  // Column widths, order, visibility and sort state in section "ItemList".
  void SaveColumns(TIniFile& ini);
  void LoadColumns(const TIniFile& ini);
  // Takes over the display settings: the cells' texts and the rows' look (word wrap).
  void SetDisplaySettings(const TDisplaySettings& display);
  // Captions and hints again, after the language changed.
  void RetranslateCaptions();

  // The title filter in the header: typed words restrict the list to
  // listings whose title holds them all (applied after a short pause, so
  // typing never waits for the list). Clearing it shows every row again.
  QWidget* TitleFilterPanel = nullptr;
  QComboBox* TitleFilterCombo = nullptr;
  QToolButton* TitleFilterDeactivateButton = nullptr;
  static constexpr int kTitleFilterDelayMs = 150;
  // Applies the typed words now (what the pause would do).
  void ApplyTitleFilter();
  // A new sequence starts: an active title filter goes, with its words.
  void ClearTitleFilter();
  // Places the box at the right end of the title column's header.
  void PlaceTitleFilter();

  // The menu of the header's right click: one check entry per column.
  QMenu* HeaderMenu() const { return HeaderMenu_; }
  const QIcon& RowImage(int index) const { return Images_[size_t(index)]; }
  size_t ImageCount() const { return Images_.size(); }
  // The listing of a row of the view; nullptr for a group row or none.
  const TSimpleItem* ItemAtView(const QModelIndex& viewIndex) const;
  // Where the view's cell paints its row image (viewport coordinates);
  // empty when it shows none.
  QRect RowImageRect(const QModelIndex& viewIndex) const;

  // --- picture hint ---
  // The cache the hint's pictures come from; nullptr (the default): no hint.
  void SetPictureCache(THTTPImageWrapper* cache);
  // The pause between the mouse coming to rest on a picture cell and the
  // picture being asked for: sweeping over the list asks for nothing.
  static constexpr int kShowHintDelayMs = 100;
  QTimer* ShowHintTimer = nullptr;
  TPictureHint* PictureHint() const { return PictureHint_; }

 Q_SIGNALS:
  // A listing row was clicked (leaving it focused) or Enter was pressed on it.
  void OnOpenItem(const QByteArray& itemID);
  // On: rows were added and may be out of order; off: just sorted.
  void OnSortStateChange(bool outOfOrder);
  // A listing row was released with the right or middle mouse button.
  void OnItemContextMenu(const QModelIndex& row, const QPoint& globalPos);
  // Columns were loaded, resized, moved, shown or hidden, or the list
  // scrolled sideways: whatever sits in the header is placed again.
  void ColumnsChanged();
  // The title filter took over the list's filter (or let it go).
  void TitleFilterUsed(bool active);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  // The mouse rests on the picture cell of a row (a model index; invalid:
  // elsewhere). A new listing row with a picture gets its hint after the pause.
  virtual void PictureCellHovered(const QModelIndex& index);

 private:
  void ApplyColumns();  // the model's column state onto the header
  void ReadColumns();   // the header's state into the model
  // A click on a column's header: the rows sorted by it, ascending, or the
  // other way round when they are sorted by it already.
  void HeaderClicked(int column);
  void SetSortedColumn(int column, bool ascending);
  void ShowSortIndicator();
  void BuildHeaderMenu();
  void ShowHeaderMenu(const QPoint& pos);
  void SetColumnVisible(int column, bool visible);
  void SectionResized(int column, int oldSize, int newSize);
  void RowsInserted(const QModelIndex& parent, int first, int last);
  void ExpandGroups();
  void RepaintRows();
  void MakeImages();
  void BuildTitleFilter();
  void FitDefaultWidths();
  // The cell under the viewport position, as the mouse would find it.
  void HoverAt(const QPoint& pos);
  // The pause is over: the hovered listing's first picture is asked for.
  void RequestHintPicture();
  void HintPictureReady(const QByteArray& itemID, const QString& url, const QImage& picture);
  // Hides the hint, forgets the hovered row and withdraws its request.
  void HideHint();
  void WithdrawHintRequest();

  TItemListModel* Model_ = nullptr;
  TVisibleRowsProxy* Proxy_ = nullptr;  // what the view shows: the rows no filter hides
  QMenu* HeaderMenu_ = nullptr;
  // 0 picture, 1 new, 2 used, 3 none yet, 4 being refreshed, 5 with a comment
  std::array<QIcon, 6> Images_;
  bool ApplyingColumns_ = false;
  int SortedColumn_ = -1;
  bool SortedAscending_ = true;
  // The header saw a double click: the release that ends it is no click of its own.
  bool HeaderDoubleClicked_ = false;
  QTimer* TitleFilterTimer_ = nullptr;
  QByteArray FocusBeforeReset_;

  QPointer<THTTPImageWrapper> PictureCache_;
  TPictureHint* PictureHint_ = nullptr;
  QByteArray HoveredID_;  // the listing whose picture cell the mouse rests on
  QPoint HintPos_;        // screen position of that cell's bottom left corner
  QImage HintPicture_;    // the picture that came last, from HintPictureURL_
  QString HintPictureURL_;
  bool HintRequestOpen_ = false;  // a picture was asked for and has not come yet
  QPoint MousePos_;               // in the viewport, while MouseInside_
  bool MouseInside_ = false;
};
