#!/usr/bin/env python3
"""Writes Categories.xml: a category tree for each of the program's 25 eBay sites.

The trees are built from the word lists in category_vocabulary.json (beside
this script): real product areas as top and second levels in the site's
language, product kinds as the third level, then brands, regions, materials
or eras, and finally product facets. Languages without a full word list take
their top and second levels from the list and English below. Everything is
drawn from random.Random(site id * 7919), so the same arguments always give
the same bytes.

Format (what the program's reader and quarn-sandbox read):

  <?xml version="1.0" encoding="utf-8"?>
  <Categories>
    <Site ID="77" ProductFinderSupport="true">
      <Category ID="353" Name="Antiquitäten &amp; Kunst">
        <Category ID="64540" Name="Antike Möbel" HasProductFinder="true">
          <Category ID="157119" Name="Stühle"/>
          ...

Sites are written in the order of the site menu; siblings are sorted by name
with the "Other" category last, as on eBay. Sites with attribute searches
(the US, UK and German sites) carry ProductFinderSupport="true" and mark a
few hundred categories with HasProductFinder="true".

Usage: gen_categories.py --out PATH [--vocabulary FILE] [--sites 77,0,...]
"""

import argparse
import json
import os
import random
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

# Sites whose categories offer eBay's attribute search form.
PRODUCT_FINDER_SITES = {0, 3, 77}
PRODUCT_FINDER_COUNT = (280, 360)

# Per size class: share of top-level areas kept, share of second-level areas
# kept, third-level children per node, chance that a third-level node gets
# children and how many, the same for the fourth level, chance of an "Other"
# child on levels 2 and 3.
SIZES = {
    "large":  dict(tops=1.0, subs=1.0, k3=(8, 13), p4=0.58, k4=(5, 10), p5=0.13, k5=(3, 6), other=0.8),
    "medium": dict(tops=0.9, subs=0.8, k3=(6, 10), p4=0.45, k4=(4, 8), p5=0.08, k5=(3, 5), other=0.6),
    "small":  dict(tops=0.8, subs=0.7, k3=(4, 8), p4=0.30, k4=(3, 6), p5=0.04, k5=(2, 4), other=0.4),
    "motors": dict(tops=1.0, subs=1.0, k3=(15, 30), p4=0.80, k4=(6, 12), p5=0.0, k5=(0, 0), other=0.5),
}

ID_RANGE = (1000, 199999)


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


def unique(names):
    seen, out = set(), []
    for n in names:
        if n not in seen:
            seen.add(n)
            out.append(n)
    return out


class SiteBuilder:
    def __init__(self, vocab, site_id, lang, size):
        self.vocab = vocab
        self.site_id = site_id
        self.lang = lang
        self.size = size
        self.p = SIZES[size]
        self.rng = random.Random(site_id * 7919)
        self.lang_index = vocab["languages"].index(lang)
        self.used_ids = set()

    # Words --------------------------------------------------------------

    def translated(self, names):
        """A name from a [en, de, fr, ...] list; English where the list has no word."""
        if self.lang_index < len(names) and names[self.lang_index]:
            return names[self.lang_index]
        return names[0]

    def deep(self, by_lang):
        """A word list below the second level: German for German sites, else English."""
        return by_lang["de"] if self.lang == "de" else by_lang["en"]

    def pool(self, top, level_key):
        name = top.get(level_key)
        if name is None:
            return []
        if name == "brands":
            return top["brands"]
        return self.deep(self.vocab["pools"][name])

    def other(self):
        return self.vocab["other"].get(self.lang, self.vocab["other"]["en"])

    def localise(self, name):
        # Swiss German writes no sharp s.
        return name.replace("ß", "ss") if self.site_id == 193 else name

    # Tree ---------------------------------------------------------------

    def pick(self, names, k_range, share=None):
        names = unique(names)
        if share is not None:
            k = max(1, round(len(names) * share * self.rng.uniform(0.85, 1.15)))
        else:
            k = self.rng.randint(*k_range)
        k = min(k, len(names))
        return self.rng.sample(names, k)

    def add_other(self, node, chance):
        if node.children and self.rng.random() < chance:
            name = self.other()
            if all(c.name != name for c in node.children):
                node.children.append(Node(name, node.depth + 1))

    def build(self):
        if self.size == "motors":
            return self.build_motors()
        tops = self.vocab["top"]
        if self.p["tops"] < 1.0:
            keep = set(self.pick([t["key"] for t in tops], None, self.p["tops"]))
            tops = [t for t in tops if t["key"] in keep]
        roots = []
        for top in tops:
            root = Node(self.translated(top["names"]), 1)
            root.finder = bool(top.get("finder"))
            subs = top["sub"]
            if self.p["subs"] < 1.0:
                subs = self.pick([tuple(s) for s in subs], None, self.p["subs"])
            names = unique(self.translated(list(s)) for s in subs)
            for name in names:
                sub = Node(name, 2)
                root.children.append(sub)
                self.grow_kinds(top, sub)
                self.add_other(sub, self.p["other"])
            self.add_other(root, self.p["other"] * 0.5)
            roots.append(root)
        return roots

    def grow_kinds(self, top, sub):
        for kind in self.pick(self.deep(top["kinds"]), self.p["k3"]):
            node = Node(kind, 3)
            sub.children.append(node)
            level4 = self.pool(top, "l4")
            if level4 and self.rng.random() < self.p["p4"]:
                for name in self.pick(level4, self.p["k4"]):
                    leaf = Node(name, 4)
                    node.children.append(leaf)
                    level5 = self.pool(top, "l5")
                    if level5 and self.rng.random() < self.p["p5"]:
                        for name5 in self.pick(level5, self.p["k5"]):
                            leaf.children.append(Node(name5, 5))
                self.add_other(node, self.p["other"] * 0.5)

    def build_motors(self):
        motors = self.vocab["motors"]
        parts = next(t for t in self.vocab["top"] if t["key"] == "auto")
        facets = self.vocab["pools"]["facets"]["en"]
        roots = []
        for top_name in motors["top"]:
            root = Node(top_name, 1)
            for make in self.pick(motors["kinds"], self.p["k3"]):
                node = Node(make, 2)
                root.children.append(node)
                if self.rng.random() < self.p["p4"]:
                    for kind in self.pick(parts["kinds"]["en"], self.p["k4"]):
                        child = Node(kind, 3)
                        node.children.append(child)
                        if self.rng.random() < 0.2:
                            for facet in self.pick(facets, (2, 4)):
                                child.children.append(Node(facet, 4))
            self.add_other(root, self.p["other"])
            roots.append(root)
        return roots

    # Finishing -----------------------------------------------------------

    def finish(self, roots):
        """Localises and sorts names, then numbers the categories in document order."""
        other = self.other()

        def walk(nodes):
            for n in nodes:
                n.name = self.localise(n.name)
            nodes.sort(key=lambda n: (n.name == other, sort_key(n.name)))
            for n in nodes:
                n.id = self.new_id()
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
            if not root.finder:
                continue
            for sub in root.children:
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
