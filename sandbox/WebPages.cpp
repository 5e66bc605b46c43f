/*
 * Renders the sandbox's German eBay-style HTML pages from the Catalogue and the SimClock's time:
 * the item view, keyword and category results, the product-finder search, a seller's listings,
 * feedback profiles and the watch confirmation, plus the GIF badges the feedback pages use. Each
 * public page takes the raw query parameters and base address and escapes the base once. It then
 * checks the parameters in a fixed order and answers the first bad one with an Error page carrying
 * 400 or 404. List pages fill a ListView with ascending listing indices, a page number and a link
 * maker for page k, and pass it with a Moment to ListPage, which slices out the rows and wraps
 * everything in Document. Listing states are computed on each request from the seed and the
 * current time, and feedback profiles are drawn from a key hashed per seller rather than stored.
 */
#include "WebPages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>

#include "AuctionModel.h"
#include "ListingText.h"
#include "ProductFinder.h"
#include "Random.h"
#include "TextUtil.h"

namespace {

// PageNumber clamps to this value while it parses, so any longer run of digits stays inside
// int64_t and lands past the last page, which ListPage answers with its past-the-end message
// rather than an error.
constexpr int64_t kMaxPage = 1000000000;  // larger page numbers all lie past the end
constexpr size_t kMaxKeywords = 350;      // as FindItemsAdvanced's QueryKeywords
constexpr size_t kMaxEcho = 80;           // how much of a bad value an error page repeats
constexpr size_t kMaxChosen = 200;        // attribute parameters (a<n>, an<n>) a search takes
// FinderForm writes check boxes for a group with up to this many values and a select list above
// that; both submit under the name a<n>, so Attributes reads them the same way.
constexpr size_t kCheckBoxValues = 4;     // groups with no more values get check boxes
// The select list's empty option shows this text. Attributes treats a group as unrestricted when
// one of its values is empty or equals this text in any letter case.
const char kAnyValue[] = "Beliebig";
constexpr int64_t kDayMs = 86400000;
// Only these four sizes are taken from the feedback page's items parameter, compared as exact
// strings, so any other text, including "050", falls back to kDefaultFeedbackPerPage.
const int kFeedbackPageSizes[] = {25, 50, 100, 200};

std::string Esc(std::string_view text) {
  return TextUtil::XmlEscaped(text);
}

// What a page repeats of a value: the start of it (whole characters), escaped later.
std::string Echo(const std::string& value) {
  // Values up to kMaxEcho bytes come back whole. Longer ones are cut at byte kMaxEcho and stepped
  // back past UTF-8 continuation bytes so the cut lands on a lead byte. For example, 79 ASCII
  // bytes followed by a two-byte 'ä' at bytes 79 and 80 cut at 79, so the whole 'ä' is dropped
  // before the ellipsis.
  if (value.size() <= kMaxEcho) return value;
  size_t cut = kMaxEcho;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
    --cut;
  return value.substr(0, cut) + "…";
}

// The text with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, so no query can make a page invalid UTF-8.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the sequence length. 0x80 to 0xC1 and 0xF5 to 0xFF give 0, so stray
    // continuation bytes, overlong two-byte leads and out-of-range leads are each replaced as
    // single bytes.
    const size_t length = c < 0x80                 ? 1
                          : c >= 0xC2 && c <= 0xDF ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    // A sequence that runs past the end of the text fails here, and every byte after the lead must
    // have the form 10xxxxxx.
    bool ok = length > 0 && i + length <= text.size();
    for (size_t k = 1; ok && k < length; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && length >= 3) {
      // No overlong forms, no surrogates, nothing above U+10FFFF.
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) && !(c == 0xF0 && d < 0x90) &&
           !(c == 0xF4 && d >= 0x90);
    }
    if (ok) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    }
  }
  return out;
}

// A parameter's value, nullptr when absent. A reader that takes a link from
// the page without decoding "&amp;" asks for "amp;NAME": that counts too.
const std::string* Param(const PageParams& q, const std::string& name) {
  auto it = q.find(name);
  if (it == q.end()) it = q.find("amp;" + name);
  return it == q.end() ? nullptr : &it->second;
}

std::string ParamText(const PageParams& q, const std::string& name) {
  // The value is trimmed before it is repaired, so an all-space value comes back empty, which
  // every caller treats like an absent parameter.
  const std::string* p = Param(q, name);
  return p ? ValidUtf8(TextUtil::Trim(*p)) : std::string();
}

// A page number: absent or empty means 1; any run of digits is taken (the
// huge ones all lie past the end); signs, letters and 0 are refused.
bool PageNumber(const PageParams& q, const char* name, int64_t& page) {
  page = 1;
  const std::string text = ParamText(q, name);
  if (text.empty()) return true;
  int64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // Clamping at every step keeps value * 10 near 1e10 at most, so nothing overflows.
    // "99999999999999" yields kMaxPage and "007" yields 7.
    value = std::min(kMaxPage, value * 10 + (c - '0'));
  }
  // Only all-zero text such as "0" or "000" gets here below 1.
  if (value < 1) return false;
  page = value;
  return true;
}

// site=ID, eBay.de when absent; nullptr for a site that does not exist.
const SiteInfo* SiteParam(const PageParams& q) {
  const std::string text = ParamText(q, "site");
  // A blank site means the default site. Otherwise the text must parse as an integer in 0..100000
  // before SiteTable::Find is asked, and Find's nullptr for an unknown id goes on to BadSite.
  if (text.empty()) return SiteTable::Find(WebPages::kDefaultSiteId);
  int64_t id = 0;
  if (!TextUtil::ParseInt(text, id) || id < 0 || id > 100000) return nullptr;
  return SiteTable::Find(static_cast<int>(id));
}

// 1234567 -> "1.234.567"
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  // A dot goes before each digit whose distance from the end is a multiple of three. For 7 digits
  // that is before positions 1 and 4, which gives 1.234.567.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

// "EUR 1.234,50"
std::string Money(int64_t cents, std::string_view currency) {
  char fraction[8];
  // The fraction comes from the absolute value and the units from cents / 100. For example, 123450
  // cents gives "1.234" and "50".
  std::snprintf(fraction, sizeof fraction, "%02d", static_cast<int>(std::llabs(cents) % 100));
  return std::string(currency) + " " + Grouped(cents / 100) + "," + fraction;
}

// 985 -> "98,5"
std::string Percent(int permille) {
  // Tenths come from integer division: 1000 gives "100,0" and 5 gives "0,5".
  return std::to_string(permille / 10) + "," + std::to_string(permille % 10);
}

// "2T 03Std 12Min", "5Std 07Min", "12Min 09Sek", "40Sek"
std::string TimeLeft(int64_t seconds) {
  if (seconds <= 0) return "Beendet";
  // The first non-zero unit picks the format. For example, 93784 s splits into d=1, h=2, m=3, s=4
  // and prints "1T 02Std 03Min".
  const long long d = seconds / 86400, h = seconds % 86400 / 3600, m = seconds % 3600 / 60,
                  s = seconds % 60;
  char buf[64];
  if (d > 0) {
    std::snprintf(buf, sizeof buf, "%lldT %02lldStd %02lldMin", d, h, m);
  } else if (h > 0) {
    std::snprintf(buf, sizeof buf, "%lldStd %02lldMin", h, m);
  } else if (m > 0) {
    std::snprintf(buf, sizeof buf, "%lldMin %02lldSek", m, s);
  } else {
    std::snprintf(buf, sizeof buf, "%lldSek", s);
  }
  return buf;
}

