// The sandbox's eBay.de-shaped web pages, read with the patterns the maker's
// server announces at log-on and checked against the Shopping API's answers
// for the same listings: result lists and their paging, item pages, a
// seller's items, feedback profiles, hostile queries, counters and faults.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <vips/vips8>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sandbox/SandboxProcess.h"
#include "sandbox/WebPageFetch.h"
#include "sandbox/XmlAnswer.h"

namespace {

// A pattern compiled the way the client compiles the server's: caseless, dot-all.
class Pattern {
 public:
  // Compiles the text caseless, dot-all and UTF. A compile error leaves code_ null: Ok() then
  // reports false, and All answers an empty list.
  explicit Pattern(const std::string& text) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(),
                          PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF, &error, &offset, nullptr);
  }
  ~Pattern() { pcre2_code_free(code_); }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  bool Ok() const { return code_ != nullptr; }

  // One group of every match, in order: "0" the whole match, "1" the first
  // numbered group, otherwise a name.
  std::vector<std::string> All(const std::string& subject, const std::string& group = "1",
                               size_t from = 0) const {
    std::vector<std::string> out;
    if (!code_) return out;
    // "0" and "1" are taken as group numbers, and any other text as a group name. An unknown name
    // makes pcre2_substring_number_from_name return a negative number, and then nothing is
    // collected.
    const int number = group == "0"   ? 0
                       : group == "1" ? 1
                                      : pcre2_substring_number_from_name(
                                            code_, reinterpret_cast<PCRE2_SPTR>(group.c_str()));
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_, nullptr);
    PCRE2_SIZE start = from;
    // Every match is searched over the whole subject, starting at `start`. Text before `from` can
    // still take part in lookbehind, but no match begins before it.
    while (start <= subject.size() &&
           pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                       0, md, nullptr) > 0) {
      const PCRE2_SIZE* v = pcre2_get_ovector_pointer(md);
      // A group that took no part in a match is skipped. Because of this, two group lists from the
      // same subject can differ in length.
      if (number >= 0 && v[2 * number] != PCRE2_UNSET)
        out.push_back(subject.substr(v[2 * number], v[2 * number + 1] - v[2 * number]));
      // After an empty match the search moves on by one character; otherwise it would find the
      // same empty match forever.
      start = v[1] > v[0] ? v[1] : v[1] + 1;
    }
    pcre2_match_data_free(md);
    return out;
  }
  std::string First(const std::string& subject, const std::string& group = "1") const {
    auto all = All(subject, group);
    return all.empty() ? std::string() : all[0];
  }

 private:
  pcre2_code* code_ = nullptr;
};

SandboxProcess& Sandbox() {
  SandboxProcess& s = SandboxProcess::Frozen();
  EXPECT_TRUE(s.Running());
  return s;
}

using Page = WebPageAnswer;

Page Get(const SandboxProcess& s, const std::string& path) {
  return GetWebPage(s, path);
}

Page Get(const std::string& path) {
  return GetWebPage(Sandbox(), path);
}

// The patterns of a log-on answer, read as the client reads key="value" lines.
const std::map<std::string, std::string>& Announced() {
  // The log-on page is fetched and parsed once per process, when Announced() is first called. Keys
  // and values come from two separate runs of the same pattern and are paired by position, up to
  // the shorter list.
  static const std::map<std::string, std::string> pairs = [] {
    std::map<std::string, std::string> out;
    const Pattern wire(R"re((?P<key>[\w\-]+)="(?P<value>.*?)"\s*(\r|\n))re");
    const std::string body = Get("/logon.php?&version=2.230").body;
    auto keys = wire.All(body, "key"), values = wire.All(body, "value");
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
      out[keys[i]] = values[i];
    return out;
  }();
  return pairs;
}

const Pattern& Announced(const std::string& key) {
  // Compiles each announced pattern on its first use and keeps it for the process. Announced().at
  // throws if the log-on answer did not announce that key.
  static std::map<std::string, std::unique_ptr<Pattern>> compiled;
  auto& p = compiled[key];
  if (!p) p = std::make_unique<Pattern>(Announced().at(key));
  return *p;
}

