#!/usr/bin/env python3
"""Writes Categories.xml: a category tree for each of the program's 25 eBay sites.

The trees are built from the word lists in category_vocabulary.json (beside
this script). The top level holds the areas of the site's country, named as
its eBay names them: "Cell Phones & Accessories" in the USA, "Mobile Phones &
Communication" in Britain, "Handys & Kommunikation" in Germany. Some areas
stand alone in one country and belong to another area elsewhere (the US
"Home & Garden" holds what Britain splits into "Home, Furniture & DIY" and
"Garden & Patio"). Each second-level category has its own kinds of product as
the third level, and each kind says what lies below it: brands and their
model lines, materials, styles, eras, scales, regions or sizes, whatever
sorts that kind on eBay; some kinds are leaves.

Names below the second level are written in English and German. US sites
(and Canada, whose eBay writes as the US one does) turn British words into
American ones through the vocabulary's "us_english" list; sites in other
languages take English below the second level. Everything is drawn from
random.Random(site id * 7919), so the same arguments always give the same
bytes.

Format (what the program's reader and quarn-sandbox read):

  <?xml version="1.0" encoding="utf-8"?>
  <Categories>
    <Site ID="77" ProductFinderSupport="true">
      <Category ID="353" Name="Antiquitäten &amp; Kunst">
        <Category ID="64540" Name="Antike Möbel" HasProductFinder="true">
          <Category ID="157119" Name="Stühle"/>
          ...

Sites are written in the order of the site menu; siblings are sorted by name
with the "Other" category last, as on eBay. Top-level categories carry the
ids eBay gives them, the others random ones. Sites with attribute searches
(the US, UK and German sites) carry ProductFinderSupport="true" and mark a
few hundred categories with HasProductFinder="true".

Vocabulary (category_vocabulary.json):

  areas    the top level: "key", "names" (one per language of "languages";
           missing ones fall back to English), "us" (the US name where it
           differs), "id" (a number, or {"us": .., "de": .., "*": ..}),
           "core" (kept on every site; other areas only on the larger ones),
           "finder" (its categories may offer attribute search), "into"
           ({locale: area key}: on those sites its categories go into that
           area) and "sub", the second level.
  sub      "names", "us", "only" (locales that have it), "kinds" (the third
           level: a list, or a pool's name) and "below" (what lies below its
           kinds).
  kind     [English, German] or [English, German, below]; or an object with
           "en", "de", "us", "below", "only"; or one name for all languages.
           German null: as English.
  below    a pool's name, a list of names (the same in every language) or
           null (a leaf).
  pools    {"items": [...], "models": {name: below}, "then": below} with
           items as kinds are, or {"en": [...], "de": [...], "us": [...],
           "then": below} when the languages name different things, or just
           a list of items. What lies below an item: its own below, else its
           "models" entry, else the pool's "then".
  motors   eBay Motors' top level: "name", "id", "kinds" and "below" as a
           sub has them.

Locales are the languages, with "us" for the American sites.

Usage: gen_categories.py --out PATH [--vocabulary FILE] [--sites 77,0,...]
"""

import argparse
import json
import os
import random
import re
import sys
import unicodedata
from xml.sax.saxutils import escape

# Site id, language, size class, in the order of the site menu.
SITES = [
    (15, "en", "medium"), (16, "de", "medium"), (123, "nl", "small"),
    (23, "fr", "small"), (2, "en", "medium"), (210, "fr", "small"),
    (223, "en", "small"), (100, "en", "motors"), (71, "fr", "medium"),
    (77, "de", "large"), (201, "en", "small"), (203, "en", "small"),
    (205, "en", "small"), (101, "it", "medium"), (207, "en", "small"),
    (146, "nl", "small"), (211, "en", "small"), (212, "pl", "small"),
    (216, "en", "small"), (186, "es", "medium"), (218, "sv", "small"),
    (193, "de", "small"), (196, "zh", "small"), (3, "en", "large"),
    (0, "en", "large"),
]

# Sites that write American English: the USA, eBay Motors and Canada.
US_SITES = {0, 2, 100}

# Sites whose categories offer eBay's attribute search form.
PRODUCT_FINDER_SITES = {0, 3, 77}
PRODUCT_FINDER_COUNT = (280, 360)

