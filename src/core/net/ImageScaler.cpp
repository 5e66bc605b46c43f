#include "core/net/ImageScaler.h"

#include <vips/vips8>

#include <QFile>
#include <QLoggingCategory>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "core/app/AtomicFile.h"

using vips::VImage;

quint32 TImageBitmap::Pixel(int x, int y) const {
  quint32 word = 0;
  std::memcpy(&word, Pixels.constData() + qsizetype(y) * Stride + qsizetype(x) * 4, 4);
  return word;
}

namespace ImageScaler {

namespace {

Q_LOGGING_CATEGORY(lcVips, "quarn.net.vips")

// libvips' own messages, taken (and cleared) after a failed C call.
QString TakeVipsError() {
  QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
  vips_error_clear();
  return text;
}

TResult Fail(TResult result, QString* error, const QString& text) {
  if (error) *error = text;
  return result;
}

TResult CheckSize(THeader& header, int width, int height, QString* error) {
  header.Width = width;
  header.Height = height;
  if (width < 1 || height < 1)
    return Fail(TResult::NotAPicture, error, QStringLiteral("The picture has no pixels."));
  if (width > kMaxSide || height > kMaxSide || qint64(width) * height > kMaxPixels)
    return Fail(
        TResult::NotAPicture, error,
        QStringLiteral("The picture is too large (%1 x %2 pixels).").arg(width).arg(height));
  return TResult::Ok;
}

// The loader for a format, by name: pictures come from the network, and only
// these loaders ever see them (never one that sniffs on its own, such as the
// SVG or PDF loaders).
const char* LoaderName(TFormat format) {
  switch (format) {
    case TFormat::Jpeg:
      return "jpegload";
    case TFormat::Png:
      return "pngload";
    case TFormat::Gif:
      return "gifload";
    case TFormat::WebP:
      return "webpload";
    case TFormat::Bmp:
      return "magickload";
    case TFormat::None:
      break;
  }
  return nullptr;
}

// Opens a picture file lazily: only the header is read until pixels are asked for.
VImage Open(const QString& fileName, TFormat format, int jpegShrink, bool sequential) {
  const QByteArray name = QFile::encodeName(fileName);
  auto* options = VImage::option()
                      ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
                      ->set("access", sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM);
  switch (format) {
    case TFormat::Jpeg:
      if (jpegShrink > 1) options->set("shrink", jpegShrink);
      return VImage::jpegload(name.constData(), options);
    case TFormat::Png:
      return VImage::pngload(name.constData(), options);
    case TFormat::Gif:
      return VImage::gifload(name.constData(), options);
    case TFormat::WebP:
      return VImage::webpload(name.constData(), options);
    case TFormat::Bmp:
      return VImage::magickload(name.constData(), options);
    case TFormat::None:
      break;
  }
  delete options;
  throw vips::VError("not a picture");
}

// The first bytes of a file, enough to tell its format.
QByteArray FileHead(const QString& fileName, bool* opened) {
  QFile file(fileName);
  *opened = file.open(QIODevice::ReadOnly);
  return *opened ? file.read(32) : QByteArray();
}

// Shrink-on-load for JPEG: decoding at 1/2, 1/4 or 1/8 of the size costs a
// fraction of a full decode. A factor of two is left for the kernel, which
// then still sees enough pixels to work with.
int JpegShrink(double shrink) {
  if (shrink >= 16) return 8;
  if (shrink >= 8) return 4;
  if (shrink >= 4) return 2;
  return 1;
}

// 8-bit sRGB, three bands; transparent parts over white.
VImage ToOpaqueRgb(VImage in) {
  if (in.interpretation() != VIPS_INTERPRETATION_sRGB || in.format() != VIPS_FORMAT_UCHAR)
    in = in.colourspace(VIPS_INTERPRETATION_sRGB);
  if (in.has_alpha())
    in = in.flatten(VImage::option()->set("background", std::vector<double>{255}));
  if (in.format() != VIPS_FORMAT_UCHAR) in = in.cast(VIPS_FORMAT_UCHAR);
  if (in.bands() > 3) in = in.extract_band(0, VImage::option()->set("n", 3));
  return in;
}

// The two kernels: Mitchell-Netravali (B = C = 1/3) for enlarging, Lanczos
// with three lobes for reducing.
struct TKernel {
  double Support;
  double (*Weight)(double x);
};

double Mitchell(double x) {
  constexpr double B = 1.0 / 3, C = 1.0 / 3;
  x = std::fabs(x);
  if (x < 1)
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  return 0;
}

double Lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

constexpr TKernel kMitchell{2, Mitchell};
constexpr TKernel kLanczos3{3, Lanczos3};

// A kernel sampled at 1/1024 steps (read with linear interpolation): the taps
// of a thumbnail need some thousand kernel values, and sines are dear.
class TKernelTable {
 public:
  static constexpr int kSteps = 1024;

