/*
 * Builds product-finder groups and attribute matches from the item specifics that ListingText
 * yields. Of is the one place where names are normalised, and both Groups and Matches work on its
 * output, so a name chosen from a group is the same text that listings are compared against.
 * Groups counts values per name in ordered maps, sorts each group's values with ValueBefore, then
 * orders the groups by their item-page rank.
 */
#include "ProductFinder.h"

#include <algorithm>
#include <map>

#include "ListingText.h"
#include "Vocabulary.h"

namespace ProductFinder {

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers (by value, however many digits) before words (byte by byte).
bool ValueBefore(const std::string& a, const std::string& b) {
  // Example: '007' comes before '12' because, without leading zeros, their lengths are 1 and 2;
  // '9' comes before 'apple'; '0' and '00' are equal in value and fall back to byte order, '0'
  // first.
  const bool numberA = AllDigits(a), numberB = AllDigits(b);
  if (numberA != numberB) return numberA;
  if (numberA) {
    // An all-zero string keeps its last digit, so '000' is compared as '0' and not as an empty
    // string.
    const size_t zerosA = std::min(a.find_first_not_of('0'), a.size() - 1);
    const size_t zerosB = std::min(b.find_first_not_of('0'), b.size() - 1);
    const size_t lengthA = a.size() - zerosA, lengthB = b.size() - zerosB;
    if (lengthA != lengthB) return lengthA < lengthB;
    const int order = a.compare(zerosA, lengthA, b, zerosB, lengthB);
    if (order != 0) return order < 0;
  }
  return a < b;
}

}  // namespace

Attributes Of(const SiteCatalogue& site, const Listing& listing) {
  Attributes out = ListingText::Specifics(site, listing);
  for (auto& [name, value] : out) {
    // Only the exact name "Condition" is renamed.
    if (name == "Condition") name = kConditionName;
  }
  return out;
}

std::vector<Group> Groups(const SiteCatalogue& site, const std::vector<uint32_t>& listings) {
  // Ordered maps, so groups start out in name order and each value text is counted once per
  // listing that has it.
  std::map<std::string, std::map<std::string, int64_t>> counts;
  for (uint32_t i : listings) {
    for (const auto& [name, value] : Of(site, site.listings[i]))
      ++counts[name][value];
  }
  const LangPhrases& ph = Vocabulary::Phrases(site.lang);
  const std::string known[] = {kConditionName, std::string(ph.brandName), std::string(ph.modelName),
                               std::string(ph.colourName), std::string(ph.sizeName)};
  // Names outside the list get 5, the array's size, so they come after every known one.
  auto rank = [&known](const std::string& name) {
    return std::find(std::begin(known), std::end(known), name) - std::begin(known);
  };
  std::vector<Group> groups;
  for (const auto& [name, values] : counts) {
    Group g{name, {}};
    for (const auto& [text, count] : values)
      g.values.push_back({text, count});
    std::sort(g.values.begin(), g.values.end(),
              [](const Value& a, const Value& b) { return ValueBefore(a.text, b.text); });
    groups.push_back(std::move(g));
  }
  // The map ordered them by name, so equal ranks stay in that order.
  std::stable_sort(groups.begin(), groups.end(),
                   [&rank](const Group& a, const Group& b) { return rank(a.name) < rank(b.name); });
  return groups;
}

// Each choice needs one attribute with its name and one of its values; an empty choices list
// returns true, and a choice with no values never matches.
bool Matches(const Attributes& attributes, const std::vector<Choice>& choices) {
  for (const Choice& c : choices) {
    const bool found = std::any_of(attributes.begin(), attributes.end(), [&c](const auto& a) {
      return a.first == c.name &&
             std::find(c.values.begin(), c.values.end(), a.second) != c.values.end();
    });
    if (!found) return false;
  }
  return true;
}

}  // namespace ProductFinder
