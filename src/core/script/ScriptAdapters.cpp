/*
 * Implements the script-facing wrappers. Install puts a TFactory under the global name __quarn and
 * evaluates a prelude that defines the names modules use (TDIPcre, THTSQL, THTMLParser, the string
 * and date helpers, the DOM node constants and the __invoke trampoline) as thin calls into it. The
 * wrapper objects forward to the scraping classes, and Guard turns C++ exceptions into script
 * errors. Date-times cross the boundary as day numbers counted from 1899-12-30 UTC. Node and list
 * wrappers create a fresh QObject for each node they return, or JavaScript null for a null node.
 */
#include "core/script/ScriptAdapters.h"

#include <QJSEngine>
#include <QTimeZone>
#include <cmath>

#include "core/script/ScriptBudget.h"

namespace ScriptAdapters {

namespace {

// Errors of the program's classes become script errors, which the script
// may catch; they never cross the engine as C++ exceptions.
template <typename F>
auto Guard(const QObject* self, F f) -> decltype(f()) {
  try {
    return f();
  } catch (const EScrapeError& e) {
    // When no engine is associated with the object, the error is dropped and only the default
    // value comes back.
    if (QJSEngine* engine = qjsEngine(self))
      engine->throwError(QJSValue::GenericError, e.Message());
  } catch (const std::exception& e) {
    if (QJSEngine* engine = qjsEngine(self))
      engine->throwError(QJSValue::GenericError, QString::fromUtf8(e.what()));
  }
  // Reached only after a catch: a default value (0, an empty string, or nothing for void)
  // accompanies the pending script error.
  return decltype(f())();
}

const QDateTime& DayZero() {
  // A UTC epoch keeps day numbers independent of the local time zone; day 0 is midnight of
  // 1899-12-30.
  static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  return zero;
}

// The shims that give the modules the names they use.
const char* const kPrelude = R"js(
var TDIPcre = Object.freeze({ Create: function () { return __quarn.NewDIPcre(); } });
var THTSQL = Object.freeze({ Create: function () { return __quarn.NewHTSQL(); } });
var THTMLParser = Object.freeze({ Create: function () {
  return { ParseString: function (html) { return __quarn.ParseString(String(html)); },
           Free: function () {} };
} });
function StringReplace(s, o, n) { return __quarn.StringReplace(String(s), String(o), String(n)); }
function StringReplaceI(s, o, n) { return __quarn.StringReplaceI(String(s), String(o), String(n)); }
function IncDay(d, n) { return __quarn.IncDay(Number(d), n | 0); }
function IncHour(d, n) { return __quarn.IncHour(Number(d), n | 0); }
function IncMinute(d, n) { return __quarn.IncMinute(Number(d), n | 0); }
function EncodeDateTime(y, mo, d, h, mi, s, ms) {
  return __quarn.EncodeDateTime(y | 0, mo | 0, d | 0, h | 0, mi | 0, s | 0, ms | 0);
}
var __invoke = function (f, args) {
  try {
    return { ok: true, value: f.apply(undefined, args) };
  } catch (e) {
    var text = (e instanceof Error) ? e.toString() : String(e);
    if (e && e.lineNumber) text += ' (line ' + e.lineNumber + ')';
    return { ok: false, error: text };
  }
};
var DomCore = Object.freeze({ ELEMENT_NODE: 1, ATTRIBUTE_NODE: 2, TEXT_NODE: 3,
  CDATA_SECTION_NODE: 4, ENTITY_REFERENCE_NODE: 5, ENTITY_NODE: 6,
  PROCESSING_INSTRUCTION_NODE: 7, COMMENT_NODE: 8, DOCUMENT_NODE: 9, DOCUMENT_TYPE_NODE: 10,
  DOCUMENT_FRAGMENT_NODE: 11, NOTATION_NODE: 12 });
var ELEMENT_NODE = 1, ATTRIBUTE_NODE = 2, TEXT_NODE = 3, CDATA_SECTION_NODE = 4,
  ENTITY_REFERENCE_NODE = 5, ENTITY_NODE = 6, PROCESSING_INSTRUCTION_NODE = 7, COMMENT_NODE = 8,
  DOCUMENT_NODE = 9, DOCUMENT_TYPE_NODE = 10, DOCUMENT_FRAGMENT_NODE = 11, NOTATION_NODE = 12;
)js";

}  // namespace

double ToDayNumber(const QDateTime& moment) {
  // Divides the milliseconds since the epoch by 86 400 000, so 1900-01-01 12:00 UTC gives 2.5 and
  // moments before the epoch give negative numbers.
  return double(DayZero().msecsTo(moment.toUTC())) / 86400000.0;
}

