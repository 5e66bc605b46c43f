#include "core/net/ImageScaler.h"

#include <vips/vips8>

#include <QFile>
#include <QLoggingCategory>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <type_traits>
#include <vector>

// libjpeg's headers take FILE and size_t as declared.
#include <jerror.h>
#include <jpeglib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A row of 8-bit pixels of one to four bands (grey, grey and alpha, RGB, RGB
// and alpha) as RGB, transparent parts over white.
void ToRgb(const uint8_t* in, int bands, int width, uint8_t* out) {
  // Over white: c * a / 255 + 255 - a, rounded.
  auto over = [](int c, int a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); };
  switch (bands) {
    case 1:
      for (int x = 0; x < width; ++x, out += 3)
        out[0] = out[1] = out[2] = in[x];
      break;
    case 2:
      for (int x = 0; x < width; ++x, in += 2, out += 3)
        out[0] = out[1] = out[2] = over(in[0], in[1]);
      break;
    case 3:
      std::memcpy(out, in, size_t(width) * 3);
      break;
    default:
      for (int x = 0; x < width; ++x, in += 4, out += 3) {
        if (in[3] == 255) {
          std::memcpy(out, in, 3);
        } else {
          out[0] = over(in[0], in[3]);
          out[1] = over(in[1], in[3]);
          out[2] = over(in[2], in[3]);
        }
      }
      break;
  }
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

// The weights are fixed-point numbers, one being 1 << kWeightBits: integer
// multiply-adds over whole rows are what the compiler vectorises best.
constexpr int kWeightBits = 14;
// The first pass keeps this many bits below the 8 of a sample in its 16-bit
// results: rounding there costs next to nothing, the picture is rounded to
// 8 bits at the end.
constexpr int kMidBits = 6;

// The source span and weights of every output position along one axis. When
// reducing, the kernel is stretched over as many source pixels as one output
// pixel covers; taps beyond the edges count for the edge pixel. Every output
// has the same number of taps (short spans are padded with zero weights), and
// the weights of each output add up to exactly one, so a plain area stays
// exactly its colour.
struct TTaps {
  int Count = 0;                // taps per output
  std::vector<int> First;       // first source index per output
  std::vector<int16_t> Weight;  // Count weights per output
};

TTaps MakeTaps(int in, int out, const TKernel& kernelFunction) {
  const TKernelTable& kernel = TKernelTable::Of(kernelFunction);
  const double ratio = double(in) / out;
  const double stretch = std::max(1.0, ratio);
  const double support = kernel.Support() * stretch;
  auto span = [&](int o, double& centre, int& from, int& to) {
    centre = (o + 0.5) * ratio - 0.5;
    from = int(std::floor(centre - support)) + 1;
    to = int(std::ceil(centre + support)) - 1;
  };
  TTaps taps;
  for (int o = 0; o < out; ++o) {
    double centre = 0;
    int from = 0, to = 0;
    span(o, centre, from, to);
    taps.Count = std::max(taps.Count, std::clamp(to, 0, in - 1) - std::clamp(from, 0, in - 1) + 1);
  }
  taps.First.resize(size_t(out));
  taps.Weight.assign(size_t(out) * size_t(taps.Count), 0);
  std::vector<double> weights(size_t(taps.Count));
  for (int o = 0; o < out; ++o) {
    double centre = 0;
    int from = 0, to = 0;
    span(o, centre, from, to);
    const int first = std::min(std::clamp(from, 0, in - 1), in - taps.Count);
    std::fill(weights.begin(), weights.end(), 0.0);
    double sum = 0;
    for (int i = from; i <= to; ++i) {
      const double w = kernel((i - centre) / stretch);
      weights[size_t(std::clamp(i, 0, in - 1) - first)] += w;
      sum += w;
    }
    int16_t* fixed = &taps.Weight[size_t(o) * size_t(taps.Count)];
    if (sum == 0) {
      fixed[std::clamp(int(std::lround(centre)), 0, in - 1) - first] = 1 << kWeightBits;
    } else {
      // The rounding error goes to the largest weight.
      int total = 0;
      size_t largest = 0;
      for (size_t k = 0; k < weights.size(); ++k) {
        fixed[k] = int16_t(std::lround(weights[k] / sum * (1 << kWeightBits)));
        total += fixed[k];
        if (std::fabs(weights[k]) > std::fabs(weights[largest])) largest = k;
      }
      fixed[largest] = int16_t(fixed[largest] + (1 << kWeightBits) - total);
    }
    taps.First[size_t(o)] = first;
  }
  return taps;
}

