/*
 * Turns listings into gallery thumbnails and keeps them in step with the result list. AddToGallery
 * asks the picture cache for each listing's first picture twice, at the two sizes in FSizes; each
 * request's callbacks come back through Answer (progress) and ThumbImageReady, or add a blank
 * thumbnail when the request fails. FAsked and FAnswered count one batch of requests, and
 * SetProgress emits only when the percentage changes. CancelRequests bumps FGeneration, and every
 * callback holds a QPointer, so answers that arrive after a cancel or after the feed is gone
 * change nothing. TGalleryColumnWidths is separate: it remembers the column width of each gallery
 * mode.
 */
#include "core/search/GalleryFeed.h"

#include <QPointer>
#include <memory>

#include "core/net/ImageWrapper.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"

// The gallery is held by reference, so it must outlive the feed; cache is kept as given and is
// checked before every use.
TGalleryFeed::TGalleryFeed(TThumbList& gallery, THTTPImageWrapper* cache, QObject* parent)
    : QObject(parent), FGallery(gallery), FCache(cache) {}

void TGalleryFeed::FollowList(TItemListModel& model) {
  TItemListModel* list = &model;
  // The lambdas keep a raw pointer to the model, so the model must outlive the feed and the
  // gallery's RowSource. An id with no row counts as shown.
  IsRowHidden = [list](const QByteArray& id) {
    const TItemListRow* row = list->RowOf(id);
    return row && row->IsHidden();
  };
  // Yields the listing rows in tree order with their hidden state; group rows and rows without a
  // Subject are left out.
  FGallery.RowSource = [list] {
    QList<TThumbList::TRow> rows;
    list->ForEachRow([&rows](TItemListRow& row) {
      if (row.IsListing() && row.Subject) rows.append({row.Subject->ItemID(), row.IsHidden()});
    });
    return rows;
  };
  // With this as the context object, the connection ends when the feed is destroyed; every filter
  // change re-hides or re-shows every listing's thumbnail.
  connect(list, &TItemListModel::FilterChanged, this, [this, list] {
    list->ForEachRow([this](TItemListRow& row) {
      if (!row.IsListing() || !row.Subject) return;
      if (row.IsHidden())
        FGallery.HideThumb(row.Subject->ItemID());
      else
        FGallery.ShowThumb(row.Subject->ItemID());
    });
  });
}

// The gallery's requests go with the gallery (the cache watches their owner).
TGalleryFeed::~TGalleryFeed() = default;

void TGalleryFeed::AddToGallery(const TSimpleItem& item) {
  if (!FEnabled || item.ItemID().isEmpty()) return;
  // No picture at all: the blank thumbnail is added at once and nothing is requested.
  if (!item.HasPicture()) {
    AddThumb(item.ItemID(), QString(), QString());
    return;
  }
  // A picture not known yet comes with a later refresh of the listing.
  if (item.PictureURLs.isEmpty() || !FCache) return;
  const QString url = item.PictureURLs.first();
  // The size the gallery shows now is asked for first, so it arrives first.
  const bool large = FGallery.LargeMode();
  Ask(item.ItemID(), url, large ? FSizes.BigWidth : FSizes.TinyWidth,
      large ? FSizes.BigHeight : FSizes.TinyHeight);
  Ask(item.ItemID(), url, large ? FSizes.TinyWidth : FSizes.BigWidth,
      large ? FSizes.TinyHeight : FSizes.BigHeight);
}

void TGalleryFeed::Ask(const QByteArray& itemID, const QString& url, int width, int height) {
  // Only the first request of a batch moves the progress from idle (-1) to 0.
  if (FProgress < 0) SetProgress(0);
  ++FAsked;
  THTTPImageRequest request;
  request.URL = url;
  request.Tag = QString::fromLatin1(itemID);
  request.Resize = true;
  request.Width = width;
  request.Height = height;
  // Owning the requests by the gallery lets CancelOwner(&FGallery) withdraw all of them at once.
  request.Owner = &FGallery;
  QPointer<TGalleryFeed> self(this);
  // A cancel bumps FGeneration, so a callback captured before it sees a different number and
  // returns.
  const quint64 generation = FGeneration;
  request.OnFileReady = [self, generation, itemID](THTTPImageWrapper&, THTTPImageRequest& r,
                                                   const QString& file) {
    if (!self || self->FGeneration != generation) return;
    self->Answer();
    // The request's width and height tell ThumbImageReady whether the file is the small or the
    // large picture.
    self->ThumbImageReady(itemID, r.Width, r.Height, file);
  };
  request.OnFailed = [self, generation, itemID](THTTPImageWrapper&, THTTPImageRequest&,
                                                const QString&) {
    if (!self || self->FGeneration != generation) return;
    self->Answer();
    // Without a picture the listing still has its place (a blank thumbnail).
    if (self->FEnabled && !self->FGallery.FindThumb(itemID))
      self->AddThumb(itemID, QString(), QString());
  };
  FCache->RequestImage(std::move(request));
}

