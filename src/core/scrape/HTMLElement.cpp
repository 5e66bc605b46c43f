/*
 * Reads and writes the elements of the libxml2 tree that THTMLDocument builds. WriteNode,
 * WriteChildren, WriteStartTag and Escape turn nodes back into HTML for the four *HTML functions.
 * AppendText joins raw text, while AppendVisible builds collapsed, line-broken text the way a page
 * shows it. Attribute looks up real attributes first and then falls back to property names
 * computed from these helpers. The select helpers work out the options and the selected ones from
 * the selected, multiple and size attributes.
 */
#include "core/scrape/HTMLElement.h"

#include <libxml/tree.h>

#include <cstring>

namespace HTMLElement {

namespace {

bool IsElementNode(xmlNodePtr n) {
  return n && n->type == XML_ELEMENT_NODE;
}

bool NameIs(xmlNodePtr n, const char* name) {
  return IsElementNode(n) && n->name &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// The text children of these elements are written without escaping, so script and style bodies
// come back as they were.
bool IsRawText(const char* name) {
  static const char* const kRaw[] = {"script",  "style",    "xmp",       "iframe",
                                     "noembed", "noframes", "plaintext", "noscript"};
  for (const char* r : kRaw)
    if (std::strcmp(name, r) == 0) return true;
  return false;
}

// Ampersands are always escaped. Angle brackets are escaped only in text, and quotes only in
// attribute values. For example, a<"b" becomes a&lt;"b" in text and a<&quot;b&quot; in an
// attribute.
void Escape(QByteArray& out, const char* text, bool attribute) {
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        if (attribute)
          out += '<';
        else
          out += "&lt;";
        break;
      case '>':
        if (attribute)
          out += '>';
        else
          out += "&gt;";
        break;
      case '"':
        if (attribute)
          out += "&quot;";
        else
          out += '"';
        break;
      case '\xC2':
        // C2 A0 is the UTF-8 form of U+00A0; any other byte after C2 is copied unchanged. At the
        // end of the text, p[1] is the terminator, so the test fails there.
        if (p[1] == '\xA0') {  // no-break space
          out += "&nbsp;";
          ++p;
          break;
        }
        out += *p;
        break;
      default:
        out += *p;
    }
  }
}

void WriteStartTag(QByteArray& out, xmlNodePtr n) {
  out += '<';
  out += reinterpret_cast<const char*>(n->name);
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    out += ' ';
    out += reinterpret_cast<const char*>(a->name);
    out += "=\"";
    // The value is taken from the first child node only. An attribute without one is written as
    // name="".
    if (a->children && a->children->content)
      Escape(out, reinterpret_cast<const char*>(a->children->content), true);
    out += '"';
  }
  out += '>';
}

void WriteNode(QByteArray& out, xmlNodePtr n, bool rawParent);

void WriteChildren(QByteArray& out, xmlNodePtr n) {
  const bool raw = IsRawText(reinterpret_cast<const char*>(n->name));
  for (xmlNodePtr c = n->children; c; c = c->next)
    WriteNode(out, c, raw);
}

void WriteNode(QByteArray& out, xmlNodePtr n, bool rawParent) {
  switch (n->type) {
    case XML_ELEMENT_NODE:
      WriteStartTag(out, n);
      // Void elements get no end tag, and any children they hold are not written.
      if (IsVoidTag(reinterpret_cast<const char*>(n->name))) return;
      WriteChildren(out, n);
      out += "</";
      out += reinterpret_cast<const char*>(n->name);
      out += '>';
      return;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      if (!n->content) return;
      if (rawParent)
        out += reinterpret_cast<const char*>(n->content);
      else
        Escape(out, reinterpret_cast<const char*>(n->content), false);
      return;
    case XML_COMMENT_NODE:
      // Comment text is written unescaped.
      out += "<!--";
      if (n->content) out += reinterpret_cast<const char*>(n->content);
      out += "-->";
      return;
    // Other node types, such as processing instructions, produce nothing.
    default:
      return;
  }
}

// Unlike AppendVisible, this keeps every blank and also takes the text of script and style
// elements; comments are left out.
void AppendText(QByteArray& out, xmlNodePtr n) {
  // Depth-first without recursion over the subtree of n.
  if (!n) return;
  if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
    if (n->content) out += reinterpret_cast<const char*>(n->content);
    return;
  }
  xmlNodePtr c = n->children;
  while (c) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
    // Only elements are descended into; a text node's content was already added above.
    if (c->type == XML_ELEMENT_NODE && c->children) {
      c = c->children;
      continue;
    }
    // Climbs until it reaches an ancestor with a next sibling, and stops on reaching n, so nodes
    // outside n's subtree are never visited.
    while (c && !c->next && c != n)
      c = c->parent;
    if (!c || c == n) break;
    c = c->next;
  }
}

