#include "KindCategories.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "TextUtil.h"
#include "Vocabulary.h"

namespace {

// What a kind's words are worth where they are found in a leaf's path. A
// top-level category that holds any of the kind's words is the kind's area;
// below the top level the words of its noun and of the name of its built-in
// category count, a word of the area that is also one of the category ("Paper
// Money" in "Coins & Paper Money") as the latter. A leaf needs at least an
// area's worth to be used; where the tree's top level is in words the sandbox
// does not know, half a noun's and a category's worth.
enum class Tier : uint8_t { Area, Category, Noun };
constexpr int kAreaWeight = 4;
constexpr int kCategoryWeight = 2;
constexpr size_t kMaxKeys = 63;  // one bit each, and one for the whole name

struct Key {
  std::string word;
  Tier tier;
  int weight;  // below the top level
};

// A whole noun is worth this much, each word of a noun of several words its
// share ("Mountain Bike": "bike" alone is half a noun, "Mountainbike" whole).
constexpr int kNounWeight = 6;

constexpr int kNoBrand = -1;     // below no brand's category
constexpr int kOtherBrand = -2;  // below a category beside a known brand's

// A tree read from a file, in words: every distinct word of its names once,
// the words of each node, the brand whose category each node lies in, and
// each node's name in lower case.
struct TreeWords {
  std::vector<std::string> words;
  std::vector<std::vector<uint32_t>> ofNode;
  std::vector<int> brandOfNode;  // index into the brand list, kNoBrand or kOtherBrand
  std::vector<std::string> lowerName;
};

// Whether a word of a category name stands for a key word: the same word, or
// one an inflection (a letter or two) longer than the other ("camera" and
// "cameras", "Roman" and "Romane", not "Kleid" and "Kleidung"). Short words
// only match exactly or in the plural ("car" and "cars").
bool WordMatches(const std::string& word, const std::string& key) {
  if (word == key) return true;
  const std::string& shorter = word.size() < key.size() ? word : key;
  const std::string& longer = word.size() < key.size() ? key : word;
  if (longer.compare(0, shorter.size(), shorter) != 0) return false;
  if (shorter.size() >= 4) return longer.size() - shorter.size() <= 2;
  return longer.size() == shorter.size() + 1 && longer.back() == 's';
}

std::string BrandOf(std::string_view product) {
  return TextUtil::Lower(product.substr(0, product.find('~')));
}

std::vector<std::string> BrandNames() {
  std::vector<std::string> out;
  for (const Kind& kind : Vocabulary::Kinds()) {
    for (std::string_view product : kind.products) {
      std::string brand = BrandOf(product);
      if (!brand.empty() && std::find(out.begin(), out.end(), brand) == out.end())
        out.push_back(std::move(brand));
    }
  }
  return out;
}

TreeWords Tokenise(const CategoryTree& tree, const std::vector<std::string>& brands) {
  TreeWords t;
  std::unordered_map<std::string, uint32_t> ids;
  const auto& nodes = tree.Nodes();
  t.ofNode.resize(nodes.size());
  std::vector<int> known(nodes.size(), kNoBrand);
  // A category that holds a known brand's category holds brands: its other
  // children are taken for brands too (ones the sandbox does not sell).
  std::vector<bool> holdsBrands(nodes.size(), false);
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (std::string& w : TextUtil::Words(nodes[i].name)) {
      auto [it, added] = ids.emplace(w, static_cast<uint32_t>(t.words.size()));
      if (added) t.words.push_back(std::move(w));
      t.ofNode[i].push_back(it->second);
    }
    t.lowerName.push_back(TextUtil::Lower(nodes[i].name));
    auto brand = std::find(brands.begin(), brands.end(), t.lowerName.back());
    if (brand == brands.end()) continue;
    known[i] = static_cast<int>(brand - brands.begin());
    if (nodes[i].parent >= 0) holdsBrands[static_cast<size_t>(nodes[i].parent)] = true;
  }
  t.brandOfNode.assign(nodes.size(), kNoBrand);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int parent = nodes[i].parent;
    if (known[i] != kNoBrand) {
      t.brandOfNode[i] = known[i];
    } else if (parent >= 0) {
      const size_t p = static_cast<size_t>(parent);
      t.brandOfNode[i] = holdsBrands[p] ? kOtherBrand : t.brandOfNode[p];
    }
  }
  return t;
}

