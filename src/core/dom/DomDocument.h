#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/dom/DomNode.h"

struct _xmlDoc;

// A document that owns its node tree. The tree is libxml2's, whatever the
// document was read from: XML documents parse into it (TXMLDocument), and HTML
// pages are turned into the same tree by their own parser, so every node
// operation and every XPath query works on both alike.
class TDomDocument {
 public:
  TDomDocument();
  virtual ~TDomDocument();
  TDomDocument(const TDomDocument&) = delete;
  TDomDocument& operator=(const TDomDocument&) = delete;

  TDomNode DocumentElement() const;
  // The document node itself (parent of the document element).
  TDomNode DocumentNode() const;
  // Makes the node (created by this document) the document element, freeing a previous one.
  void SetDocumentElement(TDomNode node);
  // A new element not yet linked anywhere; with a namespace URI it is declared
  // on the element as its default namespace. Append it or Free it.
  TDomNode CreateElement(const char* name, const QByteArray& namespaceURI = QByteArray());
  // A copy of a node of another document (or this one), owned by this document, not linked.
  TDomNode ImportNode(TDomNode node, bool deep);

  TDomNode SelectSingleNode(const char* path) const;
  std::vector<TDomNode> SelectNodes(const char* path) const;

  // The document serialised as UTF-8 with its XML declaration, without indentation.
  QByteArray Xml() const;
  // The same with indentation.
  QByteArray XmlPretty() const;

  _xmlDoc* Handle() const { return FDoc; }

 protected:
  // Takes over a parsed tree (none: a new, empty document), freeing the current one.
  void Adopt(_xmlDoc* doc);

 private:
  _xmlDoc* FDoc = nullptr;
};