// The local path of an address on a page.
std::string PathOf(const std::string& href) {
  return PathOf(Sandbox(), href);
}

// "Seite N von M": M, as the client reads it; -1 without a counter.
int PageCount(const std::string& body) {
  // The counter may carry thousands dots: a counter reading "1.204" yields "1.204", which becomes
  // 1204.
  std::string m = Announced("page_count_fetch").First(body);
  std::erase(m, '.');
  return m.empty() ? -1 : std::stoi(m);
}

std::vector<std::string> ItemLinks(const std::string& body) {
  return Announced("item_number_from_list_fetch").All(body, "ItemId");
}

// The text inside the element with that id.
std::string Field(const std::string& body, const std::string& id) {
  // The id is inserted into the pattern unquoted. The text ends at the next '<', so an element
  // with nested markup yields only its leading text.
  return Unescaped(Pattern("id=\"" + id + "\"[^>]*>([^<]*)<").First(body));
}

std::string TitleOf(const std::string& body) {
  const std::string title = Unescaped(Pattern("<title>(.*?)</title>").First(body));
  // Unescapes the page's <title> first, then applies the announced item title pattern to that
  // text, as the client would.
  return Announced("item_title_fetch").First(title, "Title");
}

// "EUR 1.234,50" -> 123450
int64_t Cents(std::string money) {
  // Worked example: "EUR 1.234,50" becomes "1.234,50", then "1234,50" after removing dots. The
  // comma is at index 4 and the size is 7, so the result is 1234*100+50 = 123450. Any other
  // currency prefix, or a number without exactly two decimals, gives -1.
  if (money.rfind("EUR ", 0) != 0) return -1;
  money = money.substr(4);
  std::erase(money, '.');
  const size_t comma = money.find(',');
  if (comma == std::string::npos || money.size() != comma + 3) return -1;
  return std::stoll(money.substr(0, comma)) * 100 + std::stoll(money.substr(comma + 1));
}

int64_t ApiCents(const std::string& amount) {
  // Rounds instead of truncating: 0.29*100 is slightly below 29 as a double, and llround still
  // gives 29. An empty amount gives -1, matching Cents on an absent field.
  return amount.empty() ? -1 : std::llround(std::stod(amount) * 100);
}

// Every item number a FindItemsAdvanced search answers, in its order.
std::vector<std::string> FindAll(const std::string& inner, int site = 77) {
  return FindAllItemIDs(Sandbox(), inner, site);
}

std::unique_ptr<XmlAnswer> SingleItem(const std::string& id) {
  return std::make_unique<XmlAnswer>(
      Sandbox()
          .Call("GetSingleItem",
                "<ItemID>" + id + "</ItemID><IncludeSelector>Details</IncludeSelector>")
          ->body);
}

// Walks a list from its first page along the "Weiter" links: the item links
// of every page, and how many pages there were.
struct Walk {
  // Item links of all pages, concatenated in page order.
  std::vector<std::string> ids;
  // Number of item links on each page visited.
  std::vector<size_t> perPage;
  int counted = -1;  // M of the first page's counter
  int total = -1;    // the heading's count
};

