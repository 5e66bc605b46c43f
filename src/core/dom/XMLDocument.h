#pragma once

#include <QByteArray>
#include <QString>

#include "core/dom/DomDocument.h"

// An XML document read from text, bytes or a file. Answers and files from the
// network are untrusted: parsing never reaches the network, never expands
// entities and keeps libxml2's size and depth limits. Any error the parser
// reports refuses the whole document with the parser's reason and the
// offending line: a document is either read completely or not at all, never
// cut short where the parser gave up (a text node over the size limit, say).
class TXMLDocument : public TDomDocument {
 public:
  struct TParseError {
    QString Reason;   // the parser's message, empty after a successful load
    QString SrcText;  // the line of the input holding the error
    int Line = 0;
    int LinePos = 0;
  };

  // Loads decoded text. A declared encoding is ignored: the text is already text.
  bool LoadXML(const QString& text);
  // Loads UTF-8 text (already decoded, so a declared encoding is ignored).
  bool LoadXMLUtf8(const QByteArray& utf8);
  // Loads bytes, honouring a byte-order mark or the declared encoding.
  bool LoadXMLBytes(const QByteArray& bytes);
  // Loads a file as bytes. A missing file is a failed load with its reason.
  bool Load(const QString& fileName);
  const TParseError& ParseError() const { return FParseError; }

 private:
  bool ParseBytes(const QByteArray& bytes, bool ignoreDeclaredEncoding);

  TParseError FParseError;
};
