#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "core/dom/DomDocument.h"

// A web page parsed by an HTML5 parser (gumbo) into the document layer's
// tree: every node operation and XPath query of TDomNode works on it, and the
// element helpers of HTMLElement.h give the page's own view (text, HTML,
// properties read as attributes, selection lists).
//
// Parsing never fails: HTML5 defines a tree for any input. Element and
// attribute names are lower case; text is UTF-8. As browsers do, elements
// nested deeper than kMaxDepth are attached at that depth, so a hostile page
// cannot make the tree (or anything walking it) arbitrarily deep.
class THTMLDocument : public TDomDocument {
 public:
  static constexpr int kMaxDepth = 512;
  // Larger pages are refused (real listing pages are well below 2 MB).
  static constexpr qsizetype kMaxPageBytes = 16 * 1024 * 1024;

  // An empty page (html, head and body only).
  THTMLDocument();

  // Parses a page from its bytes. The encoding: a byte order mark, else the
  // bytes as they are when they are valid UTF-8, else the charset the server
  // named (charset), else the one the page declares in a meta element, else
  // Windows-1252. Nullptr (and *error) for a page above kMaxPageBytes.
  static std::unique_ptr<THTMLDocument> FromBytes(const QByteArray& bytes,
                                                  const QByteArray& charset = QByteArray(),
                                                  QString* error = nullptr);
  static std::unique_ptr<THTMLDocument> FromString(const QString& html, QString* error = nullptr);

  // Every element in document order (the document element first).
  const std::vector<TDomNode>& Elements() const;

  // The page's bytes as UTF-8 after the encoding rules above.
  static QByteArray ToUtf8(const QByteArray& bytes, const QByteArray& charset = QByteArray());

  // Where the page came from ("" for a page made from text).
  QString Url;

 private:
  void Build(const QByteArray& utf8);
  mutable std::vector<TDomNode> FElements;
  mutable bool FElementsListed = false;
};
