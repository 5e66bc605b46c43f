#pragma once

#include <QPointer>

#include "core/shopping/ListingSource.h"

class THTTPThread;
class THTTPThreadManager;

// Listings from eBay's Shopping API: FindItemsAdvanced pages, GetMultipleItems
// detail batches of ten and GeteBayTime, each a call through the scheduler
// owned by the caller's context, so a context that goes takes its calls along.
class TShoppingListingSource : public TListingSource {
 public:
  explicit TShoppingListingSource(THTTPThreadManager& scheduler);

  void FetchPage(const TBaseSearchRequest& search, int page, QObject* context,
                 TPageHandler handler) override;
  void FetchDetails(int siteID, const QByteArrayList& itemIDs, QObject* context,
                    TDetailsHandler handler) override;
  void FetchWebPage(const QString& address, int priority, QObject* context,
                    TWebPageHandler handler) override;
  void FetchTime(QObject* context, TTimeHandler handler) override;
  void CancelAll(QObject* context) override;
  int DetailBatchSize() const override;

  // The page handler's work on a received body, without a scheduler.
  static void ReadPage(const QByteArray& body, TListingPage& page);
  // The detail handler's work on a received body.
  static void ReadDetails(const QByteArray& body, TListingDetails& details);

 private:
  // One call through the scheduler, owned by context.
  void Send(const QByteArray& body, const QStringList& headers, quint8 priority, QObject* context,
            std::function<void(THTTPThread&)> onDone);

  QPointer<THTTPThreadManager> FScheduler;
};
