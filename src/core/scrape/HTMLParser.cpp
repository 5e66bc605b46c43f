/*
 * Implements the DOM-style node, list, element and document handles on top of libxml2 nodes
 * reached through TDomNode. Every node a method hands back is wrapped with the same shared
 * document pointer, so results keep the parsed tree alive however long they are held. The searches
 * walk the descendants with HTMLElement::ForEachElementBelow and keep those a predicate accepts.
 * ParseString always yields a document with a tree, even when parsing gives none.
 */
#include "core/scrape/HTMLParser.h"

#include <libxml/tree.h>

#include <cstring>

#include "core/scrape/HTMLElement.h"

namespace DomCore {

QString TNode::NodeName() const {
  switch (NodeType()) {
    case ELEMENT_NODE:
      return HTMLElement::TagName(FNode);
    case TEXT_NODE:
      return QStringLiteral("#text");
    case CDATA_SECTION_NODE:
      return QStringLiteral("#cdata-section");
    case COMMENT_NODE:
      return QStringLiteral("#comment");
    case DOCUMENT_NODE:
      return QStringLiteral("#document");
    // Processing instructions, document types and the other kinds get an empty name.
    default:
      return QString();
  }
}

QString TNode::NodeValue() const {
  xmlNodePtr n = FNode.Handle();
  if (!n || !n->content) return QString();
  // Only text, comment and CDATA nodes carry a value; libxml2 stores the content as UTF-8 bytes.
  if (n->type != XML_TEXT_NODE && n->type != XML_COMMENT_NODE && n->type != XML_CDATA_SECTION_NODE)
    return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(n->content));
}

int TNode::NodeType() const {
  xmlNodePtr n = FNode.Handle();
  // A null node reports 0, which is none of the W3C numbers.
  if (!n) return 0;
  switch (n->type) {
    // libxml2 has a separate type for HTML documents; both kinds map to 9 so callers see one
    // document type.
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_NODE:
      return DOCUMENT_NODE;
    default:
      return int(n->type);  // libxml2 numbers the others as the W3C does
  }
}

TNode TNode::ParentNode() const {
  return Wrap(FNode.Parent());
}
TNode TNode::FirstChild() const {
  return Wrap(FNode.FirstChild());
}
TNode TNode::LastChild() const {
  return Wrap(FNode.LastChild());
}
TNode TNode::PreviousSibling() const {
  return Wrap(FNode.PreviousSibling());
}
TNode TNode::NextSibling() const {
  return Wrap(FNode.NextSibling());
}
bool TNode::HasChildNodes() const {
  return FNode.HasChildNodes();
}
bool TNode::HasAttributes() const {
  xmlNodePtr n = FNode.Handle();
  return n && n->type == XML_ELEMENT_NODE && n->properties;
}

TNodeList TNode::ChildNodes() const {
  TNodeList list;
  // Walks the raw sibling chain, so text and comment nodes are listed alongside elements.
  for (TDomNode c = FNode.FirstChild(); c; c = c.NextSibling())
    list.FNodes.push_back(Wrap(c));
  return list;
}

bool TNode::AncestorOf(const TNode& node) const {
  if (IsNull()) return false;
  // Starts at the node's parent, so a node is never its own ancestor.
  for (TDomNode p = node.FNode.Parent(); p; p = p.Parent())
    if (p == FNode) return true;
  return false;
}

template <typename Pred>
TNodeList TNode::Below(Pred pred) const {
  TNodeList list;
  // Document order and top's exclusion come from ForEachElementBelow; only the filter differs per
  // search.
  HTMLElement::ForEachElementBelow(FNode, [&](TDomNode e) {
    if (pred(e)) list.FNodes.push_back(Wrap(e));
  });
  return list;
}

TNodeList TNode::GetElementsByTagName(const QString& name) const {
  const QByteArray wanted = name.toUtf8();
  const bool all = name == QLatin1String("*");
  return Below([&](TDomNode e) {
    // Compares bytes against libxml2's stored name, so the name must match exactly.
    return all ||
           std::strcmp(reinterpret_cast<const char*>(e.Handle()->name), wanted.constData()) == 0;
  });
}

TNodeList TNode::GetElementsByName(const QString& value) const {
  const bool any = value == QLatin1String("*");
  return Below(
      [&](TDomNode e) { return e.HasAttribute("name") && (any || e.Attribute("name") == value); });
}

TNodeList TNode::GetElementsByClassName(const QString& value) const {
  return Below([&](TDomNode e) {
    // A substring test on the whole attribute: "nav" also matches class="navbar main".
    return e.HasAttribute("class") && e.Attribute("class").contains(value, Qt::CaseSensitive);
  });
}

TNode TNode::GetElementByID(const QString& value) const {
  xmlNodePtr n = FNode.Handle();
  if (!n || n->type != XML_ELEMENT_NODE) return TNode();
  // The node itself is tried before its descendants.
  if (FNode.HasAttribute("id") && FNode.Attribute("id") == value) return *this;
  TNode found;
  HTMLElement::ForEachElementBelow(FNode, [&](TDomNode node) {
    // The walk cannot stop early; the IsNull check keeps the first hit in document order.
    if (found.IsNull() && node.HasAttribute("id") && node.Attribute("id") == value)
      found = Wrap(node);
  });
  return found;
}

TNode TNodeList::Item(int index) const {
  // An index out of range gives a null node rather than failing.
  if (index < 0 || index >= Length()) return TNode();
  return FNodes[size_t(index)];
}

QString TElement::GetAttribute(const QString& name) const {
  if (NodeType() != ELEMENT_NODE) return QString();
  // The name is lower-cased before the lookup, so "HREF" and "href" find the same attribute.
  const QByteArray lower = name.toLower().toUtf8();
  return FNode.Attribute(lower.constData());
}

bool TElement::HasAttribute(const QString& name) const {
  if (NodeType() != ELEMENT_NODE) return false;
  return FNode.HasAttribute(name.toLower().toUtf8().constData());
}

QString TElement::TagName() const {
  return HTMLElement::TagName(FNode);
}
bool TElement::IsEmpty() const {
  return NodeType() == ELEMENT_NODE && HTMLElement::IsVoidTag(TagName().toLatin1());
}
QString TElement::OuterHTML() const {
  return NodeType() == ELEMENT_NODE ? HTMLElement::OuterHTML(FNode) : QString();
}
QString TElement::InnerHTML() const {
  return HTMLElement::InnerHTML(FNode);
}
QString TElement::ElementHTML() const {
  return HTMLElement::ElementHTML(FNode);
}
QString TElement::OuterText() const {
  return NodeType() == ELEMENT_NODE ? HTMLElement::OuterText(FNode) : QString();
}
QString TElement::InnerText() const {
  return HTMLElement::InnerText(FNode);
}

TDocument::TDocument(std::shared_ptr<THTMLDocument> document) {
  // FNode is taken before the move below, which leaves document empty.
  FNode = document ? document->DocumentNode() : TDomNode();
  FDocument = std::move(document);
}

TElement TDocument::DocumentElement() const {
  // A document built without a tree gives a null element.
  return TElement(Wrap(FDocument ? FDocument->DocumentElement() : TDomNode()));
}

}  // namespace DomCore

DomCore::TDocument THTMLParser::ParseString(const QString& html) const {
  std::shared_ptr<THTMLDocument> document = THTMLDocument::FromString(html);
  // The caller always gets a non-null document, so its nodes and searches work on an empty tree.
  if (!document) document = std::make_shared<THTMLDocument>();  // too large: an empty page
  return DomCore::TDocument(std::move(document));
}