  explicit TKernelTable(const TKernel& kernel) : FSupport(kernel.Support) {
    FValues.resize(size_t(kernel.Support * kSteps) + 2);
    for (size_t i = 0; i < FValues.size(); ++i)
      FValues[i] = kernel.Weight(double(i) / kSteps);
  }
  double operator()(double x) const {
    x = std::fabs(x) * kSteps;
    const size_t i = size_t(x);
    if (i + 1 >= FValues.size()) return 0;
    const double f = x - double(i);
    return FValues[i] + (FValues[i + 1] - FValues[i]) * f;
  }
  double Support() const { return FSupport; }

  static const TKernelTable& Of(const TKernel& kernel) {
    static const TKernelTable mitchell(kMitchell), lanczos(kLanczos3);
    return &kernel == &kMitchell ? mitchell : lanczos;
  }

 private:
  double FSupport;
  std::vector<double> FValues;
};

// The source span and weights of every output position along one axis. When
// reducing, the kernel is stretched over as many source pixels as one output
// pixel covers; taps beyond the edges count for the edge pixel.
struct TTaps {
  std::vector<int> First;  // first source index per output
  std::vector<int> Count;  // taps per output
  std::vector<int> Start;  // where an output's weights begin in Weight
  std::vector<float> Weight;
};

TTaps MakeTaps(int in, int out, const TKernel& kernelFunction) {
  const TKernelTable& kernel = TKernelTable::Of(kernelFunction);
  TTaps taps;
  taps.First.resize(size_t(out));
  taps.Count.resize(size_t(out));
  taps.Start.resize(size_t(out));
  const double ratio = double(in) / out;
  const double stretch = std::max(1.0, ratio);
  const double support = kernel.Support() * stretch;
  std::vector<double> weights;
  for (int o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * ratio - 0.5;
    const int from = int(std::floor(centre - support)) + 1;
    const int to = int(std::ceil(centre + support)) - 1;
    const int first = std::clamp(from, 0, in - 1), last = std::clamp(to, 0, in - 1);
    weights.assign(size_t(last - first + 1), 0.0);
    double sum = 0;
    for (int i = from; i <= to; ++i) {
      const double w = kernel((i - centre) / stretch);
      weights[size_t(std::clamp(i, 0, in - 1) - first)] += w;
      sum += w;
    }
    taps.First[size_t(o)] = first;
    taps.Count[size_t(o)] = last - first + 1;
    taps.Start[size_t(o)] = int(taps.Weight.size());
    for (double w : weights)
      taps.Weight.push_back(float(sum != 0 ? w / sum : 0));
  }
  return taps;
}

// Averages factor x factor blocks of an 8-bit three-band picture (blocks at
// the right and bottom edges may be smaller).
std::vector<uint8_t> BoxShrink(const uint8_t* in, int width, int height, int factor, int& outWidth,
                               int& outHeight) {
  outWidth = (width + factor - 1) / factor;
  outHeight = (height + factor - 1) / factor;
  std::vector<uint32_t> sums(size_t(outWidth) * 3);
  std::vector<uint8_t> out(size_t(outWidth) * outHeight * 3);
  for (int oy = 0; oy < outHeight; ++oy) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int rows = std::min(factor, height - oy * factor);
    for (int r = 0; r < rows; ++r) {
      const uint8_t* src = in + size_t(oy * factor + r) * width * 3;
      for (int ox = 0, x = 0; ox < outWidth; ++ox) {
        uint32_t* sum = &sums[size_t(ox) * 3];
        for (const int end = std::min(x + factor, width); x < end; ++x, src += 3) {
          sum[0] += src[0];
          sum[1] += src[1];
          sum[2] += src[2];
        }
      }
    }
    uint8_t* dst = out.data() + size_t(oy) * outWidth * 3;
    for (int ox = 0; ox < outWidth; ++ox) {
      const uint32_t count = uint32_t(rows * std::min(factor, width - ox * factor));
      for (int c = 0; c < 3; ++c)
        dst[ox * 3 + c] = uint8_t((sums[size_t(ox) * 3 + size_t(c)] + count / 2) / count);
    }
  }
  return out;
}

// Resamples an 8-bit three-band picture to outWidth x outHeight: first the
// rows (whole rows at a time), then along each row; an axis that keeps its
// size is copied. Reducing by four or more averages blocks first and leaves
// a factor between two and four to the kernel, as libvips does: the kernel
// then never needs more than two dozen taps.
std::vector<uint8_t> Resample(const uint8_t* in, int inWidth, int inHeight, int outWidth,
                              int outHeight, const TKernel& kernel) {
  const int factor = int(std::min(double(inWidth) / outWidth, double(inHeight) / outHeight) / 2);
  if (factor >= 2) {
    int width = 0, height = 0;
    const std::vector<uint8_t> shrunk = BoxShrink(in, inWidth, inHeight, factor, width, height);
    return Resample(shrunk.data(), width, height, outWidth, outHeight, kernel);
  }
  const size_t inRow = size_t(inWidth) * 3;
  std::vector<float> rows(size_t(outHeight) * inRow);
  if (inHeight == outHeight) {
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i] = float(in[i]);
  } else {
    const TTaps down = MakeTaps(inHeight, outHeight, kernel);
    for (int y = 0; y < outHeight; ++y) {
      float* __restrict acc = rows.data() + size_t(y) * inRow;
      const float* w = &down.Weight[size_t(down.Start[size_t(y)])];
      for (int k = 0; k < down.Count[size_t(y)]; ++k) {
        const uint8_t* __restrict src = in + size_t(down.First[size_t(y)] + k) * inRow;
        const float wk = w[k];
        for (size_t i = 0; i < inRow; ++i)
          acc[i] += wk * float(src[i]);
      }
    }
  }
  std::vector<uint8_t> out(size_t(outWidth) * outHeight * 3);
  auto store = [](float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
  if (inWidth == outWidth) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = store(rows[i]);
    return out;
  }
  const TTaps across = MakeTaps(inWidth, outWidth, kernel);
  for (int y = 0; y < outHeight; ++y) {
    const float* src = rows.data() + size_t(y) * inRow;
    uint8_t* dst = out.data() + size_t(y) * outWidth * 3;
    for (int x = 0; x < outWidth; ++x) {
      const float* w = &across.Weight[size_t(across.Start[size_t(x)])];
      const float* from = src + size_t(across.First[size_t(x)]) * 3;
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < across.Count[size_t(x)]; ++k) {
        r += w[k] * from[3 * k];
        g += w[k] * from[3 * k + 1];
        b += w[k] * from[3 * k + 2];
      }
      dst[3 * x] = store(r);
      dst[3 * x + 1] = store(g);
      dst[3 * x + 2] = store(b);
    }
  }
  return out;
}

