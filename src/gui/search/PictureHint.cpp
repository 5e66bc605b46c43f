#include "gui/search/PictureHint.h"

#include <qdrawutil.h>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TPictureHint::TPictureHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
  setObjectName(QStringLiteral("PictureHint"));
  // The hint may come to lie under the mouse when it is moved back onto the
  // screen; if it took the mouse, the list would see it leave, hide the hint
  // and show it again on the next move, over and over.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

QRect TPictureHint::Placement(QSize picture, QPoint at, const QRect& available) {
  QSize size = picture;
  if (!available.isEmpty() &&
      (size.width() > available.width() || size.height() > available.height()))
    size = size.scaled(available.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  QPoint corner = at;
  if (!available.isEmpty()) {
    corner.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    corner.setY(
        std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
  }
  return QRect(corner, size);
}

void TPictureHint::ShowPicture(const QImage& picture, const QPoint& at) {
  if (picture.isNull()) {
    hide();
    return;
  }
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen && parentWidget()) screen = parentWidget()->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  const QRect place = Placement(picture.size(), at, available);
  Picture_ = place.size() == picture.size()
                 ? picture
                 : picture.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  setGeometry(place);
  update();
  show();  // hidden before each new picture, so it comes up on top
}

void TPictureHint::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event);
  QPainter painter(this);
  painter.drawImage(0, 0, Picture_);
  // The raised edge: light above and left, dark below and right.
  qDrawShadePanel(&painter, rect(), palette(), false, kEdgeWidth);
}
