/*
 * Implements the listing source on the Shopping API. Each fetch builds a request document and
 * hands it to the HTTP scheduler with a priority and the caller's context as its owner. On
 * completion the callback parses the body into a page, a detail batch or a time, and passes that
 * to the handler. Transfer failures and EShopping errors are reported in the result rather than
 * thrown, while a missing scheduler throws when the call is made. ReadPage and ReadDetails hold
 * the parsing, so they can also run on a body obtained some other way.
 */
#include "core/shopping/ShoppingListingSource.h"

#include "core/dom/DomTools.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "core/shopping/BaseSearchRequest.h"
#include "core/shopping/EShopping.h"
#include "core/shopping/EShoppingEmptyResult.h"
#include "core/shopping/MultipleItemsMinimalDataRequest.h"
#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/TimeRequest.h"

namespace {

// Search pages and detail batches go before pictures, after the clock.
constexpr quint8 kPagePriority = 2;
constexpr quint8 kDetailsPriority = 2;
constexpr quint8 kTimePriority = 3;

// GetMultipleItems takes ten item numbers per call.
constexpr int kDetailBatchSize = 10;

// Uses the worker's own error text when it has one, and otherwise a generic German message, so a
// failed result never has an empty error from this path.
QString TransferError(const THTTPThread& worker) {
  return worker.ErrorText().isEmpty() ? QStringLiteral("Die Übertragung ist fehlgeschlagen.")
                                      : worker.ErrorText();
}

}  // namespace

TShoppingListingSource::TShoppingListingSource(THTTPThreadManager& scheduler)
    : FScheduler(&scheduler) {}

int TShoppingListingSource::DetailBatchSize() const {
  return kDetailBatchSize;
}

// Posts body to the Shopping API address and applies the headers when the worker is prepared. The
// context is recorded as the call's owner, which is what CancelAll(context) matches on.
void TShoppingListingSource::Send(const QByteArray& body, const QStringList& headers,
                                  quint8 priority, QObject* context,
                                  std::function<void(THTTPThread&)> onDone) {
  // FScheduler is a QPointer, so it reads null once the scheduler object is destroyed; a call then
  // throws instead of being enqueued.
  if (!FScheduler) throw EShopping(QStringLiteral("Es ist kein Scheduler eingerichtet."));
  THTTPThreadData call;
  call.URL = ShoppingAPIAccess().URL();
  call.PostData = body;
  // The headers are captured by value because this runs later, when the worker is prepared, after
  // the caller's list may be gone.
  call.OnPrepare = [headers](THTTPThreadManager&, THTTPThread& worker) {
    TBaseRequest::ApplyHeaders(headers, worker);
  };
  call.OnDone = std::move(onDone);
  call.KeepBinary = true;
  call.Priority = priority;
  call.Owner = context;
  FScheduler->Enqueue(std::move(call));
}

void TShoppingListingSource::CancelAll(QObject* context) {
  // With a null context or no scheduler this does nothing.
  if (FScheduler && context) FScheduler->CancelOwner(context);
}

void TShoppingListingSource::FetchPage(const TBaseSearchRequest& search, int page, QObject* context,
                                       TPageHandler handler) {
  // The request document of that page; the search itself stays as it is.
  auto& request = const_cast<TBaseSearchRequest&>(search);
  // The page number is swapped in only while the body is built and is then restored, so the search
  // the caller passed as const ends with its own page number again.
  const qint32 savedPage = request.PageNumber;
  request.PageNumber = page;
  const QByteArray body = request.RequestXML();
  request.PageNumber = savedPage;
  Send(body, search.GetHeaders(), kPagePriority, context,
       [page, handler = std::move(handler)](THTTPThread& worker) {
         TListingPage result;
         result.Page = page;
         if (worker.Completed()) {
           ReadPage(worker.ResponseStream(), result);
         } else {
           result.Failed = true;
           result.Error = TransferError(worker);
         }
         handler(result);
       });
}

// Parses one search answer into page. Listings that cannot be read go to ItemErrors and warnings
// go to Warnings, and neither marks the page as failed.
void TShoppingListingSource::ReadPage(const QByteArray& body, TListingPage& page) {
  TBaseSearchRequest parser;
  parser.OnWarning = [&page](TBaseRequest*, const QString& message) { page.Warnings << message; };
  std::unique_ptr<TXMLDocument> document;
  try {
    parser.ParseSearchResult(
        TResponseText::FromBody(body), page.Items, document,
        [&page](const EShopping& error) { page.ItemErrors << error.Message(); });
  } catch (const EShoppingEmptyResult& error) {
    page.NoResults = true;
    page.Error = error.Message();
    return;
  } catch (const EShopping& error) {
    page.Failed = true;
    page.Error = error.Message();
    // Listings parsed before the error are dropped, so a failed page carries no items.
    page.Items.clear();
    return;
  }
  const TDomNode root = document->DocumentElement();
  // The totals are set only when the answer has the elements, so -1 still means that the answer
  // did not say.
  if (root.SelectSingleNode("//ebay:TotalPages"))
    page.TotalPages = GetNodeInt(root, "//ebay:TotalPages", 0);
  if (root.SelectSingleNode("//ebay:TotalItems"))
    page.TotalItems = GetNodeInt(root, "//ebay:TotalItems", 0);
  // A page read directly, with Page left at 0, takes its number from the answer's PageNumber.
  if (page.Page == 0) page.Page = GetNodeInt(root, "//ebay:PageNumber", 0);
}

