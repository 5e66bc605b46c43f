// Fuzzes the HTSQL statement reader and engine: the input is one statement
// (or several, one per line) run against a small listing page that is parsed
// once, with a few node tables filled beforehand as a module's earlier
// statements would. A statement may be rejected with EHTSQLError; anything
// else that escapes, and every sanitizer report, is a finding.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/scrape/HTMLDocument.h"
#include "core/scrape/HTMLElement.h"
#include "core/scrape/HTSQL.h"

namespace {

const char* const kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Lampen | eBay</title>
<style>.s-item { color: red }</style><script>var x = "<a href='/no'>";</script></head>
<body>
<div id="srp-river-results" class="srp-results srp-list">
 <ul>
  <li class="s-item" id="item1"><a class="s-item__link" href="https://www.ebay.de/itm/110000000001?hash=item1">
   <h3 class="s-item__title">Stehlampe Messing 1970er</h3></a>
   <span class="s-item__price">EUR 49,00</span><span class="s-item__bids">3 Gebote</span>
   <span class="s-item__time-left">2T 4Std</span></li>
  <li class="s-item" id="item2"><a class="s-item__link" href="https://www.ebay.de/itm/110000000002">
   <h3 class="s-item__title">Tischlampe &amp; Schirm, gr&uuml;n</h3></a>
   <span class="s-item__price">EUR 12,50 bis EUR 15,00</span><span class="s-item__purchase-options">Sofort-Kaufen</span></li>
  <li class="s-item s-item--sponsored"><a class="s-item__link" href="/itm/110000000003">Leuchte&nbsp;<b>neu</b></a>
   <img src="https://i.ebayimg.com/thumbs/images/g/abc/s-l225.jpg" alt="Leuchte"><br>
   <input type="checkbox" name="watch" value="110000000003" checked></li>
 </ul>
</div>
<form id="filters" action="/sch/i.html">
 <select id="sort" name="_sop"><option value="12">Beste Ergebnisse<option value="1" selected>Zeitlich: bald endend<option value="15">Preis + Versand: niedrigster zuerst</select>
 <select id="cond" name="LH_ItemCondition" multiple><option value="1000" selected>Neu<optgroup label="Gebraucht"><option value="3000" selected>Gebraucht<option value="7000">Defekt</optgroup></select>
 <select id="empty" size="4"></select>
 <textarea name="q">Lampe &lt;alt&gt;</textarea>
</form>
<table class="pagination"><tr><td class="pages">Seite 1 von 5</td>
 <td><a class="pagination__next" href="/sch/i.html?_nkw=lampe&amp;_pgn=2" rel="next">Weiter</a></td></tr></table>
<!-- a comment with <tags> -->
<p title="1&quot;2" data-x='a "quoted" value'>Text<br>mit Umbruch und &#x1F600; und &#55357;</p>
</body></html>)";

// The page, parsed once: statements only read it.
const std::shared_ptr<THTMLDocument>& Page() {
  static const std::shared_ptr<THTMLDocument> page(THTMLDocument::FromBytes(QByteArray(kPage)));
  return page;
}

// The node tables a module would typically have filled before its own
// statements; a statement may read them, add to them or build on them.
const char* const kPrefill[] = {
    "GetNodes FROM all WHERE class*'s-item' AND tagname='li' INTO items",
    "GetChildren FROM items WHERE tagname='a' INTO links",
    "GetNodes FROM all WHERE tagname='select' INTO selects",
    "GetParents FROM links INTO parents",
    ("Select innertext ~ 'Seite\\s+(?P<page>\\d+)\\s+von\\s+(?P<pages>\\d+)' FROM all WHERE "
     "class='pages' INTO counter"),
};

constexpr qsizetype kMaxLines = 4;

// Reads every result the engine offers, as a module would after its statements.
void ReadResults(const THTSQL& engine, const QString& statement) {
  QStringList tables = engine.GetSelectResultNames().value_or(QStringList());
  // The names as a module might spell them, and ones that do not exist.
  tables << QStringLiteral("COUNTER") << QStringLiteral("missing") << QString();
  for (const QString& word : statement.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 16))
    tables << word;
  for (const QString& table : tables) {
    const std::optional<QStringList> fields = engine.GetSelectResultFields(table);
    const int rows = engine.GetSelectResultRowCount(table);
    for (int row = -1; row <= rows; ++row) {
      const std::optional<QStringList> cells = engine.GetSelectResultRow(table, row);
      // A row has one "column=value" line per column of its table.
      if (cells && fields && cells->size() != fields->size()) {
        std::fprintf(stderr, "row %d of \"%s\" has %d cells for %d columns\n", row,
                     qPrintable(table), int(cells->size()), int(fields->size()));
        std::abort();
      }
    }
  }
  for (const QString& name : engine.NodeTableNames()) {
    const std::vector<TDomNode>* nodes = engine.NodeTable(name);
    if (!nodes) continue;
    for (const TDomNode& node : *nodes)
      (void)HTMLElement::TagName(node).size();
  }
}

void RunStatement(const QString& statement) {
  THTSQL engine;
  engine.AttachDocument(Page());
  for (const char* prefill : kPrefill)
    engine.ExecuteSingleSQLCommand(QString::fromUtf8(prefill));
  try {
    engine.ExecuteSingleSQLCommand(statement);
  } catch (const EHTSQLError&) {
  }
  ReadResults(engine, statement);
  // Several lines run as a module's statement list, on top of the first run.
  // At most a few: a table that feeds itself (GetChildren FROM t INTO t) grows
  // several times over with every statement, as the language means it to.
  if (statement.contains(QLatin1Char('\n'))) {
    try {
      engine.ExecuteSQLCommands(statement.split(QLatin1Char('\n')).mid(0, kMaxLines), false);
    } catch (const EHTSQLError&) {
    }
    ReadResults(engine, statement);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Page();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  RunStatement(text);
  // Bytes that are no UTF-8 reach the engine in other ways too: read as
  // Latin-1 (every code point below 256) and as UTF-16, lone surrogates included.
  if (utf8.hasError()) {
    RunStatement(QString::fromLatin1(bytes));
    QString utf16(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(utf16.data(), bytes.constData(), size_t(utf16.size()) * sizeof(QChar));
    RunStatement(utf16);
  }
  return 0;
}
