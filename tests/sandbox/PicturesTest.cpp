// Listing pictures: stable addresses, real JPEG, PNG and GIF data of the
// named size that looks like a product photo, tiny, large and broken ones,
// and every address in answers resolves to the format it names.
#include <gtest/gtest.h>

#include <vips/vips8>

#include <array>
#include <regex>
#include <set>
#include <vector>

#include "sandbox/SandboxProcess.h"
#include "sandbox/XmlAnswer.h"

namespace {

// Result of one full decode; on any failure ok stays false and width and height stay 0, which is
// exactly what the cases for pictures that must not decode expect.
struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
};

// Initialises libvips once per process through a function-local static, so later calls only return
// the cached outcome; if that first start failed, every Decode reports not ok.
bool StartVips() {
  static const bool started = [] { return VIPS_INIT("sandbox_tests") == 0; }();
  return started;
}

// Returns ok with the real size only when libvips can read every pixel; any VError is swallowed
// and the default {false, 0, 0} comes back.
Decoded Decode(const std::string& bytes) {
  Decoded d;
  if (!StartVips()) return d;
  try {
    // The empty option string lets libvips pick the loader from the bytes themselves, and "fail"
    // true makes damaged data throw instead of giving a partly read picture.
    vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                                                       vips::VImage::option()->set("fail", true));
    // Force the pixels to be read, not just the header.
    image.avg();
    d = {true, image.width(), image.height()};
  } catch (const vips::VError&) {
  }
  return d;
}

// Each case names the expected type, size, decodability and a byte cap: a trailing "t" in the file
// name must stay under 1024 bytes, a trailing "b" must still answer 200 with the named type but
// fail to decode, and neither an uppercase extension nor a query string changes the answer.
TEST(Pictures, AddressesNameFormatSizeAndKind) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  struct Case {
    std::string path, type;
    int width, height;
    bool decodes;
    size_t maxBytes;
  } cases[] = {
      {"/pics/123456789012/1_500x375.jpg", "image/jpeg", 500, 375, true, 1 << 20},
      {"/pics/123456789012/2_300x300.png", "image/png", 300, 300, true, 1 << 20},
      {"/pics/123456789012/3_400x300.JPG?set_id=8800000042", "image/jpeg", 400, 300, true, 1 << 20},
      {"/pics/123456789012/4_60x40t.jpg", "image/jpeg", 60, 40, true, 1023},
      {"/pics/123456789012/g_96x72.jpg", "image/jpeg", 96, 72, true, 1 << 20},
      {"/pics/123456789012/5_500x375b.jpg", "image/jpeg", 0, 0, false, 1 << 20},
      {"/pics/123456789012/5_500x375b.png", "image/png", 0, 0, false, 1 << 20},
      {"/pics/123456789012/5_500x375b.gif", "image/gif", 0, 0, false, 1 << 20},
      {"/pics/123456789012/6_400x300.gif", "image/gif", 400, 300, true, 1 << 20},
      {"/pics/123456789012/7_480x640.png", "image/png", 480, 640, true, 4 << 20},
      {"/pics/123456789012/8_1600x1200.jpg", "image/jpeg", 1600, 1200, true, 4 << 20},
      {"/pics/123456789012/9_40x30t.jpg", "image/jpeg", 40, 30, true, 1023},
      {"/pics/123456789012/9_40x30t.gif", "image/gif", 40, 30, true, 1023},
  };
  for (const Case& c : cases) {
    auto r = s.Client().Get(c.path);
    // ASSERT rather than EXPECT because r is dereferenced below; a null result means no answer at
    // all.
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 200) << c.path;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    // 1 << 20 is 1 MiB and 4 << 20 is 4 MiB, the cap for the large and portrait pictures.
    EXPECT_LE(r->body.size(), c.maxBytes) << c.path;
    Decoded d = Decode(r->body);
    EXPECT_EQ(d.ok, c.decodes) << c.path;
    EXPECT_EQ(d.width, c.width) << c.path;
    EXPECT_EQ(d.height, c.height) << c.path;
  }
  // Too large, zero-sized, an unlisted extension and a non-numeric listing number must all give
  // 404.
  for (const char* bad : {"/pics/1/1_5000x5000.jpg", "/pics/1/1_0x10.jpg", "/pics/1/1_10x10.tif",
                          "/pics/x/1_10x10.jpg"}) {
    EXPECT_EQ(s.Client().Get(bad)->status, 404) << bad;
  }
}