// 01:00 UTC on the last Sunday of a month (European summer time starts and
// ends then).
int64_t LastSundayMs(int year, int month, int lastDay) {
  char text[32];
  // Callers pass the month's last day, 31 for both March and October. The text at 01:00 UTC on
  // that day is parsed back to epoch ms.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT01:00:00Z", year, month, lastDay);
  int64_t ms = 0;
  TextUtil::ParseIsoTime(text, ms);
  // Floor division maps a moment before 1970 to the day that contains it, not the day after.
  const int64_t days = ms >= 0 ? ms / kDayMs : (ms - kDayMs + 1) / kDayMs;
  const int64_t weekday = ((days + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; 0 is Sunday
  // Stepping back weekday days reaches the Sunday on or before the last day, still at 01:00 UTC.
  return ms - weekday * kDayMs;
}

// German time as eBay.de wrote it: "03.05.24 14:32:10 MESZ".
std::string GermanTime(int64_t utcMs, bool seconds) {
  // The year is read from the leading digits of the UTC ISO text, and that year's two switch
  // moments decide summer time.
  const int year = std::atoi(TextUtil::IsoTime(utcMs).c_str());
  const bool summer = utcMs >= LastSundayMs(year, 3, 31) && utcMs < LastSundayMs(year, 10, 31);
  // The time is shifted by one or two hours and formatted again. The substrings then take day,
  // month, two-digit year and time from the fixed positions of the YYYY-MM-DDTHH:MM:SS text;
  // without seconds only HH:MM is kept.
  const std::string t = TextUtil::IsoTime(utcMs + (summer ? 2 : 1) * 3600000);
  return t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(2, 2) + " " +
         t.substr(11, seconds ? 8 : 5) + (summer ? " MESZ" : " MEZ");
}

const char* CountryName(std::string_view code) {
  // A linear lookup over these codes. Any other code gives nullptr, and Country then shows the
  // code itself.
  static const std::pair<const char*, const char*> names[] = {
      {"DE", "Deutschland"}, {"AT", "Österreich"},     {"CH", "Schweiz"},   {"NL", "Niederlande"},
      {"BE", "Belgien"},     {"FR", "Frankreich"},     {"PL", "Polen"},     {"IT", "Italien"},
      {"ES", "Spanien"},     {"GB", "Großbritannien"}, {"IE", "Irland"},    {"SE", "Schweden"},
      {"US", "USA"},         {"CA", "Kanada"},         {"CN", "China"},     {"HK", "Hongkong"},
      {"TW", "Taiwan"},      {"AU", "Australien"},     {"IN", "Indien"},    {"SG", "Singapur"},
      {"MY", "Malaysia"},    {"PH", "Philippinen"},    {"NZ", "Neuseeland"}};
  for (const auto& [c, name] : names) {
    if (code == c) return name;
  }
  return nullptr;
}

std::string Country(std::string_view code) {
  const char* name = CountryName(code);
  return name ? name : std::string(code);
}

// Payment methods in the order of the listing's bits.
const char* kPaymentNames[] = {"PayPal",
                               "Überweisung",
                               "Barzahlung bei Abholung",
                               "Nachnahme",
                               "Kreditkarte",
                               "Scheck",
                               "Zahlungsanweisung",
                               "American Express",
                               "PaisaPay",
                               "Siehe Artikelbeschreibung",
                               "Überweisung in der Kaufabwicklung"};

// Query strings: the first parameter leads, the others follow with "&amp;".
std::string Query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  // Only values are URL-encoded and then escaped for use in an attribute. Names are written as
  // given; every name passed in this file is a fixed literal or a numbered one such as a<n>.
  for (const auto& [name, value] : params)
    out += (out.empty() ? "?" : "&amp;") + name + "=" + Esc(TextUtil::UrlEncode(value));
  return out;
}

// The site parameter of links: left out for eBay.de.
void AddSite(std::vector<std::pair<std::string, std::string>>& params, const SiteInfo& site) {
  if (site.id != WebPages::kDefaultSiteId) params.emplace_back("site", std::to_string(site.id));
}

// Links to a member's pages. The site always follows the name, so a reader
// that takes the name up to the next "&" gets the name alone.
std::string SellerHref(const std::string& base, const std::string& user, const SiteInfo& site) {
  return base + "sch/seller" + Query({{"sid", user}, {"site", std::to_string(site.id)}});
}

std::string FeedbackHref(const std::string& base, const std::string& user, const SiteInfo& site) {
  return base + "feedback" + Query({{"userid", user}, {"site", std::to_string(site.id)}});
}

// Keywords ride along, so a category link on a search page keeps the search. The site is added
// through AddSite and is absent for the default site.
std::string CategoryHref(const std::string& base, const CategoryNode& node, const SiteInfo& site,
                         const std::string& keywords = "") {
  std::vector<std::pair<std::string, std::string>> params = {{"_sacat", node.id}};
  if (!keywords.empty()) params.emplace_back("_nkw", keywords);
  AddSite(params, site);
  return base + "sch/i.html" + Query(params);
}

std::string ItemHref(const std::string& base, const std::string& itemId) {
  return base + "itm?item=" + itemId;
}

// A category number as a query may give it: digits only, not too many.
bool IsCategoryNumber(const std::string& text) {
  // At most ten digits. Junk text and over-long numbers get the 400 page before any tree lookup,
  // and only a well-formed unknown number reaches the 404.
  return !text.empty() && text.size() <= 10 && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// The breadcrumb from all categories down to this one (-1: all categories).
std::string Breadcrumb(const std::string& base, const CategoryTree& tree, int category,
                       const SiteInfo& site, const std::string& keywords) {
  // The top link keeps the keywords and site but drops the category.
  std::vector<std::pair<std::string, std::string>> allParams;
  if (!keywords.empty()) allParams.emplace_back("_nkw", keywords);
  AddSite(allParams, site);
  std::string out = "<div id=\"bc\" class=\"breadcrumb\"><a href=\"" + base + "sch/i.html" +
                    Query(allParams) + "\">Alle Kategorien</a>";
  std::vector<uint32_t> path;
  // The loop climbs parent links until a parent is negative and inserts at the front, so the path
  // runs root first. Category -1 leaves the path empty, and only the top link is written.
  for (int n = category; n >= 0; n = tree.Node(static_cast<uint32_t>(n)).parent)
    path.insert(path.begin(), static_cast<uint32_t>(n));
  for (uint32_t n : path) {
    out += " &gt; <a href=\"" + CategoryHref(base, tree.Node(n), site, keywords) + "\">" +
           Esc(tree.Node(n).name) + "</a>";
  }
  return out + "</div>\n";
}

// The running listings of a category and below, in the catalogue's order.
std::vector<uint32_t> RunningIn(const SiteCatalogue& site, uint32_t category, double now) {
  std::vector<uint32_t> out;
  // A linear scan in index order, so the result is ascending, as Attributes needs for its
  // set_intersection with the keyword candidates.
  for (uint32_t i = 0; i < site.listings.size(); ++i) {
    const Listing& l = site.listings[i];
    if (now < l.endSec && site.tree->Contains(category, l.category)) out.push_back(i);
  }
  return out;
}

// A category's product finder: a form for /sch/attr.html with one group per
// attribute, numbered from 1 (a<n> the values, an<n> the attribute's name),
// a list to choose from or, for few values, check boxes; each value with its
// number of listings.
std::string FinderForm(const std::string& base, const SiteInfo& site, const std::string& categoryId,
                       const std::vector<ProductFinder::Group>& groups) {
  // _sacat and site go in as hidden fields so the submitted form reaches Attributes with its
  // category. Unlike AddSite, site is written here even for the default site.
  std::string f =
      "<div id=\"pfBox\" class=\"pf\"><h3>Produktsuche</h3>\n<form name=\"pf\" id=\"pf\" "
      "method=\"get\" action=\"" +
      base + "sch/attr.html\">\n<input type=\"hidden\" name=\"_sacat\" value=\"" + Esc(categoryId) +
      "\"><input type=\"hidden\" name=\"site\" value=\"" + std::to_string(site.id) + "\">\n";
  for (size_t g = 0; g < groups.size(); ++g) {
    const ProductFinder::Group& group = groups[g];
    // Group numbers start at 1, and Attributes maps a bare a<n> back to groups[n-1] of its own
    // ProductFinder::Groups call. The groups must therefore come out in the same order when the
    // form is built and when it is read.
    const std::string n = std::to_string(g + 1);
    f += "<div class=\"pfGroup\" id=\"pfg_" + n + "\"><span class=\"pfName\">" + Esc(group.name) +
         "</span><input type=\"hidden\" name=\"an" + n + "\" value=\"" + Esc(group.name) + "\">\n";
    if (group.values.size() <= kCheckBoxValues) {
      for (size_t k = 0; k < group.values.size(); ++k) {
        const ProductFinder::Value& value = group.values[k];
        // The ids a<n>_<k> only tie each label to its box; the form submits name and value, not
        // the id.
        const std::string id = "a" + n + "_" + std::to_string(k + 1);
        f += "<input type=\"checkbox\" name=\"a" + n + "\" value=\"" + Esc(value.text) +
             "\" id=\"" + id + "\"><label for=\"" + id + "\">" + Esc(value.text) + " (" +
             Grouped(value.count) + ")</label>\n";
      }
    } else {
      // This first option submits an empty value, which Attributes reads as no restriction on the
      // group.
      f += "<select name=\"a" + n + "\" id=\"a" + n + "\"><option value=\"\">" + kAnyValue +
           "</option>\n";
      for (const ProductFinder::Value& value : group.values) {
        f += "<option value=\"" + Esc(value.text) + "\">" + Esc(value.text) + " (" +
             Grouped(value.count) + ")</option>\n";
      }
      f += "</select>\n";
    }
    f += "</div>\n";
  }
  // The keyword field starts empty, which fits the counts shown above it: they are taken without
  // the results page's keywords.
  f += "<div class=\"pfKw\"><label for=\"pfKw\">Suchbegriffe</label> <input type=\"text\" "
       "name=\"_nkw\" id=\"pfKw\" value=\"\" maxlength=\"300\"></div>\n<input type=\"submit\" "
       "name=\"pf\" id=\"pfSubmit\" value=\"Suchen\">\n</form></div>\n";
  return f;
}

// The document around a page's content: eBay's header with the search box,
// the content, the footer.
std::string Document(const std::string& title, const std::string& base, const std::string& content,
                     const std::string& keywords = "", const std::string& categoryId = "",
                     int siteId = WebPages::kDefaultSiteId) {
  std::string out;
  out.reserve(content.size() + 1024);
  out += "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  // Only the title is escaped here. Base and content go in as they are, because every caller
  // passes an escaped base and finished HTML.
  out += Esc(title);
  out += " | eBay</title>\n</head>\n<body>\n<div id=\"gh\"><a id=\"gh-logo\" href=\"" + base +
         "\">eBay</a>\n<form id=\"gh-f\" action=\"" + base +
         "sch/i.html\" method=\"get\"><input type=\"text\" id=\"gh-ac\" name=\"_nkw\" value=\"" +
         Esc(keywords) + "\" maxlength=\"300\">";
  // These hidden fields keep a new search from the header inside the current category and site.
  if (!categoryId.empty()) {
    out += "<input type=\"hidden\" name=\"_sacat\" value=\"" + Esc(categoryId) + "\">";
  }
  if (siteId != WebPages::kDefaultSiteId) {
    out += "<input type=\"hidden\" name=\"site\" value=\"" + std::to_string(siteId) + "\">";
  }
  out += "<input type=\"submit\" id=\"gh-btn\" value=\"Finden\"></form></div>\n<div id=\"Body\">\n";
  out += content;
  out +=
      "</div>\n<div id=\"glbfooter\">Copyright &copy; 1995-2008 eBay Inc. Alle Rechte "
      "vorbehalten. Diese Seite kommt von quarn-sandbox.</div>\n</body>\n</html>\n";
  return out;
}

WebPage Error(int status, const std::string& base, const std::string& heading,
              const std::string& text) {
  WebPage page;
  page.status = status;
  // Error pages pass no keywords, category or site, so the header search on them starts fresh on
  // the default site.
  page.html = Document(heading, base,
                       "<div id=\"errorMessage\" class=\"err\"><h1>" + Esc(heading) + "</h1><p>" +
                           Esc(text) + "</p></div>\n");
  return page;
}

// The answers to the parameters every list page checks.
WebPage BadSite(const PageParams& q, const std::string& base) {
  // The raw site text is echoed, shortened, and Error escapes it.
  return Error(400, base, "Ungültige Anfrage",
               "Die eBay-Website " + Echo(ParamText(q, "site")) + " gibt es nicht.");
}

WebPage BadPageNumber(const PageParams& q, const char* name, const std::string& base) {
  return Error(
      400, base, "Ungültige Anfrage",
      "Die Seitenzahl " + Echo(ParamText(q, name)) + " ist ungültig; Seiten werden ab 1 gezählt.");
}

// Everything a listing's row or page is written against.
struct Moment {
  const Catalogue* catalogue;
  const SiteCatalogue* site;
  std::string base;  // escaped, ending in "/"
  uint64_t seed;
  int64_t nowMs;
  int64_t originMs;
  // Seconds since the clock's origin, the unit of Listing::endSec. For example, a nowMs 90500 ms
  // after the origin gives 90.5.
  double NowSeconds() const { return static_cast<double>(nowMs - originMs) / 1000.0; }
  // The state is computed fresh on each call from the seed, the listing, this Moment's time and
  // the site's bidder count. Rows and item pages built on one Moment therefore agree.
  ListingState State(const Listing& l) const {
    return AuctionModel::StateAt(seed, l, NowSeconds(),
                                 static_cast<uint32_t>(site->bidders.size()));
  }
};

std::string Shipping(const Listing& l, std::string_view currency) {
  // A negative shipping cost means none is stated, and zero means free shipping.
  if (l.shipping < 0) return "Siehe Beschreibung";
  if (l.shipping == 0) return "Kostenloser Versand";
  return Money(l.shipping, currency);
}

std::string Row(const Moment& m, const Listing& l) {
  const std::string id = m.catalogue->ItemId(m.site->siteIndex, l.index);
  const ListingState st = m.State(l);
  const char* currency = m.site->site->currency;
  const std::string href = ItemHref(m.base, id);
  std::string r = "<tr class=\"lvresult\" id=\"item" + id + "\">\n<td class=\"lvpic\">";
  const std::string gallery = ListingText::GalleryPath(id, l);
  // Without a gallery path, the row shows a text placeholder instead of an image.
  if (!gallery.empty()) {
    r += "<a href=\"" + href + "\"><img src=\"" + m.base + Esc(gallery) +
         "\" alt=\"\" width=\"96\" height=\"72\"></a>";
  } else {
    r += "<span class=\"nopic\">Kein Bild</span>";
  }
  r += "</td>\n<td class=\"lvtitle\"><a class=\"item\" href=\"" + href + "\">" + Esc(l.title) +
       "</a>";
  if (!l.subtitle.empty()) r += "<div class=\"lvsub\">" + Esc(l.subtitle) + "</div>";
  r += "</td>\n<td class=\"lvprice\">" + Money(st.currentPrice, currency);
  // The buy-it-now price appears only for auctions whose state still offers it.
  if (st.buyItNowAvailable && l.format == ListingFormat::Chinese) {
    r += "<div class=\"lvbin\">" + Money(l.binPrice, currency) + " Sofort-Kaufen</div>";
  }
  r += "</td>\n<td class=\"lvship\">" + Shipping(l, currency) + "</td>\n<td class=\"lvbids\">";
  // The bids column shows the bid count for auctions, a label for ads, and "Sofort-Kaufen" for any
  // other format.
  switch (l.format) {
    case ListingFormat::Chinese:
      r += std::to_string(st.bidCount);
      break;
    case ListingFormat::AdType:
      r += "Kleinanzeige";
      break;
    default:
      r += "Sofort-Kaufen";
  }
  r += "</td>\n<td class=\"lvtime\">" + TimeLeft(st.secondsLeft) + "</td>\n</tr>\n";
  return r;
}

// The pager: the neighbouring pages, back and on.
std::string Pager(int64_t page, int64_t pages, const std::function<std::string(int64_t)>& href) {
  std::string out = "<div id=\"Pagination\">";
  // Past the end, "back" leads to the last page.
  const int64_t shown = std::min(page, pages);
  const int64_t previous = std::min(page - 1, pages);
  // previous is capped at pages, so past the end it points to the last page. On page 1 it is 0,
  // and no back link appears.
  if (previous >= 1) {
    out += "<a class=\"pg-prev\" href=\"" + href(previous) + "\">Zurück</a> ";
  }
  // The window holds up to ten pages, starting four before the shown page. For page 7 of 20 that
  // is links 3 to 12, with 7 as plain text and back and on links to 6 and 8.
  const int64_t first = std::max<int64_t>(1, shown - 4);
  const int64_t last = std::min(pages, first + 9);
  for (int64_t k = first; k <= last; ++k) {
    if (k == page) {
      out += "<span class=\"pg-cur\">" + Grouped(k) + "</span> ";
    } else {
      out += "<a class=\"pg\" href=\"" + href(k) + "\">" + Grouped(k) + "</a> ";
    }
  }
  // Past the end there is no on link. For page 25 of 20, the window is 16 to 20 with no page
  // marked current, and back leads to 20.
  if (page < pages) out += "<a class=\"pg-next\" href=\"" + href(page + 1) + "\">Weiter</a>";
  return out + "</div>\n";
}

std::string Counter(int64_t page, int64_t pages) {
  return "<span class=\"pages\">Seite " + Grouped(page) + " von " + Grouped(pages) + "</span>";
}

// A result list: the heading with the count, what goes above the list, the
// rows of the page, then the counter and the pager below them (as on eBay:
// a reader that cuts the page at the counter keeps exactly the results). A page past the last shows
// the last page's counter and no rows, so a reader that went on too far
// learns where the list ends.
struct ListView {
  std::string title;
  std::string heading;  // HTML
  std::string above;    // HTML: breadcrumb, seller box
  std::string aside;    // HTML: subcategories, the product finder
  std::vector<uint32_t> matches;
  int64_t page = 1;
  std::function<std::string(int64_t)> href;  // page k's address, escaped
  std::string keywords, categoryId;
};

WebPage ListPage(const Moment& m, const ListView& v) {
  const int64_t total = static_cast<int64_t>(v.matches.size());
  // The count is rounded up and never below one page, so an empty list reads "Seite 1 von 1".
  const int64_t pages =
      std::max<int64_t>(1, (total + WebPages::kResultsPerPage - 1) / WebPages::kResultsPerPage);
  const int64_t shown = std::min(v.page, pages);
  std::string c = "<div id=\"cbrt\"><h1 class=\"rsHdr\"><span class=\"rcnt\">" + Grouped(total) +
                  "</span> " + v.heading + "</h1></div>\n" + v.above + v.aside +
                  "<div id=\"Results\">\n";
  // With no matches at all, this message wins over the past-the-end one, whatever the page number.
  if (total == 0) {
    c += "<p id=\"noResults\" class=\"msg\">Keine Artikel gefunden.</p>\n";
  } else if (v.page > pages) {
    c += "<p id=\"pastLastPage\" class=\"msg\">Keine weiteren Artikel: die Ergebnisse enden auf "
         "Seite " +
         Grouped(pages) + ".</p>\n";
  } else {
    c += "<table id=\"ResultSetItems\">\n<tr class=\"lvhead\"><th>Bild</th><th>Artikel</th>"
         "<th>Preis</th><th>Versand</th><th>Gebote</th><th>Verbleibende Zeit</th></tr>\n";
    // This branch runs only when page is at most pages, so first is below matches.size() and the
    // slice stays in range.
    const size_t first = static_cast<size_t>(v.page - 1) * WebPages::kResultsPerPage;
    const size_t last = std::min(v.matches.size(), first + WebPages::kResultsPerPage);
    for (size_t i = first; i < last; ++i)
      c += Row(m, m.site->listings[v.matches[i]]);
    c += "</table>\n";
  }
  c += "<div class=\"pager-bottom\">" + Counter(shown, pages) + "</div>\n" +
       Pager(v.page, pages, v.href) + "</div>\n";
  WebPage page;
  // The header's search box keeps the list's keywords, category and site.
  page.html = Document(v.title, m.base, c, v.keywords, v.categoryId, m.site->site->id);
  return page;
}

// Keywords as the search box takes them: every word is required, "-word"
// leaves out listings with it, "word*" takes every word starting so.
struct KeywordQuery {
  struct Term {
    std::vector<std::string> words;
    bool prefix = false;
  };
  std::vector<Term> required, excluded;

  explicit KeywordQuery(const std::string& text) {
    size_t i = 0;
    // Tokens are runs of non-space bytes, so a token is never empty when back() is read below.
    while (i < text.size()) {
      if (std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
      std::string token = text.substr(i, end - i);
      i = end;
      // A lone "-" is not an exclusion; it stays a required token.
      const bool exclude = token.size() > 1 && token[0] == '-';
      if (exclude) token.erase(0, 1);
      Term t;
      if (token.back() == '*') {
        token.pop_back();
        t.prefix = token.size() >= 2;  // one letter would match half the catalogue
      }
      // Words may split one token into several words. Hits then needs all of them, and only the
      // last may match as a prefix. A token that yields no words adds no term.
      t.words = TextUtil::Words(token);
      if (!t.words.empty()) (exclude ? excluded : required).push_back(std::move(t));
    }
  }

  // The first list of hits as it is, every later one intersected (all ascending).
  static void Narrow(std::vector<uint32_t>& into, std::vector<uint32_t> hits, bool first) {
    if (first) {
      into = std::move(hits);
      return;
    }
    std::vector<uint32_t> both;
    std::set_intersection(into.begin(), into.end(), hits.begin(), hits.end(),
                          std::back_inserter(both));
    into = std::move(both);
  }

  // The words of one term are intersected, so a term holding two words needs a listing with both.
  static std::vector<uint32_t> Hits(const SiteCatalogue& site, const Term& t) {
    std::vector<uint32_t> all;
    for (size_t w = 0; w < t.words.size(); ++w) {
      Narrow(all, site.Matching(t.words[w], t.prefix && w + 1 == t.words.size(), false), w == 0);
    }
    return all;
  }

  // The listings holding every required word and no excluded one, ascending;
  // without required words every listing but the excluded ones.
  std::vector<uint32_t> Candidates(const SiteCatalogue& site) const {
    std::vector<uint32_t> result;
    // Without required terms, the start is every index 0..n-1, already ascending as set_difference
    // needs.
    if (required.empty()) {
      result.resize(site.listings.size());
      for (uint32_t i = 0; i < result.size(); ++i)
        result[i] = i;
    }
    for (size_t k = 0; k < required.size(); ++k) {
      Narrow(result, Hits(site, required[k]), k == 0);
    }
    for (const Term& t : excluded) {
      // Each word of an excluded term is subtracted on its own, so a listing holding any one of
      // those words is dropped.
      for (size_t w = 0; w < t.words.size(); ++w) {
        auto hits = site.Matching(t.words[w], t.prefix && w + 1 == t.words.size(), false);
        std::vector<uint32_t> rest;
        std::set_difference(result.begin(), result.end(), hits.begin(), hits.end(),
                            std::back_inserter(rest));
        result = std::move(rest);
      }
    }
    return result;
  }
};

// Entry texts of feedback profiles, by rating.
const char* kPositiveComments[] = {"Alles bestens, gerne wieder!",
                                   "Super schnelle Lieferung, Artikel wie beschrieben. Danke!",
                                   "Top Verkäufer, sehr zu empfehlen!!!",
                                   "Ware gut angekommen, prima Kontakt.",
                                   "Schnell, freundlich, zuverlässig - 1A",
                                   "Sehr gut verpackt und schnell verschickt.",
                                   "Reibungslose Abwicklung, jederzeit wieder.",
                                   "Artikel in einwandfreiem Zustand, vielen Dank!",
                                   "Klasse Ware zum fairen Preis.",
                                   "Perfekt! +++ gerne wieder +++",
                                   "Schneller als erwartet da, vielen Dank & viele Grüße",
                                   "Einwandfreie Abwicklung, so muss eBay sein."};
const char* kNeutralComments[] = {"Lieferung hat recht lange gedauert.",
                                  "Artikel ok, Versandkosten etwas hoch.",
                                  "Kleine Gebrauchsspuren, die nicht erwähnt wurden.",
                                  "Kontakt schwierig, Ware aber angekommen."};
const char* kNegativeComments[] = {"Artikel nicht wie beschrieben, Rückgabe abgelehnt.",
                                   "Ware nach drei Wochen immer noch nicht da.",
                                   "Defekt angekommen, keine Antwort auf Mails.",
                                   "Nie wieder, Finger weg!"};

struct IconSpec {
  const char* name;
  const char* alt;
  uint8_t fill[3];
};
// The order matters twice. IconImg indexes this table by the Rating value, and Icon pairs entry k
// with sign 1-k, giving a plus, a dot and a minus in turn.
const IconSpec kIcons[] = {{"iconPos_16x16.gif", "Positiv", {0x2E, 0x9E, 0x2E}},
                           {"iconNeu_16x16.gif", "Neutral", {0x99, 0x99, 0x99}},
                           {"iconNeg_16x16.gif", "Negativ", {0xD0, 0x21, 0x21}}};

// A 16 x 16 GIF: a round badge with a plus (positive), a dot (neutral) or a
// minus (negative) on a transparent ground. The pixels go out as LZW codes
// of three bits with a clear code before every second pixel, so the code
// width never grows: plain to write, read by every decoder.
std::string BadgeGif(const IconSpec& icon, int sign) {
  constexpr int kSide = 16;
  std::string g = "GIF89a";
  auto le16 = [&g](int v) {
    g += static_cast<char>(v & 0xFF);
    g += static_cast<char>(v >> 8);
  };
  le16(kSide);
  le16(kSide);
  g += static_cast<char>(0x91);  // global colour table of 4 entries
  // The background colour index and the pixel aspect ratio of the GIF screen descriptor, both 0.
  g += '\0';
  g += '\0';
  // Entry 0 is the transparent ground, 1 the badge fill, 2 the fill halved for the darker rim, and
  // 3 white for the sign.
  const uint8_t palette[4][3] = {
      {0xFF, 0xFF, 0xFF},
      {icon.fill[0], icon.fill[1], icon.fill[2]},
      {static_cast<uint8_t>(icon.fill[0] / 2), static_cast<uint8_t>(icon.fill[1] / 2),
       static_cast<uint8_t>(icon.fill[2] / 2)},
      {0xFF, 0xFF, 0xFF}};
  for (const auto& c : palette)
    g.append(reinterpret_cast<const char*>(c), 3);
  g += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);  // colour 0 is transparent
  // The image descriptor: position 0,0, the full 16 x 16, and a flags byte of 0, so no local
  // colour table and no interlacing.
  g += ',';
  le16(0);
  le16(0);
  le16(kSide);
  le16(kSide);
  g += '\0';
  g += '\x02';  // LZW minimum code size
  std::string data;
  uint32_t bits = 0;
  int count = 0;
  // Packs the 3-bit codes least significant bit first, as GIF's LZW stream is read, and writes out
  // each byte as soon as it is full.
  auto put = [&](uint32_t code) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  for (int i = 0; i < kSide * kSide; ++i) {
    // Pixel centres are measured from 7.5, 7.5. Within radius 7.5 a pixel belongs to the badge,
    // and beyond 6.2 it takes the darker rim colour.
    const double dx = i % kSide - 7.5, dy = i / kSide - 7.5;
    const double r2 = dx * dx + dy * dy;
    uint32_t pixel = 0;
    if (r2 <= 7.5 * 7.5) pixel = r2 > 6.2 * 6.2 ? 2 : 1;
    const bool bar = std::fabs(dy) < 1.1 && std::fabs(dx) < 4.6;
    const bool post = std::fabs(dx) < 1.1 && std::fabs(dy) < 4.6;
    // Sign pixels overwrite the badge. The bar is 10 pixels wide and 2 high across the centre, the
    // post the same size standing upright, and the dot is a disc of radius 2.3.
    if ((sign > 0 && (bar || post)) || (sign == 0 && r2 < 2.3 * 2.3) || (sign < 0 && bar))
      pixel = 3;
    if (i % 2 == 0) put(4);  // clear
    put(pixel);
  }
  // 256 pixels, 128 clear codes and this end code make 385 codes, or 1155 bits. That is 144 full
  // bytes plus 3 bits flushed below, 145 bytes in all, which fit one sub-block.
  put(5);  // end of information
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  // Data sub-blocks hold at most 255 bytes, each preceded by its length. A zero-length block then
  // ends the image, and ';' ends the file.
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    g += static_cast<char>(n);
    g.append(data, at, n);
  }
  g += '\0';
  g += ';';
  return g;
}

std::string IconImg(const std::string& base, WebPages::Rating rating) {
  const IconSpec& icon = kIcons[static_cast<int>(rating)];
  // The file name under img/fb/ is the one Icon looks up to hand out the GIF bytes.
  return "<img src=\"" + base + "img/fb/" + icon.name + "\" alt=\"" + icon.alt + "\" title=\"" +
         icon.alt + "\" width=\"16\" height=\"16\">";
}

// The key all of a seller's ratings come from.
uint64_t FeedbackKey(uint64_t seed, const SiteCatalogue& site, int seller) {
  // All ratings, the neutral share and the entry texts of one seller's profile derive from this
  // key, so the profile reads the same on every request for the same seed.
  return Rnd::Hash(
      {seed, static_cast<uint64_t>(site.site->id), static_cast<uint64_t>(seller), 0xFEEDull});
}

}  // namespace

