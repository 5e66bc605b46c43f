#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

// The larger picture of a listing, shown when the mouse rests on the picture
// cell of the result list: a frameless window above the others with a raised
// edge. It never takes the focus or the mouse: the list keeps both, so typing
// and moving on work as if the hint were not there.
class TPictureHint : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureHint(QWidget* parent = nullptr);

  // Where a picture of this size goes when its top left corner is wanted at
  // `at`: as large as the picture, unless that is larger than `available`
  // (then scaled down to fit, keeping its aspect ratio), and moved left and up
  // as far as needed to stay inside `available`.
  static QRect Placement(QSize picture, QPoint at, const QRect& available);

  // Shows the picture with its top left corner at the screen position `at`,
  // fitted to the available part of the screen there.
  void ShowPicture(const QImage& picture, const QPoint& at);
  // What the hint shows (or showed last), as drawn.
  const QImage& Picture() const { return Picture_; }

  // Width of the raised edge painted over the picture's border pixels.
  static constexpr int kEdgeWidth = 2;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage Picture_;
};
