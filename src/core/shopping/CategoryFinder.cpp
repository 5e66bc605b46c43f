/*
 * Turns search text into case-insensitive whole-word regular expressions and filters a site's
 * categories with them. Parse splits and compiles the terms, Accepts applies them to one category,
 * and Find passes Accepts to TCategories::FindCategories, so Find returns nothing until Parse has
 * produced terms.
 */
#include "core/shopping/CategoryFinder.h"

namespace {

const QRegularExpression& TermSplitter() {
  // Matches either a quoted phrase or a run of non-whitespace; the whole match, quotes included,
  // goes to TermPattern, which strips the quotes.
  static const QRegularExpression splitter(
      QStringLiteral("\"([^\"]+)\"|(\\S+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return splitter;
}

// Example: "red car*" becomes \bred\s+car.*\b.
QString TermPattern(QString term) {
  term.remove(QLatin1Char('"'));
  term.replace(QLatin1Char('*'), QStringLiteral(".*"));
  term.replace(QLatin1Char('?'), QStringLiteral(".?"));
  term.replace(QLatin1Char(' '), QStringLiteral("\\s+"));
  return QStringLiteral("\\b") + term + QStringLiteral("\\b");
}

}  // namespace

bool TCategoryFinderQuery::Parse(const QString& text) {
  FTerms.clear();
  FError.clear();
  QList<QRegularExpression> terms;
  for (auto it = TermSplitter().globalMatch(text); it.hasNext();) {
    const QString pattern = TermPattern(it.next().captured(0));
    QRegularExpression term(pattern, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
    // The first invalid term ends parsing; FTerms was already cleared, so the query is left
    // without terms.
    if (!term.isValid()) {
      FError = QStringLiteral("\"%1\" is not a valid pattern: %2 (at offset %3)")
                   .arg(pattern, term.errorString())
                   .arg(term.patternErrorOffset());
      return false;
    }
    term.optimize();
    terms << term;
  }
  FTerms = std::move(terms);
  return true;
}

QStringList TCategoryFinderQuery::Patterns() const {
  QStringList patterns;
  for (const QRegularExpression& term : FTerms)
    patterns << term.pattern();
  return patterns;
}

bool TCategoryFinderQuery::Accepts(const TCategory& category) const {
  bool named = false;
  for (const QRegularExpression& term : FTerms)
    if (term.match(category.CategoryName).hasMatch()) {
      named = true;
      break;
    }
  if (!named) return false;
  // With several terms, each must match somewhere in the name path, e.g. "art books" finds Art
  // under Books; a single term is checked only against the name.
  if (FTerms.size() > 1 && !category.CategoryNamePath.isEmpty())
    for (const QRegularExpression& term : FTerms)
      if (!term.match(category.CategoryNamePath).hasMatch()) return false;
  return true;
}

std::vector<TCategory> TCategoryFinderQuery::Find(TCategories& categories, int siteID) const {
  if (FTerms.isEmpty()) return {};
  return categories.FindCategories(siteID,
                                   [this](const TCategory& category) { return Accepts(category); });
}