# Per size class: share of the optional areas kept, shares of second- and
# third-level categories kept, then for the levels below the third the chance
# that a category gets children and how many (a level's chance is used only
# where the vocabulary says what goes there), and the chance of an "Other"
# child on the second and third levels.
SIZES = {
    "large":  dict(tops=1.0, subs=1.0, kinds=1.0,
                   p=(0.72, 0.28, 0.10), k=((5, 10), (3, 7), (2, 4)), other=0.8),
    "medium": dict(tops=0.6, subs=0.75, kinds=0.65,
                   p=(0.45, 0.12, 0.0), k=((4, 8), (3, 5), (0, 0)), other=0.6),
    "small":  dict(tops=0.35, subs=0.55, kinds=0.55,
                   p=(0.36, 0.05, 0.0), k=((3, 6), (2, 4), (0, 0)), other=0.4),
    "motors": dict(tops=1.0, subs=1.0, kinds=1.0,
                   p=(0.95, 0.6, 0.3), k=((8, 14), (4, 8), (3, 5)), other=0.5),
}

ID_RANGE = (1000, 199999)
MAX_DEPTH = 6


class Node:
    __slots__ = ("id", "name", "children", "finder", "depth")

    def __init__(self, name, depth):
        self.id = None
        self.name = name
        self.children = []
        self.finder = False
        self.depth = depth


def sort_key(name):
    plain = unicodedata.normalize("NFKD", name)
    return "".join(ch for ch in plain if not unicodedata.combining(ch)).casefold(), name


class Words:
    """Turns the vocabulary's entries into names for one site."""

    def __init__(self, vocab, site_id, lang):
        self.lang = lang
        self.locale = "us" if site_id in US_SITES else lang
        self.lang_index = vocab["languages"].index(lang)
        self.swiss = site_id == 193
        # One pass, longest phrase first: "American Football" becomes
        # "Football" and stays so, while "Football" alone becomes "Soccer".
        self.us_words = vocab["us_english"]
        phrases = sorted(self.us_words, key=len, reverse=True)
        self.us = re.compile(r"\b(%s)\b" % "|".join(re.escape(p) for p in phrases))

    def american(self, name):
        return self.us.sub(lambda m: self.us_words[m.group(1)], name)

    def english(self, name):
        return self.american(name) if self.locale == "us" else name

    def top(self, entry):
        """A first- or second-level name from its "names" list (and "us")."""
        if self.locale == "us" and entry.get("us"):
            return entry["us"]
        names = entry["names"]
        if self.lang_index > 0 and self.lang_index < len(names) and names[self.lang_index]:
            return names[self.lang_index]
        return self.english(names[0])

    def deep(self, item):
        """A name below the second level: German on German sites, else English."""
        if isinstance(item, str):
            return item
        if isinstance(item, dict):
            if self.lang == "de" and item.get("de"):
                return item["de"]
            if self.locale == "us" and item.get("us"):
                return item["us"]
            return self.english(item["en"])
        if self.lang == "de" and len(item) > 1 and item[1]:
            return item[1]
        return self.english(item[0])

    def localise(self, name):
        # Swiss German writes no sharp s.
        return name.replace("ß", "ss") if self.swiss else name


def english_of(item):
    if isinstance(item, str):
        return item
    if isinstance(item, dict):
        return item["en"]
    return item[0]


def own_below(item):
    """(True, below) when the item says what lies below it, else (False, None)."""
    if isinstance(item, list) and len(item) > 2:
        return True, item[2]
    if isinstance(item, dict) and "below" in item:
        return True, item["below"]
    return False, None


def available(item, locale):
    return not (isinstance(item, dict) and "only" in item and locale not in item["only"])