WebPages::WebPages(Catalogue& catalogue, const SimClock& clock)
    : catalogue_(catalogue), clock_(clock) {}

WebPage WebPages::NotFound(const std::string& base) {
  return Error(404, Esc(base), "Seite nicht gefunden",
               "Die aufgerufene Seite gibt es bei eBay nicht.");
}

WebPage WebPages::Item(const PageParams& q, const std::string& rawBase) const {
  // The base is escaped once here, and every link below is built on it.
  const std::string base = Esc(rawBase);
  const std::string id = ParamText(q, "item");
  const SiteCatalogue* site = nullptr;
  // Find also returns the listing's site, so an item number needs no site parameter.
  const Listing* found = id.empty() ? nullptr : catalogue_.Find(id, &site);
  if (!found) {
    return Error(404, base, "Artikel nicht gefunden",
                 id.empty() ? "Es wurde keine Artikelnummer angegeben."
                            : "Die Artikelnummer " + Echo(id) +
                                  " ist ungültig oder der Artikel existiert nicht.");
  }
  const Listing& l = *found;
  const SiteInfo& info = *site->site;
  // One Moment per request, so every field on the page uses the same time.
  const Moment m{&catalogue_, site, base, catalogue_.Seed(), NowMs(), clock_.OriginMs()};
  const ListingState st = m.State(l);
  const ::Seller& seller = site->sellers[l.seller];
  const CategoryTree& tree = *site->tree;
  const char* currency = info.currency;
  // The end time in epoch ms, because endSec counts from the clock's origin.
  const int64_t endMs = m.originMs + int64_t{l.endSec} * 1000;

  std::string c = "<div id=\"vi-bc\" class=\"breadcrumb\">Kategorie: ";
  std::vector<uint32_t> path;
  // The same root-first walk as Breadcrumb, without the all-categories link.
  for (int n = static_cast<int>(l.category); n >= 0; n = tree.Node(static_cast<uint32_t>(n)).parent)
    path.insert(path.begin(), static_cast<uint32_t>(n));
  for (size_t k = 0; k < path.size(); ++k) {
    const CategoryNode& node = tree.Node(path[k]);
    c += (k ? " &gt; " : "") + std::string("<a href=\"") + CategoryHref(base, node, info) + "\">" +
         Esc(node.name) + "</a>";
  }
  c += "</div>\n<div id=\"vi-content\">\n<h1 id=\"itemTitle\">" + Esc(l.title) + "</h1>\n";
  if (!l.subtitle.empty()) c += "<h2 id=\"subTitle\">" + Esc(l.subtitle) + "</h2>\n";
  if (st.status != ListingStatus::Active) {
    c += "<div id=\"endedMsg\" class=\"msg\">Dieses Angebot wurde beendet.</div>\n";
  }

  c += "<div id=\"vi-pics\">";
  const auto pictures = ListingText::PicturePaths(id, l);
  for (size_t k = 0; k < pictures.size(); ++k) {
    // Only the first picture gets the icImg id.
    c += std::string("<img ") + (k == 0 ? "id=\"icImg\" " : "") + "class=\"vi-pic\" src=\"" + base +
         Esc(pictures[k]) + "\" alt=\"" + Esc(l.title) + "\">";
  }
  if (pictures.empty()) c += "<p class=\"nopic\">Kein Bild vorhanden</p>";
  c += "</div>\n<table id=\"vi-details\">\n";
  auto row = [&c](const std::string& label, const std::string& value) {
    c += "<tr><th>" + label + "</th><td>" + value + "</td></tr>\n";
  };
  const auto specifics = ListingText::Specifics(*site, l);
  // A Condition specific in first place becomes its own row and is left out of the attribute table
  // further down.
  if (!specifics.empty() && specifics[0].first == "Condition") {
    row("Artikelzustand:", "<span id=\"vi-cond\">" + Esc(specifics[0].second) + "</span>");
  }
  // Auctions show a starting price until the first bid and a current bid after it.
  const char* priceLabel = l.format == ListingFormat::Chinese
                               ? (st.bidCount > 0 ? "Aktuelles Gebot:" : "Startpreis:")
                           : l.format == ListingFormat::AdType ? "Preis:"
                                                               : "Sofort-Kaufen-Preis:";
  row(priceLabel, "<span id=\"prcIsum\">" + Money(st.currentPrice, currency) + "</span>");
  row("Gebote:", "<span id=\"qty-bids\">" + std::to_string(st.bidCount) + "</span> " +
                     (st.bidCount == 1 ? "Gebot" : "Gebote"));
  if (l.format == ListingFormat::Chinese && st.buyItNowAvailable) {
    row("Sofort-Kaufen:", "<span id=\"binPrice\">" + Money(l.binPrice, currency) + "</span>");
  }
  row("Angebotsende:", "<span id=\"endTime\" title=\"" + TextUtil::IsoTime(endMs) + "\">" +
                           GermanTime(endMs, true) + "</span> (<span id=\"timeLeft\">" +
                           TimeLeft(st.secondsLeft) + "</span>)");
  row("Versand:", "<span id=\"shipping\">" + Shipping(l, currency) + "</span>");
  // Worldwide and Europe have their own labels; any other value falls back to the item's country.
  const char* shipsTo = l.shipsTo == ShipsTo::Worldwide ? "Weltweit"
                        : l.shipsTo == ShipsTo::Europe  ? "Europa"
                                                        : nullptr;
  row("Versand nach:", shipsTo ? shipsTo : Esc(Country(l.town->country)));
  row("Artikelstandort:", "<span id=\"itemLocation\">" + Esc(l.town->name) + ", " +
                              Esc(Country(l.town->country)) + "</span>");
  row("Artikelnummer:", "<span id=\"itemNumber\">" + id + "</span>");
  row("Menge:", "<span id=\"quantity\">" + std::to_string(l.quantity) + "</span>");
  std::string payments;
  // Bit b of payments selects kPaymentNames[b]. For example, payments 0b101 gives "PayPal,
  // Barzahlung bei Abholung".
  for (size_t b = 0; b < std::size(kPaymentNames); ++b) {
    if (l.payments & (1u << b))
      payments += (payments.empty() ? "" : ", ") + std::string(kPaymentNames[b]);
  }
  row("Zahlungsmethoden:", "<span id=\"payments\">" + Esc(payments) + "</span>");
  // The watch link leads to Watch, which only confirms and records nothing.
  c += "</table>\n<p><a id=\"watchLink\" href=\"" + base + "watch?item=" + id +
       "\">Diesen Artikel beobachten</a></p>\n";

  c += "<div id=\"sellerBox\"><h3>Angaben zum Verkäufer</h3><a id=\"sellerName\" href=\"" +
       FeedbackHref(base, seller.userId, info) + "\">" + Esc(seller.userId) +
       "</a> (<span id=\"sellerScore\">" + std::to_string(seller.feedbackScore) +
       "</span>)<br><span id=\"sellerPercent\">" + Percent(seller.positivePermille) +
       "</span> % positive Bewertungen<br>";
  if (seller.commercial) {
    c += "<span id=\"storeName\">Shop: " + Esc(seller.storeName) + "</span><br>";
  }
  c += "<a id=\"sellerItems\" href=\"" + SellerHref(base, seller.userId, info) +
       "\">Weitere Artikel des Verkäufers</a></div>\n";

  std::string attributes;
  for (const auto& [name, value] : specifics) {
    if (name != "Condition")
      attributes += "<tr><th>" + Esc(name) + ":</th><td>" + Esc(value) + "</td></tr>\n";
  }
  if (!attributes.empty()) c += "<table id=\"itemAttr\">\n" + attributes + "</table>\n";
  c += "<div id=\"desc_div\"><h2>Artikelbeschreibung</h2>\n" + ListingText::Description(*site, l) +
       "\n</div>\n</div>\n";
  WebPage page;
  page.html = Document(l.title, base, c, "", "", info.id);
  return page;
}

