/*
 * Turns the fields of one listing into the strings a result list shows, one cell at a time.
 * CellText picks a rule by column and hands off to the helpers. Prices go through PriceText or
 * ShippingText and then WithCurrency, so an empty amount stays empty and never gets a lone symbol.
 * Dates are measured against the caller's "now", words come from Lang, and numbers follow the
 * caller's locale and display settings.
 */
#include "core/search/ItemListTexts.h"

#include "core/app/FormatText.h"
#include "core/app/LanguageTable.h"
#include "core/app/QuarnLib.h"
#include "core/search/ItemListColumns.h"
#include "core/shopping/Currency.h"
#include "core/shopping/SimpleItem.h"

namespace {

// Every price, total and shipping text goes through here, as a double fed into the display's price
// format with the locale.
QString FormatPrice(TMoney value, const QLocale& locale, const TDisplaySettings& display) {
  return FormatText(display.PriceFormat, {Money::ToDouble(value)}, locale);
}

}  // namespace

QString TItemListTexts::Lang(const char* key) {
  return TranslateOrKey(QLatin1String(key));
}

// With count 12 the text is "(12 ", then the language word for ITEM, then ")". The same word is
// used for one item and for many.
QString TItemListTexts::GroupCountText(int count) {
  return QLatin1Char('(') + QString::number(count) + QLatin1Char(' ') + Lang("ITEM") +
         QLatin1Char(')');
}

QString TItemListTexts::PriceText(TMoney value, TMoney shipping, const QLocale& locale,
                                  const TDisplaySettings& display) {
  // Zero and negative amounts never get a total with shipping, whatever the setting.
  if (value <= 0) return Money::ToText(value);
  // Free or unknown shipping falls through to the plain price, so the same amount is not shown
  // twice.
  if (display.PriceWithShip && shipping > 0)
    return FormatPrice(value, locale, display) + QStringLiteral(" / ") +
           FormatPrice(value + shipping, locale, display);
  return FormatPrice(value, locale, display);
}

QString TItemListTexts::ShippingText(TMoney shipping, const QLocale& locale,
                                     const TDisplaySettings& display) {
  return shipping > 0 ? FormatPrice(shipping, locale, display) : QString();
}

QString TItemListTexts::WithCurrency(const QString& amount, TCurrencyCode currency,
                                     const TDisplaySettings& display) {
  // Cells without a price pass an empty amount, which comes back as is, so they stay blank instead
  // of showing only a symbol.
  if (amount.isEmpty()) return amount;
  const QString symbol = TCurrency::CurrencySymbol(currency);
  // A currency without a symbol (or an unknown one) gets no dangling blank.
  if (symbol.isEmpty()) return amount;
  // With ShowOnlyForeignCurrency set, only the euro sign is left off; every other symbol is still
  // appended.
  if (display.ShowOnlyForeignCurrency && symbol == QStringLiteral("€")) return amount;
  return amount + QLatin1Char(' ') + symbol;
}

QString TItemListTexts::TimeLeftText(const QDateTime& end, const QDateTime& now) {
  if (!end.isValid()) return QString();
  // Whether the listing has ended is decided on the real end time: taking the
  // days and hours off first would call a listing that ends in exactly two
  // days "ended".
  const qint64 secs = now.secsTo(end);
  if (secs <= 0) return Lang("ILC_LEFT_ITEM_END");
  // For secs = 183000: days = 2 (172800 s), hours = 10200 / 3600 = 2, minutes = 3000 / 60 = 50,
  // giving the language's text for 2, 2 and 50.
  const qint64 days = secs / 86400;
  const qint64 hours = (secs % 86400) / 3600;
  const qint64 minutes = (secs % 3600) / 60;
  const QString format = Lang("ILC_LEFT_ITEM");
  return FormatText(format, {days, hours, minutes});
}

QString TItemListTexts::MomentText(const QDateTime& when, const QDateTime& now, bool dayName,
                                   const QLocale& locale) {
  if (!when.isValid()) return QString();
  const QString time = when.toString(QStringLiteral("hh:mm"));
  const char* relative = nullptr;
  // Today, tomorrow and yesterday are checked against now in that order; only a moment on none of
  // those days gets the dated form.
  if (QuarnLib::SameDay(when, now))
    relative = "TODAY";
  else if (QuarnLib::SameDay(when, now.addDays(1)))
    relative = "TOMORROW";
  else if (QuarnLib::SameDay(when, now.addDays(-1)))
    relative = "YESTERDAY";
  if (relative) return Lang(relative) + QLatin1Char(' ') + time;
  QString text = when.toString(QStringLiteral("dd.MM ")) + time;
  // The day name is added only to the dated form, never to today, tomorrow or yesterday.
  if (dayName)
    text = locale.dayName(when.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + text;
  return text;
}

QString TItemListTexts::LocationText(const TSimpleItem& item) {
  // Each part gets its separator only when text already precedes it: postal code "80331", no
  // location and country "DE" give "80331 / DE".
  QString text = QString::fromUtf8(item.PostalCode);
  if (!item.Location.isEmpty()) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += item.Location;
  }
  if (!item.Country.isEmpty()) {
    if (!text.isEmpty()) text += QStringLiteral(" / ");
    text += item.Country;
  }
  return text;
}

QString TItemListTexts::HighBidderText(const TSimpleItem& item) {
  if (item.HighBidder.UserAnonymized) return QStringLiteral("- anonym -");
  return item.HighBidder.UserID;
}

QString TItemListTexts::StateText(const TSimpleItem& item) {
  switch (item.Condition) {
    case TItemCondition::New:
      return Lang("ITEM_STATE_NEW");
    case TItemCondition::Used:
      return Lang("ITEM_STATE_USED");
    // Any other condition, including an unset one, leaves the cell empty.
    default:
      return QString();
  }
}

QString TItemListTexts::CellText(const TSimpleItem& item, int column, const QDateTime& now,
                                 const QLocale& locale, const TDisplaySettings& display) {
  using C = TItemListColumns;
  switch (column) {
    case C::Number:
      return QString::fromLatin1(item.ItemID());
    case C::Title:
      return item.Title;
    case C::Bids:
      // Bid count and current price belong only to auctions; other listings leave both cells
      // empty.
      return item.IsAuction() ? QString::number(item.BidCount) : QString();
    case C::Price:
      if (!item.IsAuction()) return QString();
      return WithCurrency(PriceText(item.CurrentPrice, item.ShippingServiceCost, locale, display),
                          item.CurrencyID, display);
    case C::BuyItNow:
      if (!item.IsBuyItNow()) return QString();
      return WithCurrency(PriceText(item.BuyItNowPrice, item.ShippingServiceCost, locale, display),
                          item.CurrencyID, display);
    case C::Left:
      return TimeLeftText(item.EndTime, now);
    case C::Shipping:
      return WithCurrency(ShippingText(item.ShippingServiceCost, locale, display), item.CurrencyID,
                          display);
    case C::Seller:
      return item.Seller.UserID;
    case C::HighBidder:
      return HighBidderText(item);
    case C::End:
      // The end column follows the day-name setting; the listed column below never shows a day
      // name.
      return MomentText(item.EndTime, now, display.ShowDayName, locale);
    case C::Location:
      return LocationText(item);
    case C::State:
      return StateText(item);
    case C::Listed:
      return MomentText(item.StartTime, now, false, locale);
    default:  // Dest, LocationInfo, Picture, Category: no text
      return QString();
  }
}
