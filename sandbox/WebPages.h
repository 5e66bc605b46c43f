#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Catalogue.h"
#include "SimClock.h"

// A page as a route sends it: the status and the HTML document.
struct WebPage {
  int status = 200;
  std::string html;
};

// A request's query parameters, the first value of each name.
using PageParams = std::map<std::string, std::string>;
// All of a request's query parameters, a name as often as it came.
using PageParamList = std::multimap<std::string, std::string>;

// The web pages of the sandbox in the shape of eBay.de's around 2008: item
// pages, category and keyword result lists, a seller's other items and
// feedback profiles. Plain HTML in UTF-8 with stable ids and classes, German
// texts, every link pointing back into the sandbox. Reading a page never
// changes anything; pages depend on the catalogue, the clock and the query
// only. Everything taken from the query is escaped, and a bad query gets an
// error page (400, or 404 for what does not exist), never a crash.
//
// The client reads result and feedback pages with patterns the maker's
// server hands out (see MakerServer::LogonPairs), which these pages follow:
// a counter <span class="pages">Seite N von M</span>, listing links
// <a class="item" href="...?item=N">, category links that start with
// "sch/i.html?_sacat=ID", seller and feedback links that start with
// "sch/seller?sid=NAME&" and "feedback?userid=NAME&" (the name ends at the
// next "&"), and feedback rows <tr class="fb"><td><img ...></td>...</tr>.
class WebPages {
 public:
  static constexpr int kResultsPerPage = 50;
  static constexpr int kDefaultSiteId = 77;
  static constexpr int kDefaultFeedbackPerPage = 25;

  WebPages(Catalogue& catalogue, const SimClock& clock);

  // /itm?item=N (also /itm/<slug>?item=N and /ws/eBayISAPI.dll?ViewItem&item=N).
  WebPage Item(const PageParams& q, const std::string& base) const;
  // /sch/i.html?_sacat=ID&_nkw=WORDS&_pgn=P&site=S: running listings of a
  // category (and below) holding every word, 50 a page in the catalogue's order.
  // The first page of a category with a product finder shows its form
  // (form#pf): one group per attribute of the category's running listings,
  // each value with the number of them that have it.
  WebPage Results(const PageParams& q, const std::string& base) const;
  // /sch/attr.html?_sacat=ID&site=S&a<n>=VALUE&an<n>=NAME&_nkw=WORDS&_pgn=P:
  // what the product finder's form asks for. The category's running listings
  // holding every word whose attributes match every chosen group: attribute
  // an<n> (or the form's group n without it) with any of the values a<n>
  // (several check boxes), an empty value or "Beliebig" no restriction.
  WebPage Attributes(const PageParamList& q, const std::string& base) const;
  // /sch/seller?sid=NAME&_pgn=P&site=S: the seller's running listings.
  WebPage Seller(const PageParams& q, const std::string& base) const;
  // /feedback?userid=NAME&page=P&items=K&site=S: the seller's ratings, newest first.
  WebPage Feedback(const PageParams& q, const std::string& base) const;
  // /watch?item=N: the confirmation that a listing is watched.
  WebPage Watch(const PageParams& q, const std::string& base) const;
  // An error page for addresses the pages do not know.
  static WebPage NotFound(const std::string& base);

  // The pictures feedback pages show, by file name (a 16 x 16 GIF each);
  // nullptr for other names. Served below img/fb/.
  static const std::string* Icon(const std::string& name);

  // How a seller's ratings are made up. The score is positive minus negative
  // ratings and the share of positive ones is the seller's percentage, as
  // eBay counted them; a few neutral ones come on top.
  struct FeedbackTotals {
    int64_t positive = 0, neutral = 0, negative = 0;
    int64_t Total() const { return positive + neutral + negative; }
  };
  enum class Rating { Positive, Neutral, Negative };
  static FeedbackTotals Totals(const ::Seller& seller, uint64_t key);
  // The rating of entry i (0 the newest): a pure function of the seller's key,
  // so a page shows the same entries whatever was asked before.
  static Rating RatingAt(const FeedbackTotals& totals, uint64_t key, int64_t i);

 private:
  int64_t NowMs() const { return clock_.NowMs(); }

  Catalogue& catalogue_;
  const SimClock& clock_;
};
