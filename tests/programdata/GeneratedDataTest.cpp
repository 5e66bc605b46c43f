// The generated SiteData/Categories.xml and common/CountryList.xml of the
// build folder: complete, well-formed and of the sizes the program and
// quarn-sandbox are made for.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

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

// One site of Categories.xml, summed up.
struct SiteSummary {
  bool productFinderSupport = false;
  int categories = 0;
  int depth = 0;
  int withProductFinder = 0;
  int withoutIdOrName = 0;
  int repeatedIds = 0;
  std::set<std::string> ids;
};

void Sum(xmlNode* parent, int depth, SiteSummary& site) {
  for (xmlNode* c = parent->children; c; c = c->next) {
    if (!Named(c, "Category")) continue;
    ++site.categories;
    site.depth = std::max(site.depth, depth);
    const std::string id = Prop(c, "ID");
    if (id.empty() || !HasProp(c, "Name") || Prop(c, "Name").empty()) ++site.withoutIdOrName;
    if (!site.ids.insert(id).second) ++site.repeatedIds;
    if (Prop(c, "HasProductFinder") == "true") ++site.withProductFinder;
    Sum(c, depth + 1, site);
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
        Sum(s, 1, site);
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

}  // namespace