// The taps of the last few axes worked on by this thread: pictures come in a
// handful of sizes, thumbnails in two. The answer stays good until the
// thread asks for taps again.
const TTaps& TapsOf(int in, int out, const TKernel& kernel) {
  struct TEntry {
    int In = 0, Out = 0;
    const TKernel* Kernel = nullptr;
    TTaps Taps;
  };
  thread_local std::array<TEntry, 8> cache;
  thread_local size_t next = 0;
  for (const TEntry& entry : cache)
    if (entry.In == in && entry.Out == out && entry.Kernel == &kernel) return entry.Taps;
  TEntry& entry = cache[next++ % cache.size()];
  entry = {in, out, &kernel, MakeTaps(in, out, kernel)};
  return entry.Taps;
}

// Averages factor x factor blocks of an 8-bit three-band picture into out,
// outWidth x outHeight (blocks at the right and bottom edges may be smaller).
void BoxShrink(const uint8_t* in, int width, int height, int factor, uint8_t* out, int outWidth,
               int outHeight) {
  std::vector<uint32_t> sums(size_t(outWidth) * 3);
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
    uint8_t* dst = out + size_t(oy) * outWidth * 3;
    for (int ox = 0; ox < outWidth; ++ox) {
      const uint32_t count = uint32_t(rows * std::min(factor, width - ox * factor));
      for (int c = 0; c < 3; ++c)
        dst[ox * 3 + c] = uint8_t((sums[size_t(ox) * 3 + size_t(c)] + count / 2) / count);
    }
  }
}

// Scratch memory of a thread, kept from one picture to the next: pictures
// come by the hundred, and memory fresh from the system costs a page fault
// every 4 kB, more than the work done on it. Whatever has grown past
// kKeepBytes goes back after each picture.
template <typename T>
class TScratch {
 public:
  static constexpr size_t kKeepBytes = size_t(8) << 20;

  // n values, uninitialised.
  T* Get(size_t n) {
    if (n > FSize) {
      FData.reset();
      FData.reset(new T[n]);
      FSize = n;
    }
    return FData.get();
  }
  void Trim() {
    if (FSize * sizeof(T) > kKeepBytes) {
      FData.reset();
      FSize = 0;
    }
  }

 private:
  std::unique_ptr<T[]> FData;
  size_t FSize = 0;
};

struct TScratchSet {
  TScratch<uint8_t> Picture, Shrunk, Canvas, Row;
  TScratch<int16_t> Turned;
  TScratch<int32_t> Sums;

  void Trim() {
    Picture.Trim();
    Shrunk.Trim();
    Canvas.Trim();
    Row.Trim();
    Turned.Trim();
    Sums.Trim();
  }
};

thread_local TScratchSet tScratch;

#if defined(__SSE2__)
// Sixteen values from p as two vectors of eight 16-bit numbers.
inline void Load16(const uint8_t* p, __m128i& low, __m128i& high) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  low = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
  high = _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
}
inline void Load16(const int16_t* p, __m128i& low, __m128i& high) {
  low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
}
// Sixteen 32-bit sums stored narrowed, saturated to the type's range.
inline void Store16(int16_t* p, const __m128i (&sum)[4]) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(sum[0], sum[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_packs_epi32(sum[2], sum[3]));
}
inline void Store16(uint8_t* p, const __m128i (&sum)[4]) {
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(p),
      _mm_packus_epi16(_mm_packs_epi32(sum[0], sum[1]), _mm_packs_epi32(sum[2], sum[3])));
}

