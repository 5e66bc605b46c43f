/*
 * Wraps one libxml2 document in FDoc. The constructor starts an empty version "1.0" document,
 * Adopt swaps in a parsed tree and frees the old one, and the destructor frees whatever is held.
 * CreateElement and ImportNode make unlinked nodes of FDoc, which SetDocumentElement can link as
 * root. Queries start at the document node, and Xml and XmlPretty dump the whole tree.
 */
#include "core/dom/DomDocument.h"

#include <libxml/tree.h>

TDomDocument::TDomDocument() {
  FDoc = xmlNewDoc(BAD_CAST "1.0");
}

TDomDocument::~TDomDocument() {
  if (FDoc) xmlFreeDoc(FDoc);
}

void TDomDocument::Adopt(_xmlDoc* doc) {
  if (FDoc) xmlFreeDoc(FDoc);
  // A null doc is replaced by a fresh empty one, so FDoc keeps pointing at a document.
  FDoc = doc ? doc : xmlNewDoc(BAD_CAST "1.0");
}

TDomNode TDomDocument::DocumentNode() const {
  // Works because an xmlDoc begins with the same fields as an xmlNode (type, name, children),
  // which libxml2 relies on too.
  return TDomNode(reinterpret_cast<xmlNodePtr>(FDoc));
}

TDomNode TDomDocument::DocumentElement() const {
  return TDomNode(FDoc ? xmlDocGetRootElement(FDoc) : nullptr);
}

void TDomDocument::SetDocumentElement(TDomNode node) {
  // A node of another document is ignored, since linking it here would mix two documents' memory.
  if (!FDoc || !node || node.Handle()->doc != FDoc) return;
  node.Unlink();
  xmlNodePtr old = xmlDocSetRootElement(FDoc, node.Handle());
  // xmlDocSetRootElement hands back the root it replaced; that old tree belongs to nobody now, so
  // it is freed.
  if (old && old != node.Handle()) xmlFreeNode(old);
}

TDomNode TDomDocument::CreateElement(const char* name, const QByteArray& namespaceURI) {
  if (!FDoc) return TDomNode();
  xmlNodePtr node = xmlNewDocNode(FDoc, nullptr, BAD_CAST name, nullptr);
  if (node && !namespaceURI.isEmpty()) {
    // A null prefix declares the URI as the element's default namespace, and xmlSetNs then puts
    // the element itself in it.
    xmlNsPtr ns = xmlNewNs(node, BAD_CAST namespaceURI.constData(), nullptr);
    xmlSetNs(node, ns);
  }
  return TDomNode(node);
}

TDomNode TDomDocument::ImportNode(TDomNode node, bool deep) {
  if (!FDoc || !node || node.Handle()->type == XML_DOCUMENT_NODE) return TDomNode();
  // Extended 1 copies the whole subtree; 2 copies the node with its attributes and namespaces but
  // no children.
  return TDomNode(xmlDocCopyNode(node.Handle(), FDoc, deep ? 1 : 2));
}

TDomNode TDomDocument::SelectSingleNode(const char* path) const {
  return TDomNode(reinterpret_cast<xmlNodePtr>(FDoc)).SelectSingleNode(path);
}

std::vector<TDomNode> TDomDocument::SelectNodes(const char* path) const {
  return TDomNode(reinterpret_cast<xmlNodePtr>(FDoc)).SelectNodes(path);
}

QByteArray TDomDocument::Xml() const {
  if (!FDoc) return QByteArray();
  xmlChar* mem = nullptr;
  int size = 0;
  // The last argument 0 means no indentation; libxml2 allocates mem, so it is copied out and
  // released with xmlFree.
  xmlDocDumpFormatMemoryEnc(FDoc, &mem, &size, "utf-8", 0);
  QByteArray out(reinterpret_cast<const char*>(mem), size);
  xmlFree(mem);
  return out;
}

QByteArray TDomDocument::XmlPretty() const {
  if (!FDoc) return QByteArray();
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(FDoc, &mem, &size, "UTF-8", 1);
  QByteArray out(reinterpret_cast<const char*>(mem), size);
  xmlFree(mem);
  return out;
}
