/*
 * Fills and combines listing records. LoadFromNode reads one Item element through a field reader,
 * and for most fields it keeps the old value when the element lacks that field, so a record can be
 * brought up to date from a partial answer. It throws EShopping on an unreadable bid count. Assign
 * copies the fields one by one, while MergeFrom takes only what the source has, treating zero,
 * empty and NotSet as absent. The item number always changes through SetItemID so that the owning
 * list hears of it, and Update asks that list to refresh the item.
 */
#include "core/shopping/SimpleItem.h"

#include <QSet>
#include <cmath>

#include "core/shopping/EShopping.h"
#include "core/shopping/ISODateTime.h"
#include "core/shopping/ItemElementReader.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"
#include "core/shopping/SimpleItemList.h"
#include "core/shopping/SiteList.h"

namespace {

// A price pair: the site's own amount, then eBay's converted one, each
// replacing the value only when it is a readable number. The currency of the
// first converted amount that names one becomes the listing's currency.
void ReadPrice(const TItemElementReader& reader, TItemField plain, TItemField converted,
               TMoney& price, TCurrencyCode& currency) {
  // Both amounts write to the same price, so the converted amount wins when both are present:
  // "12.50" followed by a converted "14.10" leaves 14.10. LoadFromNode reads BuyItNow before
  // CurrentPrice, so the currency of BuyItNow's converted amount takes precedence, and a record
  // that already has a currency keeps it on reload.
  if (const TDomNode n = reader.First(plain)) Money::TryParse(n.Text(), price);
  if (const TDomNode n = reader.First(converted)) {
    Money::TryParse(n.Text(), price);
    if (currency == TCurrencyCode::NotSet)
      currency = TShoppingEnumTypeConverter::FromText<TCurrencyCode>(n.Attribute("currencyID"));
  }
}

// EndTime and StartTime come in UTC and are kept in local time. A text whose
// time part is broken still yields its date (at local midnight).
void ReadDateTime(const TItemElementReader& reader, TItemField name, QDateTime& value) {
  const TDomNode n = reader.First(name);
  if (!n) return;
  const QString text = n.Text();
  if (text.isEmpty()) return;
  QDateTime parsed;
  // When TryParse fails but still leaves a valid value in parsed, only its date is kept. When
  // nothing valid comes out, the field becomes invalid instead of keeping its old value.
  if (ISODateTime::TryParse(text, parsed))
    value = ISODateTime::ToLocal(parsed);
  else if (parsed.isValid())
    value = QDateTime(parsed.date(), QTime(0, 0), Qt::LocalTime);
  else
    value = QDateTime();
}

void ReadText(const TItemElementReader& reader, TItemField name, QString& value) {
  if (const TDomNode n = reader.First(name)) value = n.Text();
}

void ReadNarrow(const TItemElementReader& reader, TItemField name, QByteArray& value) {
  if (const TDomNode n = reader.First(name)) value = n.Text().toUtf8();
}

// The current value serves as the default, so an absent field leaves the flag as it was, and only
// the text "true" changes it, to true.
void ReadFlag(const TItemElementReader& reader, TItemField name, bool& value) {
  value = reader.Bool(name, value);
}

}  // namespace

TSimpleItem::TSimpleItem() = default;

TSimpleItem::TSimpleItem(TSimpleItemList* owner) : Owner(owner) {}

TSimpleItem::~TSimpleItem() = default;

// Assigning the same number does nothing, so the owner hears only of real changes.
void TSimpleItem::SetItemID(const QByteArray& itemID) {
  if (itemID == FItemID) return;
  FItemID = itemID;
  if (Owner) Owner->ItemIDChanged(this);
}