// Sixteen values of an output row: the sums stay in registers over all taps,
// two taps at a time (each 32-bit lane adds a value of one row times its
// weight to the value of the next row times its own).
template <typename TIn, typename TOut>
inline void Sum16(const TIn* src, size_t stride, const int16_t* w, int count, int shift,
                  TOut* out) {
  const __m128i rounding = _mm_set1_epi32(1 << (shift - 1));
  __m128i sum[4] = {rounding, rounding, rounding, rounding};
  for (int k = 0; k < count; k += 2, src += 2 * stride) {
    __m128i a0, a1, b0 = _mm_setzero_si128(), b1 = _mm_setzero_si128();
    Load16(src, a0, a1);
    int32_t pair = uint16_t(w[k]);
    if (k + 1 < count) {
      Load16(src + stride, b0, b1);
      pair |= int32_t(uint32_t(uint16_t(w[k + 1])) << 16);
    }
    const __m128i weights = _mm_set1_epi32(pair);
    sum[0] = _mm_add_epi32(sum[0], _mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), weights));
    sum[1] = _mm_add_epi32(sum[1], _mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), weights));
    sum[2] = _mm_add_epi32(sum[2], _mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), weights));
    sum[3] = _mm_add_epi32(sum[3], _mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), weights));
  }
  for (__m128i& s : sum)
    s = _mm_srai_epi32(s, shift);
  Store16(out, sum);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same for 32 values with AVX2, where the processor has it (most since
// 2013): twice the values per instruction.
template <typename TIn, typename TOut>
[[gnu::target("avx2")]] void Sum32Avx2(const TIn* src, size_t stride, const int16_t* w, int count,
                                       int shift, TOut* out) {
  const __m256i rounding = _mm256_set1_epi32(1 << (shift - 1));
  __m256i sum[4] = {rounding, rounding, rounding, rounding};
  for (int k = 0; k < count; k += 2, src += 2 * stride) {
    __m256i a0, a1, b0 = _mm256_setzero_si256(), b1 = _mm256_setzero_si256();
    const bool two = k + 1 < count;
    if constexpr (std::is_same_v<TIn, uint8_t>) {
      a0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
      a1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)));
      if (two) {
        b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride)));
        b1 = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride + 16)));
      }
    } else {
      a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
      a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16));
      if (two) {
        b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + stride));
        b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + stride + 16));
      }
    }
    const int32_t pair = int32_t(uint16_t(w[k]) | (two ? uint32_t(uint16_t(w[k + 1])) << 16 : 0u));
    // Within each 128-bit half: values 0-3 and 4-7 of the half, which the
    // packing below puts back in order.
    const __m256i weights = _mm256_set1_epi32(pair);
    sum[0] = _mm256_add_epi32(sum[0], _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), weights));
    sum[1] = _mm256_add_epi32(sum[1], _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), weights));
    sum[2] = _mm256_add_epi32(sum[2], _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), weights));
    sum[3] = _mm256_add_epi32(sum[3], _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), weights));
  }
  for (__m256i& s : sum)
    s = _mm256_srai_epi32(s, shift);
  const __m256i low = _mm256_packs_epi32(sum[0], sum[1]), high = _mm256_packs_epi32(sum[2], sum[3]);
  if constexpr (std::is_same_v<TOut, int16_t>) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), high);
  } else {
    // Packing works within halves: quarters 0, 2, 1, 3 back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
  }
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// One pass of the separable kernel down the rows of a picture: output row r
// is the weighted sum of taps.Count source rows (rows `stride` values apart)
// from taps.First[r], of which the first `values` are worked out. The sums are
// shifted down by `shift` bits, saturated to TOut's range and stored turned
// round: value i of output row r goes to out[r * 3 + (i / 3) * pixelStep +
// i % 3], so rows become columns and the next pass runs down rows again. That
// keeps the inner loop of both passes a multiply-add over long runs of
// neighbouring values, which three interleaved bands across a row are not.
template <typename TIn, typename TOut>
void ResampleRows(const TIn* in, size_t stride, size_t values, const TTaps& taps, int rows,
                  int shift, TOut* out, size_t pixelStep) {
  constexpr int32_t low = std::numeric_limits<TOut>::min(), high = std::numeric_limits<TOut>::max();
  // Rows are worked out kGroup at a time and stored together: turning one row
  // round alone would touch a cache line for every pixel.
  constexpr int kGroup = 8;
  TOut* narrow = reinterpret_cast<TOut*>(tScratch.Row.Get(kGroup * values * sizeof(TOut)));
  int32_t* __restrict sum = tScratch.Sums.Get(values);
  const int count = taps.Count;
#if defined(__x86_64__) && defined(__GNUC__)
  const bool avx2 = HasAvx2();
#endif
  for (int first = 0; first < rows; first += kGroup) {
    const int group = std::min(kGroup, rows - first);
    for (int g = 0; g < group; ++g) {
      const int r = first + g;
      const int16_t* w = &taps.Weight[size_t(r) * size_t(count)];
      const TIn* src = in + size_t(taps.First[size_t(r)]) * stride;
      TOut* result = narrow + size_t(g) * values;
      size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
      if (avx2)
        for (; i + 32 <= values; i += 32)
          Sum32Avx2(src + i, stride, w, count, shift, result + i);
#endif
#if defined(__SSE2__)
      for (; i + 16 <= values; i += 16)
        Sum16(src + i, stride, w, count, shift, result + i);
#endif
      // What the vector loops leave, or everything where there are none:
      // plain loops over whole runs that the compiler vectorises as it can.
      if (const size_t n = values - i; n > 0) {
        std::fill(sum, sum + n, 1 << (shift - 1));
        for (int k = 0; k < count; ++k) {
          const TIn* __restrict s = src + size_t(k) * stride + i;
          const int32_t wk = w[k];
          for (size_t j = 0; j < n; ++j)
            sum[j] += wk * int32_t(s[j]);
        }
        for (size_t j = 0; j < n; ++j)
          result[i + j] = TOut(std::clamp(sum[j] >> shift, low, high));
      }
    }
    // A pixel goes as a word of four values that reaches into the next
    // pixel's place, which the next one then writes over; the group's last
    // pixel goes exactly.
    TOut* __restrict column = out + size_t(first) * 3;
    for (size_t v = 0; v < values; v += 3, column += pixelStep) {
      const TOut* from = narrow + v;
      for (int g = 0; g + 1 < group; ++g, from += values)
        std::memcpy(column + g * 3, from, 4 * sizeof(TOut));
      std::memcpy(column + (group - 1) * 3, from, 3 * sizeof(TOut));
    }
  }
}