// option counts as a block, so each option of a select comes out on its own line.
bool IsBlock(const char* name) {
  static const char* const kBlock[] = {
      "address",  "article", "aside",   "blockquote", "dd", "div",  "dl",    "dt",
      "fieldset", "figure",  "footer",  "form",       "h1", "h2",   "h3",    "h4",
      "h5",       "h6",      "header",  "hr",         "li", "main", "nav",   "ol",
      "p",        "pre",     "section", "table",      "tr", "ul",   "option"};
  for (const char* b : kBlock)
    if (std::strcmp(name, b) == 0) return true;
  return false;
}

// The visible text: blanks collapsed, line breaks kept for <br> and blocks.
void AppendVisible(QString& out, xmlNodePtr n, bool& pendingBlank) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(c->content));
      for (const QChar ch : text) {
        // Runs of whitespace become one pending blank. U+00A0 is not collapsed but is written as a
        // plain space, so "a \n b" gives "a b" while two no-break spaces stay two spaces.
        if (ch.isSpace() && ch != QChar(0xA0)) {
          pendingBlank = true;
          continue;
        }
        // A pending blank is dropped at the start of the output and after a line break, so lines
        // never start with a space.
        if (pendingBlank && !out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
          out += QLatin1Char(' ');
        pendingBlank = false;
        out += ch == QChar(0xA0) ? QLatin1Char(' ') : ch;
      }
    } else if (c->type == XML_ELEMENT_NODE) {
      const char* name = reinterpret_cast<const char*>(c->name);
      // These subtrees carry no visible text and are skipped entirely.
      if (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 ||
          std::strcmp(name, "head") == 0 || std::strcmp(name, "template") == 0)
        continue;
      if (std::strcmp(name, "br") == 0) {
        // A line break also cancels any pending blank, so the next line starts without a space.
        out += QLatin1Char('\n');
        pendingBlank = false;
        continue;
      }
      const bool block = IsBlock(name);
      // A block gets line breaks before and after it, so <p>a</p><p>b</p> gives "a\nb\n", which
      // VisibleText then trims.
      if (block && !out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) {
        out += QLatin1Char('\n');
        pendingBlank = false;
      }
      if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0) {
        // Adjacent cells are kept apart by a blank, except at the start of a line.
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) pendingBlank = true;
      }
      // The recursion is as deep as the element nesting, which THTMLDocument caps at kMaxDepth.
      AppendVisible(out, c, pendingBlank);
      if (block && !out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) {
        out += QLatin1Char('\n');
        pendingBlank = false;
      }
    }
  }
}

}  // namespace