WebPage WebPages::Results(const PageParams& q, const std::string& rawBase) const {
  const std::string base = Esc(rawBase);
  // The checks run site, page number, keyword length, then category, and the first failure decides
  // the error page.
  const SiteInfo* info = SiteParam(q);
  if (!info) return BadSite(q, base);
  ListView v;
  if (!PageNumber(q, "_pgn", v.page)) return BadPageNumber(q, "_pgn", base);
  v.keywords = ParamText(q, "_nkw");
  if (v.keywords.size() > kMaxKeywords) {
    return Error(400, base, "Ungültige Anfrage", "Der Suchbegriff ist zu lang.");
  }
  const SiteCatalogue& site = catalogue_.Site(SiteTable::IndexOf(info->id));
  const CategoryTree& tree = *site.tree;
  int category = -1;
  const std::string categoryText = ParamText(q, "_sacat");
  // An empty category and "0" both mean all categories.
  if (!categoryText.empty() && categoryText != "0") {
    if (!IsCategoryNumber(categoryText)) {
      return Error(400, base, "Ungültige Anfrage",
                   "Die Kategorienummer " + Echo(categoryText) + " ist ungültig.");
    }
    category = tree.Find(categoryText);
    if (category < 0) {
      return Error(404, base, "Kategorie nicht gefunden",
                   "Die Kategorie " + categoryText + " gibt es auf dieser eBay-Website nicht.");
    }
    v.categoryId = categoryText;
  }

  const Moment m{&catalogue_, &site, base, catalogue_.Seed(), NowMs(), clock_.OriginMs()};
  const double now = m.NowSeconds();
  // The keyword candidates are ascending and this filter keeps their order, so matches stays
  // ascending, as ListPage's slicing and the child counts expect.
  auto accept = [&](uint32_t i) {
    const Listing& l = site.listings[i];
    return now < l.endSec &&
           (category < 0 || tree.Contains(static_cast<uint32_t>(category), l.category));
  };
  for (uint32_t i : KeywordQuery(v.keywords).Candidates(site)) {
    if (accept(i)) v.matches.push_back(i);
  }

  const std::string categoryName = category < 0 ? std::string("Alle Kategorien")
                                                : tree.Node(static_cast<uint32_t>(category)).name;
  v.title = v.keywords.empty() ? categoryName : v.keywords + " in " + categoryName;
  v.heading = v.keywords.empty()
                  ? "Artikel in <span class=\"kat\">" + Esc(categoryName) + "</span>"
                  : "Ergebnisse für <span class=\"kw\">" + Esc(v.keywords) +
                        "</span> in <span class=\"kat\">" + Esc(categoryName) + "</span>";

  v.above = Breadcrumb(base, tree, category, *info, v.keywords);

  // The categories one level down, with their counts.
  std::vector<std::pair<uint32_t, int64_t>> children;
  // A node's subtree lies between its own index and its last, so only that range is scanned for
  // children. Without a category, all nodes are scanned for roots, whose parent equals -1.
  const uint32_t from = category < 0 ? 0 : static_cast<uint32_t>(category) + 1;
  const uint32_t to = category < 0 ? static_cast<uint32_t>(tree.Nodes().size())
                                   : tree.Node(static_cast<uint32_t>(category)).last + 1;
  for (uint32_t n = from; n < to; ++n) {
    if (tree.Node(n).parent == category) children.emplace_back(n, 0);
  }
  if (!children.empty()) {
    // Children are in ascending index order. upper_bound finds the last child that starts at or
    // before the leaf, and Contains checks that the leaf really lies below it. With children 10,
    // 25 and 40 and leaf 31, the candidate is 25.
    for (uint32_t i : v.matches) {
      const uint32_t leaf = site.listings[i].category;
      auto it = std::upper_bound(children.begin(), children.end(), leaf,
                                 [](uint32_t x, const auto& child) { return x < child.first; });
      if (it != children.begin() && tree.Contains(std::prev(it)->first, leaf))
        ++std::prev(it)->second;
    }
    std::string list;
    for (const auto& [n, count] : children) {
      // Children with no matching listing are left out of the list.
      if (count == 0) continue;
      list += "<li><a href=\"" + CategoryHref(base, tree.Node(n), *info, v.keywords) + "\">" +
              Esc(tree.Node(n).name) + "</a> <span class=\"cnt\">(" + Grouped(count) +
              ")</span></li>\n";
    }
    if (!list.empty())
      v.aside = "<div id=\"subcats\"><h3>Kategorien</h3><ul>\n" + list + "</ul></div>\n";
  }

  // The product finder is the category's: made of all its running listings,
  // whatever the keywords, so its counts are what the form finds as it stands.
  if (category >= 0 && v.page == 1 && tree.Node(static_cast<uint32_t>(category)).productFinder) {
    // Without keywords, matches already holds exactly the category's running listings, so it is
    // reused instead of scanning again.
    const auto groups = ProductFinder::Groups(
        site,
        v.keywords.empty() ? v.matches : RunningIn(site, static_cast<uint32_t>(category), now));
    v.aside += FinderForm(base, *info, v.categoryId, groups);
  }

  // Captured by reference; ListPage calls it before this function returns. Each page link carries
  // category, keywords, site and the page number.
  v.href = [&](int64_t k) {
    std::vector<std::pair<std::string, std::string>> params;
    if (category >= 0) params.emplace_back("_sacat", v.categoryId);
    if (!v.keywords.empty()) params.emplace_back("_nkw", v.keywords);
    AddSite(params, *info);
    params.emplace_back("_pgn", std::to_string(k));
    return base + "sch/i.html" + Query(params);
  };
  return ListPage(m, v);
}

