/*
 * Turns a picture address into encoded image bytes and keeps them in a size-bounded cache. Get
 * checks the cache under the mutex, parses the address and calls Render without holding the lock.
 * Render either writes a broken file, paints one flat colour, or has Photo paint an RGB buffer
 * that libvips wraps and Encode turns into JPEG, PNG or GIF. Photo takes the listing's colours and
 * object kind from ListingPalette, which is seeded only by the item part of the path. It takes the
 * object's size, position and lighting from a stream seeded by the whole path, so one listing's
 * pictures show the same object placed differently.
 */
#include "PictureStore.h"

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

#include "Random.h"

namespace {

// 64 MiB of encoded bytes; Get empties the whole cache when one more picture would pass it.
constexpr size_t kCacheLimit = 64u << 20;

enum class PictureFormat { Jpeg, Png, Gif };

// call_once starts libvips once per process however many threads reach Render; a cache maximum of
// 0 keeps libvips from caching operations beside this store's own cache.
void InitVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    VIPS_INIT("quarn-sandbox");
    vips_concurrency_set(1);  // pictures are small; the server's threads are enough
    vips_cache_set_max(0);
  });
}

// The blob's bytes are copied into the returned string before the blob is unreferenced, so nothing
// from libvips outlives the call.
std::string Encode(const vips::VImage& image, PictureFormat format) {
  VipsBlob* blob = nullptr;
  switch (format) {
    case PictureFormat::Png:
      blob =
          image.pngsave_buffer(vips::VImage::option()->set("strip", true)->set("compression", 6));
      break;
    case PictureFormat::Gif:
      blob = image.gifsave_buffer(vips::VImage::option()->set("strip", true)->set("effort", 1));
      break;
    case PictureFormat::Jpeg:
      blob = image.jpegsave_buffer(vips::VImage::option()->set("strip", true)->set("Q", 80));
      break;
  }
  size_t length = 0;
  const void* data = vips_blob_get(blob, &length);
  std::string out(static_cast<const char*>(data), length);
  vips_area_unref(VIPS_AREA(blob));
  return out;
}

struct Rgb {
  double r, g, b;
  // A vector so Render can add it band by band to a three-band image.
  std::vector<double> v() const { return {r, g, b}; }
};

// h, s, v in [0, 1]; the result in 0..255.
Rgb Hsv(double h, double s, double v) {
  // Only the fractional part is kept, so hues past 1 wrap (1.4 acts as 0.4) before scaling to the
  // six sectors 0..6.
  h = (h - std::floor(h)) * 6;
  const int sector = static_cast<int>(h) % 6;
  const double f = h - std::floor(h);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  Rgb c{};
  // Example: h = 0.25, s = 1, v = 1 gives h = 1.5, sector 1, f = 0.5, q = 0.5, p = 0, so (127.5,
  // 255, 0) after scaling.
  switch (sector) {
    case 0:
      c = {v, t, p};
      break;
    case 1:
      c = {q, v, p};
      break;
    case 2:
      c = {p, v, t};
      break;
    case 3:
      c = {p, q, v};
      break;
    case 4:
      c = {t, p, v};
      break;
    default:
      c = {v, p, q};
      break;
  }
  return {c.r * 255, c.g * 255, c.b * 255};
}

// The colours of one listing: every picture of it shows the same object.
struct Palette {
  Rgb body, accent, detail, backTop, backBottom;
  int kind;  // 0 box, 1 bottle, 2 round, 3 gadget
};

