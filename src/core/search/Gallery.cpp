/*
 * Keeps a gallery's thumbnails and mirrors them onto a TGalleryPage. AddThumb appends a fragment
 * at once, later changes only restyle elements by tag, and Refresh empties the body and inserts
 * again in a given row order. Each thumbnail's Inserted and Displayed flags record what the page
 * holds, so display and border calls go out only when something changes. FThumbs owns the
 * thumbnails and FByTag indexes them. Mouse events come back as document-title texts that
 * HandleTitle reads.
 */
#include "core/search/Gallery.h"

#include <QRegularExpression>
#include <QUrl>

TThumbList::TThumbList(TGalleryPage* page, QObject* parent) : QObject(parent), FPage(page) {}

TThumbList::~TThumbList() = default;

QString TThumbList::Fragment(const QByteArray& tag, int width, int height, const QString& url) {
  // The inline handlers write the title commands that HandleTitle reads.
  QString html = QStringLiteral(
      "<span id=\"img_%%tag%%\" ondblclick=\"javascript:top.document.title='*%%tag%%';\" "
      "onclick=\"javascript:top.document.title='#%%tag%%';\" "
      "onmouseover=\"javascript:top.document.title='>%%tag%%';\" "
      "onmouseout=\"javascript:top.document.title='<';\" style=\"cursor:pointer\">"
      "<table id=\"tbl_%%tag%%\" style=\"display:inline;\" border=\"0\" cellpadding=\"0\" "
      "cellspacing=\"0\" width=\"%%width%%\" height=\"%%height%%\"><tr><td "
      "style=\"background:white url(%%url%%) no-repeat center center;\"></td></tr></table>"
      "&nbsp;</span>");
  // Item numbers are digits; anything else in a tag must not break out of the page text.
  QString safeTag = QString::fromLatin1(tag);
  static const QRegularExpression kUnsafe(QStringLiteral("[^A-Za-z0-9_\\-]"));
  // For example "12<3>" becomes "123".
  safeTag.remove(kUnsafe);
  const QString safeUrl = CssUrl(url);
  html.replace(QStringLiteral("%%tag%%"), safeTag);
  html.replace(QStringLiteral("%%width%%"), QString::number(width));
  html.replace(QStringLiteral("%%height%%"), QString::number(height));
  // The address is put in last, so placeholder text inside it stays as it is.
  html.replace(QStringLiteral("%%url%%"), safeUrl);
  return html;
}

QString TThumbList::CssUrl(const QString& url) {
  QString safe = url;
  for (const QChar c : {QLatin1Char('"'), QLatin1Char('\''), QLatin1Char('('), QLatin1Char(')'),
                        QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('\\')})
    safe.replace(c, QString::fromLatin1(QUrl::toPercentEncoding(QString(c))));
  return safe;
}

QString TThumbList::BorderStyle(quint8 state, int size) {
  static const char* const kColours[] = {"blue", "green", "purple", "red"};
  // state & 3 keeps the index in range; state 3 with size 2 gives "solid 2px red".
  return QStringLiteral("solid %1px %2").arg(size).arg(QLatin1String(kColours[state & 3]));
}

const QString& TThumbList::Picture(const TThumb& thumb) const {
  return FLargeMode ? thumb.LargePicture : thumb.SmallPicture;
}

// Shown when it has a picture in the current size (or blanks are wanted)
// and its row is not filtered out.
bool TThumbList::WantsVisible(const TThumb& thumb) const {
  return (FShowBlanks || !Picture(thumb).isEmpty()) && !thumb.FilterHidden;
}

void TThumbList::Display(TThumb& thumb, bool shown) {
  // The page is asked only for an inserted fragment whose visibility changes; the flag is recorded
  // either way.
  if (thumb.Inserted && thumb.Displayed != shown) FPage->SetDisplay(thumb.Tag, shown);
  thumb.Displayed = shown;
}

bool TThumbList::AddThumb(std::unique_ptr<TThumb> thumb) {
  // A null thumbnail or a known tag is refused; the refused thumbnail is destroyed with the
  // argument.
  if (!thumb || FByTag.contains(thumb->Tag)) return false;
  TThumb* raw = thumb.get();
  FByTag.insert(raw->Tag, raw);
  FThumbs.push_back(std::move(thumb));
  Render(*raw);
  return true;
}

TThumb* TThumbList::FindThumb(const QByteArray& tag) const {
  return FByTag.value(tag, nullptr);
}

QString TThumbList::PictureUrl(const TThumb& thumb) const {
  const QString& picture = Picture(thumb);
  // Pictures are local files by now; an address still on the net shows the placeholder.
  return picture.isEmpty() || picture.startsWith(QLatin1String("http"))
             ? QString::fromLatin1(kNoPicture)
             : QUrl::fromLocalFile(picture).toString();
}

void TThumbList::Render(TThumb& thumb) {
  if (!thumb.Inserted) {
    FPage->AppendHtml(Fragment(thumb.Tag, FWidth, FHeight, PictureUrl(thumb)));
    thumb.Inserted = true;
    // Marking it shown first means the Display call below only hides it when it should not be
    // visible.
    thumb.Displayed = true;  // a new fragment shows
    FPageOrder << thumb.Tag;
    // The border is drawn with the stored state; UpdateState may redraw it right after.
    FPage->SetBorder(thumb.Tag, BorderStyle(thumb.StateColor, FBorderSize));
  }
  Display(thumb, WantsVisible(thumb));
  UpdateState(thumb);
}