WebPage WebPages::Attributes(const PageParamList& all, const std::string& rawBase) const {
  const std::string base = Esc(rawBase);
  PageParams q;  // the first value of each name
  // emplace keeps the first value of a repeated name, while the full list in all still supplies
  // every a<n> value.
  for (const auto& [name, value] : all)
    q.emplace(name, value);
  const SiteInfo* info = SiteParam(q);
  if (!info) return BadSite(q, base);
  ListView v;
  if (!PageNumber(q, "_pgn", v.page)) return BadPageNumber(q, "_pgn", base);
  v.keywords = ParamText(q, "_nkw");
  if (v.keywords.size() > kMaxKeywords) {
    return Error(400, base, "Ungültige Anfrage", "Der Suchbegriff ist zu lang.");
  }
  const std::string categoryText = ParamText(q, "_sacat");
  if (categoryText.empty() || categoryText == "0") {
    return Error(400, base, "Ungültige Anfrage", "Es wurde keine Kategorie angegeben.");
  }
  if (!IsCategoryNumber(categoryText)) {
    return Error(400, base, "Ungültige Anfrage",
                 "Die Kategorienummer " + Echo(categoryText) + " ist ungültig.");
  }

  // The chosen values (a<n>) and attribute names (an<n>) by group number.
  std::map<int, std::vector<std::string>> values;
  std::map<int, std::string> names;
  size_t given = 0;
  for (const auto& [rawName, rawValue] : all) {
    std::string_view name = rawName;
    // A leading "amp;" is dropped, as Param does for single values.
    if (name.starts_with("amp;")) name.remove_prefix(4);
    const bool isName = name.starts_with("an");
    // an<digits> names a group and a<digits> gives one of its values. Names such as "a", "an" or
    // "ab1" fail the digit check and are skipped.
    if (!name.starts_with("a")) continue;
    const std::string_view digits = name.substr(isName ? 2 : 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        })) {
      continue;  // not an attribute parameter
    }
    // More than three digits is refused, so group numbers stay within 0..999 for atoi.
    if (digits.size() > 3) {
      return Error(400, base, "Ungültige Anfrage",
                   "Das Merkmal " + Echo(ValidUtf8(rawName)) + " ist ungültig.");
    }
    const std::string value = ValidUtf8(TextUtil::Trim(rawValue));
    if (value.size() > kMaxKeywords) {
      return Error(400, base, "Ungültige Anfrage", "Ein Merkmalswert ist zu lang.");
    }
    // The limit counts names and values alike, including values later treated as "any".
    if (++given > kMaxChosen) {
      return Error(400, base, "Ungültige Anfrage", "Es wurden zu viele Merkmale angegeben.");
    }
    const int n = std::atoi(std::string(digits).c_str());
    if (isName) {
      names.emplace(n, value);  // the first one counts
    } else {
      // Values keep their order here, repeats included; repeats are dropped further down.
      values[n].push_back(value);
    }
  }

  const SiteCatalogue& site = catalogue_.Site(SiteTable::IndexOf(info->id));
  const CategoryTree& tree = *site.tree;
  // The category is looked up only after every parameter has passed, so a malformed attribute gets
  // its 400 even when the category is unknown.
  const int category = tree.Find(categoryText);
  if (category < 0) {
    return Error(404, base, "Kategorie nicht gefunden",
                 "Die Kategorie " + categoryText + " gibt es auf dieser eBay-Website nicht.");
  }
  const CategoryNode& node = tree.Node(static_cast<uint32_t>(category));
  if (!node.productFinder) {
    return Error(
        404, base, "Keine Produktsuche",
        "Für die Kategorie " + node.name + " (" + categoryText + ") gibt es keine Produktsuche.");
  }
  v.categoryId = categoryText;
  const Moment m{&catalogue_, &site, base, catalogue_.Seed(), NowMs(), clock_.OriginMs()};
  const std::vector<uint32_t> running =
      RunningIn(site, static_cast<uint32_t>(category), m.NowSeconds());

  // The groups that restrict: a group without a name of its own is the
  // form's group with its number; an unknown one matches nothing.
  struct Chosen {
    int n;
    ProductFinder::Choice choice;
  };
  std::vector<Chosen> chosen;
  std::vector<ProductFinder::Group> groups;
  bool grouped = false;
  // values is a map, so groups are handled by ascending number, and the description and page links
  // keep that order. For example, a1=Rot, a1=Blau and an1=Farbe give "Farbe: Rot oder Blau".
  for (auto& [n, list] : values) {
    std::vector<std::string> unique;
    bool any = false;
    for (const std::string& value : list) {
      any = any || value.empty() || TextUtil::EqualsNoCase(value, kAnyValue);
      if (std::find(unique.begin(), unique.end(), value) == unique.end()) unique.push_back(value);
    }
    // A single "any" value makes the whole group unrestricted, whatever else was chosen in it.
    if (any) continue;
    std::string name;
    if (auto it = names.find(n); it != names.end() && !it->second.empty()) {
      name = it->second;
    } else {
      // Groups are built at most once, from the category's running listings. That is the same set
      // Results builds its form from, so the numbers agree.
      if (!grouped) groups = ProductFinder::Groups(site, running);
      grouped = true;
      // A number outside the groups leaves the name empty, and the description then says "Merkmal
      // <n>".
      if (n >= 1 && static_cast<size_t>(n) <= groups.size()) name = groups[n - 1].name;
    }
    chosen.push_back({n, {name, std::move(unique)}});
  }
  std::vector<ProductFinder::Choice> choices;
  std::string description;
  for (const Chosen& c : chosen) {
    choices.push_back(c.choice);
    description += (description.empty() ? "" : "; ") +
                   (c.choice.name.empty() ? "Merkmal " + std::to_string(c.n) : c.choice.name) +
                   ": ";
    for (size_t k = 0; k < c.choice.values.size(); ++k)
      description += (k ? " oder " : "") + c.choice.values[k];
  }
  if (description.empty()) description = "Keine Merkmale gewählt";

  const std::vector<uint32_t> candidates = KeywordQuery(v.keywords).Candidates(site);
  std::vector<uint32_t> inCategory;
  // Both lists are ascending, so set_intersection yields the listings that match the keywords and
  // are running in the category.
  std::set_intersection(candidates.begin(), candidates.end(), running.begin(), running.end(),
                        std::back_inserter(inCategory));
  for (uint32_t i : inCategory) {
    if (ProductFinder::Matches(ProductFinder::Of(site, site.listings[i]), choices))
      v.matches.push_back(i);
  }

  v.title = node.name + ": " + description;
  v.heading = v.keywords.empty()
                  ? "Artikel in <span class=\"kat\">" + Esc(node.name) + "</span>"
                  : "Ergebnisse für <span class=\"kw\">" + Esc(v.keywords) +
                        "</span> in <span class=\"kat\">" + Esc(node.name) + "</span>";
  v.above = Breadcrumb(base, tree, category, *info, v.keywords) + "<div id=\"pfChosen\">" +
            Esc(description) + "</div>\n";
  // Page links repeat every kept choice together with its name, including names taken from the
  // groups, so later pages no longer depend on group numbers. pf=Suchen is added as the form sends
  // it.
  v.href = [&](int64_t k) {
    std::vector<std::pair<std::string, std::string>> params = {{"_sacat", v.categoryId},
                                                               {"site", std::to_string(info->id)}};
    for (const Chosen& c : chosen) {
      const std::string n = std::to_string(c.n);
      for (const std::string& value : c.choice.values)
        params.emplace_back("a" + n, value);
      if (!c.choice.name.empty()) params.emplace_back("an" + n, c.choice.name);
    }
    if (!v.keywords.empty()) params.emplace_back("_nkw", v.keywords);
    params.emplace_back("pf", "Suchen");
    params.emplace_back("_pgn", std::to_string(k));
    return base + "sch/attr.html" + Query(params);
  };
  return ListPage(m, v);
}

