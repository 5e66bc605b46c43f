/*
 * Copies the display fields out of the program's configuration and names the setting keys that
 * belong to them. FromConfig and Shows cover the same six fields, so a new display field belongs
 * in both.
 */
#include "core/search/DisplaySettings.h"

#include "core/app/ConfigTable.h"
#include "core/app/Settings.h"

TDisplaySettings TDisplaySettings::FromConfig(const TConfigTable& config) {
  TDisplaySettings s;
  s.PriceFormat = config.PriceFormat;
  s.PriceWithShip = config.PriceWithShip;
  s.BoldLine = config.BoldLine;
  s.ShowDayName = config.ShowDayName;
  s.ShowOnlyForeignCurrency = config.ShowOnlyForeignCurrency;
  s.UseWordWrap = config.UseWordWrap;
  return s;
}

bool TDisplaySettings::Shows(TSettingKey key) {
  switch (key) {
    case TSettingKey::PriceFormat:
    case TSettingKey::PriceWithShip:
    case TSettingKey::BoldLine:
    case TSettingKey::ShowDayName:
    case TSettingKey::ShowOnlyForeignCurrency:
    case TSettingKey::UseWordWrap:
      return true;
    // Every other key, including any added later, is not a display setting.
    default:
      return false;
  }
}
