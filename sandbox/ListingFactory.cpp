/*
 * Builds a repeatable, made-up catalogue of listings for one site from a seed: sellers first, then
 * 300 bidders, then `count` listings, then a word index over them. Every draw comes from an
 * Rnd::Stream seeded by hashing the site key with a section tag (1 for sellers, 2 for bidders, 3
 * for listings) and the entity's position. Each seller, bidder or listing therefore depends only
 * on the seed, the site id and its own index. A listing takes a kind and leaves from ChooseKinds,
 * then a format, a seller, a title, times, prices, a location, payments and flags. Words from
 * ListingText::DescriptionParts go to AddWords, and FinishIndex runs last.
 */
#include "ListingFactory.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

#include "KindCategories.h"
#include "ListingText.h"
#include "Random.h"
#include "TextUtil.h"
#include "Vocabulary.h"

namespace {

constexpr int32_t kTenDays = 10 * 86400;

// Only an ASCII lower-case first byte is raised; a name starting with any other character,
// including a multibyte one, comes back unchanged.
std::string Capitalised(std::string_view w) {
  std::string s(w);
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
  return s;
}

// Commercial ids are two seller words joined by a separator, with 1 to 99 appended half the time.
// Private ids are a first name, half the time followed by a separator and a seller word, always
// ending in a number. That number is a year from 1950 to 2005 in 40% of cases, else 1 to 999,
// giving shapes like name.word1987.
std::string MemberName(Rnd::Stream& r, const LangPhrases& ph, bool commercial) {
  const auto& words = ph.sellerWords;
  const auto& names = ph.firstNames;
  // The empty separator lets the two parts run together.
  static const char* seps[] = {"", ".", "_", "-"};
  std::string id;
  if (commercial) {
    id = std::string(words[r.Below(static_cast<uint32_t>(words.size()))]) + seps[r.Below(4)] +
         std::string(words[r.Below(static_cast<uint32_t>(words.size()))]);
    if (r.Chance(0.5)) id += std::to_string(r.Range(1, 99));
  } else {
    id = std::string(names[r.Below(static_cast<uint32_t>(names.size()))]);
    if (r.Chance(0.5))
      id += std::string(seps[r.Below(4)]) +
            std::string(words[r.Below(static_cast<uint32_t>(words.size()))]);
    id += std::to_string(r.Chance(0.4) ? r.Range(1950, 2005) : r.Range(1, 999));
  }
  return id;
}

int FeedbackScore(Rnd::Stream& r, bool commercial) {
  if (!commercial && r.Chance(0.05)) return 0;
  double lo = commercial ? std::log(200.0) : 0.0;
  double hi = commercial ? std::log(60000.0) : std::log(3000.0);
  return static_cast<int>(std::exp(lo + (hi - lo) * r.Uniform()));
}

// Matching is by substring, so any adjective containing one of these words counts; Build uses this
// to keep such words off listings in condition 1.
bool UsedWord(std::string_view adjective) {
  static const char* used[] = {"used",  "gebraucht", "defekt",   "occasion", "gebruikt", "usato",
                               "usado", "używany",   "begagnad", "二手",     "repairs",  "九成新"};
  for (const char* u : used) {
    if (adjective.find(u) != std::string_view::npos) return true;
  }
  return false;
}

// The parts of a title with no word twice, in any letter case (words as the
// keyword search sees them). A part whose words all come again in a later
// one gives way to it ("Canyon" to "Grand Canyon", "NEW" to "like new"); a
// part that repeats a word of a part before it is left out ("Case" after
// "Leather Case", "Livre de poche" after "Livre de cuisine").
std::vector<std::string> DistinctParts(const std::vector<std::string>& parts) {
  // Each part is split into words once, up front, so the comparisons below work on word lists
  // rather than raw text.
  std::vector<std::vector<std::string>> words;
  words.reserve(parts.size());
  for (const auto& p : parts)
    words.push_back(TextUtil::Words(p));
  const auto holds = [](const std::vector<std::string>& in, const std::string& word) {
    return std::find(in.begin(), in.end(), word) != in.end();
  };
  std::set<std::string> used;
  // A part fits only if none of its words is already used by a kept part and it has no word twice
  // within itself.
  const auto fits = [&used](const std::vector<std::string>& part) {
    std::set<std::string> own;
    for (const auto& w : part)
      if (used.count(w) || !own.insert(w).second) return false;
    return true;
  };
  std::vector<std::string> out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Empty parts and parts that no longer fit are dropped before the give-way test.
    if (parts[i].empty() || !fits(words[i])) continue;
    bool givesWay = false;
    // Only a later part that still fits can take the place of an earlier one, and a part with no
    // words never gives way. For {"Canyon", "Grand Canyon"}, part 0 gives way at j = 1 and part 1
    // is kept.
    for (size_t j = i + 1; j < parts.size() && !givesWay && !words[i].empty(); ++j) {
      givesWay =
          fits(words[j]) && std::all_of(words[i].begin(), words[i].end(),
                                        [&](const std::string& w) { return holds(words[j], w); });
    }
    if (givesWay) continue;
    used.insert(words[i].begin(), words[i].end());
    out.push_back(parts[i]);
  }
  return out;
}