WebPage WebPages::Seller(const PageParams& q, const std::string& rawBase) const {
  const std::string base = Esc(rawBase);
  const SiteInfo* info = SiteParam(q);
  if (!info) return BadSite(q, base);
  const std::string name = ParamText(q, "sid");
  if (name.empty()) {
    return Error(400, base, "Ungültige Anfrage", "Es wurde kein Mitgliedsname angegeben.");
  }
  ListView v;
  if (!PageNumber(q, "_pgn", v.page)) return BadPageNumber(q, "_pgn", base);
  const SiteCatalogue& site = catalogue_.Site(SiteTable::IndexOf(info->id));
  const Moment m{&catalogue_, &site, base, catalogue_.Seed(), NowMs(), clock_.OriginMs()};
  // Names longer than 64 bytes are not looked up and count as unknown.
  const int index = name.size() <= 64 ? site.FindSeller(name) : -1;
  // An unknown member has no listings: an empty list, as eBay showed it.
  const std::string shown =
      index >= 0 ? site.sellers[static_cast<size_t>(index)].userId : Echo(name);
  v.title = "Artikel von " + shown;
  v.heading = "Artikel von <span class=\"seller\">" + Esc(shown) + "</span>";
  v.above =
      "<div id=\"sellerHeader\" class=\"mbg\"><span id=\"sellerId\">" + Esc(shown) + "</span>";
  if (index >= 0) {
    const ::Seller& s = site.sellers[static_cast<size_t>(index)];
    v.above += " (<a id=\"sellerScore\" href=\"" + FeedbackHref(base, s.userId, *info) + "\">" +
               std::to_string(s.feedbackScore) + "</a>) <span id=\"sellerPercent\">" +
               Percent(s.positivePermille) + "</span> % positive Bewertungen";
    if (s.commercial) v.above += " <span id=\"storeName\">Shop: " + Esc(s.storeName) + "</span>";
    const double now = m.NowSeconds();
    // This seller's running listings, ascending by index.
    for (uint32_t i = 0; i < site.listings.size(); ++i) {
      const Listing& l = site.listings[i];
      if (l.seller == static_cast<uint32_t>(index) && now < l.endSec) v.matches.push_back(i);
    }
  }
  v.above += "</div>\n";
  // Page links carry the shown name, so for an unknown long name they carry the shortened text.
  v.href = [&](int64_t k) {
    return base + "sch/seller" +
           Query({{"sid", shown}, {"site", std::to_string(info->id)}, {"_pgn", std::to_string(k)}});
  };
  return ListPage(m, v);
}

