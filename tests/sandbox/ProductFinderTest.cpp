// The product finder of the sandbox's category pages and its attribute
// result pages, checked against the item specifics the Shopping API gives for
// the same listings: the form's groups and counts, the listings each choice
// finds across all pages, categories without a finder and hostile queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/SandboxProcess.h"
#include "sandbox/WebPageFetch.h"
#include "sandbox/XmlAnswer.h"

namespace {

// Built-in categories with a product finder: clothing (an area), its shoes,
// and eBay Motors' cars (English attribute names).
constexpr const char* kClothing = "11450";
constexpr const char* kShoes = "63889";
constexpr const char* kCars = "6001";
// Site number whose attribute names appear in English in the cases below, such as "Brand" and
// "Colour".
constexpr int kMotors = 100;

// Every helper goes through here; EXPECT rather than ASSERT lets it return the process even when
// it is not running, so the failure shows up once per use.
SandboxProcess& Sandbox() {
  SandboxProcess& s = SandboxProcess::Frozen();
  EXPECT_TRUE(s.Running());
  return s;
}

using Page = WebPageAnswer;

Page Get(const std::string& path) {
  return GetWebPage(Sandbox(), path);
}

// Group 1 of every match.
std::vector<std::string> All(const std::string& text, const std::string& pattern) {
  // Returns capture group 1 of each match, in order; every pattern passed here must have a group.
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string First(const std::string& text, const std::string& pattern) {
  auto all = All(text, pattern);
  // An empty string when nothing matches, which Number turns into -1.
  return all.empty() ? std::string() : all[0];
}

// Dots are thousands separators in the pages' numbers, so "1.234" becomes 1234; an empty text
// gives -1.
int Number(std::string text) {
  std::erase(text, '.');
  return text.empty() ? -1 : std::stoi(text);
}

// "Seite N von M": M; -1 without a counter.
int PageCount(const std::string& body) {
  // For "Seite 2 von 3" this gives 3.
  return Number(First(body, R"re(<span class="pages">Seite [\d.]+ von ([\d.]+)</span>)re"));
}

// The heading's result count, or -1 when the page shows none.
int Total(const std::string& body) {
  return Number(First(body, R"re(<span class="rcnt">([\d.]+)<)re"));
}

std::vector<std::string> ItemLinks(const std::string& body) {
  // Listing numbers in page order, taken only from links of class "item".
  return All(body, R"re(<a class="item" href="[^"]*[?&]item=(\d+)")re");
}

// The local path of an address on a page.
std::string PathOf(const std::string& href) {
  // Shortcut to the two-argument PathOf, always against the shared frozen sandbox.
  return PathOf(Sandbox(), href);
}

// A product finder as its form shows it.
struct Group {
  // Taken from the group's pfg_<n> id; FormQuery sends it as a<n> and an<n>.
  int number = 0;
  std::string name;       // the pfName
  std::string hidden;     // the value of an<n>
  bool boxes = false;     // check boxes, else a list
  bool anyFirst = false;  // the list starts with "Beliebig" and an empty value
  std::vector<std::pair<std::string, int>> values;  // with their counts
};

struct Form {
  bool found = false;
  std::string action, category, site, submit, keywords;
  std::vector<Group> groups;
  // Returns the first group with that name, or nullptr; the pointer stays valid only while groups
  // is left unchanged.
  const Group* Find(const std::string& name) const {
    for (const Group& g : groups) {
      if (g.name == name) return &g;
    }
    return nullptr;
  }
};

Form ReadForm(const std::string& page) {
  Form f;
  // Only the text from the form's opening tag up to the next "</form>" is read; without either,
  // found stays false and groups stays empty.
  const size_t start = page.find("<form name=\"pf\" id=\"pf\"");
  const size_t end = page.find("</form>", start);
  if (start == std::string::npos || end == std::string::npos) return f;
  const std::string form = page.substr(start, end - start);
  f.found = true;
  f.action = PathOf(First(form, R"re(method="get" action="([^"]*)")re"));
  f.category = First(form, R"re(<input type="hidden" name="_sacat" value="([^"]*)">)re");
  f.site = First(form, R"re(<input type="hidden" name="site" value="([^"]*)">)re");
  f.submit = First(form, R"re(<input type="submit" name="pf" id="pfSubmit" value="([^"]*)">)re");
  f.keywords = First(form, R"re(<input type="text" name="_nkw"[^>]*value="([^"]*)")re");
  const std::string open = "<div class=\"pfGroup\"";
  // Splits the form at each group's opening div; every slice runs up to the next group, or to the
  // end of the form for the last one.
  for (size_t at = form.find(open); at != std::string::npos;) {
    const size_t next = form.find(open, at + 1);
    const std::string g = form.substr(at, next == std::string::npos ? next : next - at);
    at = next;
    std::smatch m;
    // Anchored with ^ because each slice begins with the group's div; a slice without this head is
    // reported and skipped.
    const std::regex head(
        R"re(^<div class="pfGroup" id="pfg_(\d+)"><span class="pfName">([^<]*)</span><input type="hidden" name="an(\d+)" value="([^"]*)">)re");
    if (!std::regex_search(g, m, head)) {
      ADD_FAILURE() << "group without a head: " << g;
      continue;
    }
    Group group;
    group.number = std::stoi(m[1]);
    // The an<n> field must carry the same number as its group.
    EXPECT_EQ(m[3], m[1]) << "an<n> of group " << m[1];
    group.name = Unescaped(m[2]);
    group.hidden = Unescaped(m[4]);
    const std::string n = m[1];
    // Built per group so only boxes named a<n> of this group count; each box's id must match its
    // label's for, and its value the label text.
    const std::regex box(
        "<input type=\"checkbox\" name=\"a" + n +
        R"re(" value="([^"]*)" id="(a\d+_\d+)"><label for="([^"]*)">([^<]*) \(([\d.]+)\)</label>)re");
    for (auto it = std::sregex_iterator(g.begin(), g.end(), box); it != std::sregex_iterator();
         ++it) {
      const std::smatch& b = *it;
      group.boxes = true;
      EXPECT_EQ(b[2], b[3]) << "label of " << b[2];
      EXPECT_EQ(Unescaped(b[1]), Unescaped(b[4]));
      group.values.emplace_back(Unescaped(b[1]), Number(b[5]));
    }
    const std::string select = "<select name=\"a" + n + "\" id=\"a" + n + "\">";
    // A group is either check boxes or a select list; having both fails.
    if (g.find(select) != std::string::npos) {
      EXPECT_FALSE(group.boxes) << n;
      // Set only when the "Beliebig" option with an empty value comes right after the select tag.
      group.anyFirst = g.find(select + "<option value=\"\">Beliebig</option>") != std::string::npos;
      // The + in the value excludes the empty "Beliebig" option, so values holds real values only.
      const std::regex option(R"re(<option value="([^"]+)">([^<]*) \(([\d.]+)\)</option>)re");
      for (auto it = std::sregex_iterator(g.begin(), g.end(), option); it != std::sregex_iterator();
           ++it) {
        const std::smatch& o = *it;
        EXPECT_EQ(Unescaped(o[1]), Unescaped(o[2]));
        group.values.emplace_back(Unescaped(o[1]), Number(o[3]));
      }
    }
    f.groups.push_back(std::move(group));
  }
  return f;
}

// The running listings of a search in the Shopping API's order, with their
// item specifics ("Condition" under the name item pages give it).
struct Listing {
  std::string id;
  std::map<std::string, std::string> specifics;
};

// Results are cached per category, site and keywords in a static map shared by every test in the
// process, which relies on the frozen sandbox not changing; callers get copies.
std::vector<Listing> Listings(const std::string& category, int site,
                              const std::string& keywords = "") {
  static std::map<std::string, std::vector<Listing>> cache;
  const std::string key = category + "/" + std::to_string(site) + "/" + keywords;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string inner = "<CategoryID>" + category + "</CategoryID>";
  if (!keywords.empty()) inner += "<QueryKeywords>" + keywords + "</QueryKeywords>";
  // Every listing number of the search, in the API's order, which the attribute searches must
  // reproduce.
  const std::vector<std::string> ids = FindAllItemIDs(Sandbox(), inner, site);
  std::vector<Listing> out;
  // Details are fetched 20 numbers per call: 45 numbers give calls for 0 to 19, 20 to 39 and 40 to
  // 44.
  for (size_t from = 0; from < ids.size(); from += 20) {
    std::string request;
    for (size_t k = from; k < ids.size() && k < from + 20; ++k)
      request += "<ItemID>" + ids[k] + "</ItemID>";
    XmlAnswer a(Sandbox()
                    .Call("GetMultipleItems",
                          request + "<IncludeSelector>ItemSpecifics</IncludeSelector>", site)
                    ->body);
    EXPECT_EQ(a.Text("//e:Ack"), "Success");
    for (size_t k = from; k < ids.size() && k < from + 20; ++k) {
      // Names and values of one item are paired by position, so the two lists must have the same
      // length.
      const std::string list =
          "//e:Item[e:ItemID='" + ids[k] + "']/e:ItemSpecifics/e:NameValueList";
      const auto names = a.Texts(list + "/e:Name"), values = a.Texts(list + "/e:Value");
      EXPECT_EQ(names.size(), values.size());
      Listing l{ids[k], {}};
      for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        l.specifics[names[i] == "Condition" ? "Artikelzustand" : names[i]] = values[i];
      out.push_back(std::move(l));
    }
  }
  cache[key] = out;
  return out;
}

// What the form's groups should be: per attribute, its values and counts.
std::map<std::string, std::map<std::string, int>> Expected(const std::vector<Listing>& listings) {
  // Counts listings per attribute and value: three listings with Farbe Blau give
  // out["Farbe"]["Blau"] == 3, and listings lacking an attribute add nothing to it.
  std::map<std::string, std::map<std::string, int>> out;
  for (const Listing& l : listings) {
    for (const auto& [name, value] : l.specifics)
      ++out[name][value];
  }
  return out;
}

// The product finder's form of a page, as written.
std::string FormBlock(const std::string& page) {
  const size_t start = page.find("<form name=\"pf\"");
  // The raw text, for comparing forms byte for byte; an empty string when the page has no form.
  return start == std::string::npos ? "" : page.substr(start, page.find("</form>", start) - start);
}

// Walks an attribute search from its first page along the "Weiter" links.
struct Walk {
  std::vector<std::string> ids;
  int pages = -1;  // M of the counter
  int total = -1;  // the heading's count
  std::string chosen;
  std::string notice;
};

// Follows "pg-next" links from the first page, checking on each that the counter shows the page's
// own number and the same total of pages, that every page but the last is full at 50, and that the
// link to page 1 gives the first page's listings.
Walk WalkList(const std::string& firstPath) {
  Walk w;
  std::string path = firstPath;
  std::vector<std::string> firstIds;
  // At most 100 pages, so a pager that loops still ends.
  for (int k = 1; k <= 100 && !path.empty(); ++k) {
    const Page p = Get(path);
    EXPECT_EQ(p.status, 200) << path;
    if (k == 1) {
      w.pages = PageCount(p.body);
      w.total = Total(p.body);
      w.chosen = Unescaped(First(p.body, R"re(<div id="pfChosen">([^<]*)</div>)re"));
      w.notice = First(p.body, R"re(<p id="(\w+)" class="msg">)re");
    }
    EXPECT_EQ(First(p.body, R"re(<span class="pages">Seite (\d+) von)re"), std::to_string(k));
    EXPECT_EQ(PageCount(p.body), w.pages) << path;
    const auto ids = ItemLinks(p.body);
    if (k == 1) firstIds = ids;
    EXPECT_LE(ids.size(), 50u);
    // With no counter, pages is -1 and no page is required to be full.
    if (k < w.pages) EXPECT_EQ(ids.size(), 50u) << path;
    w.ids.insert(w.ids.end(), ids.begin(), ids.end());
    // Every pager link stays in the same search.
    const auto links = All(p.body, R"re(<a class="pg[-a-z]*" href="([^"]*)")re");
    for (const auto& link : links)
      EXPECT_EQ(PathOf(link).rfind("/sch/attr.html?", 0), 0u) << link;
    if (k > 1) {
      const std::string back = First(p.body, R"re(<a class="pg" href="([^"]*)">1</a>)re");
      EXPECT_EQ(ItemLinks(Get(PathOf(back)).body), firstIds) << "page 1 from page " << k;
    }
    const std::string next = First(p.body, R"re(<a class="pg-next" href="([^"]*)")re");
    // No next link empties path and ends the walk.
    path = next.empty() ? "" : PathOf(next);
  }
  return w;
}

// A search as the form sends it: every group's name, the chosen values
// (empty for the others), the keywords and the submit button.
std::string FormQuery(const Form& form,
                      const std::vector<std::pair<std::string, std::vector<std::string>>>& chosen,
                      const std::string& keywords, bool named = true) {
  // Groups are sent in form order, each with its an<n> name when named and one a<n> per chosen
  // value; an unchosen list sends one empty a<n>, unchosen check boxes send nothing, and names the
  // form lacks get numbers after the last group, so with five groups "Material" becomes a6.
  std::string q = "/sch/attr.html?_sacat=" + form.category + "&site=" + form.site;
  std::set<std::string> used;
  // Assumes the form numbers its groups 1 to size, as the first test checks.
  int extra = static_cast<int>(form.groups.size());
  auto add = [&](int n, const std::string& name, const std::vector<std::string>& values) {
    const std::string a = std::to_string(n);
    if (named) q += "&an" + a + "=" + UrlEncoded(name);
    for (const auto& v : values)
      q += "&a" + a + "=" + UrlEncoded(v);
  };
  for (const Group& g : form.groups) {
    std::vector<std::string> values;
    for (const auto& [name, chosenValues] : chosen) {
      // If one name is given twice, the last pair wins.
      if (name == g.name) values = chosenValues;
    }
    if (values.empty() && !g.boxes) values = {""};  // a list sends its empty choice
    add(g.number, g.hidden, values);
    used.insert(g.name);
  }
  for (const auto& [name, values] : chosen) {
    if (!used.count(name)) add(++extra, name, values);  // not in the form
  }
  // Keywords are always sent, as "&_nkw=" when empty.
  return q + "&_nkw=" + UrlEncoded(keywords) + "&pf=Suchen";
}

TEST(ProductFinder, FormOffersTheAttributesOfTheCategorysListings) {
  struct Case {
    std::string category;
    int site;
    std::vector<std::string> order;  // the groups as item pages list them
  } cases[] = {
      {kClothing, 77, {"Artikelzustand", "Marke", "Modell", "Farbe", "Größe"}},
      {kShoes, 16, {"Artikelzustand", "Marke", "Modell", "Farbe", "Größe"}},
      {kCars, kMotors, {"Artikelzustand", "Brand", "Model", "Colour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category + " on site " + std::to_string(c.site));
    const std::string path = "/sch/i.html?_sacat=" + c.category + "&site=" + std::to_string(c.site);
    const Page page = Get(path);
    ASSERT_EQ(page.status, 200);
    const Form form = ReadForm(page.body);
    ASSERT_TRUE(form.found);
    // The finder's form must come before the result list.
    EXPECT_LT(page.body.find("<form name=\"pf\""), page.body.find("<div id=\"Results\">"));
    EXPECT_EQ(form.action, "/sch/attr.html");
    EXPECT_EQ(form.category, c.category);
    EXPECT_EQ(form.site, std::to_string(c.site));
    EXPECT_EQ(form.submit, "Suchen");
    EXPECT_EQ(form.keywords, "");

    const auto expected = Expected(Listings(c.category, c.site));
    std::map<std::string, std::map<std::string, int>> shown;
    std::vector<std::string> names;
    for (size_t k = 0; k < form.groups.size(); ++k) {
      const Group& g = form.groups[k];
      SCOPED_TRACE(g.name);
      names.push_back(g.name);
      // Groups are numbered from 1 in the order shown.
      EXPECT_EQ(g.number, static_cast<int>(k + 1));
      EXPECT_EQ(g.hidden, g.name);
      // Four values or fewer are shown as check boxes, more as a list that begins with "Beliebig".
      EXPECT_EQ(g.boxes, g.values.size() <= 4);
      EXPECT_EQ(g.anyFirst, !g.boxes);
      for (const auto& [value, count] : g.values)
        EXPECT_TRUE(shown[g.name].emplace(value, count).second) << value << " twice";
    }
    // Whole-map equality: a missing or extra group, value or count fails.
    EXPECT_EQ(shown, expected);  // every attribute, every value, every count
    std::vector<std::string> present;
    // Attributes the category lacks are dropped from the expected order; the form must show the
    // rest in that order.
    for (const auto& name : c.order) {
      if (expected.count(name)) present.push_back(name);
    }
    EXPECT_EQ(names, present);
    // The same catalogue gives the same form, whatever the keywords; later
    // pages have none.
    EXPECT_EQ(FormBlock(Get(path).body), FormBlock(page.body));
    EXPECT_EQ(FormBlock(Get(path + "&_nkw=gr").body), FormBlock(page.body));
    // Page 2 of the category list shows no finder.
    EXPECT_FALSE(ReadForm(Get(path + "&_pgn=2").body).found);
  }
}

TEST(ProductFinder, AttributeSearchesListExactlyTheMatchingListings) {
  const Form clothing = ReadForm(Get(std::string("/sch/i.html?_sacat=") + kClothing).body);
  const Form cars = ReadForm(
      Get(std::string("/sch/i.html?_sacat=") + kCars + "&site=" + std::to_string(kMotors)).body);
  ASSERT_TRUE(clothing.found && cars.found);
  // Values the catalogue has: the most common brand, and colour and size of
  // a listing with both (so the two groups together find something).
  auto top = [](const Form& form, const std::string& name) {
    // The value with the highest count; on a tie max_element keeps the first in form order, and a
    // missing or empty group gives "".
    const Group* g = form.Find(name);
    if (!g || g->values.empty()) return std::string();
    return std::max_element(g->values.begin(), g->values.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  };
  std::string colour, size, jeansSize;
  // The first listing having both colour and size, so choosing both together still finds at least
  // that listing.
  for (const Listing& l : Listings(kClothing, 77)) {
    if (colour.empty() && l.specifics.count("Farbe") && l.specifics.count("Größe")) {
      colour = l.specifics.at("Farbe");
      size = l.specifics.at("Größe");
    }
  }
  // A size found among the "jeans" keyword results, so keywords plus a value find something.
  for (const Listing& l : Listings(kClothing, 77, "jeans")) {
    if (jeansSize.empty() && l.specifics.count("Größe")) jeansSize = l.specifics.at("Größe");
  }
  ASSERT_FALSE(colour.empty() || jeansSize.empty());
  const std::string brand = top(clothing, "Marke"), carBrand = top(cars, "Brand");
  ASSERT_FALSE(brand.empty() || carBrand.empty());

  using Chosen = std::vector<std::pair<std::string, std::vector<std::string>>>;
  struct Case {
    std::string label;
    // A reference is safe here because clothing and cars outlive the cases.
    const Form& form;
    int site;
    Chosen chosen;
    std::string keywords;
    bool named;           // with the an<n> names, as the form sends them
    std::string heading;  // the chosen attributes above the list
  } cases[] = {
      {"one value of a list", clothing, 77, {{"Marke", {brand}}}, "", true, "Marke: " + brand},
      {"the list's group by number alone",
       clothing,
       77,
       {{"Marke", {brand}}},
       "",
       false,
       "Marke: " + brand},
      {"two check boxes of one group (several pages)",
       cars,
       kMotors,
       {{"Artikelzustand", {"New", "Used"}}},
       "",
       true,
       "Artikelzustand: New oder Used"},
      {"values of two groups",
       clothing,
       77,
       {{"Farbe", {colour}}, {"Größe", {size}}},
       "",
       true,
       "Farbe: " + colour + "; Größe: " + size},
      {"nothing chosen", clothing, 77, {}, "", true, "Keine Merkmale gewählt"},
      {"an unknown value", clothing, 77, {{"Farbe", {"Lila"}}}, "", true, "Farbe: Lila"},
      {"an unknown attribute",
       clothing,
       77,
       {{"Material", {"Leder"}}},
       "",
       true,
       "Material: Leder"},
      {"keywords and a value",
       clothing,
       77,
       {{"Größe", {jeansSize}}},
       "jeans",
       true,
       "Größe: " + jeansSize},
      {"another site's names",
       cars,
       kMotors,
       {{"Brand", {carBrand}}, {"Artikelzustand", {"Used"}}},
       "",
       true,
       "Artikelzustand: Used; Brand: " + carBrand},
  };
  int restrictedOnPages = 0;  // searches with a choice that take several pages
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> expected;
    // A listing matches when every chosen attribute is present with one of its chosen values:
    // values in one group act as "or", groups as "and", and choosing nothing matches every
    // listing.
    for (const Listing& l : Listings(c.form.category, c.site, c.keywords)) {
      bool match = true;
      for (const auto& [name, values] : c.chosen) {
        auto it = l.specifics.find(name);
        match = match && it != l.specifics.end() &&
                std::find(values.begin(), values.end(), it->second) != values.end();
      }
      if (match) expected.push_back(l.id);
    }
    const Walk w = WalkList(FormQuery(c.form, c.chosen, c.keywords, c.named));
    EXPECT_EQ(w.ids, expected);  // same listings, same order, none twice
    EXPECT_EQ(w.total, static_cast<int>(expected.size()));
    // Pages are the count rounded up to 50, at least one: 120 gives (120 + 49) / 50 = 3, and 0
    // gives 1.
    EXPECT_EQ(w.pages, std::max<int>(1, (static_cast<int>(expected.size()) + 49) / 50));
    EXPECT_EQ(w.chosen, c.heading);
    // An empty result must show the "noResults" notice.
    if (expected.empty()) EXPECT_EQ(w.notice, "noResults");
    restrictedOnPages += !c.chosen.empty() && w.pages > 1;
  }
  // At least one case with a choice must span several pages.
  EXPECT_GT(restrictedOnPages, 0);  // so the pager's links are seen to keep the choice
}

TEST(ProductFinder, CountsAreWhatASingleChoiceFinds) {
  for (const std::string category : {kClothing, kShoes}) {
    const Form form = ReadForm(Get("/sch/i.html?_sacat=" + category).body);
    ASSERT_FALSE(form.groups.empty()) << category;
    for (const Group& g : form.groups) {
      for (const auto& [value, count] : g.values) {
        // One value of one group, with no site and no other groups, must list exactly as many
        // listings as the form's count beside that value.
        const std::string path = "/sch/attr.html?_sacat=" + category + "&a" +
                                 std::to_string(g.number) + "=" + UrlEncoded(value) + "&an" +
                                 std::to_string(g.number) + "=" + UrlEncoded(g.name);
        EXPECT_EQ(Total(Get(path).body), count) << path;
      }
    }
  }
}

TEST(ProductFinder, OnlyCategoriesWithAFinderOfferIt) {
  // These categories list items but offer no finder: no form on the list page and 404 for an
  // attribute search.
  for (const char* category : {"625", "58058", "9394"}) {
    SCOPED_TRACE(category);
    const Page list = Get(std::string("/sch/i.html?_sacat=") + category);
    EXPECT_EQ(list.status, 200);
    EXPECT_FALSE(ItemLinks(list.body).empty());
    EXPECT_EQ(list.body.find("<form name=\"pf\""), std::string::npos);
    const Page search = Get(std::string("/sch/attr.html?_sacat=") + category + "&a1=Neu");
    EXPECT_EQ(search.status, 404);
    EXPECT_NE(search.body.find("keine Produktsuche"), std::string::npos);
  }
  // A list without any category offers no finder either.
  EXPECT_EQ(Get("/sch/i.html").body.find("<form name=\"pf\""), std::string::npos);
}

TEST(ProductFinder, HostileQueriesGetAClearAnswer) {
  // A percent-encoded script tag, which must come back escaped rather than as markup.
  const std::string script = "%3Cscript%3Ealert(1)%3C%2Fscript%3E";
  const std::string clothing = std::string("/sch/attr.html?_sacat=") + kClothing;
  std::string many = clothing;
  // 300 values for a1 give a query with too many attributes.
  for (int k = 0; k < 300; ++k)
    many += "&a1=" + std::to_string(k);
  struct Case {
    std::string path;
    int status;
    std::string shows;  // in the page, as written
  } cases[] = {
      {"/sch/attr.html", 400, "keine Kategorie"},
      {"/sch/attr.html?_sacat=0&a1=Neu", 400, "keine Kategorie"},
      {"/sch/attr.html?_sacat=abc", 400, "Kategorienummer abc ist ungültig"},
      {"/sch/attr.html?_sacat=" + script, 400, "&lt;script&gt;"},
      {"/sch/attr.html?_sacat=99999999", 404, "Kategorie nicht gefunden"},
      {clothing + "&site=999", 400, "Website 999 gibt es nicht"},
      {clothing + "&_pgn=0", 400, "Seitenzahl 0 ist ungültig"},
      {clothing + "&_pgn=-2", 400, "Seitenzahl -2 ist ungültig"},
      {clothing + "&_nkw=" + std::string(400, 'a'), 400, "zu lang"},
      {clothing + "&a2=" + std::string(400, 'a'), 400, "zu lang"},
      {clothing + "&a12345=Neu", 400, "Merkmal a12345 ist ungültig"},
      {many, 400, "zu viele Merkmale"},
      {clothing + "&a1=" + script + "&an1=" + script, 200,
       "&lt;script&gt;alert(1)&lt;/script&gt;: "},
      {clothing + "&a1=%FF%FE%C3", 200, "Keine Artikel gefunden"},  // not UTF-8
      {clothing + "&a999=Neu", 200, "Keine Artikel gefunden"},      // no such group
      {clothing + "&a1=Neu&an1=", 200, "Artikelzustand: Neu"},      // an empty name: the form's
      {clothing + "&a1=Beliebig&an1=Farbe", 200, "Keine Merkmale gewählt"},
      {clothing + "&a1=Neu&a1=&an1=Artikelzustand", 200, "Keine Merkmale gewählt"},
      {clothing + "&_pgn=99999999999", 200, "Keine weiteren Artikel"},
      {clothing + "&ax=1&a=2&an=3&abc=4", 200, "Keine Merkmale gewählt"},  // not attributes
  };
  // Every answer, including errors, must be a complete UTF-8 HTML page with the expected status
  // and message, with no "<script" anywhere and under 60000 bytes.
  for (const Case& c : cases) {
    const Page p = Get(c.path);
    EXPECT_EQ(p.status, c.status) << c.path;
    EXPECT_EQ(p.type, "text/html; charset=utf-8") << c.path;
    EXPECT_EQ(p.body.rfind("<!DOCTYPE html>", 0), 0u) << c.path;
    EXPECT_NE(p.body.find(c.shows), std::string::npos) << c.path;
    EXPECT_EQ(p.body.find("<script"), std::string::npos) << c.path;
    EXPECT_LT(p.body.size(), 60000u) << c.path;
    // Successful pages must still show a counter of at least one page.
    if (c.status == 200) EXPECT_GE(PageCount(p.body), 1) << c.path;
  }
  // Links taken from a page without decoding "&amp;" find the same.
  EXPECT_EQ(Get(clothing + "&amp;a1=Neu&amp;an1=Artikelzustand").body,
            Get(clothing + "&a1=Neu&an1=Artikelzustand").body);
  // After all these queries the sandbox must still answer.
  EXPECT_EQ(Get("/sandbox/state").status, 200);  // still serving
}

}  // namespace