// Not a flat colour: a light backdrop in the corners, an object in front
// that covers a good part of the picture, grain; the pictures of one listing
// share their backdrop.
TEST(Pictures, PicturesLookLikeProductPhotos) {
  SandboxProcess& s = SandboxProcess::Frozen();
  // StartVips is needed here too, because this test builds VImage objects directly rather than
  // through Decode.
  ASSERT_TRUE(s.Running() && StartVips());
  std::vector<std::array<double, 3>> backdrops;
  for (const char* path : {"/pics/120001234567/1_640x480.jpg", "/pics/120001234567/2_480x640.jpg",
                           "/pics/120001234567/3_640x480.png"}) {
    SCOPED_TRACE(path);
    auto r = s.Client().Get(path);
    ASSERT_TRUE(r && r->status == 200);
    vips::VImage image = vips::VImage::new_from_buffer(r->body.data(), r->body.size(), "");
    // Three bands: colour without an alpha channel, which the per-band corner loop below relies
    // on.
    ASSERT_EQ(image.bands(), 3);
    // deviate is the standard deviation over all pixels, so a single flat colour gives about 0 and
    // fails.
    EXPECT_GT(image.deviate(), 8.0);
    std::array<double, 3> corner{};
    // The top-left 16x16 block is taken as the backdrop; its mean per band is that backdrop's
    // colour.
    vips::VImage block = image.extract_area(0, 0, 16, 16);
    for (int b = 0; b < 3; ++b)
      corner[b] = block.extract_band(b).avg();
    // A band sum above 510 means an average above 170 per band, a light backdrop.
    EXPECT_GT(corner[0] + corner[1] + corner[2], 3 * 170.0);
    backdrops.push_back(corner);
    // Pixels far from the backdrop's colour: the object and its shadow.
    vips::VImage distance = (image - std::vector<double>{corner[0], corner[1], corner[2]}).abs();
    // Summing the absolute band differences gives one band of distance from the backdrop, ranging
    // from 0 to 765.
    distance = distance.extract_band(0) + distance.extract_band(1) + distance.extract_band(2);
    // The comparison yields 255 where true and 0 elsewhere, so the mean divided by 255 is the
    // share of far pixels; 10% far pixels give a mean of 25.5, hence 0.1.
    const double share = (distance > 60).avg() / 255;
    EXPECT_GT(share, 0.02);
    EXPECT_LT(share, 0.8);
  }
  // Every backdrop must lie within 16 per band of the first picture's; the first is compared with
  // itself as well.
  for (const auto& other : backdrops)
    for (int b = 0; b < 3; ++b)
      EXPECT_NEAR(other[b], backdrops[0][b], 16);
}

TEST(Pictures, APictureIsTheSameEverywhereAndEveryTime) {
  SandboxProcess& s = SandboxProcess::Frozen();
  // A second process with another seed and fewer items per site, on a port the OS chooses, must
  // still serve identical bytes: a picture depends only on its address.
  SandboxProcess other({"--port", "0", "--seed", "99", "--items-per-site", "10"});
  ASSERT_TRUE(s.Running() && other.Running());
  for (const std::string path :
       {"/pics/120001234567/2_640x480.jpg", "/pics/120001234567/2_640x480.png",
        "/pics/120001234567/2_640x480.gif", "/pics/120001234567/2_1600x1200.jpg"}) {
    SCOPED_TRACE(path);
    auto first = s.Client().Get(path), again = s.Client().Get(path),
         elsewhere = other.Client().Get(path);
    ASSERT_TRUE(first && again && elsewhere);
    EXPECT_EQ(first->body, again->body);
    EXPECT_EQ(first->body, elsewhere->body);
  }
  // Changing the picture number or the listing number must change the bytes.
  EXPECT_NE(s.Client().Get("/pics/120001234567/2_640x480.jpg")->body,
            s.Client().Get("/pics/120001234567/3_640x480.jpg")->body);
  EXPECT_NE(s.Client().Get("/pics/120001234567/2_640x480.jpg")->body,
            s.Client().Get("/pics/120001234568/2_640x480.jpg")->body);
}

