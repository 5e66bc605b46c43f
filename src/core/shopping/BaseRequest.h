#pragma once

#include <QByteArray>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/dom/XMLDocument.h"
#include "core/shopping/EShopping.h"
#include "core/shopping/ResponseText.h"

#include "core/net/HTTPThreadManager.h"

class THTTPThread;

// One Shopping API call: builds its XML document and headers, goes through
// the scheduler it is given, and turns the answer into a document, refusing
// answers that are not XML or whose "Ack" is "Failure" (or unknown) with the
// EShopping family. "Warning" answers carry complete results: they are used,
// and their message goes to OnWarning. A request owns its calls: when it is
// destroyed, the scheduler drops them.
class TBaseRequest : public QObject {
 public:
  using TErrorHandler = std::function<void(TBaseRequest* sender, const EShopping& error)>;
  using TWarningHandler = std::function<void(TBaseRequest* sender, const QString& message)>;

  explicit TBaseRequest(THTTPThreadManager* scheduler = nullptr);
  ~TBaseRequest() override;
  TBaseRequest(const TBaseRequest&) = delete;
  TBaseRequest& operator=(const TBaseRequest&) = delete;

  // The scheduler that runs the calls; none: the request builds and parses only.
  THTTPThreadManager* Scheduler() const { return FScheduler.data(); }
  void SetScheduler(THTTPThreadManager* scheduler) { FScheduler = scheduler; }

  qint32 SiteID = -1;  // -1: no site header
  // English (United States) without group separators: numbers a call writes or reads.
  QLocale FormatSettings;
  // Raised for an EShopping while an answer is handled.
  TErrorHandler OnError;
  // Raised with eBay's message for an answer acknowledged with "Warning".
  TWarningHandler OnWarning;

  // A new request document: the base gives an empty document; calls add their root.
  virtual void BuildRequest(std::unique_ptr<TXMLDocument>& document);
  // "Name=Value" lines: app id, site (only when SiteID >= 0), version, encoding.
  virtual QStringList GetHeaders() const;
  // Content type and the headers of GetHeaders on the worker's client.
  virtual void PrepareHTTP(THTTPThreadManager& scheduler, THTTPThread& worker);
  // A finished worker: ignored unless it completed, else HandleResponseData of its body.
  virtual void HandleResponse(THTTPThread& worker);
  // Loads the answer and checks its acknowledgement; raises EShopping, or an
  // EShoppingReturn descendant with eBay's first error. document is none after a raise.
  // A "Warning" answer is kept; its message is handed to OnWarning.
  virtual void ParseResponse(const TResponseText& response,
                             std::unique_ptr<TXMLDocument>& document);
  // Returns every field to its default.
  virtual void Reset();

  // The request document as UTF-8 bytes with its XML declaration.
  QByteArray RequestXML();
  // eBay's message of an answer's first error or warning: its long text, else its short one.
  static QString ErrorsMessage(const TDomDocument& document);
  // Decodes and parses a received body; an EShopping goes to OnError and ends here.
  void HandleResponseData(const QByteArray& body);

  // The body as text: the first encoding="utf-8" (any case) becomes
  // encoding="utf-16", so the declaration matches the decoded text; then UTF-8 decoding.
  static QString DecodeResponse(const QByteArray& body);
  // Puts the content type and "Name=Value" lines (split at the first "=") on the worker.
  static void ApplyHeaders(const QStringList& headers, THTTPThread& worker);

 protected:
  // Appends the call's root element in the API namespace as the document element.
  static TDomNode AppendRoot(TXMLDocument& document, const char* rootName);
  // Sends one call through the scheduler (POST of body to the Shopping API endpoint),
  // owned by this request, answered by HandleResponse. Raises EShopping without a scheduler.
  void SendCall(const QByteArray& body, const QString& tag, quint8 priority);

 private:
  QPointer<THTTPThreadManager> FScheduler;
};
