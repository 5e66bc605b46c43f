/*
 * Forms the base of every Shopping API call. SendCall enqueues the POST body with callbacks bound
 * to this request. The scheduler then calls PrepareHTTP, which puts the content type and the
 * GetHeaders lines on the worker's client. A completed transfer goes through HandleResponse and
 * HandleResponseData to ParseResponse, and every EShopping raised there is handed to OnError.
 * ParseResponse loads the XML and checks the Ack: "Success" and "Warning" keep the document, any
 * other value raises. Subclasses extend BuildRequest, GetHeaders and ParseResponse by calling the
 * base version first.
 */
#include "core/shopping/BaseRequest.h"

#include "core/dom/DomTools.h"
#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "core/shopping/EShoppingReturnError.h"
#include "core/shopping/EShoppingReturnOther.h"
#include "core/shopping/ShoppingAPIAccess.h"

namespace {

constexpr char kUtf8Declaration[] = "encoding=\"utf-8\"";
// The length leaves out the terminating NUL: 16 characters.
constexpr int kUtf8DeclarationLength = sizeof(kUtf8Declaration) - 1;

}  // namespace

TBaseRequest::TBaseRequest(THTTPThreadManager* scheduler)
    : FormatSettings(QLocale::English, QLocale::UnitedStates), FScheduler(scheduler) {
  // Without a group separator, numbers come out as "1234.5", never "1,234.5".
  FormatSettings.setNumberOptions(QLocale::OmitGroupSeparator);
}

// Calls still queued or running are dropped by the scheduler when the request
// (their owner) goes.
TBaseRequest::~TBaseRequest() = default;

void TBaseRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  // libxml2 writes the declaration itself: version 1.0, encoding utf-8.
  document = NewXPathDocument();
}

QStringList TBaseRequest::GetHeaders() const {
  QStringList lines;
  lines << QStringLiteral("X-EBAY-API-APP-ID=") + QString::fromLatin1(ShoppingAPIAccess().AppID);
  // SiteID 0 is sent; only a negative SiteID leaves the header out.
  if (SiteID >= 0) lines << QStringLiteral("X-EBAY-API-SITE-ID=") + QString::number(SiteID);
  lines << QStringLiteral("X-EBAY-API-VERSION=567");
  lines << QStringLiteral("X-EBAY-API-REQUEST-ENCODING=XML");
  return lines;
}

void TBaseRequest::ApplyHeaders(const QStringList& headers, THTTPThread& worker) {
  THTTPClient& client = worker.Client();
  client.SetRequestHeader("Content-Type", "text/xml;charset=utf-8");
  for (const QString& line : headers) {
    // Splits at the first "=", so a value may itself contain "="; lines without any "=" are
    // skipped.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    client.SetRequestHeader(line.left(eq).toUtf8(), line.mid(eq + 1).toUtf8());
  }
}

void TBaseRequest::PrepareHTTP(THTTPThreadManager&, THTTPThread& worker) {
  ApplyHeaders(GetHeaders(), worker);
}

void TBaseRequest::HandleResponse(THTTPThread& worker) {
  // A failed transfer is the scheduler's business: it counts it.
  if (!worker.Completed()) return;
  HandleResponseData(worker.ResponseStream());
}

QString TBaseRequest::DecodeResponse(const QByteArray& body) {
  const char* data = body.constData();
  const qsizetype size = body.size();
  // The loop bound stops the compare from reading past the end of the body.
  for (qsizetype i = 0; i + kUtf8DeclarationLength <= size; ++i) {
    // ORing 0x20 lowercases an ASCII letter, so this cheap test skips positions that cannot start
    // "encoding" in any case.
    if ((data[i] | 0x20) != 'e') continue;
    if (qstrnicmp(data + i, kUtf8Declaration, kUtf8DeclarationLength) != 0) continue;
    QByteArray rewritten = body;
    // Only the first declaration found is rewritten; the rest of the body stays as received.
    rewritten.replace(i, kUtf8DeclarationLength, "encoding=\"utf-16\"");
    return QString::fromUtf8(rewritten);
  }
  return QString::fromUtf8(body);
}