void TShoppingListingSource::FetchDetails(int siteID, const QByteArrayList& itemIDs,
                                          QObject* context, TDetailsHandler handler) {
  TMultipleItemsMinimalDataRequest request;
  request.SiteID = siteID;
  // BatchSize follows the length of the list, so the list is sent as given; FetchDetails does no
  // splitting into DetailBatchSize() pieces.
  request.BatchSize = int(itemIDs.size());
  request.ItemIDs = itemIDs;
  Send(request.RequestXML(), request.GetHeaders(), kDetailsPriority, context,
       [itemIDs, handler = std::move(handler)](THTTPThread& worker) {
         TListingDetails result;
         result.ItemIDs = itemIDs;
         if (worker.Completed()) {
           ReadDetails(worker.ResponseStream(), result);
         } else {
           result.Failed = true;
           result.Error = TransferError(worker);
         }
         handler(result);
       });
}

// Each listing's Item element is wrapped in an update rather than read at once, so the caller
// chooses which TSimpleItem each update is applied to.
void TShoppingListingSource::ReadDetails(const QByteArray& body, TListingDetails& details) {
  TMultipleItemsMinimalDataRequest parser;
  parser.OnWarning = [&details](TBaseRequest*, const QString& message) {
    details.Warnings << message;
  };
  // The document outlives this call: each update reads its own "Item" element.
  auto holder = std::make_shared<std::unique_ptr<TXMLDocument>>();
  parser.OnItem = [&details, holder](TBaseMultipleItemsRequest*, const QByteArray& itemID,
                                     TDomNode item) {
    details.Updates.emplace_back(
        itemID, [holder, item](TSimpleItem& listing) { listing.LoadFromNode(item); });
  };
  try {
    parser.ParseResponse(TResponseText::FromBody(body), *holder);
  } catch (const EShopping& error) {
    details.Failed = true;
    details.Error = error.Message();
    // Updates collected before the error are dropped, so a failed batch never carries a partial
    // list.
    details.Updates.clear();
  }
}

void TShoppingListingSource::FetchWebPage(const QString& address, int priority, QObject* context,
                                          TWebPageHandler handler) {
  // Web pages do not go through Send, so the scheduler check is repeated here.
  if (!FScheduler) throw EShopping(QStringLiteral("Es ist kein Scheduler eingerichtet."));
  THTTPThreadData call;
  call.URL = address;
  // The call has no body and no API headers; it uses the scheduler's web request setup instead.
  call.OnPrepare = &THTTPThreadManager::ConfigureWebRequest;
  call.OnDone = [address, handler = std::move(handler)](THTTPThread& worker) {
    TWebPage page;
    page.Address = address;
    if (worker.Completed()) {
      page.Body = worker.ResponseStream();
    } else {
      page.Failed = true;
      page.Error = TransferError(worker);
    }
    handler(page);
  };
  call.KeepBinary = true;
  // The priority is clamped to 1..3, so 0 becomes 1 and 5 becomes 3; a web page can at most equal
  // the clock's priority and can never pass it.
  call.Priority = quint8(qBound(1, priority, 3));
  call.Owner = context;
  FScheduler->Enqueue(std::move(call));
}

void TShoppingListingSource::FetchTime(QObject* context, TTimeHandler handler) {
  TTimeRequest request;
  Send(request.RequestXML(), request.GetHeaders(), kTimePriority, context,
       [handler = std::move(handler)](THTTPThread& worker) {
         // Every path through this callback calls the handler exactly once, passing an invalid
         // time together with a message for each failure.
         if (!worker.Completed()) {
           handler(QDateTime(), TransferError(worker));
           return;
         }
         TTimeRequest parser;
         std::unique_ptr<TXMLDocument> document;
         try {
           parser.ParseResponse(TResponseText::FromBody(worker.ResponseStream()), document);
         } catch (const EShopping& error) {
           handler(QDateTime(), error.Message());
           return;
         }
         if (parser.EBayTime.isValid())
           handler(parser.EBayTime, QString());
         else
           handler(QDateTime(), QStringLiteral("Die Antwort enthält keine Uhrzeit."));
       });
}
