/*
 * Thin helpers over TXMLDocument and TDomNode: an empty-document factory, an atomic indented save,
 * and readers that take the first XPath match below a node, falling back to a default when nothing
 * matches or the text won't convert.
 */
#include "core/dom/DomTools.h"

#include "core/app/AtomicFile.h"

std::unique_ptr<TXMLDocument> NewXPathDocument() {
  return std::make_unique<TXMLDocument>();
}

bool SaveXMLPretty(const TXMLDocument& document, const QString& fileName, QString* error) {
  QByteArray data("\xEF\xBB\xBF");
  data.append(document.XmlPretty());
  return AtomicFile::Write(fileName, data, error);
}

QString GetNodeText(TDomNode node, const char* path, const QString& def) {
  const TDomNode found = node.SelectSingleNode(path);
  return found ? found.Text() : def;
}

bool GetNodeBool(TDomNode node, const char* path, bool def) {
  const TDomNode found = node.SelectSingleNode(path);
  if (found && found.Text().trimmed().toLower() == QLatin1String("true")) return true;
  return def;
}

int GetNodeInt(TDomNode node, const char* path, int def) {
  const TDomNode found = node.SelectSingleNode(path);
  if (!found) return def;
  bool ok = false;
  // Base 10 fixed: "010" reads as 10, while "0x10" fails and yields def.
  const int value = found.Text().trimmed().toInt(&ok, 10);
  return ok ? value : def;
}