void TGalleryFeed::Answer() {
  ++FAnswered;
  // Example: 4 asked; after the first answer 1*100/4 = 25; after the fourth both counters reset
  // and progress goes back to -1. The qint64 product keeps answered*100 from overflowing int.
  if (FAnswered >= FAsked) {
    FAsked = FAnswered = 0;
    SetProgress(-1);
  } else {
    SetProgress(int(qint64(FAnswered) * 100 / FAsked));
  }
}

void TGalleryFeed::SetProgress(int percent) {
  if (percent == FProgress) return;
  FProgress = percent;
  Q_EMIT ProgressChanged(percent);
}

void TGalleryFeed::ThumbImageReady(const QByteArray& itemID, int width, int height,
                                   const QString& file) {
  if (!FEnabled) return;
  // Matched against the current sizes: a file of a size set before SetSizes changed them matches
  // neither and is dropped. If both sizes are equal, the file becomes both pictures.
  const bool small = width == FSizes.TinyWidth && height == FSizes.TinyHeight;
  const bool large = width == FSizes.BigWidth && height == FSizes.BigHeight;
  if (!small && !large) return;
  if (TThumb* thumb = FGallery.FindThumb(itemID)) {
    if (small) thumb->SmallPicture = file;
    if (large) thumb->LargePicture = file;
    FGallery.UpdateThumb(itemID);
    return;
  }
  // The first file to arrive creates the thumbnail with only its own picture; the other size is
  // filled in later through the branch above.
  AddThumb(itemID, small ? file : QString(), large ? file : QString());
}

void TGalleryFeed::AddThumb(const QByteArray& itemID, const QString& smallPicture,
                            const QString& largePicture) {
  auto thumb = std::make_unique<TThumb>();
  thumb->Tag = itemID;
  thumb->SmallPicture = smallPicture;
  thumb->LargePicture = largePicture;
  // Without FollowList, IsRowHidden is empty and every new thumbnail starts shown.
  thumb->FilterHidden = IsRowHidden && IsRowHidden(itemID);
  FGallery.AddThumb(std::move(thumb));
}

void TGalleryFeed::Clear() {
  // Requests are withdrawn before the gallery empties, so no late answer can add a thumbnail to
  // the cleared gallery.
  CancelRequests();
  FGallery.Clear();
}

void TGalleryFeed::CancelRequests() {
  ++FGeneration;
  if (FCache) FCache->CancelOwner(&FGallery);
  FAsked = FAnswered = 0;
  SetProgress(-1);
}

// --- column widths ---

int TGalleryColumnWidths::ToSmall(int current) {
  // The large width is remembered only if none is yet; the small mode gets its remembered width,
  // or keeps the current one if none is.
  if (LargeWidth <= 0) LargeWidth = current;
  return SmallWidth > 0 ? SmallWidth : current;
}

int TGalleryColumnWidths::ToLarge(int current, int minimum) {
  if (SmallWidth <= 0) SmallWidth = current;
  // Example: minimum 300 and a remembered large width of 350 give 350; with none remembered and
  // current 250, the column widens to 300.
  if (minimum < LargeWidth) return LargeWidth;
  return current < minimum ? minimum : current;
}

int TGalleryColumnWidths::Moved(int width, bool largeMode) {
  // Example: 200 becomes 285, while 10 or less (a collapsed column) is kept as is and stored.
  if (width > 10 && width < kMinimumWidth) width = kMinimumWidth;
  (largeMode ? LargeWidth : SmallWidth) = width;
  return width;
}
