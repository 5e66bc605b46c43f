#!/usr/bin/env python3
"""Writes CountryList.xml from the ISO 3166-1 tables of the Debian iso-codes package.

Every country of the package becomes one "Country" element below the root
"Countries", ordered by the alpha-2 code:

  <Country>
    <Name xml:lang="de">Deutschland</Name>
    <Name xml:lang="en">Germany</Name>
    <Code Type="ISO3166Alpha2">DE</Code>
    <Code Type="ISO3166Alpha3">DEU</Code>
    <Code Type="ISO3166Numeric">276</Code>
    <eBay-SiteID>77</eBay-SiteID>
  </Country>

The program finds a country's name with ./Name[@xml:lang="<language>"] and its
codes with ./Code[@Type="<type>"]; "eBay-SiteID" is written only for the
countries that have an eBay site. The names are the short (common) names where
the package has one ("Taiwan", "South Korea", "Bolivia"), otherwise its names.
No population is written: the package has no population figures.

Usage: gen_countries.py --out PATH [--iso-codes DIR] [--locale-dir DIR]
"""

import argparse
import gettext
import json
import os
import sys
from xml.sax.saxutils import escape

# The eBay site of a country (ISO alpha-2). Belgium, Canada and the USA have
# two sites each; the country points at the first of them in the site menu
# (Dutch Belgium, English Canada, the US site rather than eBay Motors).
EBAY_SITES = {
    "AU": 15, "AT": 16, "BE": 123, "CA": 2, "CN": 223, "FR": 71, "DE": 77,
    "HK": 201, "IN": 203, "IE": 205, "IT": 101, "MY": 207, "NL": 146,
    "PH": 211, "PL": 212, "SG": 216, "ES": 186, "SE": 218, "CH": 193,
    "TW": 196, "GB": 3, "US": 0,
}


def load_countries(iso_dir):
    with open(os.path.join(iso_dir, "iso_3166-1.json"), encoding="utf-8") as f:
        return json.load(f)["3166-1"]


def load_translation(locale_dir, lang):
    path = os.path.join(locale_dir, lang, "LC_MESSAGES", "iso_3166-1.mo")
    with open(path, "rb") as f:
        return gettext.GNUTranslations(f)


def render(countries, german):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<Countries>"]
    for c in sorted(countries, key=lambda c: c["alpha_2"]):
        english = c.get("common_name", c["name"])
        # A common name without its own translation falls back to the
        # translation of the full name.
        if english in german._catalog or "common_name" not in c:
            de = german.gettext(english)
        else:
            de = german.gettext(c["name"])
        lines.append("  <Country>")
        lines.append('    <Name xml:lang="de">%s</Name>' % escape(de))
        lines.append('    <Name xml:lang="en">%s</Name>' % escape(english))
        lines.append('    <Code Type="ISO3166Alpha2">%s</Code>' % c["alpha_2"])
        lines.append('    <Code Type="ISO3166Alpha3">%s</Code>' % c["alpha_3"])
        lines.append('    <Code Type="ISO3166Numeric">%s</Code>' % c["numeric"])
        site = EBAY_SITES.get(c["alpha_2"])
        if site is not None:
            lines.append("    <eBay-SiteID>%d</eBay-SiteID>" % site)
        lines.append("  </Country>")
    lines.append("</Countries>")
    return "\n".join(lines) + "\n"


def main(argv=None):
    ap = argparse.ArgumentParser(description="Write CountryList.xml from iso-codes.")
    ap.add_argument("--out", required=True, help="file to write")
    ap.add_argument("--iso-codes", default="/usr/share/iso-codes/json")
    ap.add_argument("--locale-dir", default="/usr/share/locale")
    args = ap.parse_args(argv)
    countries = load_countries(args.iso_codes)
    missing = set(EBAY_SITES) - {c["alpha_2"] for c in countries}
    if missing:
        sys.exit("iso-codes lacks the countries " + ", ".join(sorted(missing)))
    text = render(countries, load_translation(args.locale_dir, "de"))
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("%s: %d countries, %d with an eBay site" % (args.out, len(countries), len(EBAY_SITES)))


if __name__ == "__main__":
    main()