// Resamples an 8-bit three-band picture to p.Width x p.Height and draws it on
// the canvas (three bands, canvasWidth pixels a row) at p.Left, p.Top; what
// lies beyond the canvas is neither drawn nor worked out. First down the
// columns, then along the rows. Reducing by four or more averages blocks
// first and leaves a factor between two and four to the kernel, as libvips
// does: the kernel then never needs more than two dozen taps.
void Resample(const uint8_t* in, int inWidth, int inHeight, const TThumbPlacement& p,
              const TKernel& kernel, uint8_t* canvas, int canvasWidth, int canvasHeight) {
  const int factor = int(std::min(double(inWidth) / p.Width, double(inHeight) / p.Height) / 2);
  if (factor >= 2) {
    const int width = (inWidth + factor - 1) / factor, height = (inHeight + factor - 1) / factor;
    uint8_t* shrunk = tScratch.Shrunk.Get(size_t(width) * size_t(height) * 3);
    BoxShrink(in, inWidth, inHeight, factor, shrunk, width, height);
    return Resample(shrunk, width, height, p, kernel, canvas, canvasWidth, canvasHeight);
  }
  const int rows = std::min(p.Height, canvasHeight - p.Top);
  const int columns = std::min(p.Width, canvasWidth - p.Left);
  // Down the columns: `rows` rows of inWidth pixels, stored turned round as
  // inWidth rows of `rows` pixels with kMidBits more bits.
  const size_t turnedRow = size_t(rows) * 3;
  int16_t* turned = tScratch.Turned.Get(size_t(inWidth) * turnedRow);
  ResampleRows(in, size_t(inWidth) * 3, size_t(inWidth) * 3, TapsOf(inHeight, p.Height, kernel),
               rows, kWeightBits - kMidBits, turned, turnedRow);
  // Along the rows, turned back onto the canvas.
  ResampleRows(turned, turnedRow, turnedRow, TapsOf(inWidth, p.Width, kernel), columns,
               kWeightBits + kMidBits,
               canvas + (size_t(p.Top) * size_t(canvasWidth) + size_t(p.Left)) * 3,
               size_t(canvasWidth) * 3);
}

