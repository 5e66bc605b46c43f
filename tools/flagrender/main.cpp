// quarn-flagrender: renders SVG pictures into small PNG or GIF files at build
// time: the site flags and the gallery's placeholder for a listing without a
// picture.
//
//   quarn-flagrender [--size WxH] SVG OUT [SVG OUT ...]
//
// Each SVG is stretched to fill the whole picture (the 4:3 flags become 30 x 18
// pictures without borders). It is drawn at four times the size with
// antialiasing and then scaled down smoothly, so thin stripes and small stars
// stay soft instead of breaking up into single pixels. An OUT ending in ".gif"
// is written as an opaque GIF through libvips (the gallery's page asks for
// gfx/no_pix.gif by that name), anything else as PNG. The same input gives
// the same bytes. Nothing here needs a window system, so there is no
// application object: no display, no platform plugin.
#include <vips/vips8>

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>
#include <vector>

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

bool SaveGif(const QImage& image, const QString& gifPath, QString& error) {
  static const bool started = [] {
    if (VIPS_INIT("quarn-flagrender") != 0) return false;
    // One thread and no operation cache: nothing may depend on the machine.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    return true;
  }();
  if (!started) {
    error = QStringLiteral("cannot start libvips: %1").arg(QString::fromUtf8(vips_error_buffer()));
    return false;
  }
  // A GIF pixel is either there or not: the picture goes onto white first,
  // which is also what the gallery's cells are.
  QImage rgb(image.size(), QImage::Format_RGB888);
  rgb.fill(Qt::white);
  {
    QPainter painter(&rgb);
    painter.drawImage(0, 0, image);
  }
  // QImage pads its lines to four bytes; libvips wants them packed.
  const int w = rgb.width(), h = rgb.height();
  std::vector<unsigned char> pixels(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + size_t(y) * w * 3, rgb.constScanLine(y), size_t(w) * 3);
  try {
    vips::VImage picture =
        vips::VImage::new_from_memory(pixels.data(), pixels.size(), w, h, 3, VIPS_FORMAT_UCHAR);
    // No dithering: the few antialiased shades of a drawing fit the palette,
    // and a smooth edge should not turn into noise.
    picture.gifsave(
        gifPath.toLocal8Bit().constData(),
        vips::VImage::option()->set("strip", true)->set("dither", 0.0)->set("effort", 10));
  } catch (const vips::VError& e) {
    error = QStringLiteral("cannot write %1: %2").arg(gifPath, QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

bool Render(const QString& svgPath, const QString& outPath, QSize size, QString& error) {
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
  if (outPath.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
    return SaveGif(small, outPath, error);
  small.setDotsPerMeterX(kDotsPerMeter);
  small.setDotsPerMeterY(kDotsPerMeter);
  if (!small.save(outPath, "PNG")) {
    error = QStringLiteral("cannot write %1").arg(outPath);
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
    std::fputs("usage: quarn-flagrender [--size WxH] SVG OUT [SVG OUT ...]\n", stderr);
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
