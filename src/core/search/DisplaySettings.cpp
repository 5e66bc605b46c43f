#include "core/search/DisplaySettings.h"

#include "core/app/ConfigTable.h"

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
