#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct _xmlNode;

// The namespace of eBay's XML APIs, bound to the prefix "ebay" in every query.
inline constexpr const char* kEBayNamespace = "urn:ebay:apis:eBLBaseComponents";

// A non-owning handle to one node of a document (TDomDocument: an XML document
// or, built from an HTML parse, an HTML page). Handles are cheap to copy and
// stay valid as long as the node is part of its document; a default handle is
// the "none" node and answers every question with an empty result.
//
// Queries are XPath 1.0 with the prefix "ebay" bound to kEBayNamespace,
// evaluated relative to this node. Paths are the program's own constants: they
// are compiled once and kept.
class TDomNode {
 public:
  // Node types, numbered as the W3C DOM numbers them.
  enum class TNodeType {
    None = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityReference = 5,
    Entity = 6,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Notation = 12,
  };

  TDomNode() = default;
  explicit TDomNode(_xmlNode* node) : FNode(node) {}

  bool IsNull() const { return FNode == nullptr; }
  explicit operator bool() const { return FNode != nullptr; }
  _xmlNode* Handle() const { return FNode; }
  bool operator==(const TDomNode& other) const { return FNode == other.FNode; }

  bool IsElement() const;
  TNodeType NodeType() const;
  // Whether name can be an element or attribute name (an XML Name).
  static bool IsValidName(const QByteArray& name);
  // The name as written, with its prefix when there is one ("#text" for text nodes).
  QString NodeName() const;
  // The name without prefix.
  QString LocalName() const;
  // The local name as libxml2 keeps it (UTF-8), "" for none; valid while the node lives.
  const char* LocalNameRaw() const;
  // Compares the local name with an ASCII name without building a QString.
  bool HasLocalName(const char* name) const;
  QString NamespaceURI() const;
  // Whether the node is an element in the namespace (compared without building a QString).
  bool IsInNamespace(const char* uri) const;

  // The concatenated text of every descendant text and CDATA node. Entity
  // references are not followed, so the result never grows beyond the input.
  QString Text() const;
  // Replaces the children by one text node; characters XML cannot carry are dropped.
  void SetText(const QString& text);

  bool HasAttribute(const char* name) const;
  // An attribute without namespace; empty when absent.
  QString Attribute(const char* name) const;
  void SetAttribute(const char* name, const QString& value);

  TDomNode Parent() const;
  TDomNode FirstChild() const;
  TDomNode LastChild() const;
  TDomNode NextSibling() const;
  TDomNode PreviousSibling() const;
  bool HasChildNodes() const;
  // The same, skipping everything that is not an element (whitespace, comments).
  TDomNode FirstChildElement() const;
  TDomNode LastChildElement() const;
  TDomNode NextSiblingElement() const;

  // Appends a new element in this element's namespace, with the text when given.
  TDomNode AppendElement(const char* name, const QString& text = QString());
  // Appends an element without namespace.
  TDomNode AppendElementNoNS(const char* name, const QString& text = QString());
  // Appends a node that belongs to no parent yet (created by the same document,
  // or a copy). Returns the appended node.
  TDomNode AppendChild(TDomNode child);
  // A copy of this node (with its subtree when deep) in the same document, not
  // yet linked anywhere: append it or Free it.
  TDomNode CloneNode(bool deep) const;
  // Puts replacement (not linked anywhere yet, same document) in this node's
  // place and frees this node; the handle becomes none.
  void ReplaceWith(TDomNode replacement);
  // Unlinks the node from its parent (the node and its subtree stay allocated).
  void Unlink();
  // Unlinks and frees the node and its subtree; the handle becomes none.
  void Free();

  TDomNode SelectSingleNode(const char* path) const;
  std::vector<TDomNode> SelectNodes(const char* path) const;

 private:
  _xmlNode* FNode = nullptr;
};
