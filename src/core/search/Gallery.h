#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One thumbnail of a gallery: a listing's picture in the small and the large
// size (local files once they are there), its border state and whether the
// page shows it.
struct TThumb {
  enum TState : quint8 { Normal = 0, Viewed = 1, ListedBefore = 2, Watched = 3 };

  QByteArray Tag;  // the listing's item number
  QString SmallPicture;
  QString LargePicture;
  quint8 StateColor = Normal;
  bool FilterHidden = false;  // its list row is filtered out
  bool Displayed = false;     // the page shows it
  bool Inserted = false;      // its fragment is in the page
};

// What a gallery needs of the page that shows it (the window layer puts a
// web page behind it): a body to append to and elements to restyle, named
// "img_<tag>" (the thumbnail) and "tbl_<tag>" (its framed picture).
class TGalleryPage {
 public:
  virtual ~TGalleryPage() = default;
  virtual void AppendHtml(const QString& html) = 0;
  virtual void ClearBody() = 0;
  virtual void SetDisplay(const QByteArray& tag, bool shown) = 0;
  virtual void SetBorder(const QByteArray& tag, const QString& border) = 0;
  // The picture of "tbl_<tag>" (a page address such as a file URL).
  virtual void SetPicture(const QByteArray& tag, const QString& url) = 0;
};

// The gallery of a search tab: thumbnails in arrival order or, after
// Refresh, in the list's order; hidden with their rows; small or large;
// bordered by state. The page reports the mouse by its document title:
// ">tag" entered, "<" left, "#tag" clicked, "*tag" double-clicked.
class TThumbList : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultWidth = 96;
  static constexpr int kDefaultHeight = 72;
  // Shown for a thumbnail without a picture (beside the program's gfx folder).
  static constexpr const char* kNoPicture = "../gfx/no_pix.gif";

  explicit TThumbList(TGalleryPage* page, QObject* parent = nullptr);
  ~TThumbList() override;

  // Adds and shows the thumbnail; false (and nothing changes) when the tag is there already.
  bool AddThumb(std::unique_ptr<TThumb> thumb);
  TThumb* FindThumb(const QByteArray& tag) const;
  int Count() const { return int(FThumbs.size()); }
  // The tags in page order (inserted thumbnails only).
  QList<QByteArray> PageOrder() const { return FPageOrder; }

  void HideThumb(const QByteArray& tag);
  void ShowThumb(const QByteArray& tag);
  // Renders the thumbnail again (its pictures changed).
  void UpdateThumb(const QByteArray& tag);
  // Empties the gallery and shows a text instead (the gallery is switched off).
  void ShowMessage(const QString& text);

  void SetThumbSize(int width, int height);
  int ThumbWidth() const { return FWidth; }
  int ThumbHeight() const { return FHeight; }
  void SetLargeMode(bool large);
  bool LargeMode() const { return FLargeMode; }
  void SetShowBlanks(bool show);
  bool ShowBlanks() const { return FShowBlanks; }
  // Also redraws the borders of the thumbnails on the page.
  void SetBorderSize(int pixels);
  int BorderSize() const { return FBorderSize; }

  // A row of the list in its current order: the listing's number and whether a filter hides it.
  struct TRow {
    QByteArray Tag;
    bool Hidden = false;
  };
  // Builds the page again in the list's order; thumbnails without a row are not shown.
  void Refresh(const QList<TRow>& rows);
  // The same with the rows RowSource gives (the page's own order without one).
  void Refresh();
  std::function<QList<TRow>()> RowSource;
  void Clear();

  // Sets the border of a state (TThumb::TState) when the tag is known.
  void SetState(const QByteArray& tag, quint8 state);
  // Asked before a border is drawn: the state the owner sees for the
  // thumbnail (watched, viewed, listed before), or the current one.
  std::function<quint8(const TThumb& thumb, quint8 current)> OnThumbState;

  // The page's document title changed.
  void HandleTitle(const QString& title);
  const QByteArray& HoveredTag() const { return FHovered; }
  const QByteArray& ClickedTag() const { return FClicked; }

  // The page text of one thumbnail.
  static QString Fragment(const QByteArray& tag, int width, int height, const QString& url);
  // A picture address made safe inside "url(...)" of a style.
  static QString CssUrl(const QString& url);
  // The border style of a state: "solid <n>px blue|green|purple|red".
  static QString BorderStyle(quint8 state, int size);

 Q_SIGNALS:
  void ThumbClicked(const QByteArray& tag);
  void ThumbDoubleClicked(const QByteArray& tag);
  void ThumbHovered(const QByteArray& tag);
  void ThumbLeft();

 private:
  void Render(TThumb& thumb);
  bool WantsVisible(const TThumb& thumb) const;
  void Display(TThumb& thumb, bool shown);
  const QString& Picture(const TThumb& thumb) const;
  QString PictureUrl(const TThumb& thumb) const;  // as the page refers to it
  void UpdateState(TThumb& thumb);
  QList<TRow> PageRows() const;  // the inserted thumbnails in page order

  TGalleryPage* FPage;
  std::vector<std::unique_ptr<TThumb>> FThumbs;  // arrival order
  QHash<QByteArray, TThumb*> FByTag;
  QList<QByteArray> FPageOrder;
  int FWidth = kDefaultWidth;
  int FHeight = kDefaultHeight;
  bool FLargeMode = false;
  bool FShowBlanks = false;
  int FBorderSize = 2;
  QByteArray FHovered;
  QByteArray FClicked;
};
