#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/dom/DomNode.h"
#include "core/scrape/HTMLDocument.h"
#include "core/scrape/ScrapeError.h"

// An error of an HTSQL statement; the text says which.
class EHTSQLError : public EScrapeError {
  using EScrapeError::EScrapeError;
};

// HTSQL: a small query language over the elements of a web page.
//
//   GetNodes|GetChildren|GetParents FROM source [WHERE conditions] INTO table
//   Select fields FROM source [WHERE conditions] INTO table
//
// A source is "all" (every element of the page) or a node table that an
// earlier statement filled. Conditions compare attributes (properties such
// as innertext count as attributes) with =, ==, <* (begins), * (contains)
// and ~ (regular expression), each negated by a leading "!", joined by AND
// and OR from left to right. Select fields are attribute names, optionally
// cut up by a regular expression whose named groups make columns, or the
// function tag.selectedtext() AS name for selection lists. Keywords and
// names are read in any case.
class THTSQL {
 public:
  // Loads a page for Execute; the default loads it through the network with
  // PageLoader (a time-out, no retries).
  using TLoader = std::function<std::shared_ptr<THTMLDocument>(const QString& url, QString* error)>;

  THTSQL();
  ~THTSQL();

  // The address Execute loads; cleared after a run without error.
  QString URL;
  // The statements Execute runs.
  QStringList SQLCommands;
  TLoader Loader;

  void AddSQLCommand(const QString& statement) { SQLCommands << statement; }
  // Clears the tables, loads URL (an empty page when URL is empty) and runs
  // SQLCommands. A page that cannot be loaded raises an error naming the
  // address and the reason. While the page loads, the thread's events go on
  // being processed; a call of Execute from one of them raises an error
  // instead of starting a second load.
  void Execute();
  // One statement against the current page and tables.
  void ExecuteSingleSQLCommand(const QString& statement);
  // Each line trimmed, in order; empty lines and lines starting with "//"
  // are skipped. With clearFirst the tables are cleared before (only when
  // there are lines).
  void ExecuteSQLCommands(const QStringList& lines, bool clearFirst);

  // Makes the page the current one (the tables stay).
  void AttachDocument(std::shared_ptr<THTMLDocument> document);
  const std::shared_ptr<THTMLDocument>& Document() const { return FDocument; }
  void ClearTables();

  // --- results ---
  // The result tables' names in creation order; nullopt when there is none.
  std::optional<QStringList> GetSelectResultNames() const;
  // A table's column names in order; nullopt for an unknown table.
  std::optional<QStringList> GetSelectResultFields(const QString& table) const;
  int GetSelectResultRowCount(const QString& table) const;
  // One "column=value" line per column; nullopt for an unknown table or row.
  std::optional<QStringList> GetSelectResultRow(const QString& table, int row) const;
  // A node table (nullptr when there is none), for tools and tests.
  const std::vector<TDomNode>* NodeTable(const QString& name) const;
  // The node tables' names in creation order.
  const QStringList& NodeTableNames() const { return FNodeTableOrder; }

 private:
  struct TResultTable {
    QStringList Columns;
    std::vector<QStringList> Rows;
  };
  struct TStatement;
  static bool ConditionsHold(TDomNode element, const TStatement& statement);
  // Adds the element's row (the statement's fields) to the table.
  static void AddSelectRow(TDomNode element, const TStatement& statement, TResultTable& table);
  std::vector<TDomNode>& NodeTableFor(const QString& name);
  TResultTable& ResultTableFor(const QString& name);

  std::shared_ptr<THTMLDocument> FDocument;
  QHash<QString, std::vector<TDomNode>> FNodeTables;
  QStringList FNodeTableOrder;
  QHash<QString, TResultTable> FResultTables;
  QStringList FResultOrder;
  bool FLoading = false;
};
