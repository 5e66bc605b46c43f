/*
 * Draws the floating hint beside gallery thumbnails as a single top-level tooltip-style window,
 * made on demand, that never takes focus or mouse input. SetContent and ShowAt both resize the
 * window to Measure. paintEvent then lays out the same bands Measure counted: an optional category
 * path, a bold title on the window colour, and label/value rows. The category and title bands each
 * end with a one-pixel line plus three pixels of space. Both places take the label column width
 * from MeasureRows, so the value column starts at the x that was measured.
 */
#include "gui/search/ThumbHintWindow.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

namespace {

// Each row gets two pixels above the font height. With a 13-pixel font a row is 15 pixels, so
// three rows take 45.
int RowHeight(const QFontMetrics& metrics) {
  return metrics.height() + 2;
}

}  // namespace

TThumbHint* TThumbHint::Instance() {
  // QPointer reads null once the window has been deleted at quit, so a call after that makes a new
  // window instead of returning a dangling pointer.
  static QPointer<TThumbHint> instance;
  if (!instance) instance = new TThumbHint;
  return instance;
}

TThumbHint::TThumbHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("ThumbHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Mouse events pass through to whatever lies beneath, so the hint never takes hover or clicks
  // from the gallery.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setPalette(QToolTip::palette());
  setFont(QToolTip::font());
  // Goes with the application, not with the first gallery that asked for it.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
}

QFont TThumbHint::TitleFont() const {
  QFont bold = font();
  bold.setBold(true);
  // pointSizeF is -1 when the font was set in pixels, and then the pixel size grows by 3 instead.
  if (bold.pointSizeF() > 0)
    bold.setPointSizeF(bold.pointSizeF() + 2);
  else
    bold.setPixelSize(bold.pixelSize() + 3);
  return bold;
}

void TThumbHint::SetContent(const TThumbHintContent& content) {
  FContent = content;
  resize(Measure());
  update();
}

QSize TThumbHint::Measure() const {
  const QFontMetrics metrics(font());
  const QFontMetrics titleMetrics(TitleFont());
  int labelWidth = 0;
  int valueWidth = 0;
  for (const auto& row : FContent.MeasureRows) {
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(row.Label));
    valueWidth = std::max(valueWidth, metrics.horizontalAdvance(row.Value));
  }
  int width = std::max(titleMetrics.horizontalAdvance(FContent.Title),
                       metrics.horizontalAdvance(FContent.CategoryPath));
  if (!FContent.MeasureRows.isEmpty()) width = std::max(width, labelWidth + kValueGap + valueWidth);
  int height = 0;
  // Each band ends with the 1-pixel line and 3-pixel gap that paintEvent's line() draws. Example:
  // a category font 13 high, a title 16 high and three rows of 15 give 17 + 20 + 45 = 82, plus 2 *
  // kMarginY + 2 = 6 for margins and frame, so the hint is 88 high.
  if (!FContent.CategoryPath.isEmpty()) height += metrics.height() + 1 + 3;
  height += titleMetrics.height() + 1 + 3;
  height += int(FContent.MeasureRows.size()) * RowHeight(metrics);
  // The 2 extra pixels in each direction hold the one-pixel frame. Labels 60 wide and values 80
  // wide give 60 + 10 + 80 = 150, and so a window 162 wide.
  return {width + 2 * kMarginX + 2, height + 2 * kMarginY + 2};
}

void TThumbHint::ShowAt(const QPoint& globalTopLeft) {
  resize(Measure());
  QRect area(globalTopLeft, size());
  const QScreen* screen = QGuiApplication::screenAt(globalTopLeft);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect desk = screen->availableGeometry();
    // Right and bottom are pulled in first and left and top last, so a hint larger than the screen
    // keeps its top left corner visible.
    if (area.right() > desk.right()) area.moveRight(desk.right());
    if (area.bottom() > desk.bottom()) area.moveBottom(desk.bottom());
    if (area.left() < desk.left()) area.moveLeft(desk.left());
    if (area.top() < desk.top()) area.moveTop(desk.top());
  }
  move(area.topLeft());
  show();
  raise();
}

void TThumbHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette pal = palette();
  p.fillRect(rect(), pal.toolTipBase());
  // A raised edge.
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);

  const int left = 1 + kMarginX;
  const int inner = width() - 2 - 2 * kMarginX;
  int y = 1 + kMarginY;
  const QFontMetrics metrics(font());
  const auto line = [&] {
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(1, y, width() - 2, y);
    y += 1 + 3;
  };
  p.setPen(pal.toolTipText().color());
  if (!FContent.CategoryPath.isEmpty()) {
    p.setFont(font());
    p.drawText(QRect(left, y, inner, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               FContent.CategoryPath);
    y += metrics.height();
    line();
  }
  const QFont title = TitleFont();
  const QFontMetrics titleMetrics(title);
  p.fillRect(QRect(1, y, width() - 2, titleMetrics.height()), pal.window());
  p.setFont(title);
  p.setPen(pal.windowText().color());
  p.drawText(QRect(left, y, inner, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
             FContent.Title);
  y += titleMetrics.height();
  line();
  p.setFont(font());
  p.setPen(pal.toolTipText().color());
  int labelWidth = 0;
  // The label column is sized from MeasureRows, the same rows Measure used, so the value column
  // starts where Measure placed it.
  for (const auto& row : FContent.MeasureRows)
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(row.Label));
  for (const auto& row : FContent.Rows) {
    const int h = RowHeight(metrics);
    p.drawText(QRect(left, y, labelWidth, h), Qt::AlignLeft | Qt::AlignVCenter, row.Label);
    p.drawText(QRect(left + labelWidth + kValueGap, y, inner - labelWidth - kValueGap, h),
               Qt::AlignLeft | Qt::AlignVCenter, row.Value);
    y += h;
  }
}
