#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

// How the rules of a result list's filter act: in the rules mode an "=" rule
// hides the rows it matches and a "!" rule paints them blue; in the
// restrictive mode (the invert rule, the title filter) only rows that an "="
// rule matches stay visible.
enum class TFilterMode { Rules = 0, Restrictive = 1 };

// What the filter decided for one row.
struct TFilterOutcome {
  bool Visible = true;
  bool Highlight = false;
  int FilterColumn = -1;  // the column whose cell the matching rule tested; -1: none matched
};

// A result list's filter rules, parsed and compiled once, applied to rows by
// their cell texts. A rule line is "column = words" (hide, or keep in the
// restrictive mode) or "column ! words" (highlight). The column is named by
// its header caption in any letter case; a name that names no column tests
// the previous rule's column. Words are whole words in any letter case;
// "*" and "?" are wildcards, a "quoted phrase" is one word whose blanks match
// any run of whitespace. A rule matches a row when all its words are found in
// the cell; the first rule that matches decides. A word that is not a valid
// pattern puts its rule out of play, with a message in Problems(); the
// other rules still apply.
class TItemListFilter {
 public:
  using TColumnOf = std::function<int(const QString& caption)>;
  using TCellText = std::function<QString(int column)>;

  // Parses the lines; columnOf answers the column of a caption, or -1.
  void SetRules(const QStringList& lines, TFilterMode mode, const TColumnOf& columnOf);
  TFilterMode Mode() const { return FMode; }
  const QStringList& Lines() const { return FLines; }
  // One text per rule line that is out of play (bad pattern).
  const QStringList& Problems() const { return FProblems; }
  int RuleCount() const { return int(FRules.size()); }

  // The decision for a row whose cells cellText gives (asked once per column).
  TFilterOutcome Apply(const TCellText& cellText) const;

  // The words of a rule value: "quoted text" or runs of non-blanks.
  static QStringList SplitWords(const QString& value);
  // The expression a word becomes.
  static QString WordPattern(const QString& word);

 private:
  struct TRule {
    bool Hide = false;  // "=": hide (keep); "!": highlight
    int Column = -1;
    QList<QRegularExpression> Words;
    bool Broken = false;
  };

  TFilterMode FMode = TFilterMode::Rules;
  QStringList FLines;
  QStringList FProblems;
  std::vector<TRule> FRules;
};