// Whether a category is the "Other" one beside the brands, in one of the
// sandbox's languages: a brand a site has no category for goes there.
bool IsOther(const std::string& lowerName) {
  static const std::set<std::string> names = {"other", "sonstige",  "autres", "overige", "altro",
                                              "otros", "pozostałe", "övrigt", "其他"};
  return names.count(lowerName) > 0;
}

const BuiltinCategory* FindBuiltin(std::string_view id) {
  for (const BuiltinCategory& c : Vocabulary::Categories()) {
    if (id == c.id) return &c;
  }
  return nullptr;
}

// Words of the built-in category names that appear in more than one area
// ("Accessories", "Zubehör", "accessori"): they say nothing about where a
// kind belongs.
const std::set<std::string>& GenericWords() {
  static const std::set<std::string> generic = [] {
    std::map<std::string, std::set<std::string_view>> areas;
    for (const BuiltinCategory& c : Vocabulary::Categories()) {
      const std::string_view area = *c.parentId ? c.parentId : c.id;
      for (std::string_view name : c.names) {
        for (std::string& w : TextUtil::Words(name))
          areas[std::move(w)].insert(area);
      }
    }
    std::set<std::string> out;
    for (auto& [word, in] : areas) {
      if (in.size() > 1) out.insert(word);
    }
    return out;
  }();
  return generic;
}

// Words that trees name a kind by beyond the sandbox's own names for it:
// the American and British words for the same thing, German plurals that are
// no simple inflection of the noun, and the brand that names a kind of its own
// (LEGO sets).
struct ExtraWords {
  const char* leafId;
  const char* noun;  // the kind's English noun
  const char* words;
};
constexpr ExtraWords kExtraWords[] = {
    {"63889", "Sneakers", "trainers"},
    {"6030", "Tyres", "tires"},
    {"171243", "Cookbook", "kochbücher"},
    {"19006", "Set", "lego"},
};

// The kind's words in the site's language and in English. A word (or an
// inflection of it) is kept once: a word of the area that names the category
// too counts as the category's below the top level; the others in the tier
// they were first found in (the area's, the noun's, the category's).
std::vector<Key> KeysOf(const Kind& kind, Lang lang) {
  const BuiltinCategory* category = FindBuiltin(kind.leafId);
  const BuiltinCategory* area = category ? FindBuiltin(category->parentId) : nullptr;
  std::vector<Key> keys;
  auto add = [&keys](std::vector<std::string> words, Tier tier) {
    const int weight = tier == Tier::Noun
                           ? kNounWeight / std::max<int>(1, static_cast<int>(words.size()))
                       : tier == Tier::Area ? 0
                                            : kCategoryWeight;
    for (std::string& w : words) {
      if (w.size() < 3 || keys.size() == kMaxKeys) continue;
      if (tier != Tier::Noun && GenericWords().count(w)) continue;
      auto same = std::find_if(keys.begin(), keys.end(),
                               [&w](const Key& k) { return WordMatches(w, k.word); });
      if (same == keys.end()) {
        keys.push_back({std::move(w), tier, weight});
      } else if (same->tier == Tier::Area && tier == Tier::Category) {
        *same = {same->word, tier, weight};  // still marks the area at the top
      } else if (same->tier == tier) {
        same->weight = std::max(same->weight, weight);
      }
    }
  };
  auto addAll = [&add, lang](const std::string_view* names, Tier tier) {
    for (Lang l : {lang, Lang::En})
      add(TextUtil::Words(names[static_cast<size_t>(l)]), tier);
  };
  if (area) addAll(area->names, Tier::Area);
  addAll(kind.nouns, Tier::Noun);
  for (const ExtraWords& extra : kExtraWords) {
    if (std::string_view(extra.leafId) != kind.leafId || kind.nouns[0] != extra.noun) continue;
    for (std::string& w : TextUtil::Words(extra.words))
      add({std::move(w)}, Tier::Noun);
  }
  if (category) addAll(category->names, Tier::Category);
  return keys;
}

