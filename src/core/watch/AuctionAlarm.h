#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <optional>

// When a watched auction's alarm rises, and what its window counts down.
// The favourites tab asks every ten seconds (kTickMs) with its rows in list
// order; a number alarmed once stays alarmed for the session, so closing an
// alarm window never brings a second one for the same listing.
class TAlarmWatch {
 public:
  static constexpr int kTickMs = 10000;

  struct TSettings {
    bool Activate = true;
    int Minutes = 5;
  };
  struct TRow {
    QByteArray ItemID;
    QDateTime EndTime;  // invalid: not known
  };

  // Whole seconds from now to the end, the fraction dropped; 0 at or after
  // the end (and for an unknown end).
  static qint64 RemainingSeconds(const QDateTime& end, const QDateTime& now);

  // The numbers whose alarm rises at this tick (0 < remaining < minutes x 60,
  // not alarmed before), in row order; they are alarmed from now on.
  QList<QByteArray> Tick(const QList<TRow>& rows, const QDateTime& now, const TSettings& settings);
  bool IsAlarmed(const QByteArray& itemID) const { return FAlarmedIDs.contains(itemID); }
  void MarkAlarmed(const QByteArray& itemID) { FAlarmedIDs.insert(itemID); }
  const QSet<QByteArray>& AlarmedIDs() const { return FAlarmedIDs; }

  // The countdown of an alarm window: whole minutes and seconds left once
  // the whole days and hours are taken off (1 h 5 min 20 s shows 5 and 20);
  // nullopt once the auction is over (the window closes).
  struct TCountdown {
    int Minutes = 0;
    int Seconds = 0;
    bool operator==(const TCountdown&) const = default;
  };
  static std::optional<TCountdown> Countdown(const QDateTime& end, const QDateTime& now);

 private:
  QSet<QByteArray> FAlarmedIDs;
};

class TSimpleItem;

// The figures an alarm window shows of its listing: for an auction the price
// (in the price format, with the currency), the bids and the high bidder, for
// other listings "-"; the buy-it-now price when there is one, else "-".
struct TAlarmInfo {
  QString Price;
  QString Bids;
  QString BuyItNow;
  QString HighBidder;

  static TAlarmInfo Of(const TSimpleItem& item, const QString& priceFormat, const QLocale& locale);
  bool operator==(const TAlarmInfo&) const = default;
};

// Draws attention to a minimised alarm window once a second, until the first
// tick that finds it not minimised: from then on it never flashes again.
class TAlarmFlash {
 public:
  // True when the window's taskbar button is to flash now.
  bool Tick(bool minimized);
  bool Active() const { return FActive; }

 private:
  bool FActive = true;
};