QByteArray TakeBlob(VipsBlob* blob) {
  size_t length = 0;
  const void* data = vips_blob_get(blob, &length);
  QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
  vips_area_unref(VIPS_AREA(blob));
  return bytes;
}

}  // namespace

void Initialise() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("quarn") != 0) vips_error_exit("cannot start libvips");
    // A broken picture from the network is nothing to shout about: libvips'
    // warnings go to the log category, not to the terminal.
    g_log_set_handler(
        "VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
        [](const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
          if (!(level & G_LOG_LEVEL_INFO)) qCDebug(lcVips) << message;
        },
        nullptr);
    // Pictures are opened once each; an operation cache would only hold on to
    // decoded pixels for the life of the program.
    vips_cache_set_max(0);
    // Pictures are scaled on a pool of threads, one picture per thread: a
    // picture of a few hundred pixels gains nothing from more threads of its
    // own, and starting them costs more than the picture.
    vips_concurrency_set(1);
  });
}

TFormat Sniff(const QByteArray& head) {
  const auto* b = reinterpret_cast<const uchar*>(head.constData());
  const qsizetype n = head.size();
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return TFormat::Jpeg;
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return TFormat::Png;
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return TFormat::Gif;
  if (n >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return TFormat::WebP;
  // "BM" alone starts too many things: the size of the header that follows
  // the file header must be one of the known ones too.
  if (n >= 18 && b[0] == 'B' && b[1] == 'M') {
    const quint32 info = b[14] | (b[15] << 8) | (b[16] << 16) | (quint32(b[17]) << 24);
    for (quint32 known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
      if (info == known) return TFormat::Bmp;
  }
  return TFormat::None;
}

const char* FormatName(TFormat format) {
  switch (format) {
    case TFormat::Jpeg:
      return "JPEG";
    case TFormat::Png:
      return "PNG";
    case TFormat::Gif:
      return "GIF";
    case TFormat::Bmp:
      return "BMP";
    case TFormat::WebP:
      return "WebP";
    case TFormat::None:
      break;
  }
  return "none";
}

TResult ReadHeader(const QByteArray& data, THeader& header, QString* error) {
  header = THeader();
  header.Format = Sniff(data.left(32));
  const char* loader = LoaderName(header.Format);
  if (!loader)
    return Fail(TResult::NotAPicture, error,
                data.isEmpty() ? QStringLiteral("The picture is empty.")
                               : QStringLiteral("The data is no picture of a known format."));
  Initialise();
  // The buffer loaders read the header when the image is made and the pixels
  // only when they are asked for, which they never are here.
  VipsImage* image = nullptr;
  void* bytes = const_cast<char*>(data.constData());
  const size_t length = size_t(data.size());
  int failed = 0;
  switch (header.Format) {
    case TFormat::Jpeg:
      failed = vips_jpegload_buffer(bytes, length, &image, nullptr);
      break;
    case TFormat::Png:
      failed = vips_pngload_buffer(bytes, length, &image, nullptr);
      break;
    case TFormat::Gif:
      failed = vips_gifload_buffer(bytes, length, &image, nullptr);
      break;
    case TFormat::WebP:
      failed = vips_webpload_buffer(bytes, length, &image, nullptr);
      break;
    case TFormat::Bmp:
      failed = vips_magickload_buffer(bytes, length, &image, nullptr);
      break;
    case TFormat::None:
      failed = -1;
      break;
  }
  if (failed || !image) {
    const QString why = TakeVipsError();
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The %1 picture cannot be read: %2")
                    .arg(QLatin1String(FormatName(header.Format)), why));
  }
  const int width = vips_image_get_width(image), height = vips_image_get_height(image);
  g_object_unref(image);
  return CheckSize(header, width, height, error);
}

namespace {

// Reads a file's header; Ok: *image (when given) is the picture, opened for
// reading from top to bottom, nothing of it decoded yet.
TResult OpenFile(const QString& fileName, THeader& header, QString* error, VImage* image) {
  header = THeader();
  bool opened = false;
  const QByteArray head = FileHead(fileName, &opened);
  if (!opened) return Fail(TResult::Failed, error, QStringLiteral("Cannot open %1.").arg(fileName));
  header.Format = Sniff(head);
  if (header.Format == TFormat::None)
    return Fail(TResult::NotAPicture, error,
                head.isEmpty() ? QStringLiteral("The picture is empty.")
                               : QStringLiteral("The file is no picture of a known format."));
  Initialise();
  try {
    const VImage picture = Open(fileName, header.Format, 1, true);
    const TResult result = CheckSize(header, picture.width(), picture.height(), error);
    if (result == TResult::Ok && image) *image = picture;
    return result;
  } catch (const vips::VError& e) {
    vips_error_clear();
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The %1 picture cannot be read: %2")
                    .arg(QLatin1String(FormatName(header.Format)), QString::fromUtf8(e.what())));
  }
}

}  // namespace