// --- JPEG through libjpeg ---
//
// Most listing pictures are JPEGs, and a thumbnail of one costs little more
// than decoding and encoding it. libvips reads and writes them with the same
// libjpeg, but its pipeline of threads and regions costs more per picture
// than the picture itself at these sizes.
//
// libjpeg reports an error by calling error_exit, which must not return: it
// jumps back to the setjmp of the step that was running. The steps (the
// functions with setjmp below) hold no C++ objects of their own, so the jump
// skips no destructor; everything they work on lives in the caller.

struct TJpegError {
  jpeg_error_mgr Manager{};
  std::jmp_buf Jump{};
  char Message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JpegFail(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->Message);
  std::longjmp(error->Jump, 1);
}

// Warnings: a picture cut short is refused (libjpeg would fill the rest with
// grey), as libvips is told to do; lesser damage such as stray bytes between
// markers is let through, unless there is no end of it.
void JpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  if (info->err->msg_code == JWRN_JPEG_EOF || ++info->err->num_warnings > 100) JpegFail(info);
}

// A progressive JPEG may hold any number of scans, each a pass over the whole
// picture: a few hundred bytes can keep a thread busy for minutes. Real
// pictures have about ten.
constexpr int kMaxJpegScans = 200;

void JpegProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxJpegScans) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    std::snprintf(error->Message, sizeof error->Message, "more than %d scans", kMaxJpegScans);
    std::longjmp(error->Jump, 1);
  }
}

