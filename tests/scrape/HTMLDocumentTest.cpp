// Pages parsed into documents: encodings, hostile shapes, the element
// helpers and the page classes that script modules see.
#include <gtest/gtest.h>

#include "core/scrape/HTMLElement.h"
#include "core/scrape/HTMLParser.h"

namespace {

using DomCore::TDocument;
using DomCore::TElement;
using DomCore::TNode;

// Parses through THTMLParser into the DomCore classes used by the first test.
TDocument Parse(const QString& html) {
  return THTMLParser().ParseString(html);
}

// Searches from the document element, since the document itself finds no id.
TElement ById(const TDocument& doc, const char* id) {
  return TElement(doc.DocumentElement().GetElementByID(QLatin1String(id)));
}

TEST(HTMLDocument, TheScriptClassesFollowTheirRules) {
  const TDocument doc = Parse(
      QStringLiteral("<html><body><div id=\"top\" class=\"box wide\">lead <b id=\"b\">bold</b> tail"
                     "<p name=\"n1\" class=\"Box\">para</p><br id=\"br\"><!-- note --></div>"
                     "<span name=\"n2\" id=\"only\">only text</span></body></html>"));
  ASSERT_FALSE(doc.IsNull());
  EXPECT_EQ(doc.NodeType(), DomCore::DOCUMENT_NODE);
  EXPECT_EQ(doc.NodeName(), QStringLiteral("#document"));
  const TElement root = doc.DocumentElement();
  EXPECT_EQ(root.TagName(), QStringLiteral("html"));

  // GetElementByID: never on a document, on an element itself first.
  EXPECT_TRUE(doc.GetElementByID(QStringLiteral("top")).IsNull());
  const TElement top = ById(doc, "top");
  ASSERT_FALSE(top.IsNull());
  // An element's own id is tested before its descendants, so top finds itself.
  EXPECT_EQ(top.GetElementByID(QStringLiteral("top")), top);
  EXPECT_TRUE(top.GetElementByID(QStringLiteral("only")).IsNull()) << "not below it";
  EXPECT_TRUE(top.GetElementByID(QStringLiteral("TOP")).IsNull()) << "ids match exactly";

  // Text: InnerText leaves out text directly inside, OuterText takes all.
  const TElement only = ById(doc, "only");
  // "only" holds nothing but a text child, and InnerText skips text sitting directly in the
  // element, so the result is empty.
  EXPECT_EQ(only.InnerText(), QString());
  EXPECT_EQ(only.OuterText(), QStringLiteral("only text"));
  // "lead " and " tail" are top's own text and are left out. OuterText joins all text in document
  // order with no separator, so "tail" runs into "para".
  EXPECT_EQ(top.InnerText(), QStringLiteral("boldpara"));
  EXPECT_EQ(top.OuterText(), QStringLiteral("lead bold tailpara"));
  // The comment and top's own text are dropped. Child elements are written with their attributes
  // in source order and in double quotes, and br gets no closing tag.
  EXPECT_EQ(
      top.InnerHTML(),
      QStringLiteral("<b id=\"b\">bold</b><p name=\"n1\" class=\"Box\">para</p><br id=\"br\">"));
  // ElementHTML is only the start tag, without content or end tag.
  EXPECT_EQ(top.ElementHTML(), QStringLiteral("<div id=\"top\" class=\"box wide\">"));
  EXPECT_EQ(ById(doc, "b").OuterHTML(), QStringLiteral("<b id=\"b\">bold</b>"));
  EXPECT_TRUE(ById(doc, "br").IsEmpty());
  EXPECT_FALSE(top.IsEmpty());

  // Attributes in any case; node types and navigation.
  EXPECT_EQ(top.GetAttribute(QStringLiteral("CLASS")), QStringLiteral("box wide"));
  EXPECT_TRUE(top.HasAttribute(QStringLiteral("Id")));
  EXPECT_FALSE(top.HasAttribute(QStringLiteral("title")));
  const TNode lead = top.FirstChild();
  EXPECT_EQ(lead.NodeType(), DomCore::TEXT_NODE);
  EXPECT_EQ(lead.NodeName(), QStringLiteral("#text"));
  EXPECT_EQ(lead.NodeValue(), QStringLiteral("lead "));
  EXPECT_EQ(top.LastChild().NodeType(), DomCore::COMMENT_NODE);
  EXPECT_EQ(lead.NextSibling(), ById(doc, "b"));
  EXPECT_EQ(ById(doc, "b").PreviousSibling(), lead);
  // The six children are "lead ", b, " tail", p, br and the comment.
  EXPECT_EQ(top.ChildNodes().Length(), 6);
  // An index past the end gives a null node instead of throwing.
  EXPECT_TRUE(top.ChildNodes().Item(99).IsNull());
  EXPECT_TRUE(root.AncestorOf(ById(doc, "b")));
  EXPECT_FALSE(ById(doc, "b").AncestorOf(root));
  // AncestorOf is strict, so a node is not its own ancestor.
  EXPECT_FALSE(top.AncestorOf(top));
  EXPECT_TRUE(top.HasAttributes());
  EXPECT_FALSE(lead.HasAttributes());

  // The lists: below the node only, exact names, substrings of class.
  EXPECT_EQ(top.GetElementsByTagName(QStringLiteral("div")).Length(), 0);
  // The lists search only descendants, so top does not count itself. The parser adds a head, so
  // the 7 below html are head, body, div, b, p, br and span.
  EXPECT_EQ(root.GetElementsByTagName(QStringLiteral("div")).Length(), 1);
  EXPECT_EQ(root.GetElementsByTagName(QStringLiteral("*")).Length(), 7);
  EXPECT_EQ(doc.GetElementsByTagName(QStringLiteral("*")).Length(), 8) << "html too";
  // "*" as a name takes every element that has a name attribute: p and span.
  EXPECT_EQ(root.GetElementsByName(QStringLiteral("*")).Length(), 2);
  EXPECT_EQ(root.GetElementsByName(QStringLiteral("n2")).Item(0), only);
  // Class matching is a case-sensitive substring test. "box" hits "box wide" but not "Box", while
  // "ox" hits both.
  EXPECT_EQ(root.GetElementsByClassName(QStringLiteral("box")).Length(), 1) << "case-sensitive";
  EXPECT_EQ(root.GetElementsByClassName(QStringLiteral("ox")).Length(), 2);
}

TEST(HTMLDocument, PropertiesReadAsAttributesAndSelectionLists) {
  const auto doc = THTMLDocument::FromString(
      QStringLiteral("<div id=d Class=\"K\">Hallo <b>Welt</b><script>x=1</script></div>"
                     "<select id=s1><option>a<option selected>b<option selected>c</select>"
                     "<select id=s2 multiple><option selected>a</option><optgroup><option>b<option "
                     "selected>c</optgroup></select>"
                     "<select id=s3 size=4><option>a</select><select id=s4></select>"));
  // A linear scan over all elements by id attribute, giving a null TDomNode when none matches.
  const auto element = [&](const char* id) {
    for (const TDomNode& e : doc->Elements())
      if (e.Attribute("id") == QLatin1String(id)) return e;
    return TDomNode();
  };
  const TDomNode d = element("d");
  using HTMLElement::Attribute;
  // Property names resolve in any case: class and ClassName read the class attribute, while
  // TagName, innertext and outerHTML are computed. The outerHTML below shows that attribute names
  // are lowercased and values quoted.
  EXPECT_EQ(Attribute(d, QStringLiteral("class")), QStringLiteral("K"));
  EXPECT_EQ(Attribute(d, QStringLiteral("ClassName")), QStringLiteral("K"));
  EXPECT_EQ(Attribute(d, QStringLiteral("TagName")), QStringLiteral("div"));
  // Unlike the DomCore InnerText, this innertext keeps the element's own text ("Hallo ") and
  // leaves the script's content out.
  EXPECT_EQ(Attribute(d, QStringLiteral("innertext")), QStringLiteral("Hallo Welt"));
  EXPECT_EQ(
      Attribute(d, QStringLiteral("outerHTML")),
      QStringLiteral("<div id=\"d\" class=\"K\">Hallo <b>Welt</b><script>x=1</script></div>"));
  // An absent attribute gives nullopt, not an empty string.
  EXPECT_EQ(Attribute(d, QStringLiteral("title")), std::nullopt);
  EXPECT_EQ(Attribute(element("s1"), QStringLiteral("title")), std::nullopt);

  // Each row gives a list's id, whether it allows several choices, its option count, the
  // selectedIndex expected and one selected flag per option.
  const struct {
    const char* Id;
    bool Multiple;
    int Options;
    int Selected;
    std::vector<bool> Flags;
  } lists[] = {
      {"s1", false, 3, 2, {false, false, true}},  // the last marked one wins
      {"s2", true, 3, 0, {true, false, true}},    // options inside groups count
      {"s3", false, 1, -1, {false}},              // a list box selects nothing by itself
      {"s4", false, 0, -1, {}},
  };
  for (const auto& l : lists) {
    const TDomNode s = element(l.Id);
    EXPECT_TRUE(HTMLElement::IsSelect(s)) << l.Id;
    EXPECT_EQ(HTMLElement::IsMultiple(s), l.Multiple) << l.Id;
    EXPECT_EQ(int(HTMLElement::Options(s).size()), l.Options) << l.Id;
    EXPECT_EQ(HTMLElement::SelectedIndex(s), l.Selected) << l.Id;
    EXPECT_EQ(HTMLElement::SelectedFlags(s), l.Flags) << l.Id;
  }
  // With no value attribute, a single list's value is the text of its selected option, here the
  // last marked one, "c".
  EXPECT_EQ(Attribute(element("s1"), QStringLiteral("value")), QStringLiteral("c"));
  EXPECT_FALSE(HTMLElement::IsSelect(d));
}

TEST(HTMLDocument, EncodingsAndHostilePagesParse) {
  const QByteArray umlaut = "\xC3\xA4";  // ä in UTF-8
  // Bytes is the raw page and Charset the charset passed in, with an empty one meaning none. A
  // null Text means only the structure is checked.
  const struct {
    const char* Name;
    QByteArray Bytes;
    QByteArray Charset;
    QString Text;  // of the body
  } cases[] = {
      {"utf-8", "<p>" + umlaut + "</p>", "", QStringLiteral("ä")},
      {"latin-1 declared", "<meta charset=iso-8859-1><p>\xE4</p>", "", QStringLiteral("ä")},
      {"latin-1 undeclared", "<p>\xE4\x80</p>", "", QStringLiteral("ä€")},
      {"claims latin-1, is utf-8", "<meta charset=iso-8859-1><p>" + umlaut + "</p>", "",
       QStringLiteral("ä")},
      {"claims utf-8, is latin-1", "<p>\xE4</p>", "utf-8", QStringLiteral("ä")},
      {"byte order mark", "\xEF\xBB\xBF<p>" + umlaut + "</p>", "", QStringLiteral("ä")},
      {"utf-16", QByteArray("\xFF\xFE<\0p\0>\0\xE4\0", 10), "", QStringLiteral("ä")},
      {"nul bytes", QByteArray("<p>a\0b</p>", 10), "", QStringLiteral("ab")},
      {"empty", "", "", QString()},
      {"binary", QByteArray(4096, '\x01') + "\xFF\xFE\x00" + QByteArray(100, '\x9C'), "",
       QString()},
  };
  for (const auto& c : cases) {
    const auto doc = THTMLDocument::FromBytes(c.Bytes, c.Charset);
    // Every input, even an empty or binary one, has to give a document whose document element ends
    // with a body.
    ASSERT_TRUE(doc) << c.Name;
    ASSERT_FALSE(doc->DocumentElement().IsNull()) << c.Name;
    const TDomNode body = doc->DocumentElement().LastChildElement();
    EXPECT_EQ(HTMLElement::TagName(body), QStringLiteral("body")) << c.Name;
    if (!c.Text.isNull()) EXPECT_EQ(HTMLElement::OuterText(body), c.Text) << c.Name;
  }

  // 100 000 levels deep: parsed at once, the tree stops growing at the depth limit.
  QByteArray deep;
  // The page has 100 000 nested divs with "x" inside.
  for (int i = 0; i < 100000; ++i)
    deep += "<div>";
  deep += "x";
  const auto doc = THTMLDocument::FromBytes(deep);
  ASSERT_TRUE(doc);
  int depth = 0;
  // Counts the levels from the last element up to the root.
  for (TDomNode n = doc->Elements().back(); n; n = n.Parent())
    ++depth;
  // The test allows two levels beyond kMaxDepth.
  EXPECT_LE(depth, THTMLDocument::kMaxDepth + 2);
  // More than 2000 elements remain, so divs past the limit are kept as elements, just not nested
  // any deeper.
  EXPECT_GT(doc->Elements().size(), 2000u);

  // Too large a page is refused with a reason.
  QString error;
  // One byte over kMaxPageBytes gives a null result and fills the optional error text.
  EXPECT_FALSE(
      THTMLDocument::FromBytes(QByteArray(THTMLDocument::kMaxPageBytes + 1, 'a'), {}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("too large")));
}

}  // namespace