// Whether the tree's top level is in words the sandbox knows: at least half
// of its areas (the built-in top-level categories) are found there. A tree
// written in another script, say, is not.
bool KnowsTopLevel(const CategoryTree& tree, const TreeWords& words, Lang lang) {
  int areas = 0, found = 0;
  for (const BuiltinCategory& area : Vocabulary::Categories()) {
    if (*area.parentId != '\0') continue;
    ++areas;
    bool hit = false;
    for (Lang l : {lang, Lang::En}) {
      for (const std::string& key : TextUtil::Words(area.names[static_cast<size_t>(l)])) {
        if (key.size() < 3) continue;
        for (uint32_t n = 0; n < tree.Nodes().size() && !hit; n = tree.Node(n).last + 1) {
          for (uint32_t w : words.ofNode[n])
            hit = hit || WordMatches(words.words[w], key);
        }
      }
    }
    found += hit;
  }
  return 2 * found >= areas;
}

bool SoldOn(const Kind& kind, const SiteInfo& site) {
  if (site.id != 100) return true;
  const BuiltinCategory* category = FindBuiltin(kind.leafId);
  return category && std::string_view(category->parentId) == "6000";
}

// Of the leaves below a product's brand, those named after its model line
// ("Mustang" for "Ford~Mustang GT", "iPhone X" rather than "iPhone" for
// "Apple~iPhone X"): the longest name the model starts with wins. All of them
// when none is.
std::vector<uint32_t> OfModel(std::vector<uint32_t> leaves, std::string_view product,
                              const TreeWords& words) {
  const size_t tilde = product.find('~');
  if (tilde == std::string_view::npos) return leaves;
  const std::string model = TextUtil::Lower(product.substr(tilde + 1));
  size_t longest = 0;
  std::vector<uint32_t> named;
  for (uint32_t leaf : leaves) {
    const std::string& name = words.lowerName[leaf];
    const bool starts = model.compare(0, name.size(), name) == 0 &&
                        (model.size() == name.size() ||
                         !std::isalnum(static_cast<unsigned char>(model[name.size()])));
    if (!starts || name.size() < longest) continue;
    if (name.size() > longest) named.clear();
    longest = name.size();
    named.push_back(leaf);
  }
  return named.empty() ? leaves : named;
}

