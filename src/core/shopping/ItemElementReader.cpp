/*
 * Sorts the child elements of one API element into fields in a single walk, so later lookups by
 * field are array reads. The constructor records, per field, the first child in the API namespace
 * with that field's name and how many such children there are. All() then walks siblings from that
 * first child until it has the counted number, and Text() and Bool() read the first child with a
 * caller's fallback. A field's number is its position in the name table, so the table must follow
 * the order of TItemField.
 */
#include "core/shopping/ItemElementReader.h"

#include <QByteArray>
#include <QHash>
#include <cstring>

#include "core/dom/DomTools.h"

namespace {

// Indexed by TItemField ordinal; the assertion below only checks that the counts are equal, so the
// order of names must be kept in step with the enum.
const char* const kFieldNames[] = {"BestOfferEnabled",
                                   "BidCount",
                                   "BuyItNowAvailable",
                                   "BuyItNowPrice",
                                   "ConvertedBuyItNowPrice",
                                   "Country",
                                   "CurrentPrice",
                                   "ConvertedCurrentPrice",
                                   "Description",
                                   "DistanceFromBuyer",
                                   "EndTime",
                                   "GalleryURL",
                                   "GetItFast",
                                   "Gift",
                                   "ItemID",
                                   "ItemSpecifics",
                                   "NameValueList",
                                   "ListingStatus",
                                   "ListingType",
                                   "Location",
                                   "PaymentMethods",
                                   "PictureExists",
                                   "PictureURL",
                                   "PostalCode",
                                   "PrimaryCategoryID",
                                   "SecondaryCategoryID",
                                   "Seller",
                                   "HighBidder",
                                   "ShippingCostSummary",
                                   "ShippingServiceCost",
                                   "Site",
                                   "StartTime",
                                   "Subtitle",
                                   "Title",
                                   "ViewItemURLForNaturalSearch",
                                   "FeedbackRatingStar",
                                   "FeedbackScore",
                                   "UserID",
                                   "UserAnonymized"};
static_assert(sizeof(kFieldNames) / sizeof(kFieldNames[0]) == size_t(TItemField::Count));

// Maps a local element name to its field ordinal, or -1 for a name outside the table. The table is
// built once, on the first call, giving each name its position. The lookup wraps name without
// copying it, so name must be NUL-terminated and stay valid for the call.
int FieldOf(const char* name) {
  static const QHash<QByteArray, int> table = [] {
    QHash<QByteArray, int> t;
    int field = 0;
    for (const char* n : kFieldNames)
      t.insert(QByteArray(n), field++);
    return t;
  }();
  return table.value(QByteArray::fromRawData(name, qsizetype(std::strlen(name))), -1);
}

}  // namespace

// Any value from Count upwards gives an empty name.
const char* TItemElementReader::Name(TItemField field) {
  return field < TItemField::Count ? kFieldNames[size_t(field)] : "";
}

// Only element children in the eBay namespace with a known name count. A field that occurs three
// times ends with a count of 3 and FFirst pointing at the first of them, which is what
// "./ebay:Field" selects.
TItemElementReader::TItemElementReader(TDomNode element) {
  for (TDomNode child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (!child.IsInNamespace(kEBayNamespace)) continue;
    const int field = FieldOf(child.LocalNameRaw());
    if (field < 0) continue;
    if (FCount[size_t(field)]++ == 0) FFirst[size_t(field)] = child;
  }
}

// Starts at the recorded first match rather than at the parent's first child, and stops once count
// matches are found, so siblings after the last match are never visited. Each sibling is checked
// again by namespace and name, because other elements lie between the matches.
std::vector<TDomNode> TItemElementReader::All(TItemField field) const {
  std::vector<TDomNode> found;
  const size_t count = FCount[size_t(field)];
  if (count == 0) return found;
  found.reserve(count);
  const char* name = Name(field);
  for (TDomNode child = FFirst[size_t(field)]; child && found.size() < count;
       child = child.NextSiblingElement())
    if (child.IsInNamespace(kEBayNamespace) && child.HasLocalName(name)) found.push_back(child);
  return found;
}

QString TItemElementReader::Text(TItemField field, const QString& def) const {
  const TDomNode node = First(field);
  return node ? node.Text() : def;
}

// Only the text "true" changes the result, and only to true. Any other text, such as "false" or
// "1", yields def, so with def true a "false" still gives true.
bool TItemElementReader::Bool(TItemField field, bool def) const {
  const TDomNode node = First(field);
  if (node && node.Text().trimmed().toLower() == QLatin1String("true")) return true;
  return def;
}