TResult ReadFileHeader(const QString& fileName, THeader& header, QString* error) {
  return OpenFile(fileName, header, error, nullptr);
}

TThumbPlacement Place(int sourceWidth, int sourceHeight, int canvasWidth, int canvasHeight) {
  TThumbPlacement p;
  if (sourceWidth < 1 || sourceHeight < 1 || canvasWidth < 1 || canvasHeight < 1) return p;
  // The scale is a single-precision number, the products are not: 0.3 as a
  // float is a little above 0.3, so 300 pixels scaled by it need 91.
  p.Scale =
      std::min(float(canvasWidth) / float(sourceWidth), float(canvasHeight) / float(sourceHeight));
  p.Width = int(std::ceil(double(sourceWidth) * double(p.Scale)));
  p.Height = int(std::ceil(double(sourceHeight) * double(p.Scale)));
  p.Left = int(std::ceil((canvasWidth - p.Width) / 2.0));
  p.Top = int(std::ceil((canvasHeight - p.Height) / 2.0));
  return p;
}

TResult ScaleToFile(const QString& source, const QString& target, int canvasWidth, int canvasHeight,
                    QString* error) {
  if (canvasWidth < 1 || canvasHeight < 1 || canvasWidth > kMaxCanvasSide ||
      canvasHeight > kMaxCanvasSide)
    return Fail(TResult::Failed, error,
                QStringLiteral("No thumbnail of %1 x %2.").arg(canvasWidth).arg(canvasHeight));
  THeader header;
  VImage opened;
  if (const TResult r = OpenFile(source, header, error, &opened); r != TResult::Ok) return r;
  const TThumbPlacement p = Place(header.Width, header.Height, canvasWidth, canvasHeight);
  QByteArray jpeg;
  try {
    // Decoded to 8-bit RGB in memory; JPEGs at a half, a quarter or an eighth
    // of their size when that still leaves the kernel enough to work with.
    const int shrink =
        header.Format == TFormat::Jpeg && !p.Enlarges() ? JpegShrink(1.0 / p.Scale) : 1;
    const VImage in = ToOpaqueRgb(shrink > 1 ? Open(source, header.Format, shrink, true) : opened);
    size_t size = 0;
    const std::unique_ptr<void, decltype(&g_free)> decoded(in.write_to_memory(&size), &g_free);
    const std::vector<uint8_t> picture =
        Resample(static_cast<const uint8_t*>(decoded.get()), in.width(), in.height(), p.Width,
                 p.Height, p.Enlarges() ? kMitchell : kLanczos3);
    // The white canvas with the picture on it; beyond the canvas the picture is cut.
    std::vector<uint8_t> canvas(size_t(canvasWidth) * canvasHeight * 3, 255);
    const int rows = std::min(p.Height, canvasHeight - p.Top);
    const int columns = std::min(p.Width, canvasWidth - p.Left);
    for (int y = 0; y < rows; ++y)
      std::memcpy(&canvas[(size_t(p.Top + y) * canvasWidth + p.Left) * 3],
                  &picture[size_t(y) * p.Width * 3], size_t(columns) * 3);
    const VImage image =
        VImage::new_from_memory(canvas.data(), canvas.size(), canvasWidth, canvasHeight, 3,
                                VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    jpeg = TakeBlob(image.jpegsave_buffer(VImage::option()
                                              ->set("Q", kJpegQuality)
                                              ->set("strip", true)
                                              ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)));
  } catch (const vips::VError& e) {
    vips_error_clear();
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The %1 picture cannot be scaled: %2")
                    .arg(QLatin1String(FormatName(header.Format)), QString::fromUtf8(e.what())));
  } catch (const std::exception& e) {
    // Out of memory, most likely: on a thread of the pool, nothing may escape.
    return Fail(TResult::Failed, error,
                QStringLiteral("Cannot scale %1: %2").arg(source, QString::fromUtf8(e.what())));
  }
  QString writeError;
  if (!AtomicFile::Write(target, jpeg, &writeError))
    return Fail(TResult::Failed, error,
                QStringLiteral("Cannot write %1: %2").arg(target, writeError));
  return TResult::Ok;
}

