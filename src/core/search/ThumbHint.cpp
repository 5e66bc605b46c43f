/*
 * Builds the text content of a gallery thumbnail's hint from one listing, taking prices and
 * shipping from the list's cell texts so that the hint matches the columns.
 */
#include "core/search/ThumbHint.h"

#include "core/app/FormatText.h"
#include "core/search/CategoryLookup.h"
#include "core/search/ItemListColumns.h"
#include "core/search/ItemListTexts.h"
#include "core/shopping/SimpleItem.h"

namespace {

using C = TItemListColumns;

// A translated caption followed by a colon.
QString Label(const char* key) {
  return TItemListTexts::Lang(key) + QLatin1Char(':');
}

}  // namespace

TThumbHintContent TThumbHintContent::Build(const TSimpleItem& item, int siteID,
                                           const QDateTime& now, const QLocale& locale,
                                           const TDisplaySettings& display,
                                           const TCategoryLookup& categories) {
  TThumbHintContent hint;
  // FormatPath gives no value for an unknown category, which leaves the path empty.
  if (!item.PrimaryCategoryID.isEmpty())
    hint.CategoryPath = categories.FormatPath(siteID, item.PrimaryCategoryID, QString(), 0, true)
                            .value_or(QString());
  hint.Title = item.Title;
  const auto cell = [&](int column) {
    return TItemListTexts::CellText(item, column, now, locale, display);
  };
  // The shipping-inclusive captions are chosen only when the display adds shipping and the listing
  // has a shipping cost above 0.
  const bool withShip = display.PriceWithShip && item.ShippingServiceCost > 0;
  const auto add = [&hint](const QString& label, const QString& value) {
    if (!value.isEmpty()) hint.Rows.append({label, value});
  };
  // The price row exists only when there is a price, and it adds the bid count and its caption in
  // brackets after the price.
  if (const QString price = cell(C::Price); !price.isEmpty())
    add(Label(withShip ? "ILC_PRICE_WITH_SHIP_CAPTION" : "ILC_PRICE_CAPTION"),
        QStringLiteral("%1 (%2 %3)")
            .arg(price)
            .arg(item.BidCount)
            .arg(TItemListTexts::Lang("ILC_BIDS_CAPTION")));
  add(Label(withShip ? "ILC_BIN_WITH_SHIP_CAPTION" : "ILC_BIN_CAPTION"), cell(C::BuyItNow));
  add(Label("ILC_STATE_CAPTION"), TItemListTexts::StateText(item));
  add(Label("ILC_SHIP_CAPTION"), cell(C::Shipping));
  const QString leftLabel = Label("ILC_LEFT_CAPTION");
  add(leftLabel, item.EndTime.isValid() ? TItemListTexts::TimeLeftText(item.EndTime, now)
                                        : TItemListTexts::Lang("ILC_LEFT_ITEM_UNKNOWN"));
  // MeasureRows is copied after every row has been added, so it holds the same rows; only the
  // time-left value is then swapped for the widest one.
  hint.MeasureRows = hint.Rows;
  for (TRow& row : hint.MeasureRows)
    if (row.Label == leftLabel)
      row.Value = FormatText(TItemListTexts::Lang("ILC_LEFT_ITEM"), {30, 23, 25});
  return hint;
}
