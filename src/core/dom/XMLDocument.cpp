#include "core/dom/XMLDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <QFile>

namespace {

// The longest source line quoted in a parse error: answers often come on one line.
constexpr int kMaxSrcTextBytes = 1024;

struct TFirstError {
  bool Seen = false;
  QString Message;
  int Line = 0;
  int Column = 0;
};

// Keeps the first error of a parse; libxml2 reports follow-up errors after it.
void CaptureError(void* data, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
  if (!ctxt || !error || error->level < XML_ERR_ERROR) return;
  auto* first = static_cast<TFirstError*>(ctxt->_private);
  if (!first || first->Seen) return;
  first->Seen = true;
  first->Message = QString::fromUtf8(error->message ? error->message : "").trimmed();
  first->Line = error->line;
  first->Column = error->int2;
}

QString SourceLine(const QByteArray& bytes, int line) {
  if (line < 1) return QString();
  int start = 0;
  for (int current = 1; current < line; ++current) {
    const int nl = bytes.indexOf('\n', start);
    if (nl < 0) return QString();
    start = nl + 1;
  }
  int end = bytes.indexOf('\n', start);
  if (end < 0) end = bytes.size();
  QByteArray text = bytes.mid(start, qMin(end - start, kMaxSrcTextBytes));
  if (text.endsWith('\r')) text.chop(1);
  return QString::fromUtf8(text);
}

}  // namespace

bool TXMLDocument::LoadXML(const QString& text) {
  return ParseBytes(text.toUtf8(), true);
}

bool TXMLDocument::LoadXMLUtf8(const QByteArray& utf8) {
  return ParseBytes(utf8, true);
}

bool TXMLDocument::LoadXMLBytes(const QByteArray& bytes) {
  return ParseBytes(bytes, false);
}

bool TXMLDocument::Load(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Adopt(nullptr);
    FParseError = TParseError();
    FParseError.Reason = file.errorString();
    return false;
  }
  return ParseBytes(file.readAll(), false);
}

bool TXMLDocument::ParseBytes(const QByteArray& bytes, bool ignoreDeclaredEncoding) {
  FParseError = TParseError();

  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  TFirstError first;
  xmlDocPtr doc = nullptr;
  if (ctxt) {
    ctxt->_private = &first;
    ctxt->sax->serror = &CaptureError;
    // Never the network, never entity substitution, no DTD loading; libxml2's
    // limits on depth and text size stay on (no XML_PARSE_HUGE).
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (ignoreDeclaredEncoding) options |= XML_PARSE_IGNORE_ENC;
    doc = xmlCtxtReadMemory(ctxt, bytes.constData(), bytes.size(), nullptr,
                            ignoreDeclaredEncoding ? "UTF-8" : nullptr, options);
    // Some errors leave the document "well-formed" with its rest dropped (a
    // text node over the size limit ends the parse there): any error counts.
    if (doc && (!ctxt->wellFormed || first.Seen || ctxt->errNo != XML_ERR_OK)) {
      xmlFreeDoc(doc);
      doc = nullptr;
    }
    if (!first.Seen && ctxt->errNo != XML_ERR_OK) {
      // Not every error reaches the handler (memory and size errors don't).
      const xmlError* last = xmlCtxtGetLastError(ctxt);
      first.Seen = true;
      first.Message = last && last->message
                          ? QString::fromUtf8(last->message).trimmed()
                          : QStringLiteral("XML parser error %1").arg(ctxt->errNo);
      first.Line = last ? last->line : 0;
      first.Column = last ? last->int2 : 0;
    }
    xmlFreeParserCtxt(ctxt);
  }
  if (doc && xmlDocGetRootElement(doc)) {
    Adopt(doc);
    return true;
  }
  if (doc) xmlFreeDoc(doc);
  Adopt(nullptr);
  FParseError.Reason = first.Seen ? first.Message : QStringLiteral("Document is empty");
  FParseError.Line = first.Line;
  FParseError.LinePos = first.Column;
  FParseError.SrcText = SourceLine(bytes, first.Line);
  return false;
}