// The comparison ignores case because the nesting scan in HTMLDocument.cpp passes tag names
// exactly as the page wrote them.
bool IsVoidTag(QByteArrayView name) {
  static const char* const kVoid[] = {"area",  "base",  "basefont", "bgsound", "br",    "col",
                                      "embed", "frame", "hr",       "img",     "input", "keygen",
                                      "link",  "meta",  "param",    "source",  "track", "wbr"};
  for (const char* v : kVoid)
    if (name.compare(QByteArrayView(v), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Visits every element below top in document order without recursion; top itself is not passed to
// f.
void ForEachElementBelow(TDomNode top, const std::function<void(TDomNode element)>& f) {
  xmlNodePtr root = top.Handle();
  xmlNodePtr c = root ? root->children : nullptr;
  while (c) {
    if (c->type == XML_ELEMENT_NODE) {
      f(TDomNode(c));
      // Only elements are descended into; text and comment nodes are passed over.
      if (c->children) {
        c = c->children;
        continue;
      }
    }
    while (c && !c->next && c != root)
      c = c->parent;
    if (!c || c == root) break;
    c = c->next;
  }
}

QString TagName(TDomNode element) {
  xmlNodePtr n = element.Handle();
  if (!IsElementNode(n) || !n->name) return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(n->name));
}

std::optional<QString> Attribute(TDomNode element, const QString& name) {
  xmlNodePtr n = element.Handle();
  if (!IsElementNode(n)) return std::nullopt;
  const QByteArray lower = name.toLower().toUtf8();
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    // Names are compared in lower case, the form the parser stores them in. A real attribute
    // always wins over the property names below.
    if (!a->name || lower != reinterpret_cast<const char*>(a->name)) continue;
    if (!a->children || !a->children->content) return QString(QLatin1String(""));
    return QString::fromUtf8(reinterpret_cast<const char*>(a->children->content));
  }
  if (lower == "tagname" || lower == "nodename") return TagName(element);
  // innerText and outerText both give the visible text, while textContent gives the raw
  // concatenated text.
  if (lower == "innertext" || lower == "outertext") return VisibleText(element);
  if (lower == "textcontent") return OuterText(element);
  if (lower == "innerhtml") return ContentHTML(element);
  if (lower == "outerhtml") return OuterHTML(element);
  if (lower == "classname") {
    const std::optional<QString> cls = Attribute(element, QStringLiteral("class"));
    return cls ? *cls : QString(QLatin1String(""));
  }
  if (IsSelect(element)) {
    if (lower == "selectedindex") return QString::number(SelectedIndex(element));
    // The value is the selected option's value attribute, or its visible text if it has none; with
    // no option selected it is empty.
    if (lower == "value") {
      const int index = SelectedIndex(element);
      if (index < 0) return QString(QLatin1String(""));
      const TDomNode option = Options(element)[size_t(index)];
      if (const std::optional<QString> value = Attribute(option, QStringLiteral("value")))
        return *value;
      return VisibleText(option);
    }
  }
  // Nullopt means neither an attribute nor a known property matched.
  return std::nullopt;
}

QString OuterHTML(TDomNode element) {
  xmlNodePtr n = element.Handle();
  // Any node type is accepted here, so a text node comes back escaped and a comment as <!--...-->.
  if (!n) return QString();
  QByteArray out;
  WriteNode(out, n, false);
  return QString::fromUtf8(out);
}

QString ContentHTML(TDomNode element) {
  xmlNodePtr n = element.Handle();
  if (!IsElementNode(n)) return QString();
  QByteArray out;
  WriteChildren(out, n);
  return QString::fromUtf8(out);
}

// Only element children are written. For <p>a<b>x</b></p>, ContentHTML gives "a<b>x</b>" but this
// gives "<b>x</b>".
QString InnerHTML(TDomNode element) {
  xmlNodePtr n = element.Handle();
  if (!IsElementNode(n)) return QString();
  QByteArray out;
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (IsElementNode(c)) WriteNode(out, c, false);
  return QString::fromUtf8(out);
}

QString ElementHTML(TDomNode element) {
  xmlNodePtr n = element.Handle();
  if (!IsElementNode(n)) return QString();
  QByteArray out;
  WriteStartTag(out, n);
  return QString::fromUtf8(out);
}

QString OuterText(TDomNode element) {
  QByteArray out;
  AppendText(out, element.Handle());
  return QString::fromUtf8(out);
}

// The text directly inside the element is left out; for <p>a<b>x</b></p> this returns "x".
QString InnerText(TDomNode element) {
  xmlNodePtr n = element.Handle();
  if (!IsElementNode(n)) return QString();
  QByteArray out;
  for (xmlNodePtr c = n->children; c; c = c->next)
    if (IsElementNode(c)) AppendText(out, c);
  return QString::fromUtf8(out);
}

QString VisibleText(TDomNode element) {
  xmlNodePtr n = element.Handle();
  if (!n) return QString();
  // A text node has no children to walk, so its own text is simplified instead.
  if (n->type == XML_TEXT_NODE) return OuterText(element).simplified();
  QString out;
  bool pendingBlank = false;
  AppendVisible(out, n, pendingBlank);
  return out.trimmed();
}

bool IsSelect(TDomNode element) {
  return NameIs(element.Handle(), "select");
}

bool IsMultiple(TDomNode select) {
  return IsSelect(select) && select.HasAttribute("multiple");
}

std::vector<TDomNode> Options(TDomNode select) {
  std::vector<TDomNode> options;
  xmlNodePtr n = select.Handle();
  if (!IsElementNode(n)) return options;
  // Options are collected from direct children and from one optgroup level below; options nested
  // any deeper are not found.
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (NameIs(c, "option")) {
      options.emplace_back(c);
    } else if (NameIs(c, "optgroup")) {
      for (xmlNodePtr o = c->children; o; o = o->next)
        if (NameIs(o, "option")) options.emplace_back(o);
    }
  }
  return options;
}

std::vector<bool> SelectedFlags(TDomNode select) {
  const std::vector<TDomNode> options = Options(select);
  std::vector<bool> flags(options.size(), false);
  if (options.empty()) return flags;
  const bool multiple = IsMultiple(select);
  int last = -1;
  for (size_t i = 0; i < options.size(); ++i) {
    // In a multiple select every option marked selected is flagged. Otherwise only the last marked
    // one counts: with options 1 and 2 of 0 to 2 marked, only option 2 is flagged.
    if (!options[i].HasAttribute("selected")) continue;
    if (multiple)
      flags[i] = true;
    else
      last = int(i);
  }
  if (!multiple) {
    bool sizeOk = false;
    // A missing or non-numeric size counts as a drop-down. A drop-down with nothing marked selects
    // option 0, while a list box with size="4" selects none.
    const int size = select.Attribute("size").toInt(&sizeOk);
    const bool dropDown = !sizeOk || size <= 1;
    if (last >= 0)
      flags[size_t(last)] = true;
    else if (dropDown)
      flags[0] = true;
  }
  return flags;
}

int SelectedIndex(TDomNode select) {
  const std::vector<bool> flags = SelectedFlags(select);
  // Returns the first flagged option, or -1 when none is flagged or the select has no options.
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) return int(i);
  return -1;
}

}  // namespace HTMLElement
