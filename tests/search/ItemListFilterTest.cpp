// Filter rules against rows given by their cell texts: hide and highlight
// rules, the restrictive mode, word patterns, the column carried over from
// the rule before, and rules with bad patterns.
#include "core/search/ItemListFilter.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// The test's own column numbers for its two captions; they only need to differ, and the filter
// sees nothing about them but what ColumnOf returns.
enum { Title = 1, Seller = 9 };

// Captions are matched without case, so "title=" and "Title =" name the same column; any other
// caption gives -1, which the filter treats as an unknown column.
int ColumnOf(const QString& caption) {
  if (caption.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0) return Title;
  if (caption.compare(QLatin1String("Seller"), Qt::CaseInsensitive) == 0) return Seller;
  return -1;
}

TEST(ItemListFilter, RulesDecideVisibilityHighlightAndTheMatchedColumn) {
  using M = TFilterMode;
  // Each case gives a mode, its rules, a row as a title and a seller cell, and the expected
  // outcome: visible, highlighted, and the column of the rule that matched, or -1 when none did.
  // In "unknown column: the previous one", "Colour" gives -1, so the second rule reads Seller from
  // the rule before it, finds "anna" and hides the row. In "= before ! in a line", the "!" after
  // the "=" stays part of the pattern "wow!".
  const struct {
    const char* Name;
    M Mode;
    QStringList Rules;
    const char* RowTitle;
    const char* RowSeller;
    bool Visible;
    bool Highlight;
    int Column;
  } cases[] = {
      {"hide a word, any case",
       M::Rules,
       {"Title = lamp"},
       "Old LAMP shade",
       "s",
       false,
       false,
       Title},
      {"a whole word only", M::Rules, {"Title = lamp"}, "Two lamps", "s", true, false, -1},
      {"a star runs on", M::Rules, {"Title = lamp*"}, "Two lamps", "s", false, false, Title},
      {"? is one character at most",
       M::Rules,
       {"title=lamp?"},
       "Two lamps",
       "s",
       false,
       false,
       Title},
      {"highlight a seller",
       M::Rules,
       {"Seller ! hans.technik"},
       "x",
       "hans.technik",
       true,
       true,
       Seller},
      {"highlight hides nothing", M::Rules, {"Seller ! hans"}, "x", "anna", true, false, -1},
      {"all words of a hide rule",
       M::Rules,
       {"Title = red shoes"},
       "red hat",
       "s",
       true,
       false,
       -1},
      {"all words found", M::Rules, {"Title = red shoes"}, "shoes, red", "s", false, false, Title},
      {"restrictive keeps both words",
       M::Restrictive,
       {"Title = red shoes"},
       "red nice shoes",
       "s",
       true,
       false,
       Title},
      {"restrictive drops the rest",
       M::Restrictive,
       {"Title = red shoes"},
       "red hat",
       "s",
       false,
       false,
       -1},
      {"a phrase: blanks match runs",
       M::Restrictive,
       {"Title = \"red   shoes\""},
       "Red \t shoes",
       "s",
       true,
       false,
       Title},
      {"a phrase keeps its order",
       M::Restrictive,
       {"Title = \"red shoes\""},
       "shoes red",
       "s",
       false,
       false,
       -1},
      {"no words hides all", M::Rules, {"Title ="}, "anything", "s", false, false, Title},
      {"the first matching rule decides",
       M::Rules,
       {"Title ! red", "Title = red"},
       "red",
       "s",
       true,
       true,
       Title},
      {"unknown column: the previous one",
       M::Rules,
       {"Seller ! nobody", "Colour = anna"},
       "x",
       "anna",
       false,
       false,
       Seller},
      {"unknown first column: no text",
       M::Rules,
       {"Colour = anna"},
       "anna",
       "anna",
       true,
       false,
       -1},
      {"no separator: skipped",
       M::Rules,
       {"Title lamp", "Title = shade"},
       "lamp shade",
       "s",
       false,
       false,
       Title},
      {"= before ! in a line", M::Rules, {"Title = wow!"}, "wow! great", "s", false, false, Title},
      {"brackets are literal",
       M::Rules,
       {"Title = (neu)"},
       "Tasche (neu)",
       "s",
       false,
       false,
       Title},
      {"umlauts are word characters",
       M::Rules,
       {"Title = gr\xC3\xBCn"},
       "Gr\xC3\xBCner Hut",
       "s",
       true,
       false,
       -1},
  };
  for (const auto& c : cases) {
    TItemListFilter filter;
    QStringList rules;
    for (const QString& r : c.Rules)
      rules << QString::fromUtf8(r.toLatin1());
    // The rules are parsed once here, with ColumnOf turning each caption into a column; Apply then
    // only asks for cell texts.
    filter.SetRules(rules, c.Mode, ColumnOf);
    const QHash<int, QString> cells{{Title, QString::fromUtf8(c.RowTitle)},
                                    {Seller, QString::fromUtf8(c.RowSeller)}};
    // A column missing from the hash reads as an empty string, so a rule whose column stays -1
    // tests empty text.
    const TFilterOutcome out = filter.Apply([&](int column) { return cells.value(column); });
    EXPECT_EQ(out.Visible, c.Visible) << c.Name;
    EXPECT_EQ(out.Highlight, c.Highlight) << c.Name;
    EXPECT_EQ(out.FilterColumn, c.Column) << c.Name;
    // No rule in this table is malformed, so every case must leave the problem list empty.
    EXPECT_TRUE(filter.Problems().isEmpty()) << c.Name;
  }
}

// A bad pattern puts its own rule out of play and says so; the rest still apply.
TEST(ItemListFilter, ABadPatternIsReportedAndTheOtherRulesApply) {
  TItemListFilter filter;
  filter.SetRules({"Title = [broken", "Seller = anna"}, TFilterMode::Rules, ColumnOf);
  // Exactly one problem is reported, and its text names the pattern that failed.
  ASSERT_EQ(filter.Problems().size(), 1);
  EXPECT_TRUE(filter.Problems().first().contains(QStringLiteral("[broken")));
  // The title cell holds the broken pattern's own text, so the result can only come from the
  // seller rule: the row is hidden, with Seller as the matched column.
  const auto cell = [](int column) {
    return column == Seller ? QStringLiteral("anna") : QStringLiteral("[broken");
  };
  const TFilterOutcome out = filter.Apply(cell);
  EXPECT_FALSE(out.Visible);
  EXPECT_EQ(out.FilterColumn, Seller);
}

TEST(ItemListFilter, WordsAndPatterns) {
  // Blanks split words; double quotes join a phrase and keep its inner blanks; a quote inside a
  // word is dropped, so x"y becomes xy.
  EXPECT_EQ(TItemListFilter::SplitWords(QStringLiteral("  red \"big  shoes\" x\"y ")),
            QStringList({"red", "big  shoes", "xy"}));
  // A "*" becomes ".*", a "?" becomes ".?", and a blank becomes "\s+"; brackets are escaped; every
  // pattern starts with a word-or-start lookahead.
  EXPECT_EQ(TItemListFilter::WordPattern(QStringLiteral("a*b? (c)")),
            QStringLiteral("(?=\\b|^)a.*b.?\\s+\\(c\\)"));
  // A pattern ending in a word character, like "lamp", also gets a closing word-or-end lookahead,
  // which the pattern ending in "(c)" above does not get.
  EXPECT_EQ(TItemListFilter::WordPattern(QStringLiteral("lamp")),
            QStringLiteral("(?=\\b|^)lamp(?=\\b|$)"));
}

}  // namespace
