/*
 * Adds every filter of a keyword search to the FindItemsAdvanced request document, and saves and
 * loads those filters in the stored "Data" form on top of the category search. Unset fields (-1,
 * empty, NotSet, no flag bits) are left out in both forms. The two forms differ. The request drops
 * a postal code that has neither a radius nor a distance sort, and writes DescriptionSearch as its
 * own element. The stored form keeps DescriptionSearch as an attribute of QueryKeywords and groups
 * the flags under one SearchFlags element. LoadData reads the stored form back.
 */
#include "core/shopping/AdvancedSearchRequest.h"

#include "core/dom/DomTools.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"

namespace {

// A stored integer; text that is not one means "not set".
qint32 StoredInt(TDomNode data, const char* path) {
  // A missing node gives -1 as well, so an absent field reads as not set.
  return GetNodeInt(data, path, -1);
}

}  // namespace

// The price is converted to double and formatted with the English (United States) locale without
// grouping: 1234.5 gives "1234.5", never "1,234.5".
QString TAdvancedSearchRequest::PriceText(TMoney price) const {
  // General number format: up to 15 significant digits, "." and no grouping.
  return FormatSettings.toString(Money::ToDouble(price), 'g', 15);
}

void TAdvancedSearchRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  // The base classes build the document and its root first; this method only appends the filter
  // elements to that root.
  TCategorySearchRequest::BuildRequest(document);
  TDomNode root = document->DocumentElement();
  if (!QueryKeywords.isEmpty()) root.AppendElement("QueryKeywords", QueryKeywords);
  if (BidCountMin >= 0) root.AppendElement("BidCountMin", QString::number(BidCountMin));
  if (BidCountMax >= 0) root.AppendElement("BidCountMax", QString::number(BidCountMax));
  if (ItemType != TItemType::NotSet)
    root.AppendElement("ItemType", TShoppingEnumTypeConverter::ToText(ItemType));
  // A postal code only means something with a radius or when sorting by distance.
  if (!PostalCode.isEmpty() && (MaxDistance >= 0 || ItemSort == TItemSort::Distance)) {
    root.AppendElement("PostalCode", QString::fromUtf8(PostalCode));
    if (MaxDistance >= 0) root.AppendElement("MaxDistance", QString::number(MaxDistance));
  }
  if (PriceMin >= 0) root.AppendElement("PriceMin", PriceText(PriceMin));
  if (PriceMax >= 0) root.AppendElement("PriceMax", PriceText(PriceMax));
  // Bits 1 to 15 each become one SearchFlag element, lowest ordinal first. For example,
  // SearchFlags 0b110 sends the flags with ordinals 1 and 2.
  for (int ordinal = 1; ordinal <= 15; ++ordinal)
    if ((SearchFlags >> ordinal) & 1u)
      root.AppendElement("SearchFlag",
                         TShoppingEnumTypeConverter::Text(TShoppingEnumKind::SearchFlag, ordinal));
  if (SellerBusinessType != TSellerBusinessType::NotSet)
    root.AppendElement("SellerBusinessType",
                       TShoppingEnumTypeConverter::ToText(SellerBusinessType));
  if (Condition != TItemCondition::NotSet)
    root.AppendElement("Condition", TShoppingEnumTypeConverter::ToText(Condition));
  // Only true is written; false is expressed by leaving the element out.
  if (DescriptionSearch) root.AppendElement("DescriptionSearch", QStringLiteral("true"));
  if (!ItemsAvailableTo.isEmpty())
    root.AppendElement("ItemsAvailableTo", QString::fromUtf8(ItemsAvailableTo));
  if (!ItemsLocatedIn.isEmpty())
    root.AppendElement("ItemsLocatedIn", QString::fromUtf8(ItemsLocatedIn));
}

void TAdvancedSearchRequest::Reset() {
  // Calls the base Reset first, then returns this class's filters to their "not set" values.
  TCategorySearchRequest::Reset();
  BidCountMin = -1;
  BidCountMax = -1;
  DescriptionSearch = false;
  ItemsAvailableTo.clear();
  ItemsLocatedIn.clear();
  ItemType = TItemType::NotSet;
  MaxDistance = -1;
  PostalCode.clear();
  PriceMin = -1;
  PriceMax = -1;
  QueryKeywords.clear();
  SearchFlags = 0;
  SellerBusinessType = TSellerBusinessType::NotSet;
}