TEST(Pictures, EveryAddressInAnswersResolves) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  XmlAnswer a(s.Call("FindItemsAdvanced",
                     "<MaxEntries>40</MaxEntries><IncludeSelector>Details</IncludeSelector>")
                  ->body);
  auto urls = a.Texts("//e:PictureURL | //e:GalleryURL");
  // Forty listings giving more than 40 addresses means at least one listing has several, counting
  // gallery addresses.
  ASSERT_GT(urls.size(), 40u);
  int decoded = 0, tiny = 0;
  for (const auto& url : urls) {
    // rfind with position 0 is a starts-with test on the sandbox's own address.
    ASSERT_EQ(url.rfind(s.Address(), 0), 0u) << url;
    // Keeps the last character of the address as the first one of the path, so the path starts
    // with the slash that ends the address.
    auto r = s.Client().Get(url.substr(s.Address().size() - 1));
    ASSERT_TRUE(r) << url;
    EXPECT_EQ(r->status, 200) << url;
    // The content type and the bytes are of the format the address names.
    const std::string name = url.substr(0, url.find('?'));
    // With no dot, rfind gives npos and npos + 1 is 0, so ext is the whole name and the JPEG
    // branch applies.
    const std::string ext = name.substr(name.rfind('.') + 1);
    const std::string type = r->get_header_value("Content-Type");
    // A body shorter than four bytes gives a shorter head, which then fails every comparison
    // below.
    const std::string head = r->body.substr(0, 4);
    if (ext == "png") {
      EXPECT_EQ(type, "image/png") << url;
      EXPECT_EQ(head, "\x89PNG") << url;
    } else if (ext == "gif") {
      EXPECT_EQ(type, "image/gif") << url;
      EXPECT_EQ(head, "GIF8") << url;
    } else {
      EXPECT_EQ(type, "image/jpeg") << url;
      EXPECT_EQ(head.substr(0, 3), "\xFF\xD8\xFF") << url;
    }
    // Broken pictures count as not decoded, yet more than 80% must decode: with 50 addresses, 50 *
    // 8 / 10 = 40, so at least 41.
    decoded += Decode(r->body).ok;
    // At least one address must lead to a tiny picture under 1 KiB.
    tiny += r->body.size() < 1024;
  }
  EXPECT_GT(decoded, static_cast<int>(urls.size()) * 8 / 10);
  EXPECT_GT(tiny, 0);
}

// Across many listings: every format, landscape and portrait, large and tiny.
TEST(Pictures, ListingsShowVariedSizesAndFormats) {
  SandboxProcess& s = SandboxProcess::Frozen();
  ASSERT_TRUE(s.Running());
  XmlAnswer a(s.Call("FindItemsAdvanced",
                     "<MaxEntries>100</MaxEntries><IncludeSelector>Details</IncludeSelector>")
                  ->body);
  const std::regex pattern(R"(/(\d+)_(\d+)x(\d+)[tb]?\.(jpg|JPG|png|gif)(\?.*)?$)");
  std::set<std::string> formats;
  int portrait = 0, landscape = 0, large = 0, tiny = 0;
  for (const auto& url : a.Texts("//e:PictureURL")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(url, m, pattern)) << url;
    const int width = std::stoi(m[2]), height = std::stoi(m[3]);
    formats.insert(m[4]);
    portrait += height > width;
    landscape += width > height;
    large += width >= 1200 || height >= 1200;
    tiny += width <= 60;
  }
  EXPECT_EQ(formats, (std::set<std::string>{"jpg", "JPG", "png", "gif"}));
  EXPECT_GT(portrait, 0);
  EXPECT_GT(landscape, portrait);
  EXPECT_GT(large, 0);
  EXPECT_GT(tiny, 0);
}

}  // namespace
