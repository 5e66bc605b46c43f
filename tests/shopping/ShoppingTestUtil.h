/*
 * Helpers for the shopping tests. They load fixture files from the source tree and build Shopping
 * API style XML answers for the fake server to return. SearchAnswer numbers its listings so that
 * an ID follows from its page and position, which lets tests tell where a listing came from.
 * ItemsAnswer wraps given item XML in a GetMultipleItems answer, and TItems parses such an answer
 * and hands its Item nodes to code under test.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include "core/dom/DomTools.h"
#include "core/dom/XMLDocument.h"

namespace ShoppingTest {

// QUARN_SOURCE_DIR must be a string literal macro defined by the build, since it is joined to the
// folder at compile time.
inline QString FixturePath(const char* name) {
  return QStringLiteral(QUARN_SOURCE_DIR "/tests/data/shopping/") + QLatin1String(name);
}

inline QByteArray Fixture(const char* name) {
  QFile f(FixturePath(name));
  // A missing or unreadable fixture gives an empty array rather than an error here, so the test
  // fails later, on the content.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A GetMultipleItems answer holding the given Item elements' inner XML.
inline QByteArray ItemsAnswer(std::initializer_list<QByteArray> items) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<GetMultipleItemsResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
      "<Ack>Success</Ack>";
  for (const QByteArray& item : items)
    xml += "<Item>" + item + "</Item>";
  return xml + "</GetMultipleItemsResponse>";
}

// Keeps a parsed answer alive and hands out its Item elements.
struct TItems {
  explicit TItems(const QByteArray& xml) : Doc(std::make_unique<TXMLDocument>()) {
    // Loaded records whether parsing succeeded, and Item() does not check it.
    Loaded = Doc->LoadXMLBytes(xml);
  }
  TDomNode Item(int i = 0) const {
    // The nodes are selected again on every call. An index past the last Item gives an empty
    // TDomNode.
    const auto nodes = Doc->SelectNodes("//ebay:Item");
    return i < int(nodes.size()) ? nodes[size_t(i)] : TDomNode();
  }
  std::unique_ptr<TXMLDocument> Doc;
  bool Loaded = false;
};

// A FindItemsAdvanced answer with count generated listings on the given page.
inline QByteArray SearchAnswer(int count, int page, int totalPages, int firstID = 1000) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<FindItemsAdvancedResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
      "<Ack>Success</Ack><SearchResult><ItemArray>";
  for (int i = 0; i < count; ++i) {
    // IDs run on across pages. With count 4 and firstID 1000, page 3 starts at 1000 + 2*4 = 1008.
    const QByteArray id = QByteArray::number(firstID + (page - 1) * count + i);
    xml += "<Item><ItemID>" + id + "</ItemID><Title>Listing " + id +
           "</Title><ListingType>Chinese</ListingType><BidCount>" + QByteArray::number(i % 7) +
           "</BidCount><ConvertedCurrentPrice currencyID=\"USD\">" + QByteArray::number(i + 1) +
           ".5</ConvertedCurrentPrice><EndTime>2009-07-23T09:26:21.000Z</EndTime>"
           "<ListingStatus>Active</ListingStatus></Item>";
  }
  // TotalItems is totalPages * count, as if every page were full.
  xml += "</ItemArray></SearchResult><PageNumber>" + QByteArray::number(page) +
         "</PageNumber><TotalPages>" + QByteArray::number(totalPages) +
         "</TotalPages><TotalItems>" + QByteArray::number(totalPages * count) +
         "</TotalItems></FindItemsAdvancedResponse>";
  return xml;
}

}  // namespace ShoppingTest
