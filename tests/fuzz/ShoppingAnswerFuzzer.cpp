// Fuzzes the readers of Shopping API answers: the input is an answer's body as
// it arrives. It is read as a result page (FindItemsAdvanced) and as a detail
// batch (GetMultipleItems) the way the listing source reads them, the detail
// updates are applied to the page's listings and to new ones as a search
// session does, the time call takes its timestamp from it, and it is read as
// an attribute search's web result page with the patterns the maker's server
// sends. Every listing is written as JSON. An answer may be refused with
// EShopping; anything else that escapes, and every sanitizer report, is a
// finding.
#include <QByteArray>
#include <QJsonDocument>
#include <QSet>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/search/WebResultPage.h"
#include "core/shopping/EShopping.h"
#include "core/shopping/ISODateTime.h"
#include "core/shopping/ItemJson.h"
#include "core/shopping/ListingSource.h"
#include "core/shopping/ResponseText.h"
#include "core/shopping/ShoppingListingSource.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/shopping/TimeRequest.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Fuzz::Fail;

// The patterns quarn-sandbox's maker server sends for its result pages.
const TWebResultReader& WebResultReader() {
  static const TWebResultReader reader(
      QStringLiteral(R"re(<span class="pages">\s*Seite\s+[\d\.]+\s+von\s+([\d\.]+)\s*</span>)re"),
      QStringLiteral(R"re(<a class="item" href="[^"]*[?&]item=(?P<ItemId>\d{8,})")re"));
  return reader;
}

void WriteJson(const TSimpleItem& item) {
  (void)QJsonDocument(ItemJson::ToJson(item)).toJson(QJsonDocument::Compact).size();
  (void)item.IsAuction();
  (void)item.IsBuyItNow();
  (void)item.HasPicture();
}

// The page as the listing source reads it; its listings go into list.
void ReadResultPage(const QByteArray& body, TSimpleItemList& list) {
  TListingPage page;
  TShoppingListingSource::ReadPage(body, page);
  if ((page.Failed || page.NoResults) && !page.Items.empty())
    Fail("a failed or empty page with listings");
  int position = 0;
  for (std::unique_ptr<TSimpleItem>& item : page.Items) {
    if (!item) Fail("a page with an empty listing slot");
    if (item->PagePosition <= position) Fail("listings out of their page order");
    position = item->PagePosition;
    WriteJson(*item);
    list.Add(std::move(item));
  }
}

// The batch as the listing source reads it, applied as a session applies it.
void ReadDetailBatch(const QByteArray& body, TSimpleItemList& list) {
  TListingDetails details;
  TShoppingListingSource::ReadDetails(body, details);
  if (details.Failed && !details.Updates.empty()) Fail("a failed detail batch with updates");
  for (const auto& [itemID, update] : details.Updates) {
    TSimpleItem fresh;
    try {
      update(fresh);
    } catch (const EShopping&) {
    }
    WriteJson(fresh);
    try {
      list.ApplyItemUpdate(itemID, update);
    } catch (const EShopping&) {
    }
  }
  for (int i = 0; i < list.Count(); ++i)
    WriteJson(*list.Items(i));
}

void ReadTime(const QByteArray& body) {
  TTimeRequest parser;
  parser.TickSource = [] { return quint32(1000); };
  std::unique_ptr<TXMLDocument> document;
  try {
    parser.ParseResponse(TResponseText::FromBody(body), document);
  } catch (const EShopping&) {
    return;
  }
  if (parser.EBayTime.isValid()) {
    (void)ISODateTime::ToText(parser.EBayTime).size();
    (void)ISODateTime::ToLocal(parser.EBayTime).isValid();
    (void)parser.CurrentEBayTimeUTC().isValid();
  }
}

void ReadWebResultPage(const QByteArray& body) {
  TListingPage page;
  WebResultReader().Read(body, page);
  if (page.TotalPages < -1) Fail("a negative page count");
  const QSet<QByteArray> unique(page.ItemIDs.begin(), page.ItemIDs.end());
  if (unique.size() != page.ItemIDs.size()) Fail("a web result page names a listing twice");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz::Setup();
  WebResultReader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  // The answer's text, as the parser sees it and as the calls decode it.
  if (TResponseText::FromBody(body).Text() != TBaseRequest::DecodeResponse(body))
    Fail("the answer's text differs from its decoded body");
  TSimpleItemList list;
  list.SetAutoFetchDetails(false);
  ReadResultPage(body, list);
  ReadDetailBatch(body, list);
  ReadTime(body);
  ReadWebResultPage(body);
  return 0;
}
