#pragma once

#include <cstdint>
#include <vector>

#include "CategoryTree.h"
#include "SiteTable.h"

// A kind of product a site sells and the leaf categories its listings may be
// put in, one list per product of the kind (never empty).
struct KindChoice {
  uint16_t kind;
  std::vector<std::vector<uint32_t>> leaves;  // by product
};

// The kinds a site sells and where they go in its tree.
//
// In the built-in tree every kind has its own leaf. In a tree read from a
// Categories.xml the kind's words are looked for on each leaf's path, in the
// site's language and in English (files often name the deeper levels in
// English): its noun and the name of its built-in category below the top
// level; a top-level category that holds any of them or the name of the
// built-in category's area is the kind's area. The best leaves win (the area
// first, then the noun, then the category's name); a kind that finds no place
// where its area or enough of its words are is not sold on the site. Among the
// winners a product goes below a category named after its brand (and there
// into one named after its model line, where there is one), else below none
// of the brands', else into the "Other" beside them. eBay Motors sells
// vehicles and parts only, as with the built-in tree.
std::vector<KindChoice> ChooseKinds(const CategoryTree& tree, const SiteInfo& site, bool builtin);
