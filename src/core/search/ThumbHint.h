#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include "core/search/DisplaySettings.h"

class TCategoryLookup;
class TSimpleItem;

// What the hint beside a gallery thumbnail tells of its listing: the
// category path (leaf first), the title, and rows of a label and a value
// (price with bids, buy-it-now price, condition, shipping, time left), each
// row only when it has a value. The window layer paints it.
struct TThumbHintContent {
  struct TRow {
    QString Label;
    QString Value;
    bool operator==(const TRow&) const = default;
  };

  QString CategoryPath;  // empty: the category is not known
  QString Title;
  QList<TRow> Rows;
  // The same rows with the widest time left ("30 d 23 h 25 m"): the hint is
  // measured with these, so it keeps its size while the time runs.
  QList<TRow> MeasureRows;

  static TThumbHintContent Build(const TSimpleItem& item, int siteID, const QDateTime& now,
                                 const QLocale& locale, const TDisplaySettings& display,
                                 const TCategoryLookup& categories);
};
