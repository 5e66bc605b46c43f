/*
 * Decides when watched auctions raise their alarm, what an alarm window counts down and shows, and
 * when its taskbar button flashes. TAlarmWatch keeps its alarmed numbers across Tick calls, so
 * each number is returned at most once per watch object. Countdown and TAlarmInfo::Of keep no
 * state, and TAlarmFlash holds one flag that turns off for good.
 */
#include "core/watch/AuctionAlarm.h"

#include "core/app/FormatText.h"
#include "core/shopping/Currency.h"
#include "core/shopping/SimpleItem.h"

qint64 TAlarmWatch::RemainingSeconds(const QDateTime& end, const QDateTime& now) {
  if (!end.isValid() || !now.isValid()) return 0;
  const qint64 ms = now.msecsTo(end);
  // Integer division drops the fraction: 59999 ms left gives 59.
  return ms <= 0 ? 0 : ms / 1000;
}

QList<QByteArray> TAlarmWatch::Tick(const QList<TRow>& rows, const QDateTime& now,
                                    const TSettings& settings) {
  QList<QByteArray> due;
  if (!settings.Activate) return due;
  // With 5 minutes the window is 300 s. The comparison is strict, so a row with 300 s left is not
  // yet due and one with 299 s is.
  const qint64 window = qint64(settings.Minutes) * 60;
  for (const TRow& row : rows) {
    const qint64 left = RemainingSeconds(row.EndTime, now);
    if (left > 0 && left < window && !FAlarmedIDs.contains(row.ItemID)) {
      FAlarmedIDs.insert(row.ItemID);
      due << row.ItemID;
    }
  }
  return due;
}

std::optional<TAlarmWatch::TCountdown> TAlarmWatch::Countdown(const QDateTime& end,
                                                              const QDateTime& now) {
  if (!end.isValid() || !now.isValid() || now >= end) return std::nullopt;
  const qint64 secs = now.secsTo(end);
  // Hours and days drop out: 3920 s leaves 320 s, shown as 5 and 20.
  const qint64 belowHour = secs % 3600;
  return TCountdown{int(belowHour / 60), int(belowHour % 60)};
}

bool TAlarmFlash::Tick(bool minimized) {
  if (!FActive) return false;
  if (!minimized) {
    FActive = false;
    return false;
  }
  return true;
}

TAlarmInfo TAlarmInfo::Of(const TSimpleItem& item, const QString& priceFormat,
                          const QLocale& locale) {
  const auto amount = [&](TMoney value) {
    QString text = FormatText(priceFormat, {Money::ToDouble(value)}, locale);
    const QString currency = TCurrency::CurrencySymbol(item.CurrencyID);
    if (!currency.isEmpty()) text += QLatin1Char(' ') + currency;
    return text;
  };
  const QString none = QStringLiteral("-");
  TAlarmInfo info{none, none, none, none};
  if (item.IsAuction()) {
    info.Price = amount(item.CurrentPrice);
    info.Bids = QString::number(item.BidCount);
    info.HighBidder = item.HighBidder.UserID;
  }
  if (item.BuyItNowPrice > 0) info.BuyItNow = amount(item.BuyItNowPrice);
  return info;
}
