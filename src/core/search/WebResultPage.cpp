/*
 * Turns a fetched search result web page into a page count and a list of listing numbers, using
 * two PCRE patterns compiled once by the constructor. Read looks for the counter first and cuts
 * the text where the counter matched, so listings are searched only in the text before it. When
 * the listing pattern cannot be used, the constructor stores the reason in FItemProblem and leaves
 * FItemGroup negative, and Read then skips the listing search.
 */
#include "core/search/WebResultPage.h"

#include <QSet>

#include "core/shopping/ListingSource.h"

namespace {

constexpr unsigned kOptions =
    TPcre::TOption::Caseless | TPcre::TOption::DotAll | TPcre::TOption::Utf;

}  // namespace

TWebResultReader::TWebResultReader(const QString& pageCountPattern,
                                   const QString& itemNumberPattern) {
  if (!pageCountPattern.isEmpty() && !FPageCount.Compile(pageCountPattern.toUtf8(), kOptions))
    qWarning("The page counter pattern does not compile: %s", qPrintable(FPageCount.ErrorText()));
  if (itemNumberPattern.isEmpty()) {
    FItemProblem = QStringLiteral("item_number_from_list_fetch: -");
  } else if (!FItemNumber.Compile(itemNumberPattern.toUtf8(), kOptions)) {
    FItemProblem = QStringLiteral("item_number_from_list_fetch: ") + FItemNumber.ErrorText();
  } else {
    FItemGroup = FItemNumber.GroupNumber("ItemId");
    if (FItemGroup < 0) FItemProblem = QStringLiteral("item_number_from_list_fetch: (?P<ItemId>)");
  }
}

void TWebResultReader::Read(const QByteArray& body, TListingPage& page) const {
  // Valid UTF-8 whatever arrived: the patterns run in UTF mode.
  QByteArray text = QString::fromUtf8(body).toUtf8();
  page.TotalPages = -1;
  if (FPageCount.IsValid()) {
    if (const auto match = FPageCount.Match(text)) {
      QByteArray count =
          FPageCount.GroupCount() >= 1 ? TPcre::Group(text, *match, 1) : QByteArray();
      // Dots are thousands separators here: "1.234" becomes "1234" and reads as 1234.
      count.replace('.', "");
      bool ok = false;
      const int pages = count.trimmed().toInt(&ok);
      if (ok && pages >= 0) page.TotalPages = pages;
      // Cut at the counter's start, so the listing search below sees only the text before it.
      text.truncate(match->Start());
    }
  }
  if (FItemGroup < 0) return;
  // Seeded with the numbers already on the page, so a number found again is not added a second
  // time.
  QSet<QByteArray> seen(page.ItemIDs.begin(), page.ItemIDs.end());
  for (const TPcre::TMatch& match : FItemNumber.MatchAll(text)) {
    const QByteArray id = TPcre::Group(text, match, FItemGroup).trimmed();
    if (id.isEmpty() || seen.contains(id)) continue;
    seen.insert(id);
    page.ItemIDs << id;
  }
}
