#include "core/search/ItemListFilter.h"

#include <QStringView>

namespace {

const QRegularExpression& WordSplitter() {
  static const QRegularExpression splitter(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
  return splitter;
}

}  // namespace

QStringList TItemListFilter::SplitWords(const QString& value) {
  QStringList words;
  for (auto it = WordSplitter().globalMatch(value); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString word = m.hasCaptured(1) ? m.captured(1) : m.captured(2);
    word.remove(QLatin1Char('"'));
    if (!word.isEmpty()) words << word;
  }
  return words;
}

// A word must start and end at word boundaries, except at an edge that is a
// punctuation mark ("(neu)", "wow!"): there a boundary would demand a letter
// beside the mark, and such a word would never be found after a blank.
static bool NeedsBoundary(QChar edge) {
  return edge.isLetterOrNumber() || edge == QLatin1Char('_') || edge == QLatin1Char('*') ||
         edge == QLatin1Char('?');
}

QString TItemListFilter::WordPattern(const QString& word) {
  if (word.isEmpty()) return word;
  QString w = word;
  w.replace(QLatin1Char('*'), QStringLiteral(".*"));
  w.replace(QLatin1Char('?'), QStringLiteral(".?"));
  w.replace(QLatin1Char(' '), QStringLiteral("\\s+"));
  w.replace(QLatin1Char('('), QStringLiteral("\\("));
  w.replace(QLatin1Char(')'), QStringLiteral("\\)"));
  return (NeedsBoundary(word.front()) ? QStringLiteral("(?=\\b|^)") : QString()) + w +
         (NeedsBoundary(word.back()) ? QStringLiteral("(?=\\b|$)") : QString());
}

void TItemListFilter::SetRules(const QStringList& lines, TFilterMode mode,
                               const TColumnOf& columnOf) {
  FMode = mode;
  FLines = lines;
  FProblems.clear();
  FRules.clear();
  int column = -1;
  for (const QString& line : lines) {
    qsizetype at = line.indexOf(QLatin1Char('='));
    const bool hide = at >= 0;
    if (!hide) at = line.indexOf(QLatin1Char('!'));
    if (at < 0) continue;  // no rule
    TRule rule;
    rule.Hide = hide;
    if (const int named = columnOf ? columnOf(line.left(at).trimmed()) : -1; named >= 0)
      column = named;
    rule.Column = column;
    for (const QString& word : SplitWords(line.mid(at + 1).trimmed())) {
      QRegularExpression pattern(WordPattern(word),
                                 QRegularExpression::CaseInsensitiveOption |
                                     QRegularExpression::DotMatchesEverythingOption |
                                     QRegularExpression::InvertedGreedinessOption |
                                     QRegularExpression::UseUnicodePropertiesOption);
      if (!pattern.isValid()) {
        rule.Broken = true;
        FProblems << QStringLiteral("%1: \"%2\" is not a valid pattern (%3)")
                         .arg(line.trimmed(), word, pattern.errorString());
        break;
      }
      pattern.optimize();
      rule.Words << pattern;
    }
    FRules.push_back(std::move(rule));
  }
}

TFilterOutcome TItemListFilter::Apply(const TCellText& cellText) const {
  // The flags carry over from line to line: a hide line starts with Hide on
  // and Highlight as the line before left it, and the other way round.
  bool hide = false, highlight = false, matched = false;
  TFilterOutcome outcome;
  int textColumn = -2;
  QString text;
  for (const TRule& rule : FRules) {
    if (rule.Broken) continue;
    (rule.Hide ? hide : highlight) = true;
    if (rule.Column != textColumn) {
      textColumn = rule.Column;
      text = rule.Column >= 0 && cellText ? cellText(rule.Column) : QString();
    }
    for (const QRegularExpression& word : rule.Words) {
      const bool found = word.match(text).hasMatch();
      hide = hide && found;
      highlight = highlight && found;
      if (!found) break;  // every word must be found
    }
    matched = hide || highlight;
    if (matched) {
      outcome.FilterColumn = rule.Column;
      break;
    }
  }
  outcome.Highlight = highlight;
  outcome.Visible = FMode == TFilterMode::Rules ? !hide : hide;
  return outcome;
}