Palette ListingPalette(const std::string& item) {
  // Seeded by the item number alone, so every picture of a listing draws the same values in the
  // same order; changing the order of draws changes every listing's colours.
  Rnd::Stream p(Rnd::Hash({Rnd::HashText(item), 0x9A1Eull}));
  Palette pal{};
  const double hue = p.Uniform();
  pal.body = Hsv(hue, 0.45 + 0.45 * p.Uniform(), 0.35 + 0.5 * p.Uniform());
  // The accent's hue sits a third to two thirds of the wheel away from the body's, so the label
  // stands out from the object.
  pal.accent =
      Hsv(hue + 0.33 + 0.34 * p.Uniform(), 0.3 + 0.6 * p.Uniform(), 0.6 + 0.35 * p.Uniform());
  pal.detail = Hsv(hue, 0.2, 0.12 + 0.1 * p.Uniform());
  pal.backTop = Hsv(p.Uniform(), 0.02 + 0.08 * p.Uniform(), 0.93 + 0.06 * p.Uniform());
  const double darker = 0.78 + 0.1 * p.Uniform();
  // The bottom of the backdrop is the top colour darkened to 78–88 %, which gives the vertical
  // gradient.
  pal.backBottom = {pal.backTop.r * darker, pal.backTop.g * darker, pal.backTop.b * darker};
  pal.kind = static_cast<int>(p.Below(4));
  return pal;
}

// A soft elliptic spot: 1 in the centre, 0 from the rim on.
double Spot(double x, double y, double cx, double cy, double rx, double ry) {
  // Radii under half a pixel are raised to 0.5 so tiny spots never divide by zero; the falloff is
  // quadratic, e.g. halfway to the rim on both axes gives 1 − (0.25 + 0.25) = 0.5.
  const double dx = (x - cx) / std::max(rx, 0.5), dy = (y - cy) / std::max(ry, 0.5);
  return std::max(0.0, 1.0 - (dx * dx + dy * dy));
}

// The parts of the object: rectangles and discs on three layers (the object
// itself, its label, dark details), each layer the union of its parts, with
// edges smoothed over a pixel.
class Shapes {
 public:
  // Layers is the count that sizes the cover arrays; the other values index those arrays and
  // Photo's colours.
  enum Layer { Object, Label, Details, Layers };

  void Rect(Layer layer, double left, double top, double width, double height) {
    parts_.push_back({layer, false, left, top, left + width, top + height});
  }
  void Disc(Layer layer, double cx, double cy, double radius) {
    parts_.push_back({layer, true, cx - radius, cy - radius, cx + radius, cy + radius});
  }

  // How much of the pixel centred at (x, y) each layer covers, 0..1.
  void Cover(double x, double y, double (&cover)[Layers]) const {
    // Zeroed first because each layer's cover is a running maximum over its parts.
    for (double& c : cover)
      c = 0;
    for (const Part& p : parts_) {
      // A part more than a pixel away contributes nothing, since coverage is already 0 half a
      // pixel outside it.
      if (x < p.x0 - 1 || x > p.x1 + 1 || y < p.y0 - 1 || y > p.y1 + 1) continue;
      double outside;
      if (p.round) {
        const double cx = (p.x0 + p.x1) / 2, cy = (p.y0 + p.y1) / 2;
        // Signed distance to the circle, with the radius taken from the stored box: negative
        // inside, positive outside.
        outside = std::hypot(x - cx, y - cy) - (p.x1 - p.x0) / 2;
      } else {
        // Distance to a rectangle as the largest of the four edge distances: negative inside, zero
        // on the edge.
        outside = std::max(std::max(p.x0 - x, x - p.x1), std::max(p.y0 - y, y - p.y1));
      }
      // 0.5 − distance, clamped: a pixel centre on the edge is half covered, 0.5 px inside fully,
      // 0.5 px outside not at all; the maximum over parts makes each layer their union.
      cover[p.layer] = std::max(cover[p.layer], std::clamp(0.5 - outside, 0.0, 1.0));
    }
  }

 private:
  struct Part {
    Layer layer;
    bool round;
    double x0, y0, x1, y1;
  };
  std::vector<Part> parts_;
};

double Mix(double from, double to, double amount) {
  return from + (to - from) * amount;
}