QDateTime FromDayNumber(double days) {
  // Non-finite values and magnitudes over 3e6 days (about 8200 years) give an invalid QDateTime.
  // Other values are rounded to the nearest millisecond, so 2.5 gives 1900-01-01 12:00 UTC.
  if (!std::isfinite(days) || std::fabs(days) > 3e6) return QDateTime();
  return DayZero().addMSecs(qint64(std::llround(days * 86400000.0)));
}

void Install(QJSEngine& engine) {
  auto* factory = new TFactory;  // the engine owns it (no parent)
  engine.globalObject().setProperty(QStringLiteral("__quarn"), engine.newQObject(factory));
  // The prelude's functions look up __quarn only when they run, and the __invoke defined here is
  // what TScriptModule fetches right after Install.
  engine.evaluate(QLatin1String(kPrelude), QStringLiteral("prelude"));
}

// --- TFactory ---

QObject* TFactory::NewDIPcre() {
  // The object is returned without a parent, so the JavaScript engine takes ownership of it.
  return new TDIPcreObject;
}
QObject* TFactory::NewHTSQL() {
  return new THTSQLObject;
}
QJSValue TFactory::ParseString(const QString& html) {
  QJSEngine* engine = qjsEngine(this);
  // The parser is only a temporary; the new wrapper keeps the TNode it returned.
  return engine->newQObject(new TNodeObject(THTMLParser().ParseString(html)));
}
QString TFactory::StringReplace(const QString& text, const QString& from, const QString& to) {
  // An empty search text returns the text unchanged instead of handing it to QString::replace.
  if (from.isEmpty()) return text;
  return QString(text).replace(from, to, Qt::CaseSensitive);
}
QString TFactory::StringReplaceI(const QString& text, const QString& from, const QString& to) {
  if (from.isEmpty()) return text;
  return QString(text).replace(from, to, Qt::CaseInsensitive);
}
double TFactory::IncDay(double moment, int days) {
  // Day numbers count a day as 1.0, so hours and minutes become fractions: IncHour(d, 6) adds 0.25
  // and IncMinute(d, 90) adds 0.0625.
  return moment + days;
}
double TFactory::IncHour(double moment, int hours) {
  return moment + hours / 24.0;
}
double TFactory::IncMinute(double moment, int minutes) {
  return moment + minutes / 1440.0;
}
double TFactory::EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                int millisecond) {
  const QDate date(year, month, day);
  const QTime time(hour, minute, second, millisecond);
  // Out-of-range parts such as month 13 or hour 24 raise a RangeError in the script; the 0
  // returned only comes with that pending error.
  if (!date.isValid() || !time.isValid()) {
    qjsEngine(this)->throwError(QJSValue::RangeError,
                                QStringLiteral("Invalid date-time %1-%2-%3 %4:%5:%6.%7")
                                    .arg(year)
                                    .arg(month)
                                    .arg(day)
                                    .arg(hour)
                                    .arg(minute)
                                    .arg(second)
                                    .arg(millisecond));
    return 0;
  }
  // The parts are read as UTC, so EncodeDateTime(1900, 1, 1, 12, 0, 0, 0) gives 2.5.
  return ToDayNumber(QDateTime(date, time, Qt::UTC));
}

// --- TDIPcreObject ---

int TDIPcreObject::Match(int startOffset) {
  // Each match call goes through Guard, so a failing TDIPcre call becomes a catchable script error
  // with 0 or an empty string as its value.
  return Guard(this, [&] { return FRegex.Match(startOffset); });
}
int TDIPcreObject::MatchNext() {
  return Guard(this, [&] { return FRegex.MatchNext(); });
}
QString TDIPcreObject::MatchedStr() {
  return Guard(this, [&] { return FRegex.MatchedStr(); });
}
int TDIPcreObject::MatchedStrAfterLastCharPos() {
  return Guard(this, [&] { return FRegex.MatchedStrAfterLastCharPos(); });
}
QString TDIPcreObject::SubStr(int index) {
  return Guard(this, [&] { return FRegex.SubStr(index); });
}
QString TDIPcreObject::NamedSubStrByName(const QString& name) {
  return Guard(this, [&] { return FRegex.NamedSubStrByName(name); });
}
int TDIPcreObject::NamedSubStrNumByName(const QString& name) {
  return Guard(this, [&] { return FRegex.NamedSubStrNumByName(name); });
}
int TDIPcreObject::NamedSubStrCount() {
  return Guard(this, [&] { return FRegex.NamedSubStrCount(); });
}

// --- THTSQLObject ---

THTSQLObject::THTSQLObject() : FEngine(std::make_shared<THTSQL>()) {}
// Shares the given engine, so statements and results set by either side are seen by both.
THTSQLObject::THTSQLObject(std::shared_ptr<THTSQL> engine) : FEngine(std::move(engine)) {}

