/*
 * TDomNode is a handle around one libxml2 xmlNode pointer: navigation, text and attribute access
 * read the libxml2 fields directly, and a null handle yields empty results. Free and ReplaceWith
 * free the node and null only this handle's pointer. XPath queries go through a per-thread cache
 * of one context plus compiled expressions, and SelectSingleNode walks the tree by hand for paths
 * of the form "//ebay:Name". Text and attribute values written in lose the characters XML 1.0
 * cannot carry.
 */
#include "core/dom/DomNode.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QHash>
#include <cctype>
#include <cstring>

namespace {

// Trees from libxml2's HTML parser have an XML_HTML_DOCUMENT_NODE at the top, so both types count
// as a document.
bool IsDocumentNode(const xmlNode* n) {
  return n && (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE);
}

// One XPath context per thread, with the "ebay" prefix bound, and the compiled
// form of every path asked for. Creating a context registers all XPath
// functions and compiling costs more than evaluating, so both are kept.
class TXPathCache {
 public:
  TXPathCache() {
    // The context is made without a document; Evaluate sets the document and context node for each
    // call.
    FContext = xmlXPathNewContext(nullptr);
    if (FContext) {
      xmlXPathRegisterNs(FContext, BAD_CAST "ebay", BAD_CAST kEBayNamespace);
      // The handler does nothing, so a path that fails to compile or evaluate just yields a null
      // result.
      FContext->error = &Silence;
    }
  }
  ~TXPathCache() {
    // Null entries are remembered compile failures and have nothing to free.
    for (xmlXPathCompExprPtr comp : std::as_const(FCompiled))
      if (comp) xmlXPathFreeCompExpr(comp);
    if (FContext) xmlXPathFreeContext(FContext);
  }
  TXPathCache(const TXPathCache&) = delete;
  TXPathCache& operator=(const TXPathCache&) = delete;

  // Evaluates path relative to node; the caller frees the result.
  xmlXPathObjectPtr Evaluate(xmlNodePtr node, const char* path) {
    if (!FContext || !node || !path) return nullptr;
    xmlXPathCompExprPtr comp = Compiled(path);
    if (!comp) return nullptr;
    FContext->doc = IsDocumentNode(node) ? reinterpret_cast<xmlDocPtr>(node) : node->doc;
    FContext->node = node;
    xmlXPathObjectPtr result = xmlXPathCompiledEval(comp, FContext);
    // Cleared so the cached context keeps no pointer into a document that may be freed before this
    // thread's next query.
    FContext->node = nullptr;
    FContext->doc = nullptr;
    return result;
  }

 private:
  static void Silence(void*, xmlErrorPtr) {}

  xmlXPathCompExprPtr Compiled(const char* path) {
    // The raw-data key wraps path without copying, just for the lookup; the insert below stores a
    // deep copy because path need not outlive the call.
    const QByteArray key = QByteArray::fromRawData(path, int(std::strlen(path)));
    const auto it = FCompiled.constFind(key);
    if (it != FCompiled.constEnd()) return it.value();
    // A path that does not compile is remembered as such, so it is not retried.
    xmlXPathCompExprPtr comp = xmlXPathCtxtCompile(FContext, BAD_CAST path);
    FCompiled.insert(QByteArray(path), comp);
    return comp;
  }

