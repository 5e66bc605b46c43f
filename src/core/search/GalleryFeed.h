#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class TItemListModel;
class TSimpleItem;
class TThumbList;
class THTTPImageWrapper;
struct THTTPImageRequest;

// The two thumbnail sizes of a gallery, from the program's settings.
struct TThumbSizes {
  int TinyWidth = 120;
  int TinyHeight = 90;
  int BigWidth = 400;
  int BigHeight = 300;

  bool operator==(const TThumbSizes&) const = default;
};

// What feeds a search tab's gallery: each listing's first picture is asked of
// the picture cache twice, as a small and as a large thumbnail (the size the
// gallery shows now first), and every thumbnail file that arrives becomes the
// listing's small or large picture; a listing without a picture gets an empty
// thumbnail. The requests belong to the gallery, so clearing the gallery
// withdraws them. The feed counts its requests for the tab's picture
// progress: 0 when the first goes out, the share served or failed after
// every answer, -1 once all are done.
class TGalleryFeed : public QObject {
  Q_OBJECT
 public:
  // cache may be nullptr: listings with pictures then get nothing.
  TGalleryFeed(TThumbList& gallery, THTTPImageWrapper* cache, QObject* parent = nullptr);
  ~TGalleryFeed() override;

  void SetSizes(const TThumbSizes& sizes) { FSizes = sizes; }
  const TThumbSizes& Sizes() const { return FSizes; }
  // Off: nothing is asked for and answers still under way are dropped (the
  // search was started with the gallery switched off).
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  bool Enabled() const { return FEnabled; }

  // A listing to show (its pictures are known now, or it has none).
  void AddToGallery(const TSimpleItem& item);
  // A thumbnail file of a listing arrived (what the requests' handler calls).
  void ThumbImageReady(const QByteArray& itemID, int width, int height, const QString& file);
  // Empties the gallery and withdraws every picture request of it.
  void Clear();
  // Withdraws the picture requests under way; the thumbnails stay.
  void CancelRequests();

  // The gallery follows the list: a new thumbnail starts hidden when its row
  // is, refreshing takes the list's order, and thumbnails are hidden and shown
  // with their rows whenever the list's filter or folder changes.
  void FollowList(TItemListModel& model);
  // Whether the listing's row is hidden now (FollowList sets it).
  std::function<bool(const QByteArray& itemID)> IsRowHidden;

  // Requests asked for since the progress was last idle, and those answered.
  int Asked() const { return FAsked; }
  int Answered() const { return FAnswered; }
  // The percentage answered; -1 when idle.
  int Progress() const { return FProgress; }

 Q_SIGNALS:
  void ProgressChanged(int percent);

 private:
  void Ask(const QByteArray& itemID, const QString& url, int width, int height);
  void Answer();
  void SetProgress(int percent);
  void AddThumb(const QByteArray& itemID, const QString& smallPicture, const QString& largePicture);

  TThumbList& FGallery;
  THTTPImageWrapper* FCache;
  TThumbSizes FSizes;
  bool FEnabled = true;
  int FAsked = 0;
  int FAnswered = 0;
  int FProgress = -1;
  // Bumped by Clear: answers of an earlier generation are ignored.
  quint64 FGeneration = 0;
};

// The left column's width in each gallery mode. Switching modes remembers the
// width left behind (unless one is remembered already) and gives the column
// the width remembered for the new mode; the large mode is never narrower
// than its thumbnails need. Moving the splitter stores the width of the mode
// shown.
struct TGalleryColumnWidths {
  static constexpr int kMinimumWidth = 285;

  int SmallWidth = 0;  // 0: none remembered
  int LargeWidth = 0;

  // The width for the small mode, given the current one.
  int ToSmall(int current);
  // The width for the large mode; minimum: what a large thumbnail needs.
  int ToLarge(int current, int minimum);
  // The splitter moved; returns the width the column keeps (between 11 and
  // 284 pixels it is widened to the least width).
  int Moved(int width, bool largeMode);
};