void InitJpegError(TJpegError& error) {
  jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegFail;
  error.Manager.emit_message = JpegMessage;
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

struct TJpegReader {
  jpeg_decompress_struct Info{};
  TJpegError Error;
  jpeg_progress_mgr Progress{};
  bool Created = false;

  TJpegReader() { InitJpegError(Error); }
  ~TJpegReader() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;
};

// Reads the header only.
bool JpegReadHeader(TJpegReader& reader, std::FILE* file) {
  if (setjmp(reader.Error.Jump)) return false;
  reader.Info.err = &reader.Error.Manager;
  jpeg_create_decompress(&reader.Info);
  reader.Created = true;
  reader.Progress.progress_monitor = JpegProgress;
  reader.Info.progress = &reader.Progress;
  jpeg_stdio_src(&reader.Info, file);
  jpeg_read_header(&reader.Info, TRUE);
  return true;
}

// Sets the output to 8-bit RGB at 1/shrink of the size, and works out that size.
bool JpegSetOutput(TJpegReader& reader, int shrink) {
  if (setjmp(reader.Error.Jump)) return false;
  reader.Info.out_color_space = JCS_RGB;
  reader.Info.scale_num = 1;
  reader.Info.scale_denom = unsigned(shrink);
  jpeg_calc_output_dimensions(&reader.Info);
  return true;
}

// Decodes the first `rows` rows of pixels into rows `stride` bytes apart. The
// end of the file is not read: a picture whose pixels are all there is whole.
bool JpegDecode(TJpegReader& reader, uint8_t* pixels, size_t stride, JDIMENSION rows) {
  if (setjmp(reader.Error.Jump)) return false;
  jpeg_start_decompress(&reader.Info);
  const JDIMENSION last = std::min(rows, reader.Info.output_height);
  while (reader.Info.output_scanline < last) {
    JSAMPROW row[16];
    const JDIMENSION count = std::min<JDIMENSION>(16, last - reader.Info.output_scanline);
    for (JDIMENSION i = 0; i < count; ++i)
      row[i] = pixels + size_t(reader.Info.output_scanline + i) * stride;
    jpeg_read_scanlines(&reader.Info, row, count);
  }
  return true;
}

struct TJpegWriter {
  jpeg_compress_struct Info{};
  TJpegError Error;
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  bool Created = false;

  TJpegWriter() { InitJpegError(Error); }
  ~TJpegWriter() {
    if (Created) jpeg_destroy_compress(&Info);
    std::free(Buffer);
  }
  TJpegWriter(const TJpegWriter&) = delete;
  TJpegWriter& operator=(const TJpegWriter&) = delete;
};

// Encodes 8-bit RGB rows `stride` bytes apart into writer.Buffer: baseline,
// the chroma halved both ways, no metadata.
bool JpegEncode(TJpegWriter& writer, const uint8_t* pixels, int width, int height, size_t stride,
                int quality) {
  if (setjmp(writer.Error.Jump)) return false;
  writer.Info.err = &writer.Error.Manager;
  jpeg_create_compress(&writer.Info);
  writer.Created = true;
  jpeg_mem_dest(&writer.Info, &writer.Buffer, &writer.Size);
  writer.Info.image_width = JDIMENSION(width);
  writer.Info.image_height = JDIMENSION(height);
  writer.Info.input_components = 3;
  writer.Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&writer.Info);
  jpeg_set_quality(&writer.Info, quality, TRUE);
  writer.Info.comp_info[0].h_samp_factor = 2;
  writer.Info.comp_info[0].v_samp_factor = 2;
  jpeg_start_compress(&writer.Info, TRUE);
  while (writer.Info.next_scanline < writer.Info.image_height) {
    auto row = const_cast<JSAMPROW>(pixels + size_t(writer.Info.next_scanline) * stride);
    jpeg_write_scanlines(&writer.Info, &row, 1);
  }
  jpeg_finish_compress(&writer.Info);
  return true;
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

namespace {

// A picture decoded to 8-bit RGB, rows Width * 3 bytes apart, in the
// thread's scratch memory.
struct TRgbPicture {
  int Width = 0;
  int Height = 0;
  const uint8_t* Pixels = nullptr;
};

// The reduction at which a picture is decoded: JPEGs at a half, a quarter or
// an eighth of their size when that still leaves the kernel enough to work with.
// Both sides keep at least a pixel: libvips cannot make a picture of none.
int LoadShrink(const THeader& header, int canvasWidth, int canvasHeight) {
  const TThumbPlacement p = Place(header.Width, header.Height, canvasWidth, canvasHeight);
  if (header.Format != TFormat::Jpeg || p.Enlarges()) return 1;
  int shrink = JpegShrink(1.0 / p.Scale);
  while (shrink > 1 && std::min(header.Width, header.Height) < shrink)
    shrink /= 2;
  return shrink;
}

// A JPEG through libjpeg, the header read and checked before anything is
// decoded. Ok with no pixels: a colour space other than YCbCr, grey or RGB
// (CMYK, mostly), left to libvips.
TResult DecodeJpeg(std::FILE* file, THeader& header, int canvasWidth, int canvasHeight,
                   TRgbPicture& picture, QString* error) {
  TJpegReader reader;
  if (!JpegReadHeader(reader, file))
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The JPEG picture cannot be read: %1")
                    .arg(QString::fromUtf8(reader.Error.Message)));
  // libjpeg itself refuses sides over 65500.
  if (const TResult r =
          CheckSize(header, int(reader.Info.image_width), int(reader.Info.image_height), error);
      r != TResult::Ok)
    return r;
  if (const J_COLOR_SPACE space = reader.Info.jpeg_color_space;
      space != JCS_YCbCr && space != JCS_GRAYSCALE && space != JCS_RGB)
    return TResult::Ok;
  const int shrink = LoadShrink(header, canvasWidth, canvasHeight);
  if (!JpegSetOutput(reader, shrink))
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The JPEG picture cannot be read: %1")
                    .arg(QString::fromUtf8(reader.Error.Message)));
  // libjpeg rounds a reduced size up, libvips down (it leaves out the last
  // row and column when they come from less than a whole block of pixels):
  // the thumbnails keep the geometry they had when libvips decoded them.
  const size_t stride = size_t(reader.Info.output_width) * 3;
  picture.Width = std::min(header.Width / shrink, int(reader.Info.output_width));
  picture.Height = std::min(header.Height / shrink, int(reader.Info.output_height));
  uint8_t* pixels = tScratch.Picture.Get(stride * size_t(picture.Height));
  picture.Pixels = pixels;
  if (!JpegDecode(reader, pixels, stride, JDIMENSION(picture.Height))) {
    picture = TRgbPicture();
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The JPEG picture cannot be scaled: %1")
                    .arg(QString::fromUtf8(reader.Error.Message)));
  }
  if (size_t(picture.Width) * 3 != stride)
    for (int y = 1; y < picture.Height; ++y)
      std::memmove(pixels + size_t(y) * size_t(picture.Width) * 3, pixels + size_t(y) * stride,
                   size_t(picture.Width) * 3);
  return TResult::Ok;
}