std::unique_ptr<TXMLDocument> TAdvancedSearchRequest::SaveData() const {
  std::unique_ptr<TXMLDocument> document = TCategorySearchRequest::SaveData();
  TDomNode root = document->DocumentElement();
  root.SetAttribute("Type", SearchKindTypeName(Kind()));
  if (!QueryKeywords.isEmpty()) {
    TDomNode keywords = root.AppendElement("QueryKeywords", QueryKeywords);
    // DescriptionSearch is stored only as an attribute of QueryKeywords, so it is not saved when
    // there are no keywords.
    if (DescriptionSearch) keywords.SetAttribute("DescriptionSearch", QStringLiteral("true"));
  }
  if (BidCountMin >= 0) root.AppendElement("BidCountMin", QString::number(BidCountMin));
  if (BidCountMax >= 0) root.AppendElement("BidCountMax", QString::number(BidCountMax));
  if (ItemType != TItemType::NotSet)
    root.AppendElement("ItemType", TShoppingEnumTypeConverter::ToText(ItemType));
  if (!ItemsAvailableTo.isEmpty())
    root.AppendElement("ItemsAvailableTo", QString::fromUtf8(ItemsAvailableTo));
  if (!ItemsLocatedIn.isEmpty())
    root.AppendElement("ItemsLocatedIn", QString::fromUtf8(ItemsLocatedIn));
  if (MaxDistance >= 0) root.AppendElement("MaxDistance", QString::number(MaxDistance));
  // Unlike BuildRequest, the postal code is stored even without a radius or a distance sort.
  if (!PostalCode.isEmpty()) root.AppendElement("PostalCode", QString::fromUtf8(PostalCode));
  if (PriceMin >= 0) root.AppendElement("PriceMin", PriceText(PriceMin));
  if (PriceMax >= 0) root.AppendElement("PriceMax", PriceText(PriceMax));
  if (SearchFlags != 0) {
    TDomNode flags = root.AppendElement("SearchFlags");
    // Ordinals 0 to 15 are stored, all of them nested under the single SearchFlags element.
    for (int ordinal = 0; ordinal <= 15; ++ordinal)
      if ((SearchFlags >> ordinal) & 1u)
        flags.AppendElement(
            "SearchFlag", TShoppingEnumTypeConverter::Text(TShoppingEnumKind::SearchFlag, ordinal));
  }
  if (SellerBusinessType != TSellerBusinessType::NotSet)
    root.AppendElement("SellerBusinessType",
                       TShoppingEnumTypeConverter::ToText(SellerBusinessType));
  return document;
}

void TAdvancedSearchRequest::LoadData(TDomNode data) {
  TCategorySearchRequest::LoadData(data);
  if (const TDomNode n = data.SelectSingleNode("./QueryKeywords")) {
    QueryKeywords = n.Text();
    // Only ever sets the field to true; any other attribute value leaves it as it was.
    if (n.Attribute("DescriptionSearch") == QLatin1String("true")) DescriptionSearch = true;
  }
  // Missing or non-integer values give -1 (not set).
  BidCountMin = StoredInt(data, "./BidCountMin");
  BidCountMax = StoredInt(data, "./BidCountMax");
  MaxDistance = StoredInt(data, "./MaxDistance");
  if (const TDomNode n = data.SelectSingleNode("./ItemType"))
    ItemType = TShoppingEnumTypeConverter::FromText<TItemType>(n.Text());
  if (const TDomNode n = data.SelectSingleNode("./SellerBusinessType"))
    SellerBusinessType = TShoppingEnumTypeConverter::FromText<TSellerBusinessType>(n.Text());
  if (const TDomNode n = data.SelectSingleNode("./ItemsAvailableTo"))
    ItemsAvailableTo = n.Text().toUtf8();
  if (const TDomNode n = data.SelectSingleNode("./ItemsLocatedIn"))
    ItemsLocatedIn = n.Text().toUtf8();
  if (const TDomNode n = data.SelectSingleNode("./PostalCode")) PostalCode = n.Text().toUtf8();
  if (const TDomNode n = data.SelectSingleNode("./PriceMin")) Money::TryParse(n.Text(), PriceMin);
  if (const TDomNode n = data.SelectSingleNode("./PriceMax")) Money::TryParse(n.Text(), PriceMax);
  if (const TDomNode flags = data.SelectSingleNode("./SearchFlags")) {
    // Only SearchFlag children count; other elements under SearchFlags are skipped.
    for (TDomNode f = flags.FirstChildElement(); f; f = f.NextSiblingElement()) {
      if (!f.HasLocalName("SearchFlag")) continue;
      const int ordinal = int(TShoppingEnumTypeConverter::FromText<TSearchFlag>(f.Text()));
      // The bits are ORed in, so flags already set stay set. Ordinals above 15 do not fit the bit
      // set and are ignored.
      if (ordinal <= 15) SearchFlags |= TSearchFlags(1u << ordinal);
    }
  }
}
