#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TBaseSearchRequest;
class TSimpleItem;

// One result page of a search, as a listing source delivers it.
struct TListingPage {
  int Page = 0;            // the page asked for
  bool Failed = false;     // no usable answer (transport, parser or eBay error): see Error
  bool NoResults = false;  // the search found nothing at all
  QString Error;
  QStringList Warnings;  // eBay answered with results and a note (Ack "Warning")
  int TotalPages = -1;   // -1: the answer did not say
  int TotalItems = -1;
  std::vector<std::unique_ptr<TSimpleItem>> Items;  // in page order
  QStringList ItemErrors;                           // listings of the page that could not be read
  // Listings a web result page names by number only, in page order.
  QByteArrayList ItemIDs;
};

// The answer to one batch of item numbers asked for their details.
struct TListingDetails {
  using TUpdate = std::function<void(TSimpleItem& item)>;

  QByteArrayList ItemIDs;  // the numbers asked for
  bool Failed = false;
  QString Error;
  QStringList Warnings;
  // Per listing of the answer: its number and what brings a listing up to date.
  std::vector<std::pair<QByteArray, TUpdate>> Updates;
  QStringList ItemErrors;
};

// A web page of the marketplace (an attribute search's result page, a
// category's listing page), as a listing source delivers it.
struct TWebPage {
  QString Address;      // the address asked for
  bool Failed = false;  // no usable answer (transport or HTTP error): see Error
  QString Error;
  QByteArray Body;  // the bytes as they arrived (decompressed)
};

// Where listings come from: search pages, detail batches and the marketplace's
// clock. A search session talks only to this, so another web service can sit
// beside the Shopping API without the session or the windows changing.
//
// Results are delivered on the thread of `context`, never after `context` is
// destroyed, and never for calls withdrawn with CancelAll(context).
class TListingSource {
 public:
  using TPageHandler = std::function<void(TListingPage& page)>;
  using TDetailsHandler = std::function<void(TListingDetails& details)>;
  using TTimeHandler = std::function<void(const QDateTime& now, const QString& error)>;
  using TWebPageHandler = std::function<void(TWebPage& page)>;

  virtual ~TListingSource() = default;

  // Asks for one result page of the search (its page number is `page`).
  virtual void FetchPage(const TBaseSearchRequest& search, int page, QObject* context,
                         TPageHandler handler) = 0;
  // Asks for the details of up to DetailBatchSize() listings of a site.
  virtual void FetchDetails(int siteID, const QByteArrayList& itemIDs, QObject* context,
                            TDetailsHandler handler) = 0;
  // Asks for a web page of the marketplace, as a browser would (redirects
  // followed, cookies kept); priority is the scheduler's (higher goes first).
  virtual void FetchWebPage(const QString& address, int priority, QObject* context,
                            TWebPageHandler handler) = 0;
  // Asks for the marketplace's current time (UTC).
  virtual void FetchTime(QObject* context, TTimeHandler handler) = 0;
  // Withdraws every call made for context: none of their handlers runs.
  virtual void CancelAll(QObject* context) = 0;
  // The most item numbers one detail call takes.
  virtual int DetailBatchSize() const = 0;
};