// Any other picture through libvips.
TResult DecodeWithVips(const QString& fileName, THeader& header, int canvasWidth, int canvasHeight,
                       TRgbPicture& picture, QString* error) {
  VImage opened;
  if (const TResult r = OpenFile(fileName, header, error, &opened); r != TResult::Ok) return r;
  try {
    const int shrink = LoadShrink(header, canvasWidth, canvasHeight);
    VImage in = shrink > 1 ? Open(fileName, header.Format, shrink, true) : opened;
    // 8-bit grey or RGB, with or without alpha (all GIFs and most PNGs), is
    // turned into RGB over white here, row by row; libvips' own steps would
    // each take a pass over the picture in buffers of their own.
    const bool direct =
        in.format() == VIPS_FORMAT_UCHAR &&
        ((in.interpretation() == VIPS_INTERPRETATION_sRGB && in.bands() >= 3 && in.bands() <= 4) ||
         (in.interpretation() == VIPS_INTERPRETATION_B_W && in.bands() <= 2));
    if (!direct) in = ToOpaqueRgb(in);
    const int bands = in.bands();
    picture.Width = in.width();
    picture.Height = in.height();
    uint8_t* pixels = tScratch.Picture.Get(size_t(picture.Width) * size_t(picture.Height) * 3);
    picture.Pixels = pixels;
    // Worked out on this thread: a sink would start a worker thread of its
    // own for a picture that takes less time than starting it.
    const std::unique_ptr<VipsRegion, decltype(&g_object_unref)> region(
        vips_region_new(in.get_image()), &g_object_unref);
    // A strip at a time: every step of the pipeline holds a buffer of what
    // is asked for, and buffers the size of a whole picture cost more in
    // fresh memory than in work.
    constexpr int kStrip = 16;
    if (!region) throw vips::VError();
    for (int top = 0; top < picture.Height; top += kStrip) {
      VipsRect strip{0, top, picture.Width, std::min(kStrip, picture.Height - top)};
      if (vips_region_prepare(region.get(), &strip) != 0) throw vips::VError();
      for (int y = strip.top; y < strip.top + strip.height; ++y)
        ToRgb(reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y)), bands,
              picture.Width, pixels + size_t(y) * size_t(picture.Width) * 3);
    }
  } catch (const vips::VError& e) {
    vips_error_clear();
    picture = TRgbPicture();
    return Fail(TResult::NotAPicture, error,
                QStringLiteral("The %1 picture cannot be scaled: %2")
                    .arg(QLatin1String(FormatName(header.Format)), QString::fromUtf8(e.what())));
  }
  return TResult::Ok;
}

