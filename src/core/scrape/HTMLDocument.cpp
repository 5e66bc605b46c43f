#include "core/scrape/HTMLDocument.h"

#include <gumbo.h>
#include <libxml/parser.h>

#include <QStringDecoder>
#include <cctype>
#include <cstring>

#include "core/scrape/HTMLElement.h"

namespace {

// gumbo allocates a great many small pieces and frees them again at the end:
// an arena makes both cheap, and freeing the whole tree needs no walk over it
// (gumbo's own would recurse once per nesting level).
class TArena {
 public:
  ~TArena() {
    for (char* block : FBlocks)
      std::free(block);
  }
  void* Allocate(size_t size) {
    size = (size + 15) & ~size_t(15);
    if (size > kBlockSize / 4) {
      // Large pieces (text buffers, long vectors) get a block of their own.
      char* block = static_cast<char*>(std::malloc(size));
      if (!block) std::abort();
      FBlocks.push_back(block);
      return block;
    }
    if (FLeft < size) {
      FNext = static_cast<char*>(std::malloc(kBlockSize));
      if (!FNext) std::abort();
      FBlocks.push_back(FNext);
      FLeft = kBlockSize;
    }
    void* p = FNext;
    FNext += size;
    FLeft -= size;
    return p;
  }
  static void* Alloc(void* self, size_t size) { return static_cast<TArena*>(self)->Allocate(size); }
  static void Free(void*, void*) {}

 private:
  static constexpr size_t kBlockSize = 256 * 1024;
  std::vector<char*> FBlocks;
  char* FNext = nullptr;
  size_t FLeft = 0;
};

QByteArray LowerAscii(const char* data, size_t size) {
  QByteArray out(data, qsizetype(size));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

// The name of an element as the page wrote it, lower case.
QByteArray TagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return QByteArray(gumbo_normalized_tagname(element.tag));
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  if (piece.length == 0 || !piece.data) return QByteArrayLiteral("unknown");
  return LowerAscii(piece.data, piece.length);
}

// Converts gumbo's tree into libxml2's without recursion. Nodes deeper than
// kMaxDepth go to the element at that depth.
void Convert(const GumboNode* root, xmlDocPtr doc) {
  struct TFrame {
    const GumboNode* Node;
    xmlNodePtr Parent;
    int Depth;
  };
  std::vector<TFrame> stack;
  stack.push_back({root, reinterpret_cast<xmlNodePtr>(doc), 0});
  while (!stack.empty()) {
    const TFrame frame = stack.back();
    stack.pop_back();
    const GumboNode* node = frame.Node;
    xmlNodePtr created = nullptr;
    switch (node->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = node->v.element;
        const QByteArray name = TagName(element);
        created = xmlNewDocNode(doc, nullptr, BAD_CAST name.constData(), nullptr);
        if (!created) break;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
          if (!a->name || !*a->name) continue;
          xmlNewProp(created, BAD_CAST a->name, BAD_CAST(a->value ? a->value : ""));
        }
        if (frame.Parent == reinterpret_cast<xmlNodePtr>(doc))
          xmlDocSetRootElement(doc, created);
        else
          xmlAddChild(frame.Parent, created);
        const bool deepest = frame.Depth >= THTMLDocument::kMaxDepth;
        xmlNodePtr childParent = deepest ? frame.Parent : created;
        const int childDepth = deepest ? frame.Depth : frame.Depth + 1;
        // Children in reverse onto the stack, so they come off in order.
        for (unsigned i = element.children.length; i-- > 0;)
          stack.push_back(
              {static_cast<const GumboNode*>(element.children.data[i]), childParent, childDepth});
        continue;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: {
        const char* text = node->v.text.text;
        created = xmlNewDocTextLen(doc, BAD_CAST text, int(std::strlen(text)));
        break;
      }
      case GUMBO_NODE_COMMENT:
        created = xmlNewDocComment(doc, BAD_CAST node->v.text.text);
        break;
      case GUMBO_NODE_DOCUMENT:
        for (unsigned i = node->v.document.children.length; i-- > 0;) {
          const auto* child = static_cast<const GumboNode*>(node->v.document.children.data[i]);
          // Only the document element: comments around it have no place in
          // a tree with one root.
          if (child->type == GUMBO_NODE_ELEMENT) stack.push_back({child, frame.Parent, 0});
        }
        continue;
    }
    if (!created) continue;
    if (frame.Parent == reinterpret_cast<xmlNodePtr>(doc)) {
      xmlFreeNode(created);  // text outside the document element
      continue;
    }
    // xmlAddChild merges adjacent text nodes, as a DOM normalises them.
    if (!xmlAddChild(frame.Parent, created)) xmlFreeNode(created);
  }
}

bool IsUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  return !decoder.hasError();
}

// The charset a meta element in the first kilobytes declares.
QByteArray DeclaredCharset(const QByteArray& bytes) {
  const QByteArray head = bytes.left(4096).toLower();
  qsizetype at = head.indexOf("charset=");
  while (at >= 0) {
    qsizetype start = at + 8;
    while (start < head.size() && (head[start] == '"' || head[start] == '\'' || head[start] == ' '))
      ++start;
    qsizetype end = start;
    while (end < head.size() && (std::isalnum(uchar(head[end])) || head[end] == '-' ||
                                 head[end] == '_' || head[end] == ':' || head[end] == '.'))
      ++end;
    if (end > start) return head.mid(start, end - start);
    at = head.indexOf("charset=", at + 8);
  }
  return QByteArray();
}

