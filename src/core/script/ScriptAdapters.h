/*
 * Declares the QObject wrappers through which script modules reach the scraping classes. TFactory
 * backs the prelude's global functions and Create calls, and TDIPcreObject wraps one TDIPcre.
 * THTSQLObject and TStringsObject share one THTSQL through a shared_ptr, while TNodeObject and
 * TNodeListObject wrap DOM nodes and lists. Scripts see only the properties and Q_INVOKABLE
 * members. Each wrapper forwards to the value it holds and wraps any node it returns in a new
 * object.
 */
#pragma once

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <memory>

#include "core/scrape/DIPcre.h"
#include "core/scrape/HTMLParser.h"
#include "core/scrape/HTSQL.h"

class QJSEngine;

// The program's classes and functions as script modules see them. Objects a
// script creates belong to it: the engine's garbage collector frees them
// (Free() is accepted and does nothing more).
namespace ScriptAdapters {

// Installs every class, function and constant into the engine's global object.
void Install(QJSEngine& engine);

// What the global functions and the Create functions call.
class TFactory : public QObject {
  Q_OBJECT
 public:
  // Returns a parentless object, so the engine's garbage collector owns it.
  Q_INVOKABLE QObject* NewDIPcre();
  Q_INVOKABLE QObject* NewHTSQL();
  // Parses the HTML and returns the result wrapped in a TNodeObject.
  Q_INVOKABLE QJSValue ParseString(const QString& html);
  // An empty search text returns the text as it is; StringReplaceI matches without regard to case.
  Q_INVOKABLE QString StringReplace(const QString& text, const QString& from, const QString& to);
  Q_INVOKABLE QString StringReplaceI(const QString& text, const QString& from, const QString& to);
  // Each adds to a day number: whole days, hours as 1/24 of a day and minutes as 1/1440.
  Q_INVOKABLE double IncDay(double moment, int days);
  Q_INVOKABLE double IncHour(double moment, int hours);
  Q_INVOKABLE double IncMinute(double moment, int minutes);
  // Raises a RangeError in the script for an invalid date or time.
  Q_INVOKABLE double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                    int millisecond);
};

// Day-based date-times of the modules: whole days since 1899-12-30, the time
// of day as the fraction.
double ToDayNumber(const QDateTime& moment);
// Gives an invalid QDateTime for NaN, infinities and anything beyond 3e6 days either way.
// ToDayNumber converts to UTC first, so the time zone of the moment does not change the number.
QDateTime FromDayNumber(double days);

// Wraps one TDIPcre held by value, so the pattern, options, subject and last match stay on the
// object between script calls. The match members forward through Guard, while the property
// accessors, SetSubjectStr and SubStrCount forward directly.
class TDIPcreObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString MatchPattern READ MatchPattern WRITE SetMatchPattern)
  Q_PROPERTY(int CompileOptionBits READ CompileOptionBits WRITE SetCompileOptionBits)
 public:
  QString MatchPattern() const { return FRegex.MatchPattern(); }
  void SetMatchPattern(const QString& p) { FRegex.SetMatchPattern(p); }
  int CompileOptionBits() const { return FRegex.CompileOptionBits(); }
  void SetCompileOptionBits(int bits) { FRegex.SetCompileOptionBits(bits); }
  Q_INVOKABLE void SetSubjectStr(const QString& subject) { FRegex.SetSubjectStr(subject); }
  Q_INVOKABLE int Match(int startOffset = 0);
  Q_INVOKABLE int MatchNext();
  Q_INVOKABLE QString MatchedStr();
  Q_INVOKABLE int MatchedStrAfterLastCharPos();
  Q_INVOKABLE QString SubStr(int index);
  Q_INVOKABLE QString NamedSubStrByName(const QString& name);
  Q_INVOKABLE int NamedSubStrNumByName(const QString& name);
  Q_INVOKABLE int NamedSubStrCount();
  Q_INVOKABLE int SubStrCount() { return FRegex.SubStrCount(); }
  Q_INVOKABLE void Free() {}

 private:
  TDIPcre FRegex;
};

// The statement list of an HTSQL engine, which scripts can add to, clear and read.
class TStringsObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Count READ Count)
  Q_PROPERTY(QString Text READ Text)
 public:
  // Holding the shared_ptr keeps the engine's statement list alive as long as this object, even
  // after the THTSQLObject that made it is collected.
  explicit TStringsObject(std::shared_ptr<THTSQL> engine) : FEngine(std::move(engine)) {}
  int Count() const { return int(FEngine->SQLCommands.size()); }
  QString Text() const { return FEngine->SQLCommands.join(QLatin1Char('\n')); }
  Q_INVOKABLE void Add(const QString& line) { FEngine->SQLCommands << line; }
  Q_INVOKABLE void Clear() { FEngine->SQLCommands.clear(); }
  // QStringList::value gives an empty string for an index out of range.
  Q_INVOKABLE QString Get(int index) const { return FEngine->SQLCommands.value(index); }
  Q_INVOKABLE void Free() {}

 private:
  std::shared_ptr<THTSQL> FEngine;
};

class THTSQLObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString URL READ URL WRITE SetURL)
 public:
  // Creates an engine of its own, shared with any TStringsObject made from it.
  THTSQLObject();
  // An engine the program owns (the attribute page's); the script only borrows it.
  explicit THTSQLObject(std::shared_ptr<THTSQL> engine);
  QString URL() const { return FEngine->URL; }
  void SetURL(const QString& url) { FEngine->URL = url; }
  // Returns a new TStringsObject on every call, each backed by the same engine.
  Q_INVOKABLE QObject* SQLCommands();
  Q_INVOKABLE void AddSQLCommand(const QString& statement) { FEngine->AddSQLCommand(statement); }
  Q_INVOKABLE void Execute();
  Q_INVOKABLE void ExecuteSingleSQLCommand(const QString& statement);
  // The lines may be a TStringsObject, an array or newline-separated text; clearFirst is passed to
  // the engine unchanged.
  Q_INVOKABLE void ExecuteSQLCommands(const QJSValue& lines, bool clearFirst);
  Q_INVOKABLE QJSValue GetSelectResultNames();
  Q_INVOKABLE QJSValue GetSelectResultFields(const QString& table);
  Q_INVOKABLE int GetSelectResultRowCount(const QString& table);
  Q_INVOKABLE QJSValue GetSelectResultRow(const QString& table, int row);
  Q_INVOKABLE void Free() {}
  // Not invokable: this is how the C++ side reaches the engine.
  THTSQL& Engine() { return *FEngine; }

 private:
  // Turns an absent list into null and a present one into an array.
  QJSValue Array(const std::optional<QStringList>& lines);
  std::shared_ptr<THTSQL> FEngine;
};

class TNodeListObject;

// TNode, TElement and TDocument in one: the members of the others answer
// empty on a node that is not of their kind.
class TNodeObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NodeName READ NodeName)
  Q_PROPERTY(QString NodeValue READ NodeValue)
  Q_PROPERTY(int NodeType READ NodeType)
  Q_PROPERTY(QJSValue ParentNode READ ParentNode)
  Q_PROPERTY(QJSValue ChildNodes READ ChildNodes)
  Q_PROPERTY(QJSValue FirstChild READ FirstChild)
  Q_PROPERTY(QJSValue LastChild READ LastChild)
  Q_PROPERTY(QJSValue PreviousSibling READ PreviousSibling)
  Q_PROPERTY(QJSValue NextSibling READ NextSibling)
  Q_PROPERTY(QJSValue DocumentElement READ DocumentElement)
  Q_PROPERTY(QString TagName READ TagName)
  Q_PROPERTY(bool IsEmpty READ IsEmpty)
  Q_PROPERTY(QString OuterHTML READ OuterHTML)
  Q_PROPERTY(QString InnerHTML READ InnerHTML)
  Q_PROPERTY(QString ElementHTML READ ElementHTML)
  Q_PROPERTY(QString OuterText READ OuterText)
  Q_PROPERTY(QString InnerText READ InnerText)
 public:
  // Holds the node by value; every node it hands to the script is wrapped anew.
  explicit TNodeObject(DomCore::TNode node) : FNode(std::move(node)) {}
  QString NodeName() const { return FNode.NodeName(); }
  QString NodeValue() const { return FNode.NodeValue(); }
  int NodeType() const { return FNode.NodeType(); }
  // Each navigation property answers null where there is no such node.
  QJSValue ParentNode() const { return Wrap(FNode.ParentNode()); }
  QJSValue ChildNodes() const;
  QJSValue FirstChild() const { return Wrap(FNode.FirstChild()); }
  QJSValue LastChild() const { return Wrap(FNode.LastChild()); }
  QJSValue PreviousSibling() const { return Wrap(FNode.PreviousSibling()); }
  QJSValue NextSibling() const { return Wrap(FNode.NextSibling()); }
  QJSValue DocumentElement() const;
  QString TagName() const { return Element().TagName(); }
  bool IsEmpty() const { return Element().IsEmpty(); }
  QString OuterHTML() const { return Element().OuterHTML(); }
  QString InnerHTML() const { return Element().InnerHTML(); }
  QString ElementHTML() const { return Element().ElementHTML(); }
  QString OuterText() const { return Element().OuterText(); }
  QString InnerText() const { return Element().InnerText(); }

  Q_INVOKABLE bool HasChildNodes() const { return FNode.HasChildNodes(); }
  Q_INVOKABLE bool HasAttributes() const { return FNode.HasAttributes(); }
  // Takes any QObject, and only another TNodeObject can answer true.
  Q_INVOKABLE bool AncestorOf(QObject* node) const;
  Q_INVOKABLE QJSValue GetElementsByTagName(const QString& name) const;
  Q_INVOKABLE QJSValue GetElementsByName(const QString& value) const;
  Q_INVOKABLE QJSValue GetElementsByClassName(const QString& value) const;
  Q_INVOKABLE QJSValue GetElementByID(const QString& value) const;
  Q_INVOKABLE QString GetAttribute(const QString& name) const {
    return Element().GetAttribute(name);
  }
  Q_INVOKABLE bool HasAttribute(const QString& name) const { return Element().HasAttribute(name); }
  Q_INVOKABLE void Free() {}

  // Serves C++ callers such as AncestorOf, which compares this node with another wrapper's node.
  const DomCore::TNode& Node() const { return FNode; }

 private:
  // Built anew from FNode on each call rather than stored.
  DomCore::TElement Element() const { return DomCore::TElement(FNode); }
  QJSValue Wrap(const DomCore::TNode& node) const;
  QJSValue List(const DomCore::TNodeList& list) const;
  DomCore::TNode FNode;
};

// Wraps one node list by value; Item wraps each node it returns in a new TNodeObject, or gives
// null for a null node.
class TNodeListObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Length READ Length)
 public:
  explicit TNodeListObject(DomCore::TNodeList list) : FList(std::move(list)) {}
  // Gives the wrapped list's own count.
  int Length() const { return FList.Length(); }
  Q_INVOKABLE QJSValue Item(int index) const;
  Q_INVOKABLE void Free() {}

 private:
  DomCore::TNodeList FList;
};

}  // namespace ScriptAdapters
