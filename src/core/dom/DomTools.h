#pragma once

#include <QString>
#include <memory>

#include "core/dom/XMLDocument.h"

// The document routines shared by the Shopping API calls, the category tree,
// the country list and the stored searches.

// A new, empty document ready for XPath selections.
std::unique_ptr<TXMLDocument> NewXPathDocument();

// Writes the document indented, as UTF-8 with a byte-order mark, atomically:
// a failed write leaves the previous file untouched. False (and *error) on failure.
bool SaveXMLPretty(const TXMLDocument& document, const QString& fileName, QString* error = nullptr);

// Text of the first node matching path below node, or def when there is none.
QString GetNodeText(TDomNode node, const char* path, const QString& def);
// def, or true when the matching node's text, trimmed and lower-cased, is "true".
// A present "false" never clears a true default.
bool GetNodeBool(TDomNode node, const char* path, bool def);
// The integer value of the matching node's text (32-bit, surrounding blanks
// allowed); def when the node is absent or its text is not such an integer.
int GetNodeInt(TDomNode node, const char* path, int def);