QByteArray FromWindows1252(const QByteArray& bytes) {
  // Latin-1 with the printable characters Windows puts at 0x80..0x9F.
  static const char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const uchar b = uchar(c);
    text += (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
  }
  return text.toUtf8();
}

// HTML5 tree building checks the open elements on many start tags, so a page
// nested tens of thousands of levels deep takes quadratic time. A quick scan
// estimates the nesting; start tags that would go beyond kScanDepthLimit are
// left out (real pages stay far below it, and the tree is cut at kMaxDepth
// anyway).
constexpr int kScanDepthLimit = 2048;

QByteArray LimitNesting(const QByteArray& html) {
  const char* data = html.constData();
  const qsizetype size = html.size();
  int depth = 0, deepest = 0;
  const auto scan = [&](QByteArray* out) {
    depth = 0;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < size; ++i) {
      if (data[i] != '<') continue;
      const char next = data[i + 1];
      if (next == '/') {
        if (depth > 0) --depth;
        continue;
      }
      if (!std::isalpha(uchar(next))) continue;
      qsizetype nameEnd = i + 1;
      while (nameEnd < size && std::isalnum(uchar(data[nameEnd])))
        ++nameEnd;
      qsizetype tagEnd = nameEnd;
      while (tagEnd < size && data[tagEnd] != '>')
        ++tagEnd;
      const bool selfClosing = tagEnd < size && data[tagEnd - 1] == '/';
      if (selfClosing || HTMLElement::IsVoidTag(QByteArrayView(data + i + 1, nameEnd - i - 1)))
        continue;
      if (++depth > kScanDepthLimit && out) {
        --depth;
        out->append(data + copied, i - copied);
        copied = qMin(size, tagEnd + 1);
        i = copied - 1;
        continue;
      }
      deepest = qMax(deepest, depth);
    }
    if (out) out->append(data + copied, size - copied);
  };
  scan(nullptr);
  if (deepest <= kScanDepthLimit) return html;
  QByteArray limited;
  limited.reserve(size);
  scan(&limited);
  return limited;
}

// Whether the page is above kMaxPageBytes (then *error says so).
bool TooLarge(const QByteArray& page, QString* error) {
  if (page.size() <= THTMLDocument::kMaxPageBytes) return false;
  if (error)
    *error = QStringLiteral("The page is too large (%1 bytes; at most %2)")
                 .arg(page.size())
                 .arg(THTMLDocument::kMaxPageBytes);
  return true;
}

}  // namespace

THTMLDocument::THTMLDocument() {
  Build(QByteArray());
}

QByteArray THTMLDocument::ToUtf8(const QByteArray& bytes, const QByteArray& charset) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return ToUtf8(bytes.mid(3), "utf-8");
  if (bytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2)).operator QString().toUtf8();
  if (bytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2)).operator QString().toUtf8();
  // Bytes that are valid UTF-8 are taken as such whatever a charset says: a
  // page that claims Latin-1 but is UTF-8 is common, the reverse is not.
  if (IsUtf8(bytes)) return bytes;
  QByteArray name = charset.trimmed().toLower();
  if (name.isEmpty() || name == "utf-8" || name == "utf8") name = DeclaredCharset(bytes);
  if (!name.isEmpty() && name != "utf-8" && name != "utf8" && name != "iso-8859-1" &&
      name != "latin1" && name != "windows-1252" && name != "us-ascii") {
    QStringDecoder decoder(name.constData());
    if (decoder.isValid()) {
      const QString text = decoder.decode(bytes);
      return text.toUtf8();
    }
  }
  // Undeclared, unknown or lying: Windows-1252, as browsers read Latin-1.
  return FromWindows1252(bytes);
}

std::unique_ptr<THTMLDocument> THTMLDocument::FromBytes(const QByteArray& bytes,
                                                        const QByteArray& charset, QString* error) {
  if (TooLarge(bytes, error)) return nullptr;
  auto doc = std::make_unique<THTMLDocument>();
  doc->Build(ToUtf8(bytes, charset));
  return doc;
}

std::unique_ptr<THTMLDocument> THTMLDocument::FromString(const QString& html, QString* error) {
  const QByteArray utf8 = html.toUtf8();
  if (TooLarge(utf8, error)) return nullptr;
  auto doc = std::make_unique<THTMLDocument>();
  doc->Build(utf8);
  return doc;
}

void THTMLDocument::Build(const QByteArray& utf8) {
  TArena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &TArena::Alloc;
  options.deallocator = &TArena::Free;
  options.userdata = &arena;
  options.max_errors = 0;  // nobody reads them
  const QByteArray page = LimitNesting(utf8);
  GumboOutput* output = gumbo_parse_with_options(&options, page.constData(), size_t(page.size()));
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  // Element and attribute names are shared through the document's dictionary.
  doc->dict = xmlDictCreate();
  if (output) Convert(output->document, doc);
  // The arena frees gumbo's tree in one go.
  Adopt(doc);
  FElements.clear();
  FElementsListed = false;
}

const std::vector<TDomNode>& THTMLDocument::Elements() const {
  if (FElementsListed) return FElements;
  FElementsListed = true;
  const TDomNode root = DocumentElement();
  if (root.IsNull()) return FElements;
  FElements.push_back(root);
  HTMLElement::ForEachElementBelow(root, [this](TDomNode e) { FElements.push_back(e); });
  return FElements;
}
