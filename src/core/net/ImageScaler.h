#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A decoded picture handed to the window layer: 32-bit pixels, one word
// 0xAARRGGBB per pixel in the machine's byte order (bytes B, G, R, A on a
// little-endian machine), rows Stride bytes apart, alpha not premultiplied.
// That is exactly QImage::Format_ARGB32, so the window layer wraps it with
//   QImage(bitmap.Bits(), bitmap.Width, bitmap.Height, bitmap.Stride, QImage::Format_ARGB32)
// and copies that QImage (or converts it to a QPixmap) when it keeps the
// picture. The core cannot hand out a QImage itself: it does not link QtGui.
struct TImageBitmap {
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  QByteArray Pixels;

  const uchar* Bits() const { return reinterpret_cast<const uchar*>(Pixels.constData()); }
  // The pixel at (x, y) as 0xAARRGGBB.
  quint32 Pixel(int x, int y) const;
};

// Where a picture goes on a thumbnail canvas: scaled by Scale (kept as a
// single-precision number, the smaller of the two side ratios), drawn as
// Width x Height with its top left corner at (Left, Top), centred between
// white borders. Width and Height are rounded up, so a side can be one pixel
// longer than the canvas; that pixel is cut.
struct TThumbPlacement {
  float Scale = 0;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool Enlarges() const { return Scale > 1.0f; }
  bool operator==(const TThumbPlacement&) const = default;
};

// Reading, checking and scaling pictures with libvips, and JPEG thumbnails
// with libjpeg itself. Safe on any thread. Pictures come from the network, so
// nothing is decoded before its header has been read and found sane: the
// format is told by the first bytes (never by a name or a content type), and
// a picture larger than the limits below is refused before a single pixel is
// decoded.
namespace ImageScaler {

// The formats the cache accepts.
enum class TFormat { None, Jpeg, Png, Gif, Bmp, WebP };

// Largest picture accepted: pixels in all, and either side.
inline constexpr qint64 kMaxPixels = 50'000'000;
inline constexpr int kMaxSide = 16384;
// Largest thumbnail canvas side.
inline constexpr int kMaxCanvasSide = 4096;
// JPEG quality of the scaled files.
inline constexpr int kJpegQuality = 90;

struct THeader {
  TFormat Format = TFormat::None;
  int Width = 0;
  int Height = 0;
};

// Why a picture was not scaled or loaded.
enum class TResult {
  Ok,
  NotAPicture,  // unknown format, broken, truncated, empty, or too large
  Failed,       // the picture may be fine, but reading or writing a file failed
};

// Starts libvips once per process; every function below calls it itself.
void Initialise();

// The format told by the first bytes of a picture (a dozen are enough).
TFormat Sniff(const QByteArray& head);
// A format's usual name (for messages).
const char* FormatName(TFormat format);

// Reads the header only, from bytes in memory or from a file. Ok: header
// holds format and size, and the size is within the limits.
TResult ReadHeader(const QByteArray& data, THeader& header, QString* error = nullptr);
TResult ReadFileHeader(const QString& fileName, THeader& header, QString* error = nullptr);

// Where a sourceWidth x sourceHeight picture goes on a canvas of canvasWidth x canvasHeight.
TThumbPlacement Place(int sourceWidth, int sourceHeight, int canvasWidth, int canvasHeight);

// Scales the picture in source to a canvasWidth x canvasHeight JPEG (quality
// 90) in target, written atomically: opaque white canvas, the picture placed
// as Place says (transparent parts over white), Mitchell kernel when
// enlarging, Lanczos otherwise. Nothing is written unless Ok.
TResult ScaleToFile(const QString& source, const QString& target, int canvasWidth, int canvasHeight,
                    QString* error = nullptr);

// Decodes a whole picture file into a bitmap (see TImageBitmap).
TResult LoadBitmap(const QString& fileName, TImageBitmap& bitmap, QString* error = nullptr);

}  // namespace ImageScaler