TResult LoadBitmap(const QString& fileName, TImageBitmap& bitmap, QString* error) {
  bitmap = TImageBitmap();
  THeader header;
  if (const TResult r = ReadFileHeader(fileName, header, error); r != TResult::Ok) return r;
  try {
    VImage in = Open(fileName, header.Format, 1, false);
    if (in.interpretation() != VIPS_INTERPRETATION_sRGB || in.format() != VIPS_FORMAT_UCHAR)
      in = in.colourspace(VIPS_INTERPRETATION_sRGB);
    if (in.format() != VIPS_FORMAT_UCHAR) in = in.cast(VIPS_FORMAT_UCHAR);
    const VImage alpha = in.has_alpha() ? in.extract_band(in.bands() - 1)
                                        : VImage::black(in.width(), in.height()) + 255;
    const VImage red = in.extract_band(0), green = in.extract_band(1), blue = in.extract_band(2);
    // One 0xAARRGGBB word per pixel in the machine's byte order.
    const VImage words = VImage::bandjoin(QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                              ? std::vector<VImage>{blue, green, red, alpha}
                                              : std::vector<VImage>{alpha, red, green, blue})
                             .cast(VIPS_FORMAT_UCHAR);
    size_t size = 0;
    void* pixels = words.write_to_memory(&size);
    bitmap.Pixels = QByteArray(static_cast<const char*>(pixels), qsizetype(size));
    g_free(pixels);
    bitmap.Width = words.width();
    bitmap.Height = words.height();
    bitmap.Stride = bitmap.Width * 4;
  } catch (const vips::VError& e) {
    vips_error_clear();
    bitmap = TImageBitmap();
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The %1 picture cannot be loaded: %2")
                    .arg(QLatin1String(FormatName(header.Format)), QString::fromUtf8(e.what())));
  }
  return TResult::Ok;
}

}  // namespace ImageScaler
