#pragma once

#include <QString>

struct TConfigTable;
enum class TSettingKey;

// How a result list shows its listings: the user's display settings, handed
// to the list model and its texts instead of being read from the program's
// configuration, so each list (and each test) can have its own.
struct TDisplaySettings {
  QString PriceFormat = QStringLiteral("%.2n");  // printf-style, one number
  bool PriceWithShip = true;             // prices also show price plus shipping, and sort by it
  bool BoldLine = false;                 // every cell bold, not only the title of new listings
  bool ShowDayName = true;               // end times carry the short day name
  bool ShowOnlyForeignCurrency = false;  // no euro sign after euro amounts
  bool UseWordWrap = false;              // long titles wrap in taller rows

  // The settings of the program's configuration.
  static TDisplaySettings FromConfig(const TConfigTable& config);
  // Whether the setting is one of those above.
  static bool Shows(TSettingKey key);

  bool operator==(const TDisplaySettings&) const = default;
};
