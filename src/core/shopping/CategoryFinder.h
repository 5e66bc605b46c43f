#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <vector>

#include "core/shopping/Categories.h"

// The category finder's query: words and quoted phrases, each a whole-word
// pattern matched without regard to case. "*" stands for any text and "?"
// for at most one character; a space inside a phrase matches any run of
// whitespace; other characters keep their regular-expression meaning. A
// category is found when one term matches its name and, for more than one
// term, every term matches its name path.
class TCategoryFinderQuery {
 public:
  // Splits and compiles the text; false (with Error()) when a term is not a
  // valid pattern. Blank text gives a query without terms.
  bool Parse(const QString& text);
  bool IsEmpty() const { return FTerms.isEmpty(); }
  const QString& Error() const { return FError; }
  // The patterns, in query order.
  QStringList Patterns() const;

  bool Accepts(const TCategory& category) const;
  // The site's categories the query accepts, in tree order.
  std::vector<TCategory> Find(TCategories& categories, int siteID) const;

 private:
  QList<QRegularExpression> FTerms;
  QString FError;
};