WebPages::FeedbackTotals WebPages::Totals(const ::Seller& seller, uint64_t key) {
  FeedbackTotals t;
  // A negative score counts as no feedback.
  const int64_t score = std::max(seller.feedbackScore, 0);
  // This solves the two equations below: negative = score * (1000 - p) / (2p - 1000), rounded to
  // nearest by adding half the divisor. For score 100 and p 980, (4000 + 960) / 1920 gives 2
  // negatives and 102 positives. The clamp keeps the divisor at least 2, and p = 1000 gives 0
  // negatives.
  const int64_t p = std::clamp(seller.positivePermille, 501, 1000);
  // positive - negative = score and positive / (positive + negative) = p / 1000.
  t.negative = (2 * score * (1000 - p) + (2 * p - 1000)) / (2 * (2 * p - 1000));
  t.positive = score + t.negative;
  // The neutral share is 3 to 20 per mille, fixed per seller by the key. For 104 rated entries at
  // 10 per mille, (1040 + 500) / 1000 gives 1 neutral.
  const int64_t neutralPermille = 3 + static_cast<int64_t>(key % 18);
  t.neutral = ((t.positive + t.negative) * neutralPermille + 500) / 1000;
  return t;
}

WebPages::Rating WebPages::RatingAt(const FeedbackTotals& t, uint64_t key, int64_t i) {
  // The neutral and negative entries are spread over the whole list, one in
  // each of as many equal stretches, at a place in it taken from the key.
  const int64_t total = t.Total(), special = t.neutral + t.negative;
  // Indices out of range, and profiles with no neutral or negative entries, are all positive.
  if (special == 0 || i < 0 || i >= total) return Rating::Positive;
  auto place = [&](int64_t j) {
    // Stretch j spans [j*total/special, (j+1)*total/special) and is at least one entry wide, since
    // special is at most total. For total 104 and special 3, the stretches are 0–33, 34–68 and
    // 69–103.
    const int64_t lo = j * total / special, hi = (j + 1) * total / special;
    return lo + static_cast<int64_t>(Rnd::Hash({key, static_cast<uint64_t>(j), 1}) %
                                     static_cast<uint64_t>(hi - lo));
  };
  // The offset rotates which stretches hold the negative entries.
  const int64_t offset = static_cast<int64_t>(key % static_cast<uint64_t>(special));
  // Entry i lies in stretch i*special/total or, because of rounding, in the next one, so only
  // those two are tried.
  for (int64_t j = i * special / total; j <= i * special / total + 1 && j < special; ++j) {
    if (place(j) != i) continue;
    // The negative ones among them evenly, so their number is exact.
    const bool negative =
        (j + 1 + offset) * t.negative / special > (j + offset) * t.negative / special;
    return negative ? Rating::Negative : Rating::Neutral;
  }
  return Rating::Positive;
}

