/*
 * Runs HTSQL statements against the elements of a loaded page and collects their output in named
 * node tables and result tables. Each statement is matched against a fixed grammar; its WHERE part
 * is split into conditions and its Select part into fields. Every element of the source is then
 * filtered with ConditionsHold and either added to a node table or turned into a row by
 * AddSelectRow. Execute loads the page and runs the stored statements. Tables persist until
 * ClearTables, so later statements can read earlier tables, and results are read back by
 * lower-cased table name.
 */
#include "core/scrape/HTSQL.h"

#include <libxml/tree.h>

#include <algorithm>
#include <map>

#include "core/app/Pcre.h"
#include "core/scrape/HTMLElement.h"
#include "core/scrape/PageLoader.h"

namespace {

// A statement fed with its own table doubles it each time: tables stop here
// (far above any page's element count).
constexpr size_t kMaxTableSize = 2'000'000;

// These options apply to the user's patterns as well, so "~ 'abc'" also matches "ABC".
constexpr unsigned kPatternOptions =
    TPcre::TOption::Caseless | TPcre::TOption::DotAll | TPcre::TOption::Utf;

const char* const kStatementPattern =
    R"((?P<COMMAND_TYPE>GetChildren|GetNodes|Select|GetParents)\s+(?P<SELECT>.*?)?FROM\s+(?P<FROM>\w+)\s+(WHERE\s+(?P<WHERE>.*?)\s+)?INTO\s+(?P<INTO>\w+))";
const char* const kConditionPattern =
    R"((?P<PREPEND_CLIPS>[\s\(]*)(?P<TARGET>\w+)\s*(?P<OPERATOR>!?(=+|[\<\>]?\*|~))\s*'(?P<MATCH>.*?)'(?P<FOLLOW_CLIPS>[\s\)]*)((?P<BOOL>AND|OR)\s+)?)";
const char* const kFieldPattern =
    R"(((?P<FUNCTION_TARGET_TAG>\w+)\.(?P<FUNCTION_NAME>\w+)\((?P<FUNCTION_PARAMS>.*?)\)\s+AS\s+)?(?P<TARGET>\w+)(\s*\~\s*'(?P<TARGET_REGEX>.+?)')?,?)";

// A compiled pattern with its group numbers looked up by name.
struct TGrammar {
  // Group numbers are looked up by name on each access through operator[].
  explicit TGrammar(const char* pattern) : Regex(QByteArray(pattern), kPatternOptions) {}
  int operator[](const char* name) const { return Regex.GroupNumber(name); }
  TPcre Regex;
};

const TGrammar& Statement() {
  // Compiled once on first use; the initialisation of a function-local static is done only once,
  // even with several threads.
  static const TGrammar g(kStatementPattern);
  return g;
}
const TGrammar& Condition() {
  static const TGrammar g(kConditionPattern);
  return g;
}
const TGrammar& Field() {
  static const TGrammar g(kFieldPattern);
  return g;
}

bool Takes(const TPcre::TMatch& m, int group) {
  // A negative group number, one past the match's groups, or a group that did not take part (start
  // offset below 0) all count as absent.
  return group >= 0 && group < int(m.Groups.size()) && m.Groups[size_t(group)].first >= 0;
}

QString Text(const QByteArray& subject, const TPcre::TMatch& m, int group) {
  return QString::fromUtf8(TPcre::Group(subject, m, group));
}

// Every match of a pattern in a text, one after the other.
std::vector<TPcre::TMatch> AllMatches(const TPcre& regex, const QByteArray& text) {
  std::vector<TPcre::TMatch> all = regex.MatchAll(text);
  // An empty result with no error text just means no match; an error text ends the statement.
  if (!regex.ErrorText().isEmpty())
    throw EHTSQLError(QStringLiteral("HTSQL: %1").arg(regex.ErrorText()));
  return all;
}

// The user's regular expressions (WHERE ~ and Select fields), compiled once
// per statement.
class TRegexCache {
 public:
  const TPcre& Get(const QString& pattern) {
    auto it = FCache.find(pattern);
    // Compiled once per distinct pattern text; later calls return the stored object.
    if (it != FCache.end()) return *it->second;
    auto regex = std::make_unique<TPcre>();
    if (!regex->Compile(pattern.toUtf8(), kPatternOptions))
      throw EHTSQLError(QStringLiteral("\"%1\" ist kein gültiger regulärer Ausdruck: %2")
                            .arg(pattern, regex->ErrorText()));
    // The reference stays valid for the cache's lifetime, because map entries do not move when
    // others are inserted.
    return *FCache.emplace(pattern, std::move(regex)).first->second;
  }
  // A search; a pattern that runs into PCRE2's limits ends the statement.
  std::optional<TPcre::TMatch> Search(const QString& pattern, const QString& subject) {
    const TPcre& regex = Get(pattern);
    std::optional<TPcre::TMatch> m = regex.Match(subject.toUtf8());
    // A failed match is an error only when the pattern set an error text; otherwise it simply did
    // not match.
    if (!m && !regex.ErrorText().isEmpty())
      throw EHTSQLError(QStringLiteral("Der reguläre Ausdruck \"%1\" wurde abgebrochen: %2")
                            .arg(pattern, regex.ErrorText()));
    return m;
  }

