#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SiteCatalogue.h"

// A category's product finder as eBay offered it around 2008: one attribute
// group per item specific its listings have, each value with the number of
// listings that have it, and the attribute search that keeps the listings
// whose attributes match the chosen values.
namespace ProductFinder {

// The name item pages give the "Condition" item specific.
inline constexpr const char* kConditionName = "Artikelzustand";

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A listing's attributes: its item specifics as its item page lists them,
// the condition under kConditionName.
Attributes Of(const SiteCatalogue& site, const Listing& listing);

struct Value {
  std::string text;
  int64_t count = 0;  // listings with this value
};

struct Group {
  std::string name;
  std::vector<Value> values;
};

// The groups of these listings: one per attribute name any of them has, in
// the order item pages show them (unknown names after those, by name); the
// values ascending, numbers by their value and before words. The same
// listings always give the same groups.
std::vector<Group> Groups(const SiteCatalogue& site, const std::vector<uint32_t>& listings);

// One chosen group: a listing matches when it has the attribute with any of
// the values (exactly as written).
struct Choice {
  std::string name;
  std::vector<std::string> values;
};

// Whether the attributes match every choice; no choices match everything.
bool Matches(const Attributes& attributes, const std::vector<Choice>& choices);

}  // namespace ProductFinder