WebPage WebPages::Feedback(const PageParams& q, const std::string& rawBase) const {
  const std::string base = Esc(rawBase);
  const SiteInfo* info = SiteParam(q);
  if (!info) return BadSite(q, base);
  const std::string name = ParamText(q, "userid");
  if (name.empty()) {
    return Error(400, base, "Ungültige Anfrage", "Es wurde kein Mitgliedsname angegeben.");
  }
  int64_t page = 1;
  // The feedback pager uses the page parameter, not _pgn.
  if (!PageNumber(q, "page", page)) return BadPageNumber(q, "page", base);
  // Other page sizes than eBay offered get its default.
  int perPage = kDefaultFeedbackPerPage;
  const std::string items = ParamText(q, "items");
  for (int size : kFeedbackPageSizes) {
    if (items == std::to_string(size)) perPage = size;
  }
  const SiteCatalogue& site = catalogue_.Site(SiteTable::IndexOf(info->id));
  // The same 64-byte rule as the seller page, but here an unknown member gets 404 instead of an
  // empty list.
  const int index = name.size() <= 64 ? site.FindSeller(name) : -1;
  if (index < 0) {
    return Error(404, base, "Mitglied nicht gefunden",
                 "Ein Mitglied " + Echo(name) + " gibt es auf dieser eBay-Website nicht.");
  }
  const ::Seller& s = site.sellers[static_cast<size_t>(index)];
  const uint64_t key = FeedbackKey(catalogue_.Seed(), site, index);
  const FeedbackTotals totals = Totals(s, key);
  const int64_t total = totals.Total();
  // Entries divided by page size, rounded up, and never below one page.
  const int64_t pages = std::max<int64_t>(1, (total + perPage - 1) / perPage);
  const int64_t shown = std::min(page, pages);

  std::string c = "<div id=\"fbHeader\"><h1>Bewertungsprofil von <span id=\"fbUser\">" +
                  Esc(s.userId) + "</span></h1>\n<p>Bewertungspunktestand: <span id=\"fbScore\">" +
                  std::to_string(s.feedbackScore) + "</span> (<a id=\"fbItems\" href=\"" +
                  SellerHref(base, s.userId, *info) +
                  "\">Artikel des Verkäufers</a>)</p>\n<p>Positive Bewertungen: <span "
                  "id=\"fbPercent\">" +
                  Percent(s.positivePermille) + "</span> %</p>\n";
  c += "<table id=\"fbSummary\">\n<tr class=\"pos\"><td>Positiv</td><td id=\"fbPos\">" +
       Grouped(totals.positive) +
       "</td></tr>\n<tr class=\"neu\"><td>Neutral</td><td id=\"fbNeu\">" + Grouped(totals.neutral) +
       "</td></tr>\n<tr class=\"neg\"><td>Negativ</td><td id=\"fbNeg\">" +
       Grouped(totals.negative) + "</td></tr>\n</table></div>\n";
  c += "<div class=\"legend\">" + IconImg(base, Rating::Positive) + " " +
       IconImg(base, Rating::Neutral) + " " + IconImg(base, Rating::Negative) +
       " Positiv, neutral, negativ</div>\n";
  // Size links restart at page 1, because the same page number shows other entries at another
  // size.
  auto href = [&](int64_t k, int size) {
    return base + "feedback" +
           Query({{"userid", s.userId},
                  {"site", std::to_string(info->id)},
                  {"items", std::to_string(size)},
                  {"page", std::to_string(k)}});
  };
  c += "<div class=\"fbpager\">" + Counter(shown, pages) + " Einträge pro Seite:";
  for (int size : kFeedbackPageSizes) {
    c += size == perPage
             ? " <span class=\"ipp-cur\">" + std::to_string(size) + "</span>"
             : " <a class=\"ipp\" href=\"" + href(1, size) + "\">" + std::to_string(size) + "</a>";
  }
  c += "</div>\n";
  if (total == 0) {
    c += "<p id=\"noFeedback\" class=\"msg\">Dieses Mitglied hat noch keine Bewertungen "
         "erhalten.</p>\n";
  } else if (page > pages) {
    c += "<p id=\"pastLastPage\" class=\"msg\">Keine weiteren Bewertungen: die Liste endet auf "
         "Seite " +
         Grouped(pages) + ".</p>\n";
  } else {
    // The items the entries are about: the seller's own listings.
    std::vector<const Listing*> own;
    for (const Listing& l : site.listings) {
      if (l.seller == static_cast<uint32_t>(index)) own.push_back(&l);
    }
    // Entries go back in time from an hour before the clock's origin, about
    // evenly over six years at most.
    const int64_t gapSec =
        std::clamp<int64_t>(6 * 365 * 86400 / std::max<int64_t>(total, 1), 600, 5 * 86400);
    c += "<table class=\"feedback\">\n<tr class=\"fbhead\"><th></th><th>Kommentar</th>"
         "<th>Von</th><th>Datum/Zeit</th><th>Artikel</th></tr>\n";
    const int64_t first = (page - 1) * perPage;
    const int64_t last = std::min(total, first + perPage);
    for (int64_t i = first; i < last; ++i) {
      // The rating and the random stream depend only on the entry's index, so an entry reads the
      // same at every page size.
      const Rating rating = RatingAt(totals, key, i);
      Rnd::Stream r(Rnd::Hash({key, static_cast<uint64_t>(i), 2}));
      // The stream is drawn in a fixed order: comment, buyer, time, then item. Changing that order
      // changes every entry.
      const char* comment = rating == Rating::Positive  ? r.Pick(kPositiveComments)
                            : rating == Rating::Neutral ? r.Pick(kNeutralComments)
                                                        : r.Pick(kNegativeComments);
      const Member& buyer = site.bidders[r.Below(static_cast<uint32_t>(site.bidders.size()))];
      // Entry i falls in the i-th gap before one hour ahead of the origin, so the list runs newest
      // first.
      const int64_t whenMs =
          clock_.OriginMs() - 3600000 -
          static_cast<int64_t>((static_cast<double>(i) + r.Uniform()) * gapSec * 1000.0);
      c += "<tr class=\"fb\"><td>" + IconImg(base, rating) + "</td><td class=\"fbc\">" +
           Esc(comment) + "</td><td class=\"fbu\">Käufer <span class=\"mbg-id\">" +
           Esc(buyer.userId) + "</span> (<span class=\"mbg-s\">" +
           std::to_string(buyer.feedbackScore) + "</span>)</td><td class=\"fbd\">" +
           GermanTime(whenMs, false) + "</td><td class=\"fbi\">";
      // Without listings of the seller's own, the item column says the item is no longer
      // available.
      if (own.empty()) {
        c += "Artikel nicht mehr verfügbar";
      } else {
        const Listing& l = *own[r.Below(static_cast<uint32_t>(own.size()))];
        c += Esc(l.title) + " (" + Money(l.startPrice, info->currency) + ")";
      }
      c += "</td></tr>\n";
    }
    c += "</table>\n";
  }
  // Pager links keep the chosen page size.
  c += Pager(page, pages, [&](int64_t k) { return href(k, perPage); });
  WebPage result;
  result.html = Document("Bewertungsprofil von " + s.userId, base, c, "", "", info->id);
  return result;
}

WebPage WebPages::Watch(const PageParams& q, const std::string& rawBase) const {
  const std::string base = Esc(rawBase);
  const std::string id = ParamText(q, "item");
  const SiteCatalogue* site = nullptr;
  // The same lookup as Item. Nothing is stored; the page only confirms.
  const Listing* l = id.empty() ? nullptr : catalogue_.Find(id, &site);
  if (!l) {
    return Error(
        404, base, "Artikel nicht gefunden",
        "Die Artikelnummer " + Echo(id) + " ist ungültig oder der Artikel existiert nicht.");
  }
  WebPage page;
  page.html =
      Document("Beobachtungsliste", base,
               "<div id=\"watchMsg\" class=\"msg\">Der Artikel <a id=\"watchedItem\" href=\"" +
                   ItemHref(base, id) + "\">" + Esc(l->title) +
                   "</a> wurde Ihrer Beobachtungsliste hinzugefügt.</div>\n",
               "", "", site->site->id);
  return page;
}

const std::string* WebPages::Icon(const std::string& name) {
  // Built on the first call and kept for the program's life, so the pointers returned below stay
  // valid. C++ runs this initialisation once even when first calls come at the same time.
  static const std::vector<std::string> gifs = [] {
    std::vector<std::string> out;
    for (int k = 0; k < 3; ++k)
      out.push_back(BadgeGif(kIcons[k], 1 - k));
    return out;
  }();
  // Unknown names give nullptr.
  for (size_t k = 0; k < std::size(kIcons); ++k) {
    if (name == kIcons[k].name) return &gifs[k];
  }
  return nullptr;
}