// Truncates rather than rounds. 12345 cents with fixed true becomes 12300, then 12299; 87 becomes
// 80; 30 becomes 30 and is then raised to the 50-cent floor.
int64_t NicePrice(int64_t cents, bool fixed) {
  if (cents >= 10000)
    cents = (cents / 100) * 100;  // whole units above 100
  else
    cents = (cents / 10) * 10;
  if (fixed && cents > 100) cents -= 1;  // 19.99 rather than 20.00
  return std::max<int64_t>(cents, 50);
}

// Chooses a country's pool of extra methods and adds PayPal 85% of the time. The lower bound of
// the extra count rises to 1 when PayPal was not chosen. Two extra draws can pick the same bit,
// leaving fewer methods than draws.
uint32_t Payments(Rnd::Stream& r, const SiteInfo& site) {
  std::string_view c = site.country;
  std::vector<uint32_t> pool;
  if (c == "DE" || c == "AT" || c == "CH") {
    pool = {kMoneyXferAccepted, kCashOnPickup, kCOD, kMoneyXferAcceptedInCheckout};
  } else if (c == "US" || c == "CA" || c == "AU") {
    pool = {kVisaMC, kPersonalCheck, kMOCC, kAmEx};
  } else if (c == "IN") {
    pool = {kPaisaPayAccepted, kCashOnPickup};
  } else {
    pool = {kMoneyXferAccepted, kCashOnPickup, kPaymentSeeDescription};
  }
  uint32_t mask = r.Chance(0.85) ? static_cast<uint32_t>(kPayPal) : 0u;
  int extra = r.Range(mask ? 0 : 1, 2);
  for (int i = 0; i < extra; ++i)
    mask |= pool[r.Below(static_cast<uint32_t>(pool.size()))];
  return mask;
}

}  // namespace

