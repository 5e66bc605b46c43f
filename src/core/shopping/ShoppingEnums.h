/*
 * Declares the Shopping API enumerations as byte-sized ordinals, the bit-set types built from two
 * of them, and a trait that tells the converter which string table belongs to each enumeration
 * type. Every entry's position is its ordinal, so inserting or reordering entries shifts the
 * meaning of stored ordinals and bit positions and breaks the match with the converter's tables.
 * NotSet at ordinal 0 makes a value-initialised field read as unset.
 */
#pragma once

#include <QtGlobal>

// The Shopping API enumerations. Ordinal 0 of each means "not set" and has the
// empty text; the others keep eBay's code texts (see TShoppingEnumTypeConverter).

enum class TListingType : quint8 {
  NotSet,
  AdType,
  Auction,
  Chinese,
  Dutch,
  Express,
  FixedPriceItem,
  Half,
  LeadGeneration,
  Live,
  PersonalOffer,
  StoresFixedPrice,
  Unknown
};

// The twelve ordinals, 0 to 11, fit the 16-bit TSearchFlags set.
enum class TSearchFlag : quint8 {
  NotSet,
  Charity,
  DigitalDelivery,
  FreeShipping,
  Gallery,
  GermanMotorsSearchable,
  GetItFast,
  Gift,
  LocalSearch,
  Lot,
  NowAndNew,
  Picture
};

enum class TSellerBusinessType : quint8 { NotSet, Commercial, Private, Undefined };

enum class TItemSort : quint8 {
  NotSet,
  BestMatch,
  BestMatchCategoryGroup,
  BidCount,
  Country,
  CurrentBid,
  Distance,
  EndTime,
  PricePlusShipping,
  StartDate
};

enum class TSortOrder : quint8 { NotSet, Ascending, Descending };

enum class TItemCondition : quint8 { NotSet, New, Used };

enum class TItemType : quint8 {
  NotSet,
  AdFormat,
  AllFixedPriceItemTypes,
  AllItems,
  AllItemTypes,
  AuctionItemsOnly,
  ClassifiedItemsOnly,
  ExcludeStoreInventory,
  FixedPricedItem,
  FixedPriceExcludeStoreInventory,
  StoreInventoryOnly
};

enum class TListingStatus : quint8 { NotSet, Active, Completed, Ended };

// The 21 ordinals, 0 to 20, fit the 32-bit TPaymentMethods set; for example, PayPal is ordinal 18
// and sets bit 18.
enum class TPaymentMethod : quint8 {
  NotSet,
  AmEx,
  CashInPerson,
  CashOnPickup,
  CCAccepted,
  COD,
  Discover,
  ELV,
  LoanCheck,
  MOCC,
  MoneyXferAccepted,
  MoneyXferAcceptedInCheckout,
  // None is a payment code of its own and differs from NotSet.
  None,
  Other,
  OtherOnlinePayments,
  PaisaPayAccepted,
  PaisaPayEscrowEMI,
  PaymentSeeDescription,
  PayPal,
  PersonalCheck,
  VisaMC
};

enum class TCurrencyCode : quint8 {
  NotSet,
  AUD,
  CAD,
  CHF,
  EUR,
  GBP,
  HKD,
  INR,
  MYR,
  PHP,
  PLN,
  SEK,
  SGD,
  TWD,
  USD
};

enum class TFeedbackRatingStar : quint8 {
  NotSet,
  // None here is a rating code of its own, distinct from NotSet at 0.
  None,
  Yellow,
  Blue,
  Turquoise,
  Purple,
  Red,
  Green,
  YellowShooting,
  TurquoiseShooting,
  PurpleShooting,
  RedShooting
};

// What a refresh changed in a listing; the list raises only these three.
enum class TItemChangeKind : quint8 { Pictures = 0, Price = 3, Ended = 4 };

// Sets: bit n stands for ordinal n.
using TPaymentMethods = quint32;  // ordinals 0..31
using TSearchFlags = quint16;     // ordinals 0..15

// The enumerations the converter knows, one string table each.
enum class TShoppingEnumKind : quint8 {
  // Each entry names one of the converter's string tables; the trait specialisations below tie
  // each enumeration type to its entry.
  ListingType,
  SearchFlag,
  SellerBusinessType,
  ItemSort,
  SortOrder,
  ItemCondition,
  ItemType,
  ListingStatus,
  PaymentMethod,
  CurrencyCode,
  FeedbackRatingStar
};

// The primary template is declared but never defined, so asking for the kind of a type that has no
// specialisation fails at compile time.
template <typename E>
struct TShoppingEnumTraits;
// Each use specialises the trait for one type. For example,
// TShoppingEnumTraits<TCurrencyCode>::Kind is TShoppingEnumKind::CurrencyCode. The macro is
// undefined after its last use, so it does not leak into files that include this header.
#define QUARN_SHOPPING_ENUM_KIND(E, K)                              \
  template <>                                                       \
  struct TShoppingEnumTraits<E> {                                   \
    static constexpr TShoppingEnumKind Kind = TShoppingEnumKind::K; \
  };
QUARN_SHOPPING_ENUM_KIND(TListingType, ListingType)
QUARN_SHOPPING_ENUM_KIND(TSearchFlag, SearchFlag)
QUARN_SHOPPING_ENUM_KIND(TSellerBusinessType, SellerBusinessType)
QUARN_SHOPPING_ENUM_KIND(TItemSort, ItemSort)
QUARN_SHOPPING_ENUM_KIND(TSortOrder, SortOrder)
QUARN_SHOPPING_ENUM_KIND(TItemCondition, ItemCondition)
QUARN_SHOPPING_ENUM_KIND(TItemType, ItemType)
QUARN_SHOPPING_ENUM_KIND(TListingStatus, ListingStatus)
QUARN_SHOPPING_ENUM_KIND(TPaymentMethod, PaymentMethod)
QUARN_SHOPPING_ENUM_KIND(TCurrencyCode, CurrencyCode)
QUARN_SHOPPING_ENUM_KIND(TFeedbackRatingStar, FeedbackRatingStar)
#undef QUARN_SHOPPING_ENUM_KIND