// The product photo: backdrop, shadow, object, label, details, highlight, grain.
vips::VImage Photo(const std::string& path, int width, int height, PictureFormat format,
                   std::vector<uint8_t>& pixels) {
  // The palette depends only on the text before the first '/', the item number.
  const Palette pal = ListingPalette(path.substr(0, path.find('/')));
  Rnd::Stream r(Rnd::Hash({Rnd::HashText(path), 0xF070ull}));
  const double side = std::min(width, height);
  // The object spans 50–75 % of the shorter side; for 400×300 that is 150 to 225 pixels.
  const double size = side * (0.5 + 0.25 * r.Uniform());
  const double cx = width * (0.5 + 0.16 * (r.Uniform() - 0.5));
  const double cy = height * (0.52 + 0.08 * (r.Uniform() - 0.5));
  const bool lightFromLeft = r.Chance(0.6);
  // Drawn after the geometry values, so the grain seed also changes if earlier draws are
  // reordered.
  const uint64_t seed = r.Next();

  Shapes shapes;
  // Each case below overwrites these; left, right and bottom then place the shadow, the shading
  // and the highlight.
  double left = cx - size / 2, right = cx + size / 2, bottom = cy + size / 2;
  switch (pal.kind) {
    case 0: {  // a box
      const double w = size * 0.8, h = size * 0.62;
      left = cx - w / 2, right = cx + w / 2, bottom = cy + h / 2;
      shapes.Rect(Shapes::Object, left, cy - h / 2, w, h);
      shapes.Rect(Shapes::Label, left + w * 0.15, cy - h * 0.12, w * 0.7, h * 0.3);
      shapes.Rect(Shapes::Details, left + w * 0.2, cy + h * 0.28, w * 0.35,
                  std::max(1.0, h * 0.04));
      break;
    }
    case 1: {  // a bottle
      const double w = size * 0.36, h = size * 0.62;
      // The body's top edge sits half a width below the planned top, so the shoulder disc centred
      // on it reaches exactly cy − h/2.
      const double top = cy - h / 2 + w / 2;
      left = cx - w / 2, right = cx + w / 2, bottom = top + h;
      shapes.Rect(Shapes::Object, left, top, w, h);
      shapes.Disc(Shapes::Object, cx, top, w / 2);
      shapes.Rect(Shapes::Object, cx - w * 0.17, top - w / 2 - size * 0.16, w * 0.34, size * 0.18);
      shapes.Rect(Shapes::Details, cx - w * 0.2, top - w / 2 - size * 0.2, w * 0.4, size * 0.07);
      shapes.Rect(Shapes::Label, left, top + h * 0.3, w, h * 0.35);
      break;
    }
    case 2: {  // something round: a watch, a clock, a plate
      const double radius = size * 0.4;
      left = cx - radius, right = cx + radius, bottom = cy + radius;
      shapes.Disc(Shapes::Object, cx, cy, radius);
      // The dial at 78 % of the radius leaves a ring of body colour as the rim; the thin
      // rectangles and the small disc are the hands and the hub.
      shapes.Disc(Shapes::Label, cx, cy, radius * 0.78);
      shapes.Rect(Shapes::Details, cx - radius * 0.03, cy - radius * 0.6, radius * 0.06,
                  radius * 0.6);
      shapes.Rect(Shapes::Details, cx, cy - radius * 0.03, radius * 0.45, radius * 0.06);
      shapes.Disc(Shapes::Details, cx, cy, radius * 0.08);
      break;
    }
    default: {  // a gadget: a camera, a radio
      const double w = size * 0.95, h = size * 0.58, corner = h * 0.18;
      left = cx - w / 2, right = cx + w / 2, bottom = cy + h / 2;
      // Two overlapping rectangles and four corner discs make a rounded rectangle whose corner
      // radius is 18 % of the height.
      shapes.Rect(Shapes::Object, left + corner, cy - h / 2, w - 2 * corner, h);
      shapes.Rect(Shapes::Object, left, cy - h / 2 + corner, w, h - 2 * corner);
      for (double x : {left + corner, right - corner})
        for (double y : {cy - h / 2 + corner, cy + h / 2 - corner})
          shapes.Disc(Shapes::Object, x, y, corner);
      // The lens goes on the side away from the light and the label on the lit side.
      const double lens = lightFromLeft ? right - h * 0.55 : left + h * 0.55;
      shapes.Disc(Shapes::Details, lens, cy, h * 0.36);
      shapes.Rect(Shapes::Label, lightFromLeft ? left + w * 0.1 : right - w * 0.3, cy - h * 0.4,
                  w * 0.2, h * 0.12);
      break;
    }
  }
  // The shadow is shifted away from the light by 6 % of the object's size and is centred on its
  // bottom edge.
  const double shadowX = cx + (lightFromLeft ? 1 : -1) * size * 0.06;
  const double shadowRx = (right - left) * 0.62, shadowRy = size * 0.09 + 1;
  const double glossX = lightFromLeft ? left + (right - left) * 0.3 : right - (right - left) * 0.3;
  const double glossY = cy - size * 0.15;
  // The grain of a camera; GIF and PNG stand for clean catalogue pictures.
  const double grain = format == PictureFormat::Jpeg ? 6.0 : 0.0;

  // Three bytes per pixel, row by row; new_from_memory reads this buffer in place, so it belongs
  // to the caller and must outlive the encoding.
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Indexed by layer, so body, label and details are painted in that order, each over the one
  // before.
  const Rgb* const colours[Shapes::Layers] = {&pal.body, &pal.accent, &pal.detail};
  uint8_t* out = pixels.data();
  for (int py = 0; py < height; ++py) {
    const double y = py + 0.5;
    // t runs from 0 on the top row to 1 on the bottom; a one-row picture uses 0 instead of
    // dividing by zero.
    const double t = height > 1 ? static_cast<double>(py) / (height - 1) : 0;
    const Rgb back{Mix(pal.backTop.r, pal.backBottom.r, t), Mix(pal.backTop.g, pal.backBottom.g, t),
                   Mix(pal.backTop.b, pal.backBottom.b, t)};
    for (int px = 0; px < width; ++px) {
      const double x = px + 0.5;
      // The backdrop, a little darker towards the sides, and the shadow on it.
      const double u = x / width - 0.5;
      // u runs −0.5..0.5, so the side edges keep 1 − 0.18 × 0.25 ≈ 0.955; the shadow darkens by up
      // to 45 % at its centre.
      const double dim =
          (1 - 0.18 * u * u) * (1 - 0.45 * Spot(x, y, shadowX, bottom, shadowRx, shadowRy));
      double c[3] = {back.r * dim, back.g * dim, back.b * dim};
      double cover[Shapes::Layers];
      shapes.Cover(x, y, cover);
      if (cover[Shapes::Object] > 0) {
        // across is 0 at the object's left and 1 at its right; the lit side gets 1.15 and the far
        // side 0.6, e.g. across 0.5 lit from the left gives 0.875.
        const double across = std::clamp((x - left) / std::max(right - left, 1.0), 0.0, 1.0);
        const double shade = lightFromLeft ? 1.15 - 0.55 * across : 0.6 + 0.55 * across;
        for (int layer = 0; layer < Shapes::Layers; ++layer) {
          // Label and detail coverage is capped by the object's, so neither shows past the
          // object's edge.
          const double a = layer == 0 ? cover[0] : std::min(cover[layer], cover[0]);
          if (a <= 0) continue;
          const Rgb& k = *colours[layer];
          c[0] = Mix(c[0], k.r * shade, a);
          c[1] = Mix(c[1], k.g * shade, a);
          c[2] = Mix(c[2], k.b * shade, a);
        }
        const double gloss =
            0.5 * cover[Shapes::Object] * Spot(x, y, glossX, glossY, size * 0.14, size * 0.22);
        // Moves each channel towards white by up to half the remaining distance where the
        // highlight is strongest.
        for (double& v : c)
          v += (255 - v) * gloss;
      }
      // Keyed by the picture's seed and the pixel's row and column: the low byte 0..255 maps to
      // −1..1 and is scaled by 6, so JPEGs vary by up to ±6 levels.
      const double noise =
          grain > 0
              ? grain * (static_cast<double>(Rnd::Mix(seed ^ (static_cast<uint64_t>(py) << 32 |
                                                              static_cast<uint32_t>(px))) &
                                             0xFF) /
                             127.5 -
                         1)
              : 0;
      for (double v : c)
        *out++ = static_cast<uint8_t>(std::clamp(std::lround(v + noise), 0L, 255L));
    }
  }
  return vips::VImage::new_from_memory(pixels.data(), pixels.size(), width, height, 3,
                                       VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

}  // namespace

// The lock covers only the lookup and the insert, so two threads asking for the same new path may
// both render it; emplace keeps the first, counts only its bytes, and each caller still gets a
// complete picture.
std::shared_ptr<const PictureStore::Picture> PictureStore::Get(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
  }
  // Example: 12/g_400x300t.png is the flat 400×300 PNG of item 12; extensions match in lower or
  // upper case only, so .Jpg is refused.
  static const std::regex pattern(
      R"(^(\d{1,20})/(g|\d{1,2})_(\d{1,4})x(\d{1,4})([tb]?)\.(jpg|JPG|jpeg|png|PNG|gif|GIF)$)");
  std::smatch m;
  if (!std::regex_match(path, m, pattern)) return nullptr;
  int width = std::stoi(m[3]), height = std::stoi(m[4]);
  // The regex lets sides up to 9999 through, so this is the real bound: 2000x10 is refused.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  const std::string ext = m[6];
  const Format format = ext == "png" || ext == "PNG"   ? Format::Png
                        : ext == "gif" || ext == "GIF" ? Format::Gif
                                                       : Format::Jpeg;
  auto picture = Render(path, width, height, m[5] == "t", m[5] == "b", format);
  if (!picture) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  // Clearing everything instead of evicting keeps cachedBytes_ exact without tracking any order of
  // use.
  if (cachedBytes_ + picture->bytes.size() > kCacheLimit) {
    cache_.clear();  // simple, and pictures are cheap to make again
    cachedBytes_ = 0;
  }
  if (cache_.emplace(path, picture).second) cachedBytes_ += picture->bytes.size();
  return picture;
}