void TSimpleItem::LoadFromNode(TDomNode item) {
  const TItemElementReader reader(item);

  ReadFlag(reader, TItemField::BestOfferEnabled, BestOfferEnabled);
  if (const TDomNode n = reader.First(TItemField::BidCount)) {
    bool ok = false;
    // Surrounding whitespace is allowed. The error message shows the first 40 characters of the
    // text and the previous item number, since ItemID is read further down. A negative count such
    // as "-3" is stored as 0.
    const int count = n.Text().trimmed().toInt(&ok);
    if (!ok)
      throw EShopping(
          QStringLiteral("'%1' ist kein gültiger Integerwert (BidCount des Artikels %2).")
              .arg(n.Text().left(40), QString::fromUtf8(FItemID)));
    BidCount = qMax(0, count);
  }
  ReadFlag(reader, TItemField::BuyItNowAvailable, BuyItNowAvailable);
  ReadPrice(reader, TItemField::BuyItNowPrice, TItemField::ConvertedBuyItNowPrice, BuyItNowPrice,
            CurrencyID);
  ReadText(reader, TItemField::Country, Country);
  ReadPrice(reader, TItemField::CurrentPrice, TItemField::ConvertedCurrentPrice, CurrentPrice,
            CurrencyID);
  ReadText(reader, TItemField::Description, Description);
  if (const TDomNode n = reader.First(TItemField::DistanceFromBuyer)) {
    bool ok = false;
    const double value = n.Text().trimmed().toDouble(&ok);
    // A text that does not parse or that gives an infinite number leaves the value alone, while
    // the unit is still taken from its attribute.
    if (ok && std::isfinite(value)) DistanceFromBuyer.Value = value;
    if (n.HasAttribute("unit")) DistanceFromBuyer.Unit = n.Attribute("unit");
  }
  ReadDateTime(reader, TItemField::EndTime, EndTime);
  ReadText(reader, TItemField::GalleryURL, GalleryURL);
  ReadFlag(reader, TItemField::GetItFast, GetItFast);
  ReadFlag(reader, TItemField::Gift, Gift);
  // Setting the number here can notify the owner in the middle of the load, before the remaining
  // fields are read.
  if (const TDomNode n = reader.First(TItemField::ItemID)) SetItemID(n.Text().toUtf8());

  {
    // The name-value lists of every ItemSpecifics element are gathered first, so the old list is
    // replaced only when the answer holds at least one entry.
    std::vector<TDomNode> entries;
    for (const TDomNode& specifics : reader.All(TItemField::ItemSpecifics)) {
      const std::vector<TDomNode> more =
          TItemElementReader(specifics).All(TItemField::NameValueList);
      entries.insert(entries.end(), more.begin(), more.end());
    }
    if (!entries.empty()) {
      ItemSpecifics.clear();
      for (const TDomNode& entry : entries) {
        // An entry is used only when its first child element is Name and its last is Value; any
        // other entry is skipped entirely.
        const TDomNode nameNode = entry.FirstChildElement();
        if (!nameNode.HasLocalName("Name")) continue;
        const TDomNode valueNode = entry.LastChildElement();
        if (!valueNode.HasLocalName("Value")) continue;
        const QString name = nameNode.Text();
        const QString value = valueNode.Text();
        // Condition tries the converter's text first, then neu and gebraucht in any case; any
        // other value leaves it NotSet. The entry is still stored, as "Condition=value", like
        // every other entry, for example "Farbe=rot".
        if (name == QLatin1String("Condition")) {
          Condition = TShoppingEnumTypeConverter::FromText<TItemCondition>(value);
          if (Condition == TItemCondition::NotSet) {
            const QString lower = value.toLower();
            if (lower == QLatin1String("neu"))
              Condition = TItemCondition::New;
            else if (lower == QLatin1String("gebraucht"))
              Condition = TItemCondition::Used;
          }
        }
        ItemSpecifics.append(name + QLatin1Char('=') + value);
      }
    }
  }

  if (const TDomNode n = reader.First(TItemField::ListingStatus))
    ListingStatus = TShoppingEnumTypeConverter::FromText<TListingStatus>(n.Text());
  if (const TDomNode n = reader.First(TItemField::ListingType))
    ListingType = TShoppingEnumTypeConverter::FromText<TListingType>(n.Text());
  ReadText(reader, TItemField::Location, Location);
  // Methods are added to the bits already set and never removed. For example, PayPal (ordinal 18)
  // adds bit 18, which is 0x40000. Ordinals above 31 do not fit the set and are skipped.
  for (const TDomNode& n : reader.All(TItemField::PaymentMethods)) {
    const int ordinal = int(TShoppingEnumTypeConverter::FromText<TPaymentMethod>(n.Text()));
    if (ordinal <= 31) PaymentMethods |= TPaymentMethods(1) << ordinal;
  }
  ReadFlag(reader, TItemField::PictureExists, PictureExists);

  // New addresses are appended after the known ones, in the answer's order. An address that
  // differs from a known one only in case, or that repeats within the answer, is dropped; for
  // example, "A.JPG" is dropped when "a.jpg" is known.
  const std::vector<TDomNode> pictures = reader.All(TItemField::PictureURL);
  if (!pictures.empty()) {
    // Addresses compare without regard to case; a set keeps thousands of them linear.
    QSet<QString> known;
    known.reserve(PictureURLs.size() + qsizetype(pictures.size()));
    for (const QString& url : std::as_const(PictureURLs))
      known.insert(url.toLower());
    for (const TDomNode& n : pictures) {
      const QString url = n.Text();
      const QString key = url.toLower();
      if (known.contains(key)) continue;
      known.insert(key);
      PictureURLs.append(url);
    }
  }

  ReadNarrow(reader, TItemField::PostalCode, PostalCode);
  ReadNarrow(reader, TItemField::PrimaryCategoryID, PrimaryCategoryID);
  ReadNarrow(reader, TItemField::SecondaryCategoryID, SecondaryCategoryID);
  // Each user is loaded from the first such element, and an absent element leaves the previous
  // user in place.
  if (const TDomNode n = reader.First(TItemField::Seller)) Seller.LoadFromNode(n);
  if (const TDomNode n = reader.First(TItemField::HighBidder)) HighBidder.LoadFromNode(n);
  // The first summary that has a ShippingServiceCost decides, even when its amount does not parse,
  // and later summaries are ignored.
  for (const TDomNode& summary : reader.All(TItemField::ShippingCostSummary)) {
    if (const TDomNode n = TItemElementReader(summary).First(TItemField::ShippingServiceCost)) {
      Money::TryParse(n.Text(), ShippingServiceCost);
      break;
    }
  }

  // An absent "Site" looks up the current site's name, so the site stays; an
  // unknown text leaves the listing without site.
  const QString siteText = reader.Text(TItemField::Site, Site ? Site->Name : QStringLiteral("nil"));
  Site = SiteList().FindByName(siteText);

  ReadDateTime(reader, TItemField::StartTime, StartTime);
  ReadText(reader, TItemField::Subtitle, Subtitle);
  ReadText(reader, TItemField::Title, Title);
  ReadText(reader, TItemField::ViewItemURLForNaturalSearch, ViewItemURLForNaturalSearch);

  // eBay reports the price of a fixed-price listing as its current price.
  if (CurrentPrice > 0 &&
      (ListingType == TListingType::Express || ListingType == TListingType::FixedPriceItem ||
       ListingType == TListingType::StoresFixedPrice)) {
    // This runs after both prices are read, so a fixed-price listing whose current price is 20
    // ends with BuyItNowPrice 20 and CurrentPrice 0, overriding any BuyItNowPrice from the
    // element.
    BuyItNowPrice = CurrentPrice;
    CurrentPrice = 0;
  }
}

