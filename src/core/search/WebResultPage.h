#pragma once

#include <QByteArray>
#include <QString>

#include "core/app/Pcre.h"

struct TListingPage;

// Reads the result pages of a search that eBay answers with web pages (an
// attribute search): how many pages there are and the numbers of the listings
// on the page. Both patterns are the maker's server's. The page counter's
// first group holds the number of pages ("1.234" reads 1234); the text from
// the counter on is not searched for listings (it belongs to the page's
// foot: pager, "similar items"). The listing pattern names each number in the
// group "ItemId". Patterns are case-insensitive and "." matches line breaks.
class TWebResultReader {
 public:
  TWebResultReader() = default;
  TWebResultReader(const QString& pageCountPattern, const QString& itemNumberPattern);

  // Why the listing pattern cannot be used (does not compile, has no group
  // "ItemId"); empty when it can.
  const QString& ItemPatternProblem() const { return FItemProblem; }

  // Fills page.TotalPages (-1 without a counter) and page.ItemIDs (each
  // number once, in page order) from the body; bytes that are not UTF-8 are
  // read as replacement characters. A pattern that runs out of its match
  // budget finds nothing more.
  void Read(const QByteArray& body, TListingPage& page) const;

 private:
  TPcre FPageCount;
  TPcre FItemNumber;
  int FItemGroup = -1;
  QString FItemProblem;
};