// The best-matching leaves of the kind, split by the products' brands; none
// when no leaf scores enough (the site has no place for the kind).
KindChoice Place(uint16_t k, const CategoryTree& tree, const TreeWords& words,
                 const std::vector<std::string>& brands, Lang lang, int enough) {
  const Kind& kind = Vocabulary::Kinds()[k];
  const std::vector<Key> keys = KeysOf(kind, lang);
  // Among the leaves that score enough, a category named just like the
  // kind's built-in one counts once more.
  std::vector<std::string> sameName;
  if (const BuiltinCategory* category = FindBuiltin(kind.leafId)) {
    for (Lang l : {lang, Lang::En})
      sameName.push_back(TextUtil::Lower(category->names[static_cast<size_t>(l)]));
  }
  const uint64_t sameNameBit = uint64_t{1} << keys.size();
  std::vector<uint64_t> wordMask(words.words.size(), 0);
  for (size_t w = 0; w < words.words.size(); ++w) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (WordMatches(words.words[w], keys[i].word)) wordMask[w] |= uint64_t{1} << i;
    }
  }
  // What a path matches. A top-level category that holds any of the kind's
  // words is the kind's area; below it each key counts once, by its tier (a
  // word only of the area counts no more there). Nodes come in pre-order: a
  // parent's path is ready before its children's.
  uint64_t nounKeys = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].tier == Tier::Noun) nounKeys |= uint64_t{1} << i;
  }
  const auto& nodes = tree.Nodes();
  std::vector<uint64_t> pathMask(nodes.size(), 0);
  std::vector<uint8_t> inArea(nodes.size(), 0);
  std::vector<uint8_t> nounNodes(nodes.size(), 0);  // categories on the path naming the noun
  for (size_t n = 0; n < nodes.size(); ++n) {
    uint64_t own = 0;
    for (uint32_t w : words.ofNode[n])
      own |= wordMask[w];
    if (nodes[n].parent < 0) {
      inArea[n] = own != 0;
      continue;
    }
    const size_t parent = static_cast<size_t>(nodes[n].parent);
    if (std::find(sameName.begin(), sameName.end(), words.lowerName[n]) != sameName.end())
      own |= sameNameBit;
    pathMask[n] = own | pathMask[parent];
    inArea[n] = inArea[parent];
    nounNodes[n] = static_cast<uint8_t>(std::min(nounNodes[parent] + ((own & nounKeys) != 0), 15));
  }
  // A leaf needs enough in all; among those the area counts first, then the
  // kind's noun, then the name of its category, then how many categories on
  // the path name the noun ("Smartphones" below "Cell Phones & Smartphones").
  int64_t best = -1;
  std::vector<uint32_t> winners;
  for (uint32_t leaf : tree.Leaves()) {
    const int area = inArea[leaf] ? kAreaWeight : 0;
    int noun = 0, category = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!(pathMask[leaf] >> i & 1)) continue;
      (keys[i].tier == Tier::Noun ? noun : category) += keys[i].weight;
    }
    if (area + noun + category < enough) continue;
    if (pathMask[leaf] & sameNameBit) category += kCategoryWeight;
    const int64_t rank = ((int64_t{area} * 256 + noun) * 256 + category) * 16 + nounNodes[leaf];
    if (rank > best) {
      best = rank;
      winners.clear();
    }
    if (rank == best) winners.push_back(leaf);
  }

  KindChoice choice{k, {}};
  if (winners.empty()) return choice;
  for (std::string_view product : kind.products) {
    const std::string brand = BrandOf(product);
    const int b = static_cast<int>(std::find(brands.begin(), brands.end(), brand) - brands.begin());
    std::vector<uint32_t> own, unbranded, other;
    for (uint32_t leaf : winners) {
      if (words.brandOfNode[leaf] == b) own.push_back(leaf);
      if (words.brandOfNode[leaf] == kNoBrand) unbranded.push_back(leaf);
      if (words.brandOfNode[leaf] == kOtherBrand && IsOther(words.lowerName[leaf]))
        other.push_back(leaf);
    }
    if (!own.empty()) own = OfModel(std::move(own), product, words);
    choice.leaves.push_back(!own.empty()         ? std::move(own)
                            : !unbranded.empty() ? std::move(unbranded)
                            : !other.empty()     ? std::move(other)
                                                 : winners);
  }
  return choice;
}

}  // namespace

std::vector<KindChoice> ChooseKinds(const CategoryTree& tree, const SiteInfo& site, bool builtin) {
  std::vector<KindChoice> out;
  const auto& kinds = Vocabulary::Kinds();
  if (builtin) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      int node = tree.Find(kinds[k].leafId);
      if (node < 0) continue;
      KindChoice choice{static_cast<uint16_t>(k), {}};
      choice.leaves.assign(kinds[k].products.size(), {static_cast<uint32_t>(node)});
      out.push_back(std::move(choice));
    }
    return out;
  }
  const std::vector<std::string> brands = BrandNames();
  const TreeWords words = Tokenise(tree, brands);
  // eBay Motors' whole tree is the vehicles area: any match will do there.
  int enough = kAreaWeight;
  if (site.id == 100) {
    enough = 1;
  } else if (!KnowsTopLevel(tree, words, site.lang)) {
    enough = kNounWeight / 2 + kCategoryWeight;
  }
  for (size_t k = 0; k < kinds.size(); ++k) {
    if (!SoldOn(kinds[k], site)) continue;
    KindChoice choice = Place(static_cast<uint16_t>(k), tree, words, brands, site.lang, enough);
    if (!choice.leaves.empty()) out.push_back(std::move(choice));
  }
  if (out.empty()) {
    // A tree in words the sandbox does not know: anything goes anywhere.
    for (size_t k = 0; k < kinds.size(); ++k) {
      if (!SoldOn(kinds[k], site)) continue;
      KindChoice choice{static_cast<uint16_t>(k), {}};
      choice.leaves.assign(kinds[k].products.size(), tree.Leaves());
      out.push_back(std::move(choice));
    }
  }
  return out;
}