  xmlXPathContextPtr FContext = nullptr;
  QHash<QByteArray, xmlXPathCompExprPtr> FCompiled;
};

TXPathCache& XPathCache() {
  // thread_local gives each thread its own context and compiled paths, so no context is shared
  // between threads; each is freed when its thread ends.
  thread_local TXPathCache cache;
  return cache;
}

bool IsElementNode(const xmlNode* n) {
  return n && n->type == XML_ELEMENT_NODE;
}

void AppendText(const xmlNode* n, QByteArray& out) {
  if (n->content) out.append(reinterpret_cast<const char*>(n->content));
}

bool IsTextLike(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

// Characters XML 1.0 cannot carry, which would make the written document unreadable.
QString XmlSafe(const QString& text) {
  // The first pass only scans, so the usual clean string is returned without a copy.
  for (const QChar c : text) {
    const ushort u = c.unicode();
    // Tab, LF and CR are the only control characters kept; for example "a", U+0001, "b" becomes
    // "ab".
    if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF) {
      QString clean;
      clean.reserve(text.size());
      for (const QChar d : text) {
        const ushort v = d.unicode();
        if ((v < 0x20 && v != 0x9 && v != 0xA && v != 0xD) || v == 0xFFFE || v == 0xFFFF) continue;
        clean.append(d);
      }
      return clean;
    }
  }
  return text;
}

QString FromXmlChar(const xmlChar* s) {
  return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Whether path is "//ebay:Name" (one name, no further steps or predicates); name
// then points at the name.
bool IsDescendantNamePath(const char* path, const char*& name) {
  // For example "//ebay:Item" passes with name at "Item", while "//ebay:Item[1]" and
  // "//ebay:A/ebay:B" fail on '[' and '/'.
  if (std::strncmp(path, "//ebay:", 7) != 0) return false;
  name = path + 7;
  if (!std::isalpha(static_cast<unsigned char>(*name)) && *name != '_') return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// The first element in document order named name in the API namespace. XPath
// would collect every node of the document before picking the first; a page of
// listings has thousands, and the totals sit at its end.
xmlNodePtr FirstDescendantNamed(xmlNodePtr from, const char* name) {
  // The walk starts at the document even when from is an inner node, as a "//" path is evaluated
  // from the root.
  xmlNodePtr top = IsDocumentNode(from) ? from : reinterpret_cast<xmlNodePtr>(from->doc);
  if (!top) return nullptr;
  xmlNodePtr n = top->children;
  while (n) {
    if (n->type == XML_ELEMENT_NODE) {
      // Matches by local name and namespace URI, so whatever prefix the document used does not
      // matter.
      if (n->ns && n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0 &&
          std::strcmp(reinterpret_cast<const char*>(n->ns->href), kEBayNamespace) == 0)
        return n;
      // Only elements are descended into; text and other leaves are passed over.
      if (n->children) {
        n = n->children;
        continue;
      }
    }
    // Climbs until an ancestor has a next sibling; reaching top means the whole document was seen.
    while (n && n != top && !n->next)
      n = n->parent;
    if (!n || n == top) break;
    n = n->next;
  }
  return nullptr;
}

}  // namespace

bool TDomNode::IsElement() const {
  return IsElementNode(FNode);
}

TDomNode::TNodeType TDomNode::NodeType() const {
  // Both document types map to Document; types not listed, such as namespace declarations, give
  // None.
  if (!FNode) return TNodeType::None;
  switch (FNode->type) {
    case XML_ELEMENT_NODE:
      return TNodeType::Element;
    case XML_ATTRIBUTE_NODE:
      return TNodeType::Attribute;
    case XML_TEXT_NODE:
      return TNodeType::Text;
    case XML_CDATA_SECTION_NODE:
      return TNodeType::CData;
    case XML_ENTITY_REF_NODE:
      return TNodeType::EntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL:
      return TNodeType::Entity;
    case XML_PI_NODE:
      return TNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE:
      return TNodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return TNodeType::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE:
      return TNodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE:
      return TNodeType::DocumentFragment;
    case XML_NOTATION_NODE:
      return TNodeType::Notation;
    default:
      return TNodeType::None;
  }
}

bool TDomNode::IsValidName(const QByteArray& name) {
  // With space 0, xmlValidateName rejects a name with leading or trailing blanks; it returns 0 for
  // a valid name.
  return !name.isEmpty() && xmlValidateName(BAD_CAST name.constData(), 0) == 0;
}

QString TDomNode::NodeName() const {
  if (!FNode) return QString();
  switch (FNode->type) {
    case XML_TEXT_NODE:
      return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE:
      return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE:
      return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return QStringLiteral("#document");
    default:
      break;
  }
  // Only elements get their prefix; for prefix "p" and name "Item" this gives "p:Item", while
  // attributes give the bare name.
  if (FNode->type == XML_ELEMENT_NODE && FNode->ns && FNode->ns->prefix)
    return FromXmlChar(FNode->ns->prefix) + QLatin1Char(':') + FromXmlChar(FNode->name);
  return FromXmlChar(FNode->name);
}

QString TDomNode::LocalName() const {
  return FNode ? FromXmlChar(FNode->name) : QString();
}

const char* TDomNode::LocalNameRaw() const {
  // Returns "" instead of null so the result can go straight into strcmp and the like.
  return FNode && FNode->name ? reinterpret_cast<const char*>(FNode->name) : "";
}

bool TDomNode::HasLocalName(const char* name) const {
  return FNode && FNode->name && std::strcmp(reinterpret_cast<const char*>(FNode->name), name) == 0;
}

QString TDomNode::NamespaceURI() const {
  // The ns field is read only for the two node types that carry a namespace.
  if (!FNode || (FNode->type != XML_ELEMENT_NODE && FNode->type != XML_ATTRIBUTE_NODE) ||
      !FNode->ns)
    return QString();
  return FromXmlChar(FNode->ns->href);
}

bool TDomNode::IsInNamespace(const char* uri) const {
  return IsElementNode(FNode) && FNode->ns && FNode->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(FNode->ns->href), uri) == 0;
}

QString TDomNode::Text() const {
  if (!FNode) return QString();
  // These node types hold their text in content rather than in children.
  if (IsTextLike(FNode) || FNode->type == XML_COMMENT_NODE || FNode->type == XML_PI_NODE)
    return FromXmlChar(FNode->content);
  // The common case of an element holding one text node needs no buffer.
  const xmlNode* first = FNode->children;
  if (!first) return QString();
  if (!first->next && IsTextLike(first)) return FromXmlChar(first->content);
  QByteArray out;
  // Walks the subtree without recursion; built documents have no depth limit.
  const xmlNode* n = first;
  while (n && n != FNode) {
    if (IsTextLike(n)) AppendText(n, out);
    // Entity references are not entered, because their children are the entity's shared nodes,
    // whose parent links lead out of this subtree.
    if (n->children && n->type != XML_ENTITY_REF_NODE && n->type != XML_ATTRIBUTE_NODE) {
      n = n->children;
      continue;
    }
    // Climbs to the nearest ancestor with a next sibling, stopping at FNode so the walk never
    // leaves the subtree.
    while (n && n != FNode && !n->next)
      n = n->parent;
    if (n && n != FNode) n = n->next;
  }
  return QString::fromUtf8(out);
}

void TDomNode::SetText(const QString& text) {
  if (!FNode) return;
  const QByteArray utf8 = XmlSafe(text).toUtf8();
  if (IsTextLike(FNode)) {
    // A text or CDATA node keeps its place and only has its content replaced.
    xmlNodeSetContentLen(FNode, BAD_CAST utf8.constData(), utf8.size());
    return;
  }
  xmlNodePtr child = FNode->children;
  // Every child goes, elements included, before one text node is added; for example <a><b/>x</a>
  // with "y" becomes <a>y</a>, and empty text leaves <a/>.
  while (child) {
    xmlNodePtr next = child->next;
    xmlUnlinkNode(child);
    xmlFreeNode(child);
    child = next;
  }
  if (!utf8.isEmpty())
    xmlAddChild(FNode, xmlNewDocTextLen(FNode->doc, BAD_CAST utf8.constData(), utf8.size()));
}

bool TDomNode::HasAttribute(const char* name) const {
  // A null namespace makes xmlHasNsProp match only an attribute without a namespace.
  return IsElementNode(FNode) && xmlHasNsProp(FNode, BAD_CAST name, nullptr) != nullptr;
}

QString TDomNode::Attribute(const char* name) const {
  if (!IsElementNode(FNode)) return QString();
  xmlAttrPtr attr = xmlHasNsProp(FNode, BAD_CAST name, nullptr);
  // An attribute's value lives in its child text nodes, which Text joins.
  return attr ? TDomNode(reinterpret_cast<xmlNodePtr>(attr)).Text() : QString();
}

void TDomNode::SetAttribute(const char* name, const QString& value) {
  if (!IsElementNode(FNode)) return;
  // xmlSetProp overwrites an existing attribute of that name or adds a new one.
  xmlSetProp(FNode, BAD_CAST name, BAD_CAST XmlSafe(value).toUtf8().constData());
}

TDomNode TDomNode::Parent() const {
  return TDomNode(FNode ? FNode->parent : nullptr);
}

TDomNode TDomNode::FirstChild() const {
  // An attribute's children are its value text, so they are not offered as child nodes.
  return TDomNode(FNode && FNode->type != XML_ATTRIBUTE_NODE ? FNode->children : nullptr);
}

TDomNode TDomNode::LastChild() const {
  return TDomNode(FNode && FNode->type != XML_ATTRIBUTE_NODE ? FNode->last : nullptr);
}

TDomNode TDomNode::NextSibling() const {
  return TDomNode(FNode ? FNode->next : nullptr);
}

TDomNode TDomNode::PreviousSibling() const {
  return TDomNode(FNode ? FNode->prev : nullptr);
}

bool TDomNode::HasChildNodes() const {
  return FNode && FNode->type != XML_ATTRIBUTE_NODE && FNode->children;
}

TDomNode TDomNode::FirstChildElement() const {
  xmlNodePtr n = FNode && FNode->type != XML_ATTRIBUTE_NODE ? FNode->children : nullptr;
  while (n && n->type != XML_ELEMENT_NODE)
    n = n->next;
  return TDomNode(n);
}

TDomNode TDomNode::LastChildElement() const {
  xmlNodePtr n = FNode && FNode->type != XML_ATTRIBUTE_NODE ? FNode->last : nullptr;
  while (n && n->type != XML_ELEMENT_NODE)
    n = n->prev;
  return TDomNode(n);
}

TDomNode TDomNode::NextSiblingElement() const {
  xmlNodePtr n = FNode ? FNode->next : nullptr;
  while (n && n->type != XML_ELEMENT_NODE)
    n = n->next;
  return TDomNode(n);
}

TDomNode TDomNode::AppendElement(const char* name, const QString& text) {
  if (!IsElementNode(FNode)) return TDomNode();
  // The child takes the parent's namespace, so elements appended inside a namespaced document stay
  // in it.
  xmlNodePtr child = xmlNewDocNode(FNode->doc, FNode->ns, BAD_CAST name, nullptr);
  if (!child) return TDomNode();
  xmlAddChild(FNode, child);
  TDomNode result(child);
  if (!text.isEmpty()) result.SetText(text);
  return result;
}

TDomNode TDomNode::AppendElementNoNS(const char* name, const QString& text) {
  if (!IsElementNode(FNode)) return TDomNode();
  xmlNodePtr child = xmlNewDocNode(FNode->doc, nullptr, BAD_CAST name, nullptr);
  if (!child) return TDomNode();
  // Inside a default namespace the element must undeclare it, or it would be
  // read back in that namespace.
  const xmlNs* inherited = xmlSearchNs(FNode->doc, FNode, nullptr);
  // An empty URI with no prefix is written as xmlns="" on the child.
  if (inherited && inherited->href && *inherited->href) xmlNewNs(child, BAD_CAST "", nullptr);
  xmlAddChild(FNode, child);
  TDomNode result(child);
  if (!text.isEmpty()) result.SetText(text);
  return result;
}

TDomNode TDomNode::AppendChild(TDomNode child) {
  if (!FNode || !child.FNode || child.FNode == FNode) return TDomNode();
  // A child that already has a parent is unlinked first, so appending moves it.
  if (child.FNode->parent) xmlUnlinkNode(child.FNode);
  // xmlAddChild may merge a text node into its neighbour and free it.
  return TDomNode(xmlAddChild(FNode, child.FNode));
}

TDomNode TDomNode::CloneNode(bool deep) const {
  if (!FNode || IsDocumentNode(FNode)) return TDomNode();
  // Extended 1 copies the subtree; 2 copies the node with attributes and namespaces but no
  // children. The copy belongs to the same document, unlinked.
  return TDomNode(xmlDocCopyNode(FNode, FNode->doc, deep ? 1 : 2));
}

void TDomNode::ReplaceWith(TDomNode replacement) {
  // A node without a parent has no place to take, so nothing happens.
  if (!FNode || !replacement.FNode || replacement.FNode == FNode || !FNode->parent) return;
  if (replacement.FNode->parent) xmlUnlinkNode(replacement.FNode);
  xmlReplaceNode(FNode, replacement.FNode);
  // The replaced node is freed with its subtree; the handle is nulled so it cannot be used
  // afterwards.
  xmlFreeNode(FNode);
  FNode = nullptr;
}

void TDomNode::Unlink() {
  // The node stays allocated after unlinking; it must be appended elsewhere or freed.
  if (FNode && !IsDocumentNode(FNode)) xmlUnlinkNode(FNode);
}

void TDomNode::Free() {
  if (!FNode || IsDocumentNode(FNode)) return;
  xmlUnlinkNode(FNode);
  xmlFreeNode(FNode);
  FNode = nullptr;
}

TDomNode TDomNode::SelectSingleNode(const char* path) const {
  const char* name = nullptr;
  // The hand walk stops at the first match instead of building the full node set XPath would
  // collect.
  if (FNode && path && IsDescendantNamePath(path, name))
    return TDomNode(FirstDescendantNamed(FNode, name));
  xmlXPathObjectPtr result = XPathCache().Evaluate(FNode, path);
  if (!result) return TDomNode();
  TDomNode found;
  // Results that are not node sets, such as numbers, strings or booleans, give an empty handle.
  if (result->type == XPATH_NODESET && result->nodesetval) {
    const xmlNodeSetPtr set = result->nodesetval;
    for (int i = 0; i < set->nodeNr; ++i) {
      // Namespace nodes are copies that die with the result: never hand them out.
      if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) {
        found = TDomNode(set->nodeTab[i]);
        break;
      }
    }
  }
  xmlXPathFreeObject(result);
  return found;
}

std::vector<TDomNode> TDomNode::SelectNodes(const char* path) const {
  std::vector<TDomNode> nodes;
  // No shortcut here: the full set is wanted, so the path always goes through XPath.
  xmlXPathObjectPtr result = XPathCache().Evaluate(FNode, path);
  if (!result) return nodes;
  if (result->type == XPATH_NODESET && result->nodesetval) {
    const xmlNodeSetPtr set = result->nodesetval;
    nodes.reserve(size_t(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i)
      if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.emplace_back(set->nodeTab[i]);
  }
  xmlXPathFreeObject(result);
  return nodes;
}