class SiteBuilder:
    def __init__(self, vocab, site_id, lang, size):
        self.vocab = vocab
        self.site_id = site_id
        self.size = size
        self.p = SIZES[size]
        self.rng = random.Random(site_id * 7919)
        self.words = Words(vocab, site_id, lang)
        self.locale = self.words.locale
        self.used_ids = set()
        self.fixed_ids = {}

    # Picking ------------------------------------------------------------

    def share(self, items, share):
        """About share of the items (at least one), in their order."""
        if share >= 1.0 or len(items) <= 1:
            return list(items)
        k = max(1, round(len(items) * share * self.rng.uniform(0.85, 1.15)))
        keep = set(self.rng.sample(range(len(items)), min(k, len(items))))
        return [it for i, it in enumerate(items) if i in keep]

    def some(self, items, k_range):
        return self.rng.sample(items, min(len(items), self.rng.randint(*k_range)))

    def other(self):
        return self.vocab["other"].get(self.words.lang, self.vocab["other"]["en"])

    def add_other(self, node, chance):
        if node.children and self.rng.random() < chance:
            name = self.other()
            if all(c.name != name for c in node.children):
                node.children.append(Node(name, node.depth + 1))

    def add_child(self, node, name):
        """A new child of node, or None when node has one of that name already."""
        if any(c.name == name for c in node.children):
            return None
        child = Node(name, node.depth + 1)
        node.children.append(child)
        return child

    # What lies below ----------------------------------------------------

    def items_of(self, below):
        """The items a "below" stands for, and the pool they come from."""
        if below is None:
            return [], None
        if isinstance(below, list):
            return below, None
        pool = self.vocab["pools"][below]
        if isinstance(pool, list):
            return [it for it in pool if available(it, self.locale)], None
        if "items" in pool:
            items = pool["items"]
        else:
            lang = self.words.lang
            items = pool.get(self.locale) or pool.get(lang if lang == "de" else "en") or pool["en"]
        return [it for it in items if available(it, self.locale)], pool

    def below_item(self, item, pool):
        has, below = own_below(item)
        if has:
            return below
        if pool is None:
            return None
        models = pool.get("models", {})
        name = english_of(item)
        if name in models:
            return models[name]
        return pool.get("then")

    def grow(self, node, below, level=0):
        """Children of a kind's node (level 0) and below, as far as chance and depth allow."""
        if node.depth >= MAX_DEPTH or level >= len(self.p["p"]):
            return
        items, pool = self.items_of(below)
        if not items or self.rng.random() >= self.p["p"][level]:
            return
        for item in self.some(items, self.p["k"][level]):
            child = self.add_child(node, self.words.deep(item))
            if child is not None:
                self.grow(child, self.below_item(item, pool), level + 1)
        if level == 0:
            self.add_other(node, self.p["other"] * 0.5)

    # Tree ---------------------------------------------------------------

    def area_id(self, area):
        ids = area.get("id")
        if isinstance(ids, dict):
            ids = ids.get(self.locale, ids.get(self.words.lang, ids.get("*")))
        return ids

    def build(self):
        if self.size == "motors":
            return self.build_motors()
        areas = self.vocab["areas"]
        home = {}  # area key -> the area whose top its categories go into
        for area in areas:
            home[area["key"]] = area.get("into", {}).get(self.locale, area["key"])
        optional = [a["key"] for a in areas if not a.get("core") and home[a["key"]] == a["key"]]
        keep = set(self.share(optional, self.p["tops"]))
        roots = {}
        for area in areas:
            key = home[area["key"]]
            if key not in roots:
                owner = next(a for a in areas if a["key"] == key)
                if not owner.get("core") and key not in keep:
                    roots[key] = None
                    continue
                root = Node(self.words.top(owner), 1)
                root.finder = bool(owner.get("finder"))
                self.fixed_ids[root] = self.area_id(owner)
                roots[key] = root
            root = roots[key]
            if root is None:
                continue
            subs = [s for s in area["sub"] if self.locale in s.get("only", [self.locale])]
            for sub_entry in self.share(subs, self.p["subs"]):
                sub = self.add_child(root, self.words.top(sub_entry))
                if sub is None:
                    continue
                sub.finder = bool(area.get("finder"))
                self.grow_kinds(sub_entry, sub)
                self.add_other(sub, self.p["other"])
        out = [r for r in roots.values() if r is not None]
        for root in out:
            self.add_other(root, self.p["other"] * 0.5)
        return out

    def grow_kinds(self, entry, parent):
        """The kinds below a second-level category (or an eBay Motors top)."""
        kinds, pool = self.items_of(entry["kinds"])
        for kind in self.share(kinds, self.p["kinds"]):
            node = self.add_child(parent, self.words.deep(kind))
            if node is None:
                continue
            has, below = own_below(kind)
            if not has:
                below = self.below_item(kind, pool) if pool else None
                if below is None:
                    below = entry.get("below")
            self.grow(node, below)

    def build_motors(self):
        """eBay Motors: vehicles by make and model, parts by vehicle, and the rest."""
        roots = []
        for top in self.vocab["motors"]:
            root = Node(top["name"], 1)
            if "id" in top:
                self.fixed_ids[root] = top["id"]
            self.grow_kinds(top, root)
            self.add_other(root, self.p["other"])
            roots.append(root)
        return roots

    # Finishing -----------------------------------------------------------

    def finish(self, roots):
        """Localises and sorts names, then numbers the categories in document order."""
        other = self.other()
        self.used_ids.update(i for i in self.fixed_ids.values() if i is not None)

        def walk(nodes):
            for n in nodes:
                n.name = self.words.localise(n.name)
            nodes.sort(key=lambda n: (n.name == other, sort_key(n.name)))
            for n in nodes:
                fixed = self.fixed_ids.get(n)
                n.id = fixed if fixed is not None else self.new_id()
                walk(n.children)

        walk(roots)

    def new_id(self):
        while True:
            i = self.rng.randint(*ID_RANGE)
            if i not in self.used_ids:
                self.used_ids.add(i)
                return i

    def mark_product_finder(self, roots):
        """Marks second- and third-level categories of the finder areas."""
        candidates = []
        for root in roots:
            for sub in root.children:
                if sub.finder:
                    candidates.append(sub)
                    candidates.extend(c for c in sub.children if c.children)
            root.finder = False
        for n in candidates:
            n.finder = False
        if self.site_id not in PRODUCT_FINDER_SITES:
            return 0
        count = min(len(candidates), self.rng.randint(*PRODUCT_FINDER_COUNT))
        for n in self.rng.sample(candidates, count):
            n.finder = True
        return count


