/*
 * Queues item numbers and sends them in calls of BatchSize numbers each, registering the request
 * with its scheduler as owner the first time it sends. The scheduler's finish and progress notices
 * then reach OnFinished and OnProgress. Flush and BuildRequest cooperate: RequestXML builds a call
 * from the front of ItemIDs, then Flush removes those numbers. Both clamp the batch to at least 1,
 * so they always agree on how many numbers a call takes. ParseResponse hands each listing of an
 * answer to OnItem.
 */
#include "core/shopping/BaseMultipleItemsRequest.h"

#include "core/dom/DomTools.h"
#include "core/net/HTTPThreadManager.h"

TBaseMultipleItemsRequest::TBaseMultipleItemsRequest(const char* callName, const char* rootName,
                                                     int batchSize)
    : BatchSize(batchSize), FCallName(callName), FRootName(rootName) {}

// The scheduler forgets the request (and drops its calls) when it goes.
TBaseMultipleItemsRequest::~TBaseMultipleItemsRequest() = default;

void TBaseMultipleItemsRequest::EnsureRegistered() {
  // Registered with the first call rather than at construction, so listings
  // can be parsed (and tested) without a scheduler.
  if (FRegistered || !Scheduler()) return;
  FRegistered = true;
  Scheduler()->RegisterOwner(
      this,
      [this](THTTPThreadManager::TOwner) {
        if (OnFinished) OnFinished(this);
      },
      [this](THTTPThreadManager&, int percent) {
        if (OnProgress) OnProgress(this, percent);
      });
}

void TBaseMultipleItemsRequest::AddItemID(const QByteArray& itemID) {
  ItemIDs.append(itemID);
  // Reaching BatchSize flushes the queue, which at that point holds exactly one batch.
  if (ItemIDs.size() >= BatchSize) Flush();
}

int TBaseMultipleItemsRequest::CallsPending() const {
  // CountForOwner takes a non-const owner pointer, hence the const_cast. Without a scheduler, no
  // calls can be pending.
  return Scheduler() ? Scheduler()->CountForOwner(const_cast<TBaseMultipleItemsRequest*>(this)) : 0;
}

void TBaseMultipleItemsRequest::Flush() {
  // A BatchSize of 0 or below counts as 1, so the loop always shrinks the queue. Example: 45
  // numbers with BatchSize 20 give three calls of 20, 20 and 5 numbers.
  const qsizetype batch = qMax(1, BatchSize);
  if (!ItemIDs.isEmpty()) EnsureRegistered();
  while (!ItemIDs.isEmpty()) {
    SendCall(RequestXML(), QString(), 1);
    // Removal must follow SendCall, because RequestXML reads the numbers from the front of
    // ItemIDs.
    ItemIDs.remove(0, qMin(batch, ItemIDs.size()));
  }
  // OnStarted fires only when this flush actually left calls waiting or running.
  if (OnStarted && FRegistered && Scheduler()->CountForOwner(this) > 0) OnStarted(this);
}

void TBaseMultipleItemsRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  TBaseRequest::BuildRequest(document);
  TDomNode root = AppendRoot(*document, FRootName);
  // Takes at most one batch from the front of the queue, using the same clamp as Flush.
  const qsizetype count = qMin(qsizetype(qMax(1, BatchSize)), ItemIDs.size());
  for (qsizetype i = 0; i < count; ++i)
    root.AppendElement("ItemID", QString::fromUtf8(ItemIDs[i]));
}

QStringList TBaseMultipleItemsRequest::GetHeaders() const {
  QStringList lines = TBaseRequest::GetHeaders();
  lines << QStringLiteral("X-EBAY-API-CALL-NAME=") + QLatin1String(FCallName);
  return lines;
}

void TBaseMultipleItemsRequest::ParseResponse(const TResponseText& response,
                                              std::unique_ptr<TXMLDocument>& document) {
  TBaseRequest::ParseResponse(response, document);
  for (const TDomNode& item : document->SelectNodes("//ebay:Item")) {
    const TDomNode id = item.SelectSingleNode("./ebay:ItemID");
    // Listings without an ItemID are skipped, and so is every listing when no OnItem handler is
    // set.
    if (!id || !OnItem) continue;
    try {
      OnItem(this, id.Text().toUtf8(), item);
    } catch (const EShopping& error) {
      if (OnError) OnError(this, error);
    }
  }
}