// Owner is not copied, so the target stays in its own list, and the item number goes through
// SetItemID so that this list is told of the change.
void TSimpleItem::Assign(const TSimpleItem& source) {
  if (&source == this) return;
  PageNumber = source.PageNumber;
  PagePosition = source.PagePosition;
  BestOfferEnabled = source.BestOfferEnabled;
  BidCount = source.BidCount;
  BuyItNowAvailable = source.BuyItNowAvailable;
  BuyItNowPrice = source.BuyItNowPrice;
  Country = source.Country;
  CurrentPrice = source.CurrentPrice;
  Description = source.Description;
  DistanceFromBuyer = source.DistanceFromBuyer;
  EndTime = source.EndTime;
  GalleryURL = source.GalleryURL;
  HighBidder = source.HighBidder;
  GetItFast = source.GetItFast;
  Gift = source.Gift;
  SetItemID(source.FItemID);
  ItemSpecifics = source.ItemSpecifics;
  ListingStatus = source.ListingStatus;
  ListingType = source.ListingType;
  Location = source.Location;
  PaymentMethods = source.PaymentMethods;
  PictureExists = source.PictureExists;
  PostalCode = source.PostalCode;
  PrimaryCategoryID = source.PrimaryCategoryID;
  SecondaryCategoryID = source.SecondaryCategoryID;
  Seller = source.Seller;
  ShippingServiceCost = source.ShippingServiceCost;
  Site = source.Site;
  StartTime = source.StartTime;
  Subtitle = source.Subtitle;
  Title = source.Title;
  ViewItemURLForNaturalSearch = source.ViewItemURLForNaturalSearch;
  CurrencyID = source.CurrencyID;
  PictureURLs = source.PictureURLs;
}