QObject* THTSQLObject::SQLCommands() {
  // Each call wraps the same shared engine in a new list object, and edits made through any of
  // them change FEngine->SQLCommands.
  return new TStringsObject(FEngine);
}
void THTSQLObject::Execute() {
  // Waiting for the page is not the script's time.
  TScriptBudget::TPause pause;
  // The pause lasts until Execute returns, and its end restarts the deadline with the full budget.
  Guard(this, [&] { FEngine->Execute(); });
}
void THTSQLObject::ExecuteSingleSQLCommand(const QString& statement) {
  Guard(this, [&] { FEngine->ExecuteSingleSQLCommand(statement); });
}
void THTSQLObject::ExecuteSQLCommands(const QJSValue& lines, bool clearFirst) {
  // Accepts a TStringsObject, a JavaScript array (each element taken as a string) or any other
  // value split at newlines. For example, 'a\nb' gives two statements, while undefined and null
  // give an empty list.
  QStringList list;
  if (auto* strings = qobject_cast<TStringsObject*>(lines.toQObject())) {
    for (int i = 0; i < strings->Count(); ++i)
      list << strings->Get(i);
  } else if (lines.isArray()) {
    const int n = lines.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i)
      list << lines.property(quint32(i)).toString();
  } else if (!lines.isUndefined() && !lines.isNull()) {
    list = lines.toString().split(QLatin1Char('\n'));
  }
  Guard(this, [&] { FEngine->ExecuteSQLCommands(list, clearFirst); });
}
QJSValue THTSQLObject::Array(const std::optional<QStringList>& lines) {
  // An absent result becomes JavaScript null; a present one becomes an array of its strings in the
  // same order.
  if (!lines) return QJSValue(QJSValue::NullValue);
  QJSValue array = qjsEngine(this)->newArray(quint32(lines->size()));
  for (qsizetype i = 0; i < lines->size(); ++i)
    array.setProperty(quint32(i), lines->at(i));
  return array;
}
QJSValue THTSQLObject::GetSelectResultNames() {
  return Array(FEngine->GetSelectResultNames());
}
QJSValue THTSQLObject::GetSelectResultFields(const QString& table) {
  return Array(FEngine->GetSelectResultFields(table));
}
int THTSQLObject::GetSelectResultRowCount(const QString& table) {
  return FEngine->GetSelectResultRowCount(table);
}
QJSValue THTSQLObject::GetSelectResultRow(const QString& table, int row) {
  return Array(FEngine->GetSelectResultRow(table, row));
}

// --- nodes ---

QJSValue TNodeObject::Wrap(const DomCore::TNode& node) const {
  // A null node becomes JavaScript null, never an empty wrapper. Every other node gets a new
  // wrapper, so two wrappers can hold the same node.
  if (node.IsNull()) return QJSValue(QJSValue::NullValue);
  return qjsEngine(this)->newQObject(new TNodeObject(node));
}
QJSValue TNodeObject::List(const DomCore::TNodeList& list) const {
  return qjsEngine(this)->newQObject(new TNodeListObject(list));
}
QJSValue TNodeObject::ChildNodes() const {
  return List(FNode.ChildNodes());
}
QJSValue TNodeObject::DocumentElement() const {
  // Only a document node has a document element; any other node answers null.
  if (FNode.NodeType() != DomCore::DOCUMENT_NODE) return QJSValue(QJSValue::NullValue);
  return Wrap(DomCore::TDocument(FNode.Document()).DocumentElement());
}
bool TNodeObject::AncestorOf(QObject* node) const {
  // Any argument that is not a node wrapper, null included, answers false.
  const auto* other = qobject_cast<const TNodeObject*>(node);
  return other && FNode.AncestorOf(other->Node());
}
QJSValue TNodeObject::GetElementsByTagName(const QString& name) const {
  return List(FNode.GetElementsByTagName(name));
}
QJSValue TNodeObject::GetElementsByName(const QString& value) const {
  return List(FNode.GetElementsByName(value));
}
QJSValue TNodeObject::GetElementsByClassName(const QString& value) const {
  return List(FNode.GetElementsByClassName(value));
}
QJSValue TNodeObject::GetElementByID(const QString& value) const {
  return Wrap(FNode.GetElementByID(value));
}

QJSValue TNodeListObject::Item(int index) const {
  // Follows the same rule as Wrap: a null node becomes JavaScript null, and any other node gets a
  // new wrapper.
  const DomCore::TNode node = FList.Item(index);
  if (node.IsNull()) return QJSValue(QJSValue::NullValue);
  return qjsEngine(this)->newQObject(new TNodeObject(node));
}

}  // namespace ScriptAdapters