// A non-null fileTree is only pointed to, so it must outlive the returned catalogue. Otherwise the
// built-in tree lives in ownTree and `tree` points into the heap-held catalogue, which stays at
// its address because it is returned in a unique_ptr.
std::unique_ptr<SiteCatalogue> ListingFactory::Build(uint64_t seed, int siteIndex, uint32_t count,
                                                     const CategoryTree* fileTree) {
  auto cat = std::make_unique<SiteCatalogue>();
  const SiteInfo& site = SiteTable::Sites()[static_cast<size_t>(siteIndex)];
  cat->siteIndex = siteIndex;
  cat->site = &site;
  cat->lang = site.lang;
  if (fileTree) {
    cat->tree = fileTree;
  } else {
    cat->ownTree = CategoryTree::Builtin(site.lang, site.id == 100);
    cat->tree = &cat->ownTree;
  }
  const LangPhrases& ph = Vocabulary::Phrases(site.lang);
  const auto& kinds = Vocabulary::Kinds();
  // The built-in flag is true exactly when no file tree was given.
  const std::vector<KindChoice> choices = ChooseKinds(*cat->tree, site, fileTree == nullptr);
  // siteKey is the root of every stream below, so different sites get different catalogues from
  // the same seed.
  const uint64_t siteKey = Rnd::Hash({seed, static_cast<uint64_t>(site.id)});

  // Sellers: about one per ten listings; a third of them commercial.
  uint32_t sellerCount = std::max<uint32_t>(12, count / 10);
  std::vector<uint32_t> commercial, privateSellers;
  std::set<std::string> taken;
  for (uint32_t s = 0; s < sellerCount; ++s) {
    Rnd::Stream r(Rnd::Hash({siteKey, 1, s}));
    Seller seller;
    // Seller 0 is always commercial, so the commercial pool is never empty when store listings
    // draw from it.
    seller.commercial = r.Chance(0.35) || s == 0;
    seller.userId = MemberName(r, ph, seller.commercial);
    // Names are compared lower-cased. A clash gets "_" and the seller index appended, and the
    // suffixed form is recorded too.
    if (!taken.insert(TextUtil::Lower(seller.userId)).second)
      seller.userId += "_" + std::to_string(s);
    taken.insert(TextUtil::Lower(seller.userId));
    seller.feedbackScore = FeedbackScore(r, seller.commercial);
    // Gives 970 to 1000 per mille.
    seller.positivePermille = 970 + static_cast<int>(r.Below(31));
    if (seller.commercial) {
      seller.storeName =
          Capitalised(ph.sellerWords[r.Below(static_cast<uint32_t>(ph.sellerWords.size()))]) + " " +
          Capitalised(ph.sellerWords[r.Below(static_cast<uint32_t>(ph.sellerWords.size()))]);
    }
    // Private sellers have no store name, so their slug is made from an empty string.
    seller.storeSlug = TextUtil::Slug(seller.storeName);
    (seller.commercial ? commercial : privateSellers).push_back(s);
    cat->sellers.push_back(std::move(seller));
    // IndexSeller receives s just after the push, so s must equal the seller's position in
    // `sellers`.
    cat->IndexSeller(s);
  }
  // Keeps private draws from hitting an empty pool when no private seller was made.
  if (privateSellers.empty()) privateSellers = commercial;
  // Bidders come from their own stream tag, so changing the seller count does not change them; 30%
  // get a trailing "x".
  for (uint32_t b = 0; b < 300; ++b) {
    Rnd::Stream r(Rnd::Hash({siteKey, 2, b}));
    Member m;
    m.userId = MemberName(r, ph, false) + (r.Chance(0.3) ? "x" : "");
    m.feedbackScore = FeedbackScore(r, false);
    cat->bidders.push_back(std::move(m));
  }

  // Where listings come from: mostly the home country, some from neighbours.
  const auto& home = SiteTable::TownsOf(site.country);
  std::vector<const Town*> abroad;
  for (const auto& code : Vocabulary::Split(site.neighbours)) {
    // One neighbours entry may pack several two-letter codes, each followed by one separator
    // character, so codes are read in steps of three.
    for (size_t p = 0; p < code.size(); p += 3) {
      for (const Town* t : SiteTable::TownsOf(code.substr(p, 2)))
        abroad.push_back(t);
    }
  }
  // Falls back to home towns when no neighbour towns were found.
  if (abroad.empty()) abroad = home;

  cat->listings.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Rnd::Stream r(Rnd::Hash({siteKey, 3, i}));
    Listing l{};
    l.index = i;
    l.site = static_cast<uint8_t>(siteIndex);
    // Expects `choices` to be non-empty.
    const KindChoice& choice = choices[r.Below(static_cast<uint32_t>(choices.size()))];
    const Kind& kind = kinds[choice.kind];
    l.kind = choice.kind;
    // The category is drawn before the product, from the product's own list.
    const uint64_t categoryDraw = r.Next();
    l.product = static_cast<uint8_t>(r.Below(static_cast<uint32_t>(kind.products.size())));
    const std::vector<uint32_t>& leaves = choice.leaves[l.product];
    l.category = leaves[categoryDraw % leaves.size()];
    // detail is -1 (none) when the kind has no details, and also in 40% of other cases.
    l.detail = kind.details.empty() || r.Chance(0.4)
                   ? -1
                   : static_cast<int8_t>(r.Below(static_cast<uint32_t>(kind.details.size())));

    // Format and seller: store listings belong to commercial sellers.
    double f = r.Uniform();
    // The format split is 55% auction, 25% fixed price and 20% store. Classified kinds then become
    // ads in 20% of cases.
    l.format = f < 0.55   ? ListingFormat::Chinese
               : f < 0.80 ? ListingFormat::FixedPrice
                          : ListingFormat::StoresFixedPrice;
    if (kind.classified && r.Chance(0.2)) l.format = ListingFormat::AdType;
    // Non-store listings go to a commercial seller 45% of the time.
    const auto& pool = l.format == ListingFormat::StoresFixedPrice ? commercial
                       : r.Chance(0.45)                            ? commercial
                                                                   : privateSellers;
    l.seller = pool[r.Below(static_cast<uint32_t>(pool.size()))];
    const Seller& seller = cat->sellers[l.seller];

    // Condition: most commercial sellers sell new goods, most private ones used.
    double c = r.Uniform();
    // 0 (8%) leaves the condition unstated, 1 is new and 2 is used. Commercial sellers sell new in
    // 80% of cases, private sellers in 25%.
    l.condition = c < 0.08 ? 0 : (r.Chance(seller.commercial ? 0.8 : 0.25) ? 1 : 2);

    // Title: brand, model, noun, a detail, the kind's extra and a few words.
    std::string brand = ListingText::Brand(l), model = ListingText::Model(l);
    std::vector<std::string> parts = {brand};
    if (!model.empty()) parts.push_back(model);
    parts.emplace_back(kind.nouns[static_cast<size_t>(site.lang)]);
    if (l.detail >= 0) parts.emplace_back(kind.details[static_cast<size_t>(l.detail)]);
    l.colour = -1;
    switch (kind.extra) {
      case KindExtra::Size: {
        // Kinds with this leaf id take sizes 37 to 46. Other sized kinds take even sizes from 34
        // upward, and sized listings always get a colour.
        bool shoes = std::string_view(kind.leafId) == "63889";
        l.extra = static_cast<uint16_t>(shoes ? r.Range(37, 46) : 34 + 2 * r.Range(0, 6));
        parts.push_back(std::string(ph.sizePrefix) + " " + std::to_string(l.extra));
        l.colour = static_cast<int8_t>(r.Below(static_cast<uint32_t>(ph.colours.size())));
        break;
      }
      case KindExtra::Format:
        l.extra = static_cast<uint16_t>(r.Below(static_cast<uint32_t>(ph.formats.size())));
        parts.emplace_back(ph.formats[l.extra]);
        break;
      case KindExtra::Year:
        // Kinds priced from 800 USD draw later years.
        l.extra =
            static_cast<uint16_t>(kind.priceLo >= 800 ? r.Range(1992, 2019) : r.Range(1965, 2015));
        parts.push_back(std::to_string(l.extra));
        break;
      case KindExtra::None:
        break;
    }
    // Up to two adjectives are drawn; skipped ones are not replaced.
    int adjectives = static_cast<int>(r.Below(3));
    for (int a = 0; a < adjectives; ++a) {
      std::string_view adj = ph.adjectives[r.Below(static_cast<uint32_t>(ph.adjectives.size()))];
      // Stops a new listing from also calling itself used.
      if (l.condition == 1 && UsedWord(adj)) continue;
      if (std::find(parts.begin(), parts.end(), adj) != parts.end()) continue;
      parts.emplace_back(adj);
    }
    // Parts are added while the title fits. The +1 counts a space even for the first part, and
    // sizes are in bytes. The first part that does not fit ends the title, so shorter parts after
    // it are lost too.
    for (const auto& p : DistinctParts(parts)) {
      if (l.title.size() + p.size() + 1 > 80) break;  // eBay's title limit
      if (!l.title.empty()) l.title += ' ';
      l.title += p;
    }
    if (r.Chance(0.2))
      l.subtitle = std::string(ph.subtitles[r.Below(static_cast<uint32_t>(ph.subtitles.size()))]);

    // Times: ends spread from five minutes to ten days after the origin,
    // a few more of them early.
    l.endSec = 300 + static_cast<int32_t>(std::pow(r.Uniform(), 1.3) * (kTenDays - 300));
    // Every listing has started already: its duration reaches back past the origin.
    static const int auctionDays[] = {1, 3, 5, 7, 10};
    // 30 appears twice, so a fixed-price listing takes 30 days more often than the other lengths.
    static const int fixedDays[] = {3, 7, 10, 30, 30};
    const int* durations = l.format == ListingFormat::Chinese ? auctionDays : fixedDays;
    int first = 0;
    // first becomes the index of the shortest duration that reaches back past the origin. For
    // endSec at 4 days an auction has first = 2, so it lasts 5, 7 or 10 days. The cap of 4 holds
    // because endSec never exceeds ten days.
    while (first < 4 && durations[first] * 86400 < l.endSec)
      ++first;
    // Below(5 - first) picks uniformly among indices first to 4; store listings always run 30
    // days.
    int days = l.format == ListingFormat::StoresFixedPrice
                   ? 30
                   : durations[first + static_cast<int>(r.Below(static_cast<uint32_t>(5 - first)))];
    // startSec is at or before zero, so every listing has already begun at the origin.
    l.startSec = l.endSec - days * 86400;

    // Prices: log-uniform in the kind's range, in the site's currency.
    double usd = std::exp(std::log(kind.priceLo) +
                          (std::log(kind.priceHi) - std::log(kind.priceLo)) * r.Uniform());
    // Kind prices are in dollars; usd * 100 gives cents before conversion to the site's currency.
    int64_t value = SiteTable::Convert(static_cast<int64_t>(usd * 100), "USD", site.currency);
    l.value = NicePrice(value, false);
    // In 30% of auctions the start is one converted dollar, otherwise 20% to 70% of value. A
    // buy-it-now price of 120% of value, with the .99-style ending, is added in 30% of auctions.
    // Two of the seven bid rates are zero, so some auctions draw no bids.
    if (l.format == ListingFormat::Chinese) {
      l.startPrice = r.Chance(0.3) ? SiteTable::Convert(100, "USD", site.currency)
                                   : NicePrice(value * r.Range(20, 70) / 100, false);
      l.startPrice = std::max<int64_t>(l.startPrice, 1);
      if (r.Chance(0.3)) l.binPrice = NicePrice(value * 6 / 5, true);
      static const float rates[] = {0.0f, 0.0f, 0.3f, 0.6f, 1.0f, 1.5f, 2.5f};
      l.bidRate = r.Pick(rates);
      l.bidSpread = static_cast<float>(5 + r.Below(40));
      l.bidPhase = static_cast<float>(r.Uniform());
      l.quantity = 1;
    } else {
      // Fixed-price listings ask the value with the .99-style ending; the value itself stays
      // unending.
      l.startPrice = NicePrice(value, true);
      l.quantity = static_cast<uint16_t>(r.Chance(0.6) ? 1 : r.Range(2, 20));
      // Best offer is never set on ads.
      l.bestOffer = l.format != ListingFormat::AdType && r.Chance(0.15);
    }

    // Location and shipping.
    bool foreign = r.Chance(0.15);
    // 15% of listings come from abroad, and those always ship worldwide below.
    const auto& towns = foreign ? abroad : home;
    l.town = towns[r.Below(static_cast<uint32_t>(towns.size()))];
    // Costly kinds and ads have no shipping cost (-1) and stay domestic.
    if (kind.priceLo >= 800 || l.format == ListingFormat::AdType) {
      l.shipping = -1;  // vehicles are collected
      l.shipsTo = ShipsTo::Domestic;
    } else {
      double s = r.Uniform();
      // 25% ship free, 5% get -1, and the rest pay 3.90 to 25.00 USD converted and given a
      // .99-style ending.
      l.shipping = s < 0.25 ? 0
                   : s < 0.30
                       ? -1
                       : static_cast<int32_t>(NicePrice(
                             SiteTable::Convert(r.Range(390, 2500), "USD", site.currency), true));
      double t = r.Uniform();
      // Otherwise 20% ship worldwide, and 30% ship to Europe when the site's country is European.
      l.shipsTo = foreign || t < 0.2                             ? ShipsTo::Worldwide
                  : t < 0.5 && SiteTable::InEurope(site.country) ? ShipsTo::Europe
                                                                 : ShipsTo::Domestic;
    }
    l.payments = Payments(r, site);

    // Pictures and flags.
    l.pictures = static_cast<uint8_t>(r.Chance(0.1) ? 0 : r.Range(1, 5));
    l.gallery = l.pictures > 0 && r.Chance(0.85);
    l.getItFast = seller.commercial && r.Chance(0.1);
    l.gift = r.Chance(0.03);
    l.charity = l.format == ListingFormat::Chinese && r.Chance(0.01);
    l.lot = r.Chance(0.02);
    l.motorsSearchable = site.id == 77 && kind.priceLo >= 800;
    // Branded kinds without a colour yet get one in 30% of cases.
    if (l.colour < 0 && kind.hasBrand && r.Chance(0.3)) {
      l.colour = static_cast<int8_t>(r.Below(static_cast<uint32_t>(ph.colours.size())));
    }

    cat->listings.push_back(std::move(l));
  }

  // Word index: titles, then subtitles and descriptions for description
  // searches. Description sentences repeat, so their words are cached.
  std::unordered_map<std::string, std::vector<std::string>> sentenceWords;
  // The returned reference stays valid after later insertions, because unordered_map does not move
  // its elements on rehash.
  auto wordsOf = [&sentenceWords](const std::string& text) -> const std::vector<std::string>& {
    auto it = sentenceWords.find(text);
    if (it == sentenceWords.end()) it = sentenceWords.emplace(text, TextUtil::Words(text)).first;
    return it->second;
  };
  // DescriptionParts reseeds from the listing, so the indexed words match what Description
  // renders.
  for (const Listing& l : cat->listings) {
    std::vector<std::string> other = TextUtil::Words(l.subtitle);
    for (std::string part : ListingText::DescriptionParts(*cat, l)) {
      // The title it repeats is indexed as the title already.
      if (size_t at = part.find("{TITLE}"); at != std::string::npos) part.erase(at, 7);
      const auto& words = wordsOf(part);
      other.insert(other.end(), words.begin(), words.end());
    }
    std::vector<std::string> title = TextUtil::Words(l.title);
    // Title and other words are each sorted and made unique; a word can be in both lists.
    std::sort(title.begin(), title.end());
    title.erase(std::unique(title.begin(), title.end()), title.end());
    std::sort(other.begin(), other.end());
    other.erase(std::unique(other.begin(), other.end()), other.end());
    cat->AddWords(l.index, title, other);
  }
  // FinishIndex must follow every AddWords call.
  cat->FinishIndex();
  return cat;
}