void TBaseRequest::HandleResponseData(const QByteArray& body) {
  std::unique_ptr<TXMLDocument> document;
  try {
    // The parsed document is local and is discarded once the answer is handled.
    ParseResponse(TResponseText::FromBody(body), document);
  } catch (const EShopping& error) {
    if (OnError) OnError(this, error);
  }
}

void TBaseRequest::ParseResponse(const TResponseText& response,
                                 std::unique_ptr<TXMLDocument>& document) {
  document = NewXPathDocument();
  if (!document->LoadXMLUtf8(response.Utf8())) {
    const TXMLDocument::TParseError error = document->ParseError();
    // Reset before the raise, so callers never get a half-loaded document.
    document.reset();
    throw EShopping(QStringLiteral("XML-Daten konnten nicht geladen werden. ") +
                    QStringLiteral("\n\r") + error.Reason + QStringLiteral(" in ") + error.SrcText);
  }
  const TDomNode ack = document->SelectSingleNode("/*/ebay:Ack");
  // An answer without an Ack element is kept as if it were a success.
  if (!ack) return;
  const QString ackText = ack.Text();
  if (ackText == QLatin1String("Success")) return;
  if (ackText == QLatin1String("Warning")) {
    // eBay sends complete results with a warning (an input it ignored, a
    // field that is going away): the results stand, the message is passed on.
    if (OnWarning) OnWarning(this, ErrorsMessage(*document));
    return;
  }

  const TDomNode shortMessage = document->SelectSingleNode("/*/ebay:Errors/ebay:ShortMessage");
  const TDomNode longMessage = document->SelectSingleNode("/*/ebay:Errors/ebay:LongMessage");
  const TDomNode errorCode = document->SelectSingleNode("/*/ebay:Errors/ebay:ErrorCode");
  const QString message = shortMessage ? shortMessage.Text() : QString();
  const QString longText = longMessage ? longMessage.Text() : QString();
  const QByteArray code = errorCode ? errorCode.Text().toUtf8() : QByteArray();
  // The messages and the code were copied to strings above, so the document can be dropped before
  // the raise.
  document.reset();
  if (ackText == QLatin1String("Failure")) throw EShoppingReturnError(message, longText, code);
  // Every Ack other than "Success", "Warning" and "Failure" raises EShoppingReturnOther.
  throw EShoppingReturnOther(message, longText, code);
}

QString TBaseRequest::ErrorsMessage(const TDomDocument& document) {
  const QString longText =
      GetNodeText(document.DocumentElement(), "./ebay:Errors/ebay:LongMessage", {});
  // A long text made only of whitespace falls back to the short message.
  if (!longText.trimmed().isEmpty()) return longText.trimmed();
  return GetNodeText(document.DocumentElement(), "./ebay:Errors/ebay:ShortMessage", {}).trimmed();
}

void TBaseRequest::Reset() {
  SiteID = -1;
}

QByteArray TBaseRequest::RequestXML() {
  std::unique_ptr<TXMLDocument> document;
  BuildRequest(document);
  // Gives empty bytes if BuildRequest left no document.
  return document ? document->Xml() : QByteArray();
}

TDomNode TBaseRequest::AppendRoot(TXMLDocument& document, const char* rootName) {
  TDomNode root = document.CreateElement(rootName, ShoppingAPIAccess().Namespace);
  document.SetDocumentElement(root);
  return root;
}

void TBaseRequest::SendCall(const QByteArray& body, const QString& tag, quint8 priority) {
  if (!FScheduler)
    throw EShopping(QStringLiteral("Für diese Anfrage ist kein Scheduler eingerichtet."));
  THTTPThreadData call;
  call.URL = ShoppingAPIAccess().URL();
  call.PostData = body;
  // Both callbacks capture this; they rely on the scheduler dropping calls whose owner is
  // destroyed.
  call.OnPrepare = [this](THTTPThreadManager& scheduler, THTTPThread& worker) {
    PrepareHTTP(scheduler, worker);
  };
  call.OnDone = [this](THTTPThread& worker) { HandleResponse(worker); };
  call.Tag = tag;
  call.KeepBinary = true;
  call.Priority = priority;
  // Owner lets the scheduler count this request's calls and drop them together with it.
  call.Owner = this;
  FScheduler->Enqueue(std::move(call));
}