// The four flags, PictureExists and the item number are always taken, even when false or empty.
// Every other field is taken only when the source has a value for it: a nonzero count, a positive
// amount, a valid time, non-empty text or a non-empty list, a set enumeration, or a user with an
// ID. For example, a source with an empty Title and a CurrentPrice of 5 keeps this record's title
// and takes the 5.
void TSimpleItem::MergeFrom(const TSimpleItem& source) {
  if (&source == this) return;
  BestOfferEnabled = source.BestOfferEnabled;
  BuyItNowAvailable = source.BuyItNowAvailable;
  GetItFast = source.GetItFast;
  Gift = source.Gift;
  SetItemID(source.FItemID);
  PictureExists = source.PictureExists;

  // A bid count of 0 in the source counts as unknown, so a merge never lowers a count to zero.
  if (source.BidCount != 0) BidCount = source.BidCount;
  if (source.ListingStatus != TListingStatus::NotSet) ListingStatus = source.ListingStatus;
  if (source.ListingType != TListingType::NotSet) ListingType = source.ListingType;
  if (source.CurrencyID != TCurrencyCode::NotSet) CurrencyID = source.CurrencyID;

  if (source.BuyItNowPrice > 0) BuyItNowPrice = source.BuyItNowPrice;
  if (source.CurrentPrice > 0) CurrentPrice = source.CurrentPrice;
  if (source.ShippingServiceCost > 0) ShippingServiceCost = source.ShippingServiceCost;
  if (source.EndTime.isValid()) EndTime = source.EndTime;
  if (source.StartTime.isValid()) StartTime = source.StartTime;
  if (source.PageNumber > 0) PageNumber = source.PageNumber;
  if (source.PagePosition > 0) PagePosition = source.PagePosition;
  // The value and the unit move together, and only when the source's distance is positive.
  if (source.DistanceFromBuyer.Value > 0) DistanceFromBuyer = source.DistanceFromBuyer;

  auto takeText = [](QString& own, const QString& other) {
    if (!other.isEmpty()) own = other;
  };
  auto takeNarrow = [](QByteArray& own, const QByteArray& other) {
    if (!other.isEmpty()) own = other;
  };
  takeText(Country, source.Country);
  takeText(Description, source.Description);
  takeText(GalleryURL, source.GalleryURL);
  takeText(Location, source.Location);
  takeNarrow(PostalCode, source.PostalCode);
  takeNarrow(PrimaryCategoryID, source.PrimaryCategoryID);
  takeNarrow(SecondaryCategoryID, source.SecondaryCategoryID);
  takeText(Subtitle, source.Subtitle);
  takeText(Title, source.Title);
  takeText(ViewItemURLForNaturalSearch, source.ViewItemURLForNaturalSearch);
  // Here the whole set is replaced, whereas LoadFromNode only adds bits.
  if (source.PaymentMethods != 0) PaymentMethods = source.PaymentMethods;

  if (!source.Seller.UserID.isEmpty()) Seller = source.Seller;
  if (!source.HighBidder.UserID.isEmpty()) HighBidder = source.HighBidder;
  if (!source.ItemSpecifics.isEmpty()) ItemSpecifics = source.ItemSpecifics;
  if (!source.PictureURLs.isEmpty()) PictureURLs = source.PictureURLs;
  if (source.Site) Site = source.Site;
}

bool TSimpleItem::IsAuction() const {
  return ListingType == TListingType::Auction || ListingType == TListingType::Chinese ||
         ListingType == TListingType::Dutch || ListingType == TListingType::Live;
}

// Fixed-price types count as Buy It Now even when BuyItNowAvailable is false, and an auction that
// offers it is both an auction and Buy It Now.
bool TSimpleItem::IsBuyItNow() const {
  return BuyItNowAvailable || ListingType == TListingType::Express ||
         ListingType == TListingType::FixedPriceItem ||
         ListingType == TListingType::StoresFixedPrice;
}

bool TSimpleItem::HasPicture() const {
  return PictureExists || !PictureURLs.isEmpty();
}

bool TSimpleItem::HasPaymentMethod(TPaymentMethod method) const {
  // Methods above ordinal 31 report false instead of shifting past the width of the set.
  return int(method) <= 31 && (PaymentMethods >> int(method)) & 1u;
}

// Throws when the item has no owner. The begin and end calls stay paired: when ItemItemize throws,
// ItemItemizeEnd runs before the exception is rethrown.
void TSimpleItem::Update() {
  TSimpleItemList* owner = Owner.data();
  if (!owner)
    throw EShopping(QStringLiteral(
        "Die Prozedur TSimpleItem.Update; kann nur ausgeführt werden, wenn der Artikel einer "
        "TSimpleItemList zugeordnet wurde."));
  owner->ItemItemizeBegin(nullptr);
  try {
    owner->ItemItemize(FItemID);
  } catch (...) {
    owner->ItemItemizeEnd();
    throw;
  }
  owner->ItemItemizeEnd();
}
