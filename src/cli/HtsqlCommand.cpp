// "quarn-cli htsql FILE-or-URL STATEMENT...": runs HTSQL statements over a
// saved page or a page from the network and prints what they made, for module
// authors and for checking pages.
#include <QFile>
#include <cstdio>

#include "cli/CliCommand.h"
#include "core/scrape/HTSQL.h"
#include "core/scrape/PageLoader.h"

namespace {

// Node tables come first, each with its node count. Then comes each select result: a line of
// tab-separated column names, then one tab-separated line per row. A result the engine does not
// return (an empty optional) is treated as an empty list.
void PrintTables(const THTSQL& engine) {
  for (const QString& name : engine.NodeTableNames())
    std::printf("nodes %s: %zu\n", qPrintable(name), engine.NodeTable(name)->size());
  for (const QString& name : engine.GetSelectResultNames().value_or(QStringList())) {
    const QStringList columns = engine.GetSelectResultFields(name).value_or(QStringList());
    const int rows = engine.GetSelectResultRowCount(name);
    std::printf("table %s: %d row%s\n", qPrintable(name), rows, rows == 1 ? "" : "s");
    std::printf("%s\n", qPrintable(columns.join(QLatin1Char('\t'))));
    for (int r = 0; r < rows; ++r) {
      QStringList cells;
      for (const QString& line : engine.GetSelectResultRow(name, r).value_or(QStringList())) {
        // "column=value": the value, on one line.
        QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        // Tabs and newlines inside a value become spaces and carriage returns are dropped, so each
        // row stays on one line and the cells stay tab-separated. For example "Title=a\tb" prints
        // as "a b". A line with no '=' is kept whole, because indexOf gives -1 and mid(0) takes
        // everything.
        value.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        value.remove(QLatin1Char('\r'));
        cells << value;
      }
      std::printf("%s\n", qPrintable(cells.join(QLatin1Char('\t'))));
    }
  }
}

// Needs a source and at least one statement. Exit codes are 2 for usage, 3 when no page could be
// had, 1 when a statement threw, and 0 otherwise.
int RunHtsql(const QStringList& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: quarn-cli htsql FILE-or-URL STATEMENT...\n");
    return 2;
  }
  const QString source = args.first();
  std::shared_ptr<THTMLDocument> page;
  QString error;
  if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))) {
    PageLoader::TResult loaded = PageLoader::Load(source);
    page = std::move(loaded.Document);
    error = loaded.Error;
  } else {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
      error = file.errorString();
    } else if (file.size() > THTMLDocument::kMaxPageBytes) {
      error = QStringLiteral("the file is larger than %1 bytes").arg(THTMLDocument::kMaxPageBytes);
    } else {
      page = THTMLDocument::FromBytes(file.readAll(), QByteArray(), &error);
    }
  }
  // page is null after any failure on either path, and error holds the text from whichever step
  // failed.
  if (!page) {
    std::fprintf(stderr, "quarn-cli htsql: %s: %s\n", qPrintable(source), qPrintable(error));
    return 3;
  }
  // The element count is taken here, before the page is moved into the engine.
  std::printf("elements: %zu\n", page->Elements().size());
  THTSQL engine;
  engine.AttachDocument(std::move(page));
  int rc = 0;
  try {
    // The statements are every argument after the source, passed in order.
    engine.ExecuteSQLCommands(args.mid(1), false);
  } catch (const EHTSQLError& e) {
    std::fprintf(stderr, "HTSQL: %s\n", qPrintable(e.Message()));
    rc = 1;
  }
  // What the statements before a faulty one made is printed too.
  PrintTables(engine);
  return rc;
}

const TCliCommand::Registrar kRegistrar({
    "htsql",
    "run HTSQL statements over a page and print the node counts and result tables",
    "FILE-or-URL STATEMENT...   (exit 1: a statement failed, 3: no page)",
    RunHtsql,
});

}  // namespace