// The picture in a file, decoded for a canvasWidth x canvasHeight thumbnail.
TResult Decode(const QString& fileName, THeader& header, int canvasWidth, int canvasHeight,
               TRgbPicture& picture, QString* error) {
  header = THeader();
  const TFilePtr file(std::fopen(QFile::encodeName(fileName).constData(), "rbe"));
  if (!file) return Fail(TResult::Failed, error, QStringLiteral("Cannot open %1.").arg(fileName));
  char head[32];
  const size_t length = std::fread(head, 1, sizeof head, file.get());
  header.Format = Sniff(QByteArray(head, qsizetype(length)));
  if (header.Format == TFormat::None)
    return Fail(TResult::NotAPicture, error,
                length == 0 ? QStringLiteral("The picture is empty.")
                            : QStringLiteral("The file is no picture of a known format."));
  if (header.Format == TFormat::Jpeg) {
    std::rewind(file.get());
    if (const TResult r = DecodeJpeg(file.get(), header, canvasWidth, canvasHeight, picture, error);
        r != TResult::Ok || picture.Pixels)
      return r;
  }
  return DecodeWithVips(fileName, header, canvasWidth, canvasHeight, picture, error);
}

}  // namespace

TResult ScaleToFile(const QString& source, const QString& target, int canvasWidth, int canvasHeight,
                    QString* error) {
  if (canvasWidth < 1 || canvasHeight < 1 || canvasWidth > kMaxCanvasSide ||
      canvasHeight > kMaxCanvasSide)
    return Fail(TResult::Failed, error,
                QStringLiteral("No thumbnail of %1 x %2.").arg(canvasWidth).arg(canvasHeight));
  Initialise();
  QByteArray jpeg;
  const struct TTrimScratch {
    ~TTrimScratch() { tScratch.Trim(); }
  } trimScratch;
  try {
    THeader header;
    TRgbPicture picture;
    if (const TResult r = Decode(source, header, canvasWidth, canvasHeight, picture, error);
        r != TResult::Ok)
      return r;
    // The white canvas with the picture drawn on it; beyond the canvas the picture is cut.
    const TThumbPlacement p = Place(header.Width, header.Height, canvasWidth, canvasHeight);
    const size_t canvasBytes = size_t(canvasWidth) * size_t(canvasHeight) * 3;
    uint8_t* canvas = tScratch.Canvas.Get(canvasBytes);
    std::memset(canvas, 255, canvasBytes);
    Resample(picture.Pixels, picture.Width, picture.Height, p, p.Enlarges() ? kMitchell : kLanczos3,
             canvas, canvasWidth, canvasHeight);
    TJpegWriter writer;
    if (!JpegEncode(writer, canvas, canvasWidth, canvasHeight, size_t(canvasWidth) * 3,
                    kJpegQuality))
      return Fail(TResult::Failed, error,
                  QStringLiteral("Cannot encode %1: %2")
                      .arg(target, QString::fromUtf8(writer.Error.Message)));
    jpeg = QByteArray(reinterpret_cast<const char*>(writer.Buffer), qsizetype(writer.Size));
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
