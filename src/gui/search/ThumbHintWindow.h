#pragma once

#include <QWidget>

#include "core/search/ThumbHint.h"

// The hint beside a gallery thumbnail: one window for every gallery, always
// on top and never active, in the system's hint colours, showing what the
// owner put in it (the listing's category path, title and figures).
class TThumbHint : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMarginX = 5;
  static constexpr int kMarginY = 2;
  static constexpr int kValueGap = 10;

  // The one hint window, made when first asked for; it lives until the program ends.
  static TThumbHint* Instance();

  void SetContent(const TThumbHintContent& content);
  const TThumbHintContent& Content() const { return FContent; }
  // Shows the hint with its top left corner at a screen position, kept inside the screen.
  void ShowAt(const QPoint& globalTopLeft);
  // The size the content needs (measured with the widest time left).
  QSize Measure() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit TThumbHint(QWidget* parent = nullptr);
  QFont TitleFont() const;

  TThumbHintContent FContent;
};
