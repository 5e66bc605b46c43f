#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/dom/DomNode.h"
#include "core/scrape/HTMLDocument.h"

// The page classes that script modules see: a parser that turns text into a
// document, and nodes, node lists and elements over it. They are handles:
// each keeps its document alive, so a node stays valid as long as anybody
// holds it.
namespace DomCore {

// The W3C node type numbers.
enum TNodeType : int {
  ELEMENT_NODE = 1,
  ATTRIBUTE_NODE = 2,
  TEXT_NODE = 3,
  CDATA_SECTION_NODE = 4,
  ENTITY_REFERENCE_NODE = 5,
  ENTITY_NODE = 6,
  PROCESSING_INSTRUCTION_NODE = 7,
  COMMENT_NODE = 8,
  DOCUMENT_NODE = 9,
  DOCUMENT_TYPE_NODE = 10,
  DOCUMENT_FRAGMENT_NODE = 11,
  NOTATION_NODE = 12,
};

class TNodeList;

class TNode {
 public:
  TNode() = default;
  TNode(std::shared_ptr<THTMLDocument> document, TDomNode node)
      : FDocument(std::move(document)), FNode(node) {}

  bool IsNull() const { return FNode.IsNull(); }
  TDomNode Dom() const { return FNode; }
  const std::shared_ptr<THTMLDocument>& Document() const { return FDocument; }
  bool operator==(const TNode& other) const { return FNode == other.FNode; }

  // "#text", "#comment", "#document" or the tag name.
  QString NodeName() const;
  // The text of text and comment nodes; empty for the others.
  QString NodeValue() const;
  int NodeType() const;

  TNode ParentNode() const;
  TNodeList ChildNodes() const;
  TNode FirstChild() const;
  TNode LastChild() const;
  TNode PreviousSibling() const;
  TNode NextSibling() const;
  bool HasChildNodes() const;
  bool HasAttributes() const;
  // Whether this node is an ancestor of node.
  bool AncestorOf(const TNode& node) const;

  // The elements below this node (not the node itself), in document order,
  // whose tag name equals name exactly; "*" gives all.
  TNodeList GetElementsByTagName(const QString& name) const;
  // The elements below this node whose "name" attribute equals value ("*": any value).
  TNodeList GetElementsByName(const QString& value) const;
  // The elements below this node whose "class" attribute contains value (case-sensitive).
  TNodeList GetElementsByClassName(const QString& value) const;
  // The first element, this node first, whose "id" equals value exactly;
  // none when this node is not an element (a document, for instance).
  TNode GetElementByID(const QString& value) const;

 protected:
  TNode Wrap(TDomNode node) const { return TNode(FDocument, node); }
  template <typename Pred>
  TNodeList Below(Pred pred) const;

  std::shared_ptr<THTMLDocument> FDocument;
  TDomNode FNode;
};

class TNodeList {
 public:
  TNode Item(int index) const;
  int Length() const { return int(FNodes.size()); }
  std::vector<TNode> FNodes;
};

// A node that is an element; on any other node every member answers empty.
class TElement : public TNode {
 public:
  TElement() = default;
  explicit TElement(const TNode& node) : TNode(node) {}

  QString GetAttribute(const QString& name) const;
  bool HasAttribute(const QString& name) const;
  QString TagName() const;
  // Whether it is an element without content by definition (<br>, <img>, <input> ...).
  bool IsEmpty() const;
  QString OuterHTML() const;
  QString InnerHTML() const;
  QString ElementHTML() const;
  QString OuterText() const;
  QString InnerText() const;
};

class TDocument : public TNode {
 public:
  TDocument() = default;
  explicit TDocument(std::shared_ptr<THTMLDocument> document);
  TElement DocumentElement() const;
};

}  // namespace DomCore

class THTMLParser {
 public:
  // A new document holding the parsed page.
  DomCore::TDocument ParseString(const QString& html) const;
};