std::shared_ptr<const PictureStore::Picture> PictureStore::Render(const std::string& path,
                                                                  int width, int height, bool flat,
                                                                  bool broken, Format format) {
  auto picture = std::make_shared<Picture>();
  picture->contentType = format == Format::Png   ? "image/png"
                         : format == Format::Gif ? "image/gif"
                                                 : "image/jpeg";
  // The noise comes from a stream seeded by the path's hash, so a broken address always yields the
  // same bytes.
  uint64_t h = Rnd::HashText(path);
  if (broken) {
    // A believable start, then noise: loaders must fail, not crash.
    picture->bytes = format == Format::Png   ? std::string("\x89PNG\r\n\x1a\n", 8)
                     : format == Format::Gif ? std::string("GIF89a", 6)
                                             : std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    Rnd::Stream r(h);
    for (int i = 0; i < 600; ++i)
      picture->bytes += static_cast<char>(r.Next() & 0xFF);
    return picture;
  }
  InitVips();
  const PictureFormat encoding = format == Format::Png   ? PictureFormat::Png
                                 : format == Format::Gif ? PictureFormat::Gif
                                                         : PictureFormat::Jpeg;
  try {
    vips::VImage image;
    std::vector<uint8_t> pixels;  // Photo's, until the picture is encoded
    // Flat pictures, and any with a side under 8 pixels, get one colour: the listing's top
    // backdrop colour.
    if (flat || width < 8 || height < 8) {
      // One colour of the listing's backdrop: these stay under 1 KB.
      const Rgb c = ListingPalette(path.substr(0, path.find('/'))).backTop;
      // Adding the colour to a black three-band image gives a constant image, which is then cast
      // to bytes.
      image = (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + c.v())
                  .cast(VIPS_FORMAT_UCHAR)
                  .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    } else {
      image = Photo(path, width, height, encoding, pixels);
    }
    picture->bytes = Encode(image, encoding);
  } catch (const vips::VError& e) {
    std::fprintf(stderr, "quarn-sandbox: cannot encode %s: %s\n", path.c_str(), e.what());
    return nullptr;
  }
  return picture;
}