 private:
  std::map<QString, std::unique_ptr<TPcre>> FCache;
};

struct TCondition {
  QString Target;
  QString Operator;  // without "!"
  bool Negated = false;
  QString Match;
  QString Bool;  // "and", "or" or empty
};

struct TField {
  QString Target;
  bool IsFunction = false;
  QString FunctionTag, FunctionName;
  bool HasRegex = false;
  QString Regex;
};

QString SelectedText(TDomNode select) {
  const std::vector<TDomNode> options = HTMLElement::Options(select);
  const std::vector<bool> flags = HTMLElement::SelectedFlags(select);
  // With several options selected in a multiple list, the result is "[first, second]". With only
  // one selected, it falls through to the single-option path below.
  if (HTMLElement::IsMultiple(select)) {
    QStringList texts;
    for (size_t i = 0; i < options.size(); ++i)
      if (flags[i]) texts << HTMLElement::VisibleText(options[i]);
    if (texts.size() > 1)
      return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  const auto first = std::find(flags.begin(), flags.end(), true);
  // No selected option gives an empty string.
  return first == flags.end() ? QString()
                              : HTMLElement::VisibleText(options[size_t(first - flags.begin())]);
}

}  // namespace

struct THTSQL::TStatement {
  std::vector<TCondition> Conditions;
  std::vector<TField> Fields;
  // Mutable so that the const statement can still compile and cache patterns while rows are
  // evaluated.
  mutable TRegexCache Regexes;
};

THTSQL::THTSQL() {
  // The error text is written only when loading fails and a place for it was given. The loaded
  // document is handed over into a shared pointer.
  Loader = [](const QString& url, QString* error) -> std::shared_ptr<THTMLDocument> {
    PageLoader::TResult result = PageLoader::Load(url);
    if (!result.Document && error) *error = result.Error;
    return std::shared_ptr<THTMLDocument>(std::move(result.Document));
  };
}

THTSQL::~THTSQL() = default;

void THTSQL::ClearTables() {
  FNodeTables.clear();
  FNodeTableOrder.clear();
  FResultTables.clear();
  FResultOrder.clear();
}

void THTSQL::AttachDocument(std::shared_ptr<THTMLDocument> document) {
  FDocument = std::move(document);
}

void THTSQL::Execute() {
  if (FLoading)
    throw EHTSQLError(QStringLiteral("HTSQL: es wird noch eine Seite geladen (\"%1\").").arg(URL));
  ClearTables();
  std::shared_ptr<THTMLDocument> document;
  if (URL.isEmpty()) {
    // With no address, the statements run against an empty page.
    document = std::make_shared<THTMLDocument>();
  } else {
    QString error;
    FLoading = true;
    try {
      document = Loader ? Loader(URL, &error) : nullptr;
    } catch (...) {
      // The flag is reset before rethrowing; otherwise every later Execute would report a load in
      // progress.
      FLoading = false;
      throw;
    }
    FLoading = false;
    if (!document)
      throw EHTSQLError(
          QStringLiteral("Die Seite \"%1\" konnte nicht geladen werden: %2").arg(URL, error));
  }
  FDocument = std::move(document);
  ExecuteSQLCommands(SQLCommands, false);
  // Reached only when no statement threw, so after an error URL still names the page.
  URL.clear();
}

void THTSQL::ExecuteSQLCommands(const QStringList& lines, bool clearFirst) {
  if (lines.isEmpty()) return;
  if (clearFirst) ClearTables();
  for (const QString& line : lines) {
    const QString statement = line.trimmed();
    // Trimming comes first, so an indented "//" line is skipped as well.
    if (statement.isEmpty() || statement.startsWith(QLatin1String("//"))) continue;
    ExecuteSingleSQLCommand(statement);
  }
}

std::vector<TDomNode>& THTSQL::NodeTableFor(const QString& name) {
  auto it = FNodeTables.find(name);
  if (it == FNodeTables.end()) {
    // QHash has no order of its own; the list records creation order for NodeTableNames.
    FNodeTableOrder << name;
    it = FNodeTables.insert(name, {});
  }
  return *it;
}

THTSQL::TResultTable& THTSQL::ResultTableFor(const QString& name) {
  auto it = FResultTables.find(name);
  if (it == FResultTables.end()) {
    FResultOrder << name;
    it = FResultTables.insert(name, {});
  }
  return *it;
}

void THTSQL::ExecuteSingleSQLCommand(const QString& statementText) {
  const QByteArray text = statementText.toUtf8();
  const TGrammar& g = Statement();
  const std::optional<TPcre::TMatch> m = g.Regex.Match(text);
  if (!m)
    throw EHTSQLError(
        QStringLiteral("\"%1\" ist keine gültige HTSQL-Anweisung.").arg(statementText));
  // Keywords and table names are lower-cased here, so "INTO Links" and "FROM links" name the same
  // table.
  const QString command = Text(text, *m, g["COMMAND_TYPE"]).toLower();
  const QString from = Text(text, *m, g["FROM"]).toLower();
  const QString into = Text(text, *m, g["INTO"]).toLower();

  std::vector<TDomNode> source;
  if (from == QLatin1String("all")) {
    if (!FDocument) throw EHTSQLError(QStringLiteral("ALL-Objekt nicht verfügbar."));
    source = FDocument->Elements();
  } else {
    const auto it = FNodeTables.constFind(from);
    if (it == FNodeTables.cend())
      throw EHTSQLError(QStringLiteral("Die Node-Tabelle \"%1\" existiert nicht.").arg(from));
    source = *it;  // a copy: the target may be the same table
  }
  // An empty source returns before the INTO table exists. "GetNodes FROM t INTO u" with an empty t
  // leaves no table u, and a later "FROM u" is an error.
  if (source.empty()) return;

  TStatement statement;
  const bool hasWhere = Takes(*m, g["WHERE"]);
  if (hasWhere) {
    const QByteArray where = TPcre::Group(text, *m, g["WHERE"]);
    const TGrammar& c = Condition();
    const std::vector<TPcre::TMatch> matches = AllMatches(c.Regex, where);
    // A WHERE part in which no condition can be recognised is rejected rather than ignored.
    if (matches.empty())
      throw EHTSQLError(
          QStringLiteral("\"%1\" ungültige WHERE-Syntax").arg(QString::fromUtf8(where)));
    for (const TPcre::TMatch& cm : matches) {
      TCondition condition;
      condition.Target = Text(where, cm, c["TARGET"]);
      QString op = Text(where, cm, c["OPERATOR"]);
      condition.Negated = op.startsWith(QLatin1Char('!'));
      condition.Operator = condition.Negated ? op.mid(1) : op;
      condition.Match = Text(where, cm, c["MATCH"]);
      // The AND/OR after a condition joins it to the next condition, not to the one before.
      if (Takes(cm, c["BOOL"])) condition.Bool = Text(where, cm, c["BOOL"]).toLower();
      statement.Conditions.push_back(condition);
    }
  }
  const bool isSelect = command == QLatin1String("select");
  if (isSelect) {
    const QByteArray select = TPcre::Group(text, *m, g["SELECT"]);
    const TGrammar& f = Field();
    for (const TPcre::TMatch& fm : AllMatches(f.Regex, select)) {
      TField field;
      // The column name of a function field is its AS name.
      field.Target = Text(select, fm, f["TARGET"]).toLower();
      field.IsFunction = Takes(fm, f["FUNCTION_TARGET_TAG"]);
      if (field.IsFunction) {
        field.FunctionTag = Text(select, fm, f["FUNCTION_TARGET_TAG"]).toLower();
        field.FunctionName = Text(select, fm, f["FUNCTION_NAME"]).toLower();
      }
      field.HasRegex = Takes(fm, f["TARGET_REGEX"]);
      if (field.HasRegex) field.Regex = Text(select, fm, f["TARGET_REGEX"]);
      statement.Fields.push_back(field);
    }
  }

  // Exactly one of the two pointers is set. The reference into the QHash stays valid, because the
  // loop below inserts no tables.
  TResultTable* results = isSelect ? &ResultTableFor(into) : nullptr;
  std::vector<TDomNode>* nodes = isSelect ? nullptr : &NodeTableFor(into);
  for (const TDomNode& element : source) {
    if (hasWhere && !ConditionsHold(element, statement)) continue;
    // The size is checked before each source element, not after each insertion.
    if (nodes && nodes->size() > kMaxTableSize)
      throw EHTSQLError(QStringLiteral("Die Node-Tabelle \"%1\" ist zu groß (über %2 Einträge).")
                            .arg(into)
                            .arg(kMaxTableSize));
    if (results && results->Rows.size() > kMaxTableSize)
      throw EHTSQLError(QStringLiteral("Die Tabelle \"%1\" ist zu groß (über %2 Zeilen).")
                            .arg(into)
                            .arg(kMaxTableSize));
    if (command == QLatin1String("getchildren")) {
      // GetChildren adds all descendants, not only direct children.
      HTMLElement::ForEachElementBelow(element, [&](TDomNode e) { nodes->push_back(e); });
    } else if (command == QLatin1String("getnodes")) {
      nodes->push_back(element);
    } else if (command == QLatin1String("getparents")) {
      xmlNodePtr parent = element.Handle()->parent;
      // A parent that is the document node itself is not added.
      if (parent && parent->type == XML_ELEMENT_NODE) nodes->emplace_back(parent);
    } else if (!statement.Fields.empty()) {
      AddSelectRow(element, statement, *results);
    }
  }
}

bool THTSQL::ConditionsHold(TDomNode element, const TStatement& statement) {
  // Conditions from left to right, without precedence.
  QString pending;
  bool running = false;
  // Each attribute is read once per element (properties such as innertext
  // walk the whole subtree).
  QHash<QString, QString> values;
  for (const TCondition& condition : statement.Conditions) {
    // A result that cannot change the running value is not computed.
    const bool decided = (pending == QLatin1String("and") && !running) ||
                         (pending == QLatin1String("or") && running);
    if (!decided) {
      auto cached = values.constFind(condition.Target);
      if (cached == values.cend()) {
        const std::optional<QString> attribute = HTMLElement::Attribute(element, condition.Target);
        // A missing attribute is cached as an empty string, so "x=''" holds for elements without
        // x.
        cached = values.insert(condition.Target, attribute ? attribute->trimmed() : QString());
      }
      const QString& value = *cached;
      bool result = false;
      const QString& op = condition.Operator;
      if (op == QLatin1String("="))
        result = value.compare(condition.Match, Qt::CaseInsensitive) == 0;
      else if (op == QLatin1String("=="))
        result = value == condition.Match;
      else if (op == QLatin1String("<*"))
        result = value.startsWith(condition.Match, Qt::CaseInsensitive);
      else if (op == QLatin1String("*"))
        result = value.contains(condition.Match, Qt::CaseInsensitive);
      else if (op == QLatin1String("~"))
        result = statement.Regexes.Search(condition.Match, value).has_value();
      if (condition.Negated) result = !result;
      if (pending.isEmpty())
        running = result;
      else if (pending == QLatin1String("and"))
        running = running && result;
      else
        running = running || result;
    }
    // The joining word is taken even for a skipped condition, so the chain continues correctly.
    if (!condition.Bool.isEmpty()) pending = condition.Bool;
  }
  return running;
}

void THTSQL::AddSelectRow(TDomNode element, const TStatement& statement, TResultTable& table) {
  // The row is added before any field is read, so an element whose fields set no cell still yields
  // a row.
  table.Rows.emplace_back();
  const size_t row = table.Rows.size() - 1;
  const auto setCell = [&](const QString& column, const QString& value) {
    const QString name = column.toLower();
    // Columns are created as fields first give them a value, so a column first set on a later row
    // is missing from earlier ones; GetSelectResultRow fills those in as empty.
    qsizetype index = table.Columns.indexOf(name);
    if (index < 0) {
      table.Columns << name;
      index = table.Columns.size() - 1;
    }
    QStringList& cells = table.Rows[row];
    // Pads only this row up to the current column count, so each cell index is valid.
    while (cells.size() < table.Columns.size())
      cells << QString();
    cells[index] = value;
  };
  for (const TField& field : statement.Fields) {
    QString value;
    if (field.IsFunction) {
      if (field.FunctionTag != HTMLElement::TagName(element).toLower()) {
        // A function field on an element of another tag gets this marker instead of failing. A
        // matching tag with an unknown function name leaves the value empty.
        value = QStringLiteral("!MISMATCH!");
      } else if (field.FunctionName == QLatin1String("selectedtext")) {
        if (!HTMLElement::IsSelect(element))
          throw EHTSQLError(QStringLiteral("selectedtext(): \"%1\" ist keine Auswahlliste.")
                                .arg(HTMLElement::TagName(element)));
        value = SelectedText(element);
      }
    } else {
      const std::optional<QString> attribute = HTMLElement::Attribute(element, field.Target);
      // An absent attribute shows as the text NULL, which differs from an empty value.
      value = attribute ? *attribute : QStringLiteral("NULL");
    }
    if (!field.HasRegex) {
      setCell(field.Target, value);
      continue;
    }
    const TPcre& regex = statement.Regexes.Get(field.Regex);
    const QByteArray subject = value.toUtf8();
    const std::optional<TPcre::TMatch> rm = statement.Regexes.Search(field.Regex, value);
    // When the pattern does not match, this field sets no cell in the row.
    if (!rm) continue;
    // Names are indexed by group number; unnamed groups yield an empty name and are skipped.
    const std::vector<QByteArray> names = regex.GroupNames();
    for (size_t i = 0; i < rm->Groups.size(); ++i) {
      if (rm->Groups[i].first < 0) continue;
      const QString cell = QString::fromUtf8(TPcre::Group(subject, *rm, int(i)));
      if (i == 0) {
        setCell(field.Target + QStringLiteral("_regex_match"), cell);
        continue;
      }
      const QByteArray name = i < names.size() ? names[i] : QByteArray();
      if (name.isEmpty()) continue;
      const QString column = QString::fromUtf8(name);
      // For field href, group 0 goes to "href_regex_match", a group "_host" to "href_host", and a
      // group "host" to "host".
      setCell(column.startsWith(QLatin1Char('_')) ? field.Target + column : column, cell);
    }
  }
}

std::optional<QStringList> THTSQL::GetSelectResultNames() const {
  if (FResultOrder.isEmpty()) return std::nullopt;
  return FResultOrder;
}

std::optional<QStringList> THTSQL::GetSelectResultFields(const QString& table) const {
  // INTO names are stored in lower case, so lookups lower-case the name as well.
  const auto it = FResultTables.constFind(table.toLower());
  if (it == FResultTables.cend()) return std::nullopt;
  return it->Columns;
}

int THTSQL::GetSelectResultRowCount(const QString& table) const {
  const auto it = FResultTables.constFind(table.toLower());
  return it == FResultTables.cend() ? 0 : int(it->Rows.size());
}

std::optional<QStringList> THTSQL::GetSelectResultRow(const QString& table, int row) const {
  const auto it = FResultTables.constFind(table.toLower());
  if (it == FResultTables.cend() || row < 0 || row >= int(it->Rows.size())) return std::nullopt;
  const QStringList& cells = it->Rows[size_t(row)];
  QStringList lines;
  for (qsizetype i = 0; i < it->Columns.size(); ++i)
    lines << it->Columns[i] + QLatin1Char('=') + (i < cells.size() ? cells[i] : QString());
  return lines;
}

const std::vector<TDomNode>* THTSQL::NodeTable(const QString& name) const {
  const auto it = FNodeTables.constFind(name.toLower());
  return it == FNodeTables.cend() ? nullptr : &*it;
}
