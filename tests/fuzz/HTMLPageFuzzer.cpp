// Fuzzes page parsing and everything that reads a parsed page: the input is a
// web page's bytes. It is parsed as it comes and once more with a charset the
// server might have named (chosen by the first byte), then a module's usual
// HTSQL statements run over it, the page classes of the script modules walk a
// few of its elements, and the document element's HTML is parsed again.
// Statements may fail with EHTSQLError (EScrapeError); anything else that
// escapes, and every sanitizer report, is a finding.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "core/scrape/HTMLDocument.h"
#include "core/scrape/HTMLElement.h"
#include "core/scrape/HTMLParser.h"
#include "core/scrape/HTSQL.h"

namespace {

using DomCore::TDocument;
using DomCore::TElement;
using DomCore::TNode;
using DomCore::TNodeList;

// Charsets as servers name them, right, wrong, unknown or oddly written.
const char* const kCharsets[] = {
    "",           "utf-8",        "UTF8",
    "ISO-8859-1", "windows-1252", "latin1",
    "us-ascii",   "utf-16",       "UTF-16BE",
    "utf-16le",   "utf-32",       "iso-8859-15",
    "shift_jis",  "euc-jp",       "koi8-r",
    "gb18030",    "big5",         "windows-1251",
    " Utf-8 \t",  "x-none",       "ISO_8859-1:1987",
};

// What a module asks of a listing page: every statement form, every operator
// (negated too), regular expressions with named, unnamed and "_" groups, and
// selection lists.
const char* const kStatements[] = {
    "GetNodes FROM all INTO everything",
    "GetNodes FROM all WHERE tagname='a' AND href~'/itm/(\\d+)' INTO links",
    "GetNodes FROM all WHERE class*'item' OR id<*'item' OR tagname=='LI' INTO items",
    "GetChildren FROM items WHERE tagname!='span' AND class!*'price' INTO inside",
    "GetParents FROM links INTO parents",
    "GetParents FROM parents WHERE tagname!=='div' AND id!<*'srp' INTO grandparents",
    // The page counter: candidates first, so that the visible text (which
    // walks an element's whole subtree) is read on a few elements only.
    "GetNodes FROM all WHERE class*'pages' OR tagname='td' OR id<*'page' INTO cells",
    "GetNodes FROM cells WHERE innertext~'Seite\\s+\\d+\\s+von\\s+\\d+' INTO counter",
    "Select innertext ~ 'Seite\\s+(?P<page>\\d+)\\s+von\\s+(?P<pages>\\d+)' FROM counter INTO "
    "pages",
    "Select tagname, id, classname, title, href ~ '/itm/(?P<_id>\\d+)(\\?.*)?', innertext FROM "
    "links INTO listings",
    "Select select.selectedtext() AS choice, selectedindex, value, name FROM all WHERE "
    "tagname='select' INTO selects",
    "Select option.selectedtext() AS other FROM all WHERE tagname='select' INTO mismatch",
    "Select outerhtml, innerhtml, outertext, textcontent, nodename FROM grandparents WHERE "
    "class>*'x' OR title!~'^$' AND id!='' INTO html",
    "Select value ~ '(.)(?P<rest>.*)', type, checked FROM everything WHERE tagname='input' OR "
    "tagname='option' INTO inputs",
    "GetNodes FROM everything WHERE style*'' AND title!*'' OR lang=='de' INTO odd",
    "Select p.selectedtext() AS nolist FROM all WHERE tagname='p' INTO error",
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_html_page: %s\n", what);
  std::abort();
}

void RunStatements(const std::shared_ptr<THTMLDocument>& document) {
  THTSQL engine;
  engine.AttachDocument(document);
  for (const char* statement : kStatements) {
    try {
      engine.ExecuteSingleSQLCommand(QString::fromUtf8(statement));
    } catch (const EScrapeError&) {
    }
  }
  for (const QString& table : engine.GetSelectResultNames().value_or(QStringList())) {
    const int rows = engine.GetSelectResultRowCount(table);
    const QStringList fields = engine.GetSelectResultFields(table).value_or(QStringList());
    for (int row = 0; row < rows; ++row)
      if (engine.GetSelectResultRow(table, row).value_or(QStringList()).size() != fields.size())
        Fail("a Select row without one cell per column");
  }
}

// The page classes on one element and around it.
void WalkElement(const TElement& root, const TElement& e) {
  if (!(e == root) && !root.AncestorOf(e)) Fail("an element outside the document element");
  (void)e.OuterHTML().size();
  (void)e.InnerHTML().size();
  (void)e.ElementHTML().size();
  (void)e.InnerText().size();
  (void)e.OuterText().size();
  (void)e.IsEmpty();
  (void)e.HasAttributes();
  const QString tag = e.TagName();
  (void)e.GetElementsByTagName(tag).Length();
  (void)e.GetElementsByTagName(QStringLiteral("a")).Length();
  (void)e.GetElementsByName(QStringLiteral("*")).Length();
  (void)e.GetElementsByClassName(e.GetAttribute(QStringLiteral("CLASS"))).Length();
  (void)e.GetElementByID(e.GetAttribute(QStringLiteral("id"))).IsNull();
  const TNodeList children = e.ChildNodes();
  for (int i = 0; i < children.Length() && i < 8; ++i) {
    const TNode child = children.Item(i);
    (void)child.NodeName().size();
    (void)child.NodeValue().size();
    (void)child.NodeType();
    (void)child.PreviousSibling().IsNull();
    (void)TElement(child).OuterHTML().size();
  }
  (void)e.ParentNode().NodeName().size();
  (void)e.NextSibling().NodeType();
  (void)e.LastChild().HasChildNodes();

  // The element helpers the engine reads properties through.
  const TDomNode dom = e.Dom();
  (void)HTMLElement::VisibleText(dom).size();
  (void)HTMLElement::ContentHTML(dom).size();
  for (const char* property : {"innertext", "classname", "value", "selectedindex", "href"})
    (void)HTMLElement::Attribute(dom, QString::fromLatin1(property));
  if (HTMLElement::IsSelect(dom)) {
    const std::vector<TDomNode> options = HTMLElement::Options(dom);
    const std::vector<bool> flags = HTMLElement::SelectedFlags(dom);
    if (flags.size() != options.size()) Fail("selected flags and options differ in number");
    const int index = HTMLElement::SelectedIndex(dom);
    if (index >= int(options.size())) Fail("a selected index beyond the options");
  }
}

void WalkPage(const std::shared_ptr<THTMLDocument>& document) {
  const TDocument doc(document);
  const TElement root = doc.DocumentElement();
  if (root.IsNull()) Fail("a page without document element");
  const TNodeList all = doc.GetElementsByTagName(QStringLiteral("*"));
  if (size_t(all.Length()) != document->Elements().size())
    Fail("the page classes and the document list different elements");
  (void)root.InnerText().size();
  (void)root.OuterText().size();
  for (const char* tag : {"a", "select", "td", "script", "unknown"})
    (void)root.GetElementsByTagName(QString::fromLatin1(tag)).Length();

  // A few elements spread over the page: the first ones, the last and some between.
  const int n = all.Length();
  for (int i : {0, 1, 2, n / 3, n / 2, n - 2, n - 1})
    if (i >= 0 && i < n) WalkElement(root, TElement(all.Item(i)));

  // The page written out as HTML and read again.
  const QString html = root.OuterHTML();
  const TDocument again = THTMLParser().ParseString(html);
  if (again.DocumentElement().IsNull())
    Fail("the written page reads back without document element");
  (void)again.DocumentElement().OuterHTML().size();
}

void Check(const QByteArray& bytes, const QByteArray& charset) {
  QString error;
  std::shared_ptr<THTMLDocument> document(THTMLDocument::FromBytes(bytes, charset, &error));
  if (!document) Fail("a page below the size limit was refused");
  RunStatements(document);
  WalkPage(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  Check(bytes, QByteArray());
  if (size == 0) return 0;
  const QByteArray charset(kCharsets[data[0] % std::size(kCharsets)]);
  // The charset matters only when it changes how the bytes are read.
  if (THTMLDocument::ToUtf8(bytes, charset) != THTMLDocument::ToUtf8(bytes)) Check(bytes, charset);
  return 0;
}