def attr(value):
    return escape(value, {'"': "&quot;"})


def write_site(out, site_id, roots, finder_support):
    extra = ' ProductFinderSupport="true"' if finder_support else ""
    out.append('  <Site ID="%d"%s>' % (site_id, extra))

    def emit(node, indent):
        pad = "  " * indent
        head = '%s<Category ID="%d" Name="%s"' % (pad, node.id, attr(node.name))
        if node.finder:
            head += ' HasProductFinder="true"'
        if not node.children:
            out.append(head + "/>")
            return
        out.append(head + ">")
        for c in node.children:
            emit(c, indent + 1)
        out.append(pad + "</Category>")

    for r in roots:
        emit(r, 2)
    out.append("  </Site>")


def stats(roots):
    count, depth, finder = 0, 0, 0
    stack = [(r, 1) for r in roots]
    while stack:
        n, d = stack.pop()
        count += 1
        depth = max(depth, d)
        finder += n.finder
        stack.extend((c, d + 1) for c in n.children)
    return count, depth, finder


def generate(vocab, site_filter=None):
    """The file's text and one (site id, categories, depth, finder count) per site."""
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<Categories>"]
    report = []
    for site_id, lang, size in SITES:
        if site_filter is not None and site_id not in site_filter:
            continue
        builder = SiteBuilder(vocab, site_id, lang, size)
        roots = builder.build()
        builder.finish(roots)
        builder.mark_product_finder(roots)
        write_site(out, site_id, roots, site_id in PRODUCT_FINDER_SITES)
        report.append((site_id,) + stats(roots))
    out.append("</Categories>")
    return "\n".join(out) + "\n", report


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Write Categories.xml for the program's eBay sites.")
    ap.add_argument("--out", required=True, help="file to write")
    ap.add_argument("--vocabulary", default=os.path.join(here, "category_vocabulary.json"))
    ap.add_argument("--sites", help="comma-separated site ids (default: all)")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args(argv)
    with open(args.vocabulary, encoding="utf-8") as f:
        vocab = json.load(f)
    site_filter = None
    if args.sites:
        site_filter = {int(s) for s in args.sites.split(",")}
        unknown = site_filter - {s[0] for s in SITES}
        if unknown:
            sys.exit("unknown site ids: " + ", ".join(map(str, sorted(unknown))))
    text, report = generate(vocab, site_filter)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    if not args.quiet:
        for site_id, count, depth, finder in report:
            print("site %3d: %6d categories, depth %d, %3d with product finder"
                  % (site_id, count, depth, finder))
        print("%s: %d bytes" % (args.out, len(text.encode("utf-8"))))


if __name__ == "__main__":
    main()
