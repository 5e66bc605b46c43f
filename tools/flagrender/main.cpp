// quarn-flagrender: renders SVG flags into small PNG pictures at build time.
//
//   quarn-flagrender [--size WxH] SVG PNG [SVG PNG ...]
//
// Each SVG is stretched to fill the whole picture (the 4:3 flags become 30 x 18
// pictures without borders). It is drawn at four times the size with
// antialiasing and then scaled down smoothly, so thin stripes and small stars
// stay soft instead of breaking up into single pixels. The same input gives
// the same bytes. Nothing here needs a window system, so there is no
// application object: no display, no platform plugin.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

namespace {

constexpr int kOversample = 4;
// 96 dpi, written into the PNG; left alone it would depend on the machine.
constexpr int kDotsPerMeter = 3780;

bool ParseSize(const QString& text, QSize& size) {
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2) return false;
  bool okW = false, okH = false;
  const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
  if (!okW || !okH || w < 1 || h < 1 || w > 4096 || h > 4096) return false;
  size = QSize(w, h);
  return true;
}

bool Render(const QString& svgPath, const QString& pngPath, QSize size, QString& error) {
  QSvgRenderer svg(svgPath);
  if (!svg.isValid()) {
    error = QStringLiteral("cannot read %1").arg(svgPath);
    return false;
  }
  QImage big(size * kOversample, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::transparent);
  {
    QPainter painter(&big);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(big.size())));
  }
  QImage small = big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
  // Some SVGs stop a hair short of their view box, which leaves the outermost
  // pixels a little transparent: a flag is an opaque rectangle.
  for (int y = 0; y < small.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
    for (int x = 0; x < small.width(); ++x) {
      if (qAlpha(line[x]) >= 128) line[x] |= 0xFF000000u;
    }
  }
  small.setDotsPerMeterX(kDotsPerMeter);
  small.setDotsPerMeterY(kDotsPerMeter);
  if (!small.save(pngPath, "PNG")) {
    error = QStringLiteral("cannot write %1").arg(pngPath);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  QSize size(30, 18);
  if (args.size() >= 2 && args[0] == QLatin1String("--size")) {
    if (!ParseSize(args[1], size)) {
      std::fprintf(stderr, "quarn-flagrender: bad --size %s (want WxH)\n", qPrintable(args[1]));
      return 2;
    }
    args = args.mid(2);
  }
  if (args.isEmpty() || args.size() % 2 != 0) {
    std::fputs("usage: quarn-flagrender [--size WxH] SVG PNG [SVG PNG ...]\n", stderr);
    return 2;
  }
  for (int i = 0; i < args.size(); i += 2) {
    QString error;
    if (!Render(args[i], args[i + 1], size, error)) {
      std::fprintf(stderr, "quarn-flagrender: %s\n", qPrintable(error));
      return 1;
    }
  }
  return 0;
}