void TThumbList::UpdateThumb(const QByteArray& tag) {
  TThumb* thumb = FindThumb(tag);
  if (!thumb) return;
  if (!thumb->Inserted) {
    // A thumbnail left out by Refresh is inserted now, at the end of the page.
    Render(*thumb);
    return;
  }
  // Only the picture of the size shown changes; blanks may become visible.
  FPage->SetPicture(thumb->Tag, PictureUrl(*thumb));
  Display(*thumb, WantsVisible(*thumb));
}

void TThumbList::ShowMessage(const QString& text) {
  // Clear drops all thumbnails, so the message replaces the gallery entirely.
  Clear();
  FPage->AppendHtml(QStringLiteral("<p class=\"message\">%1</p>").arg(text.toHtmlEscaped()));
}

void TThumbList::HideThumb(const QByteArray& tag) {
  TThumb* thumb = FindThumb(tag);
  if (!thumb) return;
  thumb->FilterHidden = true;
  Display(*thumb, false);
}

void TThumbList::ShowThumb(const QByteArray& tag) {
  TThumb* thumb = FindThumb(tag);
  if (!thumb) return;
  thumb->FilterHidden = false;
  Display(*thumb, WantsVisible(*thumb));
}

void TThumbList::SetThumbSize(int width, int height) {
  // Only recorded: fragments inserted later, or after Refresh, use the new size.
  FWidth = width;
  FHeight = height;
}

void TThumbList::SetLargeMode(bool large) {
  // Only recorded: thumbnails rendered or updated later use the other picture.
  FLargeMode = large;
}

void TThumbList::SetShowBlanks(bool show) {
  if (show == FShowBlanks) return;
  FShowBlanks = show;
  Refresh();
}

void TThumbList::Refresh(const QList<TRow>& rows) {
  FHovered.clear();
  FPage->ClearBody();
  // All flags are reset so Render inserts again; thumbnails without a row stay uninserted and off
  // the page.
  FPageOrder.clear();
  for (const auto& thumb : FThumbs) {
    thumb->Inserted = false;
    thumb->Displayed = false;
  }
  for (const TRow& row : rows) {
    TThumb* thumb = FindThumb(row.Tag);
    // The Inserted check skips a tag listed twice in rows.
    if (!thumb || thumb->Inserted) continue;
    thumb->FilterHidden = row.Hidden;
    Render(*thumb);
  }
}

void TThumbList::Refresh() {
  if (RowSource) {
    Refresh(RowSource());
    return;
  }
  // PageRows is built before Refresh(rows) empties FPageOrder, so the current page order survives.
  Refresh(PageRows());
}

QList<TThumbList::TRow> TThumbList::PageRows() const {
  QList<TRow> rows;
  for (const QByteArray& tag : FPageOrder)
    if (const TThumb* thumb = FindThumb(tag)) rows.append({tag, thumb->FilterHidden});
  return rows;
}

void TThumbList::Clear() {
  FHovered.clear();
  FClicked.clear();
  FPage->ClearBody();
  FPageOrder.clear();
  FByTag.clear();
  // The index is cleared before the thumbnails it points at are destroyed.
  FThumbs.clear();
}

void TThumbList::UpdateState(TThumb& thumb) {
  // Without the hook the state stays as it is and no border is redrawn.
  const quint8 state = OnThumbState ? OnThumbState(thumb, thumb.StateColor) : thumb.StateColor;
  if (state == thumb.StateColor) return;
  thumb.StateColor = state;
  if (thumb.Inserted) FPage->SetBorder(thumb.Tag, BorderStyle(state, FBorderSize));
}

void TThumbList::SetBorderSize(int pixels) {
  if (pixels == FBorderSize) return;
  FBorderSize = pixels;
  for (const auto& thumb : FThumbs)
    if (thumb->Inserted) FPage->SetBorder(thumb->Tag, BorderStyle(thumb->StateColor, FBorderSize));
}

void TThumbList::SetState(const QByteArray& tag, quint8 state) {
  TThumb* thumb = FindThumb(tag);
  // States above Watched (3) are ignored; unlike UpdateState, OnThumbState is not consulted.
  if (!thumb || state > TThumb::Watched) return;
  thumb->StateColor = state;
  if (thumb->Inserted) FPage->SetBorder(tag, BorderStyle(state, FBorderSize));
}

void TThumbList::HandleTitle(const QString& title) {
  if (title.isEmpty()) return;
  const QChar command = title.front();
  // The first character is the command, the rest the tag: "#1234" is a click on "1234".
  const QByteArray tag = title.mid(1).toLatin1();
  // "<" carries no tag, so it is handled before the lookup.
  if (command == QLatin1Char('<')) {
    FHovered.clear();
    Q_EMIT ThumbLeft();
    return;
  }
  TThumb* thumb = FindThumb(tag);
  if (!thumb) return;  // a tag the page made up, or of thumbnails since cleared
  if (command == QLatin1Char('>')) {
    FHovered = tag;
    Q_EMIT ThumbHovered(tag);
  } else if (command == QLatin1Char('#')) {
    FClicked = tag;
    Q_EMIT ThumbClicked(tag);
    // After a click the owner's state is asked for again, so the border can change (for example to
    // viewed).
    UpdateState(*thumb);
  } else if (command == QLatin1Char('*')) {
    Q_EMIT ThumbDoubleClicked(tag);
    UpdateState(*thumb);
  }
}