Walk WalkList(const std::string& firstPath) {
  Walk w;
  std::string path = firstPath;
  // Stops after 100 pages so a link cycle cannot loop forever. The counter and the heading total
  // are read only from the first page; each later page must show the same M and its own position
  // as "Seite N". A next link that points outside the sandbox becomes "/(elsewhere)", and its
  // fetch then fails the status check.
  for (int guard = 0; guard < 100 && !path.empty(); ++guard) {
    const Page p = Get(path);
    EXPECT_EQ(p.status, 200) << path;
    if (w.counted < 0) {
      w.counted = PageCount(p.body);
      std::string total = Pattern(R"re(<span class="rcnt">([\d.]+)<)re").First(p.body);
      std::erase(total, '.');
      w.total = total.empty() ? -1 : std::stoi(total);
    }
    EXPECT_EQ(PageCount(p.body), w.counted) << path;
    const Pattern current(R"re(<span class="pages">Seite (\d+) von)re");
    EXPECT_EQ(current.First(p.body), std::to_string(w.perPage.size() + 1)) << path;
    const auto ids = ItemLinks(p.body);
    w.ids.insert(w.ids.end(), ids.begin(), ids.end());
    w.perPage.push_back(ids.size());
    const std::string next = Pattern(R"re(<a class="pg-next" href="([^"]*)")re").First(p.body);
    // No "pg-next" link means this was the last page.
    path = next.empty() ? "" : PathOf(next);
  }
  return w;
}

// Each case pairs a result-list query with the equivalent API search. The walked list must match
// the API's order exactly. The page count is the ceiling of n/50: 120 listings give (120+49)/50 =
// 3 pages, the first two with 50 links each.
TEST(WebPages, ResultPagesListExactlyWhatTheShoppingApiFinds) {
  struct Case {
    std::string query;  // of /sch/i.html
    std::string inner;  // of the same FindItemsAdvanced search
    int site;
  } cases[] = {
      {"", "", 77},  // every running listing: several pages
      {"?_sacat=625", "<CategoryID>625</CategoryID>", 77},
      {"?_sacat=625&_nkw=objektiv",
       "<CategoryID>625</CategoryID><QueryKeywords>objektiv</QueryKeywords>", 77},
      {"?_nkw=digital*%20-canon", "<QueryKeywords>digital* -canon</QueryKeywords>", 77},
      {"?_sacat=267&site=16", "<CategoryID>267</CategoryID>", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto expected = FindAll(c.inner, c.site);
    ASSERT_FALSE(expected.empty());
    const Walk w = WalkList("/sch/i.html" + c.query);
    const int pages = static_cast<int>((expected.size() + 49) / 50);
    EXPECT_EQ(w.counted, pages);
    EXPECT_EQ(w.perPage.size(), static_cast<size_t>(pages));
    EXPECT_EQ(w.total, static_cast<int>(expected.size()));
    for (size_t k = 0; k + 1 < w.perPage.size(); ++k)
      EXPECT_EQ(w.perPage[k], 50u) << "page " << k + 1;
    EXPECT_EQ(w.ids, expected);  // same listings, same order, none twice
    // Compares the count of distinct ids with the total count, so a listing shown on two pages is
    // caught even where the order check would be harder to read.
    EXPECT_EQ(std::set<std::string>(w.ids.begin(), w.ids.end()).size(), w.ids.size());
  }
}

TEST(WebPages, CategoryLinksLeadToTheirShareOfTheList) {
  struct Case {
    std::string category, keywords;
    std::vector<std::string> trail;  // the breadcrumb's categories
  } cases[] = {{"", "", {}},
               {"625", "", {"625"}},
               {"", "objektiv", {}},
               {"31388", "digitalkamera", {"625", "31388"}}};
  // Builds both parameters even when empty, as "_sacat=&_nkw=", so the empty case is requested
  // with empty values rather than without them.
  auto path = [](const std::string& category, const std::string& keywords) {
    return "/sch/i.html?_sacat=" + category + "&_nkw=" + keywords;
  };
  const Pattern count(R"re(<span class="rcnt">(\d+)<)re");
  for (const Case& c : cases) {
    SCOPED_TRACE(path(c.category, c.keywords));
    const Page p = Get(path(c.category, c.keywords));
    // The announced category links begin with the breadcrumb trail, whose length is given by the
    // case, and continue with the categories one level down.
    const auto links = Announced("kat_link_fetch").All(p.body, "KatID");
    ASSERT_GE(links.size(), c.trail.size());
    EXPECT_EQ(std::vector<std::string>(links.begin(), links.begin() + c.trail.size()), c.trail);
    // After the breadcrumb the categories one level down, with their counts,
    // which add up to the whole list.
    const std::vector<std::string> below(links.begin() + c.trail.size(), links.end());
    const auto counts = Pattern(R"re(<span class="cnt">\((\d+)\)</span>)re").All(p.body);
    ASSERT_EQ(counts.size(), below.size());
    int sum = 0;
    for (size_t k = 0; k < below.size(); ++k) {
      // Each subcategory's count in brackets must equal the heading count on that subcategory's
      // own page with the same keywords. One page is fetched per subcategory.
      EXPECT_EQ(count.First(Get(path(below[k], c.keywords)).body), counts[k]) << below[k];
      sum += std::stoi(counts[k]);
    }
    // Only checked when there are subcategories; a leaf category has nothing to add up.
    if (!below.empty()) EXPECT_EQ(std::to_string(sum), count.First(p.body));
  }
}

TEST(WebPages, EmptyListsAndPagesPastTheEnd) {
  const int last = PageCount(Get("/sch/i.html").body);
  ASSERT_GT(last, 1);
  struct Case {
    std::string path;
    int counted;
    std::string notice;
  } cases[] = {
      {"/sch/i.html?_nkw=qqxzzyq", 1, "Keine Artikel gefunden"},
      {"/sch/i.html?_sacat=625&_nkw=qqxzzyq&_pgn=3", 1, "Keine Artikel gefunden"},
      {"/sch/i.html?_pgn=" + std::to_string(last + 1), last, "Keine weiteren Artikel"},
      {"/sch/i.html?_pgn=99999999999", last, "Keine weiteren Artikel"},
      {"/sch/i.html?_pgn=123456789012345678901234567890", last, "Keine weiteren Artikel"},
      {"/sch/seller?sid=niemand_hier", 1, "Keine Artikel gefunden"},
  };
  for (const Case& c : cases) {
    const Page p = Get(c.path);
    EXPECT_EQ(p.status, 200) << c.path;
    EXPECT_EQ(PageCount(p.body), c.counted) << c.path;
    EXPECT_TRUE(ItemLinks(p.body).empty()) << c.path;
    EXPECT_NE(p.body.find(c.notice), std::string::npos) << c.path;
  }
  // The last page itself must still hold listings, so `last` is not already past the end.
  EXPECT_EQ(ItemLinks(Get("/sch/i.html?_pgn=" + std::to_string(last)).body).empty(), false);
}

// Takes the first four results of each of three searches: auctions with bids, auctions without
// bids, and fixed-price listings with pictures. Each of the twelve item pages is compared field by
// field with GetSingleItem's Details answer.
TEST(WebPages, ItemPageShowsWhatGetSingleItemAnswers) {
  // Auctions with bids, auctions that can still be bought outright, fixed prices.
  std::vector<std::string> ids;
  for (const char* search :
       {"<ItemType>AuctionItemsOnly</ItemType><BidCountMin>1</BidCountMin>",
        "<ItemType>AuctionItemsOnly</ItemType><BidCountMax>0</BidCountMax>",
        "<ItemType>FixedPricedItem</ItemType><SearchFlag>Picture</SearchFlag>"}) {
    auto found = FindAll(search);
    ASSERT_GE(found.size(), 4u) << search;
    ids.insert(ids.end(), found.begin(), found.begin() + 4);
  }
  int withBin = 0;
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    auto api = SingleItem(id);
    ASSERT_EQ(api->Text("//e:Ack"), "Success");
    const Page p = Get("/itm?item=" + id);
    ASSERT_EQ(p.status, 200);
    const std::string title = api->Text("//e:Item/e:Title");
    EXPECT_EQ(TitleOf(p.body), title);
    EXPECT_EQ(Field(p.body, "itemTitle"), title);
    EXPECT_EQ(Field(p.body, "itemNumber"), id);
    EXPECT_EQ(Cents(Field(p.body, "prcIsum")), ApiCents(api->Text("//e:Item/e:CurrentPrice")));
    EXPECT_EQ(Field(p.body, "qty-bids"), api->Text("//e:Item/e:BidCount"));
    EXPECT_EQ(Pattern(R"re(id="endTime" title="([^"]*)")re").First(p.body),
              api->Text("//e:Item/e:EndTime"));
    const std::string bin = api->Text("//e:Item/e:ConvertedBuyItNowPrice");
    // With no buy-it-now price, the page has no binPrice field, so Cents("") and the empty API
    // value both give -1.
    EXPECT_EQ(Cents(Field(p.body, "binPrice")), bin.empty() ? -1 : ApiCents(bin));
    // withBin checks after the loop that at least one of the items had a buy-it-now price, so the
    // branch with a price was exercised.
    withBin += !bin.empty();
    const std::string seller = api->Text("//e:Item/e:Seller/e:UserID");
    ASSERT_FALSE(seller.empty());
    EXPECT_EQ(Field(p.body, "sellerScore"), api->Text("//e:Item/e:Seller/e:FeedbackScore"));
    for (const char* key : {"seller_other_items_link_fetch", "bewertung_link_fetch"}) {
      for (const auto& name : Announced(key).All(p.body, "UserName"))
        EXPECT_EQ(UrlDecoded(Unescaped(name)), seller) << key;
    }
    EXPECT_EQ(Announced("seller_other_items_link_fetch").All(p.body, "UserName").size(), 1u);
    EXPECT_FALSE(Announced("bewertung_link_fetch").All(p.body, "UserName").empty());
    const auto categories = Announced("kat_link_fetch").All(p.body, "KatID");
    ASSERT_FALSE(categories.empty());
    // The breadcrumb ends with the listing's primary category.
    EXPECT_EQ(categories.back(), api->Text("//e:Item/e:PrimaryCategoryID"));
    EXPECT_EQ(Announced("item_track_link_fetch").All(p.body, "ItemNumber"),
              std::vector<std::string>{id});
    std::vector<std::string> pictures;
    for (const auto& src : Pattern(R"re(class="vi-pic" src="([^"]*)")re").All(p.body))
      pictures.push_back(Unescaped(src));
    // Picture addresses must appear in the API's order.
    EXPECT_EQ(pictures, api->Texts("//e:Item/e:PictureURL"));
    EXPECT_TRUE(ItemLinks(p.body).empty());  // an item page is no result list
    // The other addresses of an item show the same page.
    const std::string natural = PathOf(api->Text("//e:Item/e:ViewItemURLForNaturalSearch"));
    // The natural-search address and the ISAPI ViewItem address must give byte-identical pages.
    EXPECT_EQ(Get(natural).body, p.body) << natural;
    EXPECT_EQ(Get("/ws/eBayISAPI.dll?ViewItem&item=" + id).body, p.body);
  }
  EXPECT_GT(withBin, 0);
}

TEST(WebPages, SellerPageListsTheSellersRunningListings) {
  // Takes the seller of the first listing in category 625 and expects the seller page to list
  // exactly what a SellerID search finds.
  const auto some = FindAll("<CategoryID>625</CategoryID>");
  ASSERT_FALSE(some.empty());
  const std::string seller = SingleItem(some[0])->Text("//e:Item/e:Seller/e:UserID");
  const auto expected = FindAll("<SellerID>" + seller + "</SellerID>");
  ASSERT_FALSE(expected.empty());
  // Any letter case finds the seller, as on eBay.
  std::string upper = seller;
  for (char& ch : upper)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The upper-cased name must walk to the same list as the original spelling.
  for (const std::string& name : {seller, upper}) {
    const Walk w = WalkList("/sch/seller?sid=" + name);
    EXPECT_EQ(w.ids, expected) << name;
    EXPECT_EQ(w.counted, static_cast<int>((expected.size() + 49) / 50));
  }
  const Page p = Get("/sch/seller?sid=" + seller);
  EXPECT_EQ(Field(p.body, "sellerId"), seller);
  EXPECT_EQ(Field(p.body, "sellerScore"),
            SingleItem(some[0])->Text("//e:Item/e:Seller/e:FeedbackScore"));
  const auto feedback = Announced("bewertung_link_fetch").All(p.body, "UserName");
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(UrlDecoded(feedback[0]), seller);
  EXPECT_EQ(TitleOf(p.body), "Artikel von " + seller);
}

bool StartVips() {
  // Calls VIPS_INIT once per process; VIPS_INIT returns 0 on success.
  static const bool started = [] { return VIPS_INIT("sandbox_tests") == 0; }();
  return started;
}

// Declared here because ModestSeller uses it before its definition below.
int Number(const std::string& text);

// A seller with some hundred ratings, neutral and negative ones among them,
// so walking every page stays quick and every kind of entry is there.
std::string ModestSeller(int& score) {
  // Calls GetSingleItem for each listing in category 625 until one seller qualifies. `score` is
  // overwritten for every listing examined, so it is the returned seller's score only when a name
  // is returned. Sellers outside 200 to 1500 are skipped before their feedback page is fetched. An
  // empty name means no seller had both neutral and negative ratings.
  for (const auto& id : FindAll("<CategoryID>625</CategoryID>")) {
    auto api = SingleItem(id);
    score = std::atoi(api->Text("//e:Item/e:Seller/e:FeedbackScore").c_str());
    const std::string name = api->Text("//e:Item/e:Seller/e:UserID");
    if (score < 200 || score > 1500) continue;
    const std::string page = Get("/feedback?userid=" + name).body;
    if (Number(Field(page, "fbNeu")) > 0 && Number(Field(page, "fbNeg")) > 0) return name;
  }
  return "";
}

int Number(const std::string& text) {
  std::string digits = text;
  std::erase(digits, '.');
  // Removes thousands dots, e.g. "1.204" gives 1204. An empty field gives -1, which fails the ">
  // 0" checks in ModestSeller.
  return digits.empty() ? -1 : std::stoi(digits);
}

TEST(WebPages, FeedbackPagesShowEveryRatingOnce) {
  int score = 0;
  const std::string seller = ModestSeller(score);
  ASSERT_FALSE(seller.empty());
  const std::string base = "/feedback?userid=" + seller;
  const Page first = Get(base);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(Field(first.body, "fbUser"), seller);
  EXPECT_EQ(Number(Field(first.body, "fbScore")), score);
  const int positive = Number(Field(first.body, "fbPos"));
  const int neutral = Number(Field(first.body, "fbNeu"));
  const int negative = Number(Field(first.body, "fbNeg"));
  const int total = positive + neutral + negative;
  // The score is expected to equal positive minus negative ratings, with positives making up at
  // least nine tenths of all ratings.
  EXPECT_EQ(positive - negative, score);  // how eBay counted the score
  EXPECT_GE(positive, total * 9 / 10);

  // The legend names the three pictures, and they are there.
  const Pattern& legend = Announced("bewertung_determine_state_images_fetch");
  const std::vector<std::string> pictures = {legend.First(first.body, "positivBewertungBild"),
                                             legend.First(first.body, "neutralBewertungBild"),
                                             legend.First(first.body, "negativBewertungBild")};
  // The three legend picture names must be distinct, or the per-picture tallies below could not
  // tell the kinds apart.
  ASSERT_EQ(std::set<std::string>(pictures.begin(), pictures.end()).size(), 3u);
  ASSERT_TRUE(StartVips());
  for (const auto& name : pictures) {
    const Page gif = Get("/img/fb/" + name);
    ASSERT_EQ(gif.type, "image/gif") << name;
    vips::VImage image = vips::VImage::new_from_buffer(gif.body.data(), gif.body.size(), "",
                                                       vips::VImage::option()->set("fail", true));
    image.avg();  // reads every pixel
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 16);
  }
  std::string entry = Announced().at("bewertung_fetch");
  const std::vector<std::string> holders = {"%%posImageHolder%%", "%%neuImageHolder%%",
                                            "%%negImageHolder%%"};
  // Fills each placeholder in the announced row pattern with a picture name, putting a backslash
  // before every non-alphanumeric character: "a.gif" becomes "a\.gif". A missing placeholder makes
  // find return npos, and replace then throws.
  for (size_t k = 0; k < holders.size(); ++k) {
    std::string quoted;
    for (char ch : pictures[k])
      quoted += (std::isalnum(static_cast<unsigned char>(ch)) ? "" : "\\") + std::string(1, ch);
    entry.replace(entry.find(holders[k]), holders[k].size(), quoted);
  }
  const Pattern rows(entry);
  ASSERT_TRUE(rows.Ok());
  const Pattern start(Announced().at("bewertung_begin_offset_fetch"));

  // Every page size walks all entries: full pages, then the rest.
  std::vector<std::string> smallPages;
  // Worked example for the paging: with 230 ratings and 25 per page there are (230+24)/25 = 10
  // pages, and the last page holds 230-25*9 = 5 rows. With no ratings there is still one page.
  for (int perPage : {25, 200}) {
    SCOPED_TRACE(perPage);
    const int pages = std::max(1, (total + perPage - 1) / perPage);
    std::map<std::string, int> seen;
    std::vector<std::string> all;
    for (int page = 1; page <= pages; ++page) {
      const Page p =
          Get(base + "&items=" + std::to_string(perPage) + "&page=" + std::to_string(page));
      ASSERT_EQ(p.status, 200);
      EXPECT_EQ(PageCount(p.body), pages);
      const size_t table = p.body.find("<table class=\"feedback\">");
      ASSERT_NE(table, std::string::npos);
      EXPECT_EQ(start.All(p.body, "0").size(), 1u);
      // Rows are counted only from the feedback table onwards; the next check requires the same
      // count over the whole body, so no row pattern matches before the table.
      const auto found = rows.All(p.body, "bewertungBild", table);
      EXPECT_EQ(rows.All(p.body, "bewertungBild").size(), found.size());  // none before the table
      EXPECT_EQ(static_cast<int>(found.size()),
                page < pages ? perPage : total - perPage * (pages - 1));
      for (const auto& f : found)
        ++seen[f];
      for (const auto& row : Pattern(R"re(<tr class="fb">.*?</tr>)re").All(p.body, "0"))
        all.push_back(row);
    }
    EXPECT_EQ(seen[pictures[0]], positive);
    EXPECT_EQ(seen[pictures[1]], neutral);
    EXPECT_EQ(seen[pictures[2]], negative);
    // The 25-per-page walk runs first and stores its rows. The 200-per-page walk must then
    // reproduce the same rows in the same order.
    if (perPage == 25) smallPages = all;
    // An entry is the same whatever the page size.
    EXPECT_EQ(all, smallPages);
  }

  // Unknown page sizes get the default; past the last page nothing is left.
  const int pages = std::max(1, (total + 24) / 25);
  // A size of 7, a non-number, a negative size and an empty size must all fall back to 25 rows per
  // page, or fewer when there are fewer ratings.
  for (const std::string& items : {"7", "abc", "-25", ""}) {
    const Page p = Get(base + "&items=" + items);
    EXPECT_EQ(p.status, 200) << items;
    EXPECT_EQ(rows.All(p.body, "bewertungBild").size(), std::min<size_t>(25, total)) << items;
    EXPECT_EQ(PageCount(p.body), pages) << items;
  }
  // Links taken from a page without decoding "&amp;" lead to the same page.
  EXPECT_EQ(Get(base + "&amp;items=50&amp;page=2").body, Get(base + "&items=50&page=2").body);
  // One page past the last shows no rows but still reports the real page count.
  const Page past = Get(base + "&page=" + std::to_string(pages + 1));
  EXPECT_EQ(past.status, 200);
  EXPECT_TRUE(rows.All(past.body, "bewertungBild").empty());
  EXPECT_EQ(PageCount(past.body), pages);
}

TEST(WebPages, HostileQueriesGetAClearAnswer) {
  // A URL-encoded script tag. Each page that echoes it must show it HTML-escaped and contain no
  // "<script" at all.
  const std::string script = "%3Cscript%3Ealert(1)%3C%2Fscript%3E";
  struct Case {
    std::string path;
    int status;
    std::string shows;  // in the page, as written
  } cases[] = {
      {"/itm?item=abc", 404, "Artikel nicht gefunden"},
      {"/itm", 404, "keine Artikelnummer"},
      {"/itm?item=" + script, 404, "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/itm?item=123456789012345678901234567890", 404, "Artikel nicht gefunden"},
      {"/itm?item=-119015919829", 404, "Artikel nicht gefunden"},
      {"/ws/eBayISAPI.dll?ViewItem&item=abc", 404, "Artikel nicht gefunden"},
      {"/ws/eBayISAPI.dll?MyeBay", 404, "Seite nicht gefunden"},
      {"/watch?item=abc", 404, "Artikel nicht gefunden"},
      {"/sch/i.html?_pgn=-1", 400, "Seitenzahl -1 ist ungültig"},
      {"/sch/i.html?_pgn=0", 400, "Seitenzahl 0 ist ungültig"},
      {"/sch/i.html?_pgn=2x", 400, "Seitenzahl 2x ist ungültig"},
      {"/sch/i.html?_sacat=abc", 400, "Kategorienummer abc ist ungültig"},
      {"/sch/i.html?_sacat=-625", 400, "ungültig"},
      {"/sch/i.html?_sacat=99999999", 404, "Kategorie nicht gefunden"},
      {"/sch/i.html?site=abc", 400, "Website abc gibt es nicht"},
      {"/sch/i.html?site=999", 400, "Website 999 gibt es nicht"},
      {"/sch/i.html?_nkw=" + std::string(400, 'a'), 400, "zu lang"},
      {"/sch/i.html?_nkw=" + script, 200, "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/sch/seller?sid=" + script, 200, "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/sch/seller?sid=" + std::string(5000, 'x'), 200, "Keine Artikel gefunden"},
      {"/sch/seller?sid=%FF%FE%C3abc", 200, "Keine Artikel gefunden"},  // not UTF-8
      {"/sch/seller?sid=" + std::string(79, 'x') + "%C3%A4yyy", 200, "Keine Artikel gefunden"},
      {"/sch/seller", 400, "kein Mitgliedsname"},
      {"/sch/seller?sid=%20&_pgn=1", 400, "kein Mitgliedsname"},
      {"/sch/seller?sid=anna&_pgn=-1", 400, "Seitenzahl -1 ist ungültig"},
      {"/feedback?userid=" + script, 404, "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"/feedback", 400, "kein Mitgliedsname"},
      {"/feedback?userid=anna&page=-1", 400, "Seitenzahl -1 ist ungültig"},
      {"/feedback?userid=anna&site=%22%3E", 400, "Website &quot;&gt; gibt es nicht"},
  };
  // Every hostile request must get a complete HTML page with a title, the expected status and
  // message, and under 20000 bytes, even when the request carried 5000 characters.
  for (const Case& c : cases) {
    const Page p = Get(c.path);
    EXPECT_EQ(p.status, c.status) << c.path;
    EXPECT_EQ(p.type, "text/html; charset=utf-8") << c.path;
    EXPECT_EQ(p.body.rfind("<!DOCTYPE html>", 0), 0u) << c.path;
    EXPECT_NE(p.body.find(c.shows), std::string::npos) << c.path;
    EXPECT_EQ(p.body.find("<script"), std::string::npos) << c.path;
    EXPECT_FALSE(TitleOf(p.body).empty()) << c.path;
    EXPECT_LT(p.body.size(), 20000u) << c.path;  // long values are not repeated in full
  }
  EXPECT_EQ(Get("/img/fb/iconFoo_16x16.gif").status, 404);
  // After all these requests the sandbox must still answer.
  EXPECT_EQ(Get("/sandbox/state").status, 200);  // still serving
}

// Starts a separate sandbox with a fault that makes the feedback page answer 500. The item links
// are read with the patterns announced by the shared frozen sandbox.
TEST(WebPages, PagesAreCountedAndTakeFaults) {
  auto args = SandboxProcess::FrozenArgs();
  args.insert(args.end(), {"--faults", "feedback:http500=1"});
  SandboxProcess s(args);
  ASSERT_TRUE(s.Running());
  const std::string item = ItemLinks(Get(s, "/sch/i.html").body).at(0);
  EXPECT_EQ(Get(s, "/itm?item=" + item).status, 200);
  EXPECT_EQ(Get(s, "/itm?item=abc").status, 404);
  EXPECT_EQ(Get(s, "/feedback?userid=anna").status, 500);
  const std::string state = Get(s, "/sandbox/state").body;
  // Four pages are fetched before the state, but "pages" is expected to be 3. The item counter
  // includes the 404, so the request answered by the fault is the one missing from the counts.
  for (const char* counted : {"\"pages\":3", "\"page:item\":2", "\"page:results\":1"})
    EXPECT_NE(state.find(counted), std::string::npos) << counted << " in " << state;
}

}  // namespace
