// The generated SiteData/Categories.xml and common/CountryList.xml of the
// build folder: complete, well-formed and of the sizes the program and
// quarn-sandbox are made for; the category trees named as each site's eBay
// names its categories, in order, and the same on every run of the generator.
// The gallery's gfx/no_pix.gif: a real GIF of a thumbnail's size, a grey
// drawing in the middle of a light grey picture, the same bytes every run.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char* kCategories = QUARN_BUILD_DIR "/SiteData/Categories.xml";
const char* kCountries = QUARN_BUILD_DIR "/common/CountryList.xml";
const char* kNoPicture = QUARN_BUILD_DIR "/gfx/no_pix.gif";

bool Named(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

bool HasProp(xmlNode* n, const char* name) {
  return xmlHasProp(n, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string Prop(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

std::string Text(xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

bool AllOf(const std::string& s, size_t size, int (*is)(int)) {
  return s.size() == size && std::all_of(s.begin(), s.end(), [is](char c) {
           return is(static_cast<unsigned char>(c));
         });
}

// One category of a site, and where it is.
struct Category {
  std::string id;
  std::string name;
  int parent;  // index in SiteSummary::tree, -1 at the top level
};

// One site of Categories.xml, summed up.
struct SiteSummary {
  bool productFinderSupport = false;
  int categories = 0;
  int depth = 0;
  int withProductFinder = 0;
  int withoutIdOrName = 0;
  int repeatedIds = 0;
  std::set<std::string> ids;
  std::vector<Category> tree;  // in document order

  // The children of the category at index parent (-1: the top level).
  std::vector<const Category*> Children(int parent) const {
    std::vector<const Category*> out;
    for (const Category& c : tree) {
      if (c.parent == parent) out.push_back(&c);
    }
    return out;
  }
  // The index of the category at the end of a path of names, -1 if none.
  int Find(const std::vector<std::string>& path) const {
    int at = -1;
    for (const std::string& name : path) {
      int next = -1;
      for (size_t i = 0; i < tree.size() && next < 0; ++i) {
        if (tree[i].parent == at && tree[i].name == name) next = static_cast<int>(i);
      }
      if (next < 0) return -1;
      at = next;
    }
    return at;
  }
};

void Sum(xmlNode* parent, int depth, int parentIndex, SiteSummary& site) {
  for (xmlNode* c = parent->children; c; c = c->next) {
    if (!Named(c, "Category")) continue;
    ++site.categories;
    site.depth = std::max(site.depth, depth);
    const std::string id = Prop(c, "ID");
    if (id.empty() || !HasProp(c, "Name") || Prop(c, "Name").empty()) ++site.withoutIdOrName;
    if (!site.ids.insert(id).second) ++site.repeatedIds;
    if (Prop(c, "HasProductFinder") == "true") ++site.withProductFinder;
    site.tree.push_back({id, Prop(c, "Name"), parentIndex});
    Sum(c, depth + 1, static_cast<int>(site.tree.size()) - 1, site);
  }
}

const std::map<int, SiteSummary>& Categories() {
  static const std::map<int, SiteSummary> sites = [] {
    std::map<int, SiteSummary> out;
    xmlDoc* doc = xmlReadFile(kCategories, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) return out;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (Named(root, "Categories")) {
      for (xmlNode* s = root->children; s; s = s->next) {
        if (!Named(s, "Site")) continue;
        SiteSummary& site = out[std::stoi(Prop(s, "ID"))];
        site.productFinderSupport = Prop(s, "ProductFinderSupport") == "true";
        Sum(s, 1, -1, site);
      }
    }
    xmlFreeDoc(doc);
    return out;
  }();
  return sites;
}

// The program's sites, by size: the three largest, the six middle ones and
// the small ones (eBay Motors apart).
const std::vector<int> kLarge = {0, 3, 77};
const std::vector<int> kMedium = {2, 15, 16, 71, 101, 186};
const std::vector<int> kSmall = {23,  123, 146, 193, 196, 201, 203, 205,
                                 207, 210, 211, 212, 216, 218, 223};

TEST(GeneratedCategories, EverySiteHasATreeOfItsSize) {
  struct Size {
    const std::vector<int>* sites;
    int least, most;
  };
  const Size sizes[] = {{&kLarge, 15000, 20000}, {&kMedium, 4000, 8000}, {&kSmall, 1500, 3500}};
  ASSERT_EQ(Categories().size(), 25u) << kCategories;
  ASSERT_TRUE(Categories().count(100));
  EXPECT_GE(Categories().at(100).categories, 1000);
  for (const Size& size : sizes) {
    for (int id : *size.sites) {
      SCOPED_TRACE("site " + std::to_string(id));
      ASSERT_TRUE(Categories().count(id));
      const SiteSummary& site = Categories().at(id);
      EXPECT_GE(site.categories, size.least);
      EXPECT_LE(site.categories, size.most);
      EXPECT_GE(site.depth, 4);
      EXPECT_LE(site.depth, 6);
    }
  }
}

TEST(GeneratedCategories, EveryCategoryHasAnIdOfItsOwnAndAName) {
  for (const auto& [id, site] : Categories()) {
    EXPECT_EQ(site.withoutIdOrName, 0) << "site " << id;
    EXPECT_EQ(site.repeatedIds, 0) << "site " << id;
    for (const std::string& category : site.ids) {
      ASSERT_TRUE(!category.empty() && std::all_of(category.begin(), category.end(), ::isdigit))
          << "site " << id << ": " << category;
    }
  }
}

TEST(GeneratedCategories, TheAttributeSearchSitesMarkAFewHundredCategories) {
  for (const auto& [id, site] : Categories()) {
    const bool large = std::count(kLarge.begin(), kLarge.end(), id) > 0;
    EXPECT_EQ(site.productFinderSupport, large) << "site " << id;
    if (large) {
      EXPECT_GE(site.withProductFinder, 200) << "site " << id;
      EXPECT_LE(site.withProductFinder, 500) << "site " << id;
    } else {
      EXPECT_EQ(site.withProductFinder, 0) << "site " << id;
    }
  }
}

// Each site names its areas as its eBay does: American English in the USA
// and Canada, British English in Britain and Australia, what a German buyer
// knows in Germany, Austria and Switzerland. The top-level categories carry
// eBay's ids.
TEST(GeneratedCategories, EverySiteNamesItsAreasAsItsEbayDoes) {
  const struct {
    int site;
    const char* id;
    const char* name;
  } areas[] = {
      {0, "15032", "Cell Phones & Accessories"},
      {3, "15032", "Mobile Phones & Communication"},
      {77, "15032", "Handys & Kommunikation"},
      {2, "15032", "Cell Phones & Accessories"},
      {0, "281", "Jewelry & Watches"},
      {15, "281", "Jewellery & Watches"},
      {193, "281", "Uhren & Schmuck"},
      {0, "11232", "Movies & TV"},
      {3, "11232", "Films & TV"},
      {0, "1", "Collectibles"},
      {3, "1", "Collectables"},
      {16, "1", "Sammeln & Seltenes"},
      {0, "293", "Consumer Electronics"},
      {3, "293", "Sound & Vision"},
      {0, "11700", "Home & Garden"},
      {3, "11700", "Home, Furniture & DIY"},
      {77, "11700", "Möbel & Wohnen"},
      {77, "159907", "Haus & Garten"},
      {3, "159912", "Garden & Patio"},
      {0, "6000", "eBay Motors"},
      {3, "131090", "Vehicle Parts & Accessories"},
      {77, "131090", "Auto & Motorrad: Teile"},
      {0, "220", "Toys & Hobbies"},
      {3, "220", "Toys & Games"},
      {0, "1249", "Video Games & Consoles"},
      {77, "1249", "PC & Videospiele"},
      {0, "11450", "Clothing, Shoes & Accessories"},
      {77, "11450", "Kleidung & Accessoires"},
      {0, "888", "Sporting Goods"},
      {77, "888", "Sport"},
      {0, "1281", "Pet Supplies"},
      {77, "353", "Antiquitäten & Kunst"},
  };
  for (const auto& a : areas) {
    SCOPED_TRACE("site " + std::to_string(a.site) + ", " + a.name);
    ASSERT_TRUE(Categories().count(a.site));
    const std::vector<const Category*> tops = Categories().at(a.site).Children(-1);
    auto top = std::find_if(tops.begin(), tops.end(),
                            [&a](const Category* c) { return c->name == a.name; });
    ASSERT_NE(top, tops.end());
    EXPECT_EQ((*top)->id, a.id);
  }

  // No British spelling on the American sites, no American one on the
  // British sites, at any level.
  const std::vector<std::string> british = {
      "Jewellery", "Colour",  "Watercolour", "Tyre",       "Catalogue",   "Mobile Phone",
      "Trousers",  "Nappies", "Pushchair",   "Aluminium",  "Programme",   "Collectable",
      "Centre",    "Theatre", "Humour",      "Windscreen", "Synthesiser", "Equaliser",
      "Fridge",    "Lorr",    "Moisturis",   "Organis"};
  const std::vector<std::string> american = {"Jewelry",      "Color",   "Tires",    "Catalogs",
                                             "Cell Phone",   "Diapers", "Stroller", "Aluminum",
                                             "Collectibles", "Theater", "Humor",    "Windshield"};
  const struct {
    int site;
    const std::vector<std::string>* foreign;
  } spellings[] = {{0, &british},  {2, &british},   {100, &british},
                   {3, &american}, {15, &american}, {205, &american}};
  // Whether a name has a word that starts with the given letters.
  auto has = [](const std::string& name, const std::string& word) {
    for (size_t at = name.find(word); at != std::string::npos; at = name.find(word, at + 1)) {
      if (at == 0 || !std::isalpha(static_cast<unsigned char>(name[at - 1]))) return true;
    }
    return false;
  };
  for (const auto& s : spellings) {
    for (const Category& c : Categories().at(s.site).tree) {
      for (const std::string& word : *s.foreign)
        EXPECT_FALSE(has(c.name, word)) << "site " << s.site << ": " << c.name;
    }
  }
}

// The third level belongs to its second-level category, not to its area at
// large: no cellos among DJ equipment, no autographs among breweriana.
TEST(GeneratedCategories, SecondLevelCategoriesHaveKindsOfTheirOwn) {
  const struct {
    int site;
    std::vector<std::string> path;
    const char* own;      // a kind it has
    const char* foreign;  // a kind of its area that it must not have
  } cases[] = {
      {0, {"Musical Instruments & Gear", "DJ Equipment"}, "DJ Controllers", "Cellos"},
      {77, {"Sammeln & Seltenes", "Brauereiartikel"}, "Bierdeckel", "Autogramme"},
      {3, {"Sporting Goods", "Fishing"}, "Reels", "Mountain Bikes"},
      {77, {"Haus & Garten", "Heimwerker"}, "Akkuschrauber", "Rasenmäher"},
      {3, {"Toys & Games", "Model Railways & Trains"}, "00 Gauge", "HO Scale"},
      {0, {"Toys & Hobbies", "Model Railroads & Trains"}, "HO Scale", "00 Gauge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("site " + std::to_string(c.site) + ", " + c.path.back());
    const SiteSummary& site = Categories().at(c.site);
    const int parent = site.Find(c.path);
    ASSERT_GE(parent, 0);
    std::set<std::string> kinds;
    for (const Category* child : site.Children(parent))
      kinds.insert(child->name);
    EXPECT_TRUE(kinds.count(c.own));
    EXPECT_FALSE(kinds.count(c.foreign));
  }
}

// Siblings are sorted by name, regardless of case and accents, with the
// "Other" category (in the site's language) last.
TEST(GeneratedCategories, SiblingsAreSortedByNameWithOtherLast) {
  const std::set<QString> others = {"Other",   "Sonstige",  "Autres", "Altro", "Otros",
                                    "Overige", "Pozostałe", "Övrigt", "其他"};
  auto key = [](const std::string& name) {
    QString plain;
    for (QChar ch : QString::fromStdString(name).normalized(QString::NormalizationForm_KD)) {
      if (!ch.isMark()) plain += ch;
    }
    return plain.replace(QChar(0xDF), QStringLiteral("ss")).toCaseFolded();
  };
  for (const auto& [id, site] : Categories()) {
    std::map<int, std::vector<const Category*>> byParent;
    for (size_t i = 0; i < site.tree.size(); ++i)
      byParent[site.tree[i].parent].push_back(&site.tree[i]);
    int unsorted = 0;
    for (const auto& [parent, children] : byParent) {
      for (size_t i = 0; i < children.size(); ++i) {
        const bool other = others.count(QString::fromStdString(children[i]->name)) > 0;
        if (other && i + 1 != children.size()) ++unsorted;
        if (i == 0 || other) continue;
        if (key(children[i - 1]->name) > key(children[i]->name)) ++unsorted;
      }
    }
    EXPECT_EQ(unsorted, 0) << "site " << id;
  }
}

// The build's file is what the generator writes on any run: nothing in it
// depends on the order of Python's hashed sets.
TEST(GeneratedCategories, TheGeneratorWritesTheSameBytesEveryRun) {
  QFile built(kCategories);
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray expected = built.readAll();
  QTemporaryDir dir;
  for (const char* seed : {"1", "2"}) {
    const QString out = dir.filePath(QStringLiteral("Categories-%1.xml").arg(seed));
    QProcess gen;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONHASHSEED"), QString::fromLatin1(seed));
    gen.setProcessEnvironment(env);
    gen.start(QStringLiteral(QUARN_PYTHON),
              {QStringLiteral(QUARN_SOURCE_DIR "/tools/gen_categories.py"), QStringLiteral("--out"),
               out, QStringLiteral("--quiet")});
    ASSERT_TRUE(gen.waitForFinished(120000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == expected) << "PYTHONHASHSEED=" << seed;
  }
}

// One country of CountryList.xml.
struct Country {
  std::map<std::string, std::string> names;  // by xml:lang
  std::map<std::string, std::string> codes;  // by Type
  std::string siteId;
};

std::vector<Country> Countries() {
  std::vector<Country> out;
  xmlDoc* doc = xmlReadFile(kCountries, nullptr, XML_PARSE_NONET);
  if (!doc) return out;
  xmlNode* root = xmlDocGetRootElement(doc);
  for (xmlNode* c = Named(root, "Countries") ? root->children : nullptr; c; c = c->next) {
    if (!Named(c, "Country")) continue;
    Country country;
    for (xmlNode* f = c->children; f; f = f->next) {
      if (Named(f, "Name")) {
        xmlChar* lang = xmlNodeGetLang(f);
        country.names[lang ? reinterpret_cast<const char*>(lang) : ""] = Text(f);
        xmlFree(lang);
      } else if (Named(f, "Code")) {
        country.codes[Prop(f, "Type")] = Text(f);
      } else if (Named(f, "eBay-SiteID")) {
        country.siteId = Text(f);
      }
    }
    out.push_back(std::move(country));
  }
  xmlFreeDoc(doc);
  return out;
}

TEST(GeneratedCountries, EveryCountryHasGermanAndEnglishNamesAndThreeCodes) {
  const auto countries = Countries();
  EXPECT_GE(countries.size(), 240u) << kCountries;
  EXPECT_LE(countries.size(), 260u);
  std::set<std::string> alpha2, alpha3, numeric;
  for (const Country& c : countries) {
    const std::string code = c.codes.count("ISO3166Alpha2") ? c.codes.at("ISO3166Alpha2") : "?";
    SCOPED_TRACE(code);
    EXPECT_FALSE(c.names.count("de") == 0 || c.names.at("de").empty());
    EXPECT_FALSE(c.names.count("en") == 0 || c.names.at("en").empty());
    EXPECT_EQ(c.codes.size(), 3u);
    EXPECT_TRUE(AllOf(code, 2, ::isupper));
    EXPECT_TRUE(c.codes.count("ISO3166Alpha3") && AllOf(c.codes.at("ISO3166Alpha3"), 3, ::isupper));
    EXPECT_TRUE(c.codes.count("ISO3166Numeric") &&
                AllOf(c.codes.at("ISO3166Numeric"), 3, ::isdigit));
    alpha2.insert(code);
    alpha3.insert(c.codes.count("ISO3166Alpha3") ? c.codes.at("ISO3166Alpha3") : "");
    numeric.insert(c.codes.count("ISO3166Numeric") ? c.codes.at("ISO3166Numeric") : "");
  }
  EXPECT_EQ(alpha2.size(), countries.size());
  EXPECT_EQ(alpha3.size(), countries.size());
  EXPECT_EQ(numeric.size(), countries.size());
}

TEST(GeneratedCountries, TheCountriesOfTheSitesPointAtTheirSites) {
  // Belgium, Canada and the USA have two sites each: the country names the
  // first of them in the site menu.
  const std::map<std::string, std::string> sites = {
      {"AT", "16"},  {"AU", "15"},  {"BE", "123"}, {"CA", "2"},   {"CH", "193"}, {"CN", "223"},
      {"DE", "77"},  {"ES", "186"}, {"FR", "71"},  {"GB", "3"},   {"HK", "201"}, {"IE", "205"},
      {"IN", "203"}, {"IT", "101"}, {"MY", "207"}, {"NL", "146"}, {"PH", "211"}, {"PL", "212"},
      {"SE", "218"}, {"SG", "216"}, {"TW", "196"}, {"US", "0"}};
  std::map<std::string, std::string> found;
  for (const Country& c : Countries()) {
    if (!c.siteId.empty()) found[c.codes.at("ISO3166Alpha2")] = c.siteId;
    if (c.codes.at("ISO3166Alpha2") == "DE") {
      EXPECT_EQ(c.names.at("de"), "Deutschland");
      EXPECT_EQ(c.names.at("en"), "Germany");
      EXPECT_EQ(c.codes.at("ISO3166Alpha3"), "DEU");
      EXPECT_EQ(c.codes.at("ISO3166Numeric"), "276");
    }
  }
  EXPECT_EQ(found, sites);
}

// The page asks for the placeholder by its .gif name: it has to be a GIF, not
// a PNG under that name, and fill a 120 x 90 cell.
TEST(GeneratedPlaceholder, IsAThumbnailSizedGif) {
  QFile file(QString::fromLatin1(kNoPicture));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kNoPicture;
  EXPECT_TRUE(file.read(4) == "GIF8");
  file.close();
  QImageReader reader(QString::fromLatin1(kNoPicture));
  EXPECT_EQ(reader.format(), "gif");
  const QImage picture = reader.read();
  ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(picture.size(), QSize(120, 90));
}

// Neutral and language-free: only greys, a light opaque background that sets
// the cell apart from the white page, and a clearly darker drawing that sits
// in the middle with room around it.
TEST(GeneratedPlaceholder, IsAGreyDrawingInTheMiddleOfLightGrey) {
  const QImage picture =
      QImage(QString::fromLatin1(kNoPicture)).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(picture.size(), QSize(120, 90));
  const QRgb background = picture.pixel(0, 0);
  EXPECT_GE(qGray(background), 0xD8);
  EXPECT_LT(qGray(background), 0xFA);
  int coloured = 0, transparent = 0, drawn = 0;
  int darkest = 255;
  QRect drawing;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      if (qAlpha(p) != 255) ++transparent;
      if (std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 6)
        ++coloured;
      darkest = std::min(darkest, qGray(p));
      if (qGray(p) < qGray(background) - 40) {
        ++drawn;
        drawing |= QRect(x, y, 1, 1);
      }
    }
  }
  EXPECT_EQ(transparent, 0);
  EXPECT_EQ(coloured, 0);
  // A line drawing: a few hundred dark pixels, none of them black.
  EXPECT_GE(drawn, 300);
  EXPECT_LE(drawn, 120 * 90 / 4);
  EXPECT_GE(darkest, 0x60);
  for (const QPoint corner : {QPoint(119, 0), QPoint(0, 89), QPoint(119, 89)})
    EXPECT_EQ(picture.pixel(corner), background) << corner.x() << "," << corner.y();
  EXPECT_NEAR(drawing.center().x(), 60, 6);
  EXPECT_NEAR(drawing.center().y(), 45, 6);
  EXPECT_TRUE(QRect(12, 9, 96, 72).contains(drawing))
      << drawing.x() << "," << drawing.y() << " " << drawing.width() << "x" << drawing.height();
  EXPECT_GE(drawing.width(), 40);
  EXPECT_GE(drawing.height(), 30);
}

// The build's picture is what the renderer writes on any run.
TEST(GeneratedPlaceholder, TheRendererWritesTheSameBytesEveryRun) {
  QFile built(QString::fromLatin1(kNoPicture));
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  const QByteArray expected = built.readAll();
  QTemporaryDir dir;
  for (int run = 1; run <= 2; ++run) {
    const QString out = dir.filePath(QStringLiteral("no_pix-%1.gif").arg(run));
    QProcess render;
    render.start(QStringLiteral(QUARN_FLAGRENDER),
                 {QStringLiteral("--size"), QStringLiteral("120x90"),
                  QStringLiteral(QUARN_SOURCE_DIR "/tools/flagrender/no_pix.svg"), out});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == expected) << "run " << run;
  }
}

}  // namespace

// The alarm's sound: a real PCM wave file of a second or two, loud enough to
// be heard, not clipped, fading out to silence.
TEST(GeneratedAlarmSound, IsAShortAudibleWave) {
  QFile file(QStringLiteral(QUARN_BUILD_DIR "/sfx/Alarm.wav"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wav = file.readAll();
  ASSERT_GT(wav.size(), 44);
  const auto u16 = [&](int at) { return quint16(uchar(wav[at]) | uchar(wav[at + 1]) << 8); };
  const auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
  EXPECT_EQ(wav.left(4), "RIFF");
  EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);  // PCM
  const int channels = u16(22), rate = int(u32(24)), bits = u16(34);
  EXPECT_EQ(bits, 16);
  ASSERT_EQ(wav.mid(36, 4), "data");
  const int frames = int(u32(40)) / (channels * 2);
  ASSERT_EQ(qsizetype(44 + u32(40)), wav.size());
  const double seconds = double(frames) / rate;
  EXPECT_GE(seconds, 0.5);
  EXPECT_LE(seconds, 3.0);
  int peak = 0;
  for (int i = 0; i < frames * channels; ++i)
    peak = std::max(peak, std::abs(int(qint16(u16(44 + 2 * i)))));
  EXPECT_GT(peak, 16000);                     // loud enough
  EXPECT_LT(peak, 32767);                     // never clipped
  EXPECT_EQ(qint16(u16(wav.size() - 2)), 0);  // ends in silence
}
