// The filter panel's buttons against a result list: the rule list, the
// invert rule with its word history, how the two take turns, and the
// add-rule dialog's line.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/app/LanguageTable.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "gui/search/FilterPanel.h"

namespace {

class FilterPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
    for (const char* title : {"red shoes", "blue shoes", "red hat", "green lamp"}) {
      Items.push_back(std::make_unique<TSimpleItem>());
      Items.back()->SetItemID(QByteArray::number(int(Items.size())));
      Items.back()->Title = QString::fromLatin1(title);
      Items.back()->Seller.UserID =
          Items.size() % 2 ? QStringLiteral("anna") : QStringLiteral("hans");
      Model.AddItem(Items.back().get());
    }
    Panel.SetModel(&Model);
  }
  void TearDown() override { LanguageTable().Clear(); }
  QStringList Visible() const {
    QStringList titles;
    for (const auto& item : Items)
      if (!Model.FindRow(item->ItemID()).data(TItemListModel::HiddenRole).toBool())
        titles << item->Title;
    return titles;
  }

  std::vector<std::unique_ptr<TSimpleItem>> Items;
  TItemListModel Model;
  TFilterPanel Panel;
};

TEST_F(FilterPanelTest, RulesAndTheInvertRuleTakeTurns) {
  Panel.FilterDataMemo->setPlainText(QStringLiteral("Title = red\n\nSeller ! hans"));
  Panel.FilterActivateButton->click();
  EXPECT_TRUE(Model.FilterActive());
  EXPECT_EQ(Visible(), QStringList({"blue shoes", "green lamp"}));

  // The invert rule: its button down releases the rule list's.
  Panel.FilterColumnCombo->setCurrentIndex(0);  // the title
  Panel.FilterInvertDataCombo->setEditText(QStringLiteral("shoes"));
  Panel.FilterInvertActivateButton->click();
  EXPECT_FALSE(Panel.FilterActivateButton->isChecked());
  EXPECT_EQ(Visible(), QStringList({"red shoes", "blue shoes"}));
  // Typing on changes the rule at once.
  Panel.FilterInvertDataCombo->setEditText(QStringLiteral("red"));
  EXPECT_EQ(Visible(), QStringList({"red shoes", "red hat"}));
  // Enter keeps the words in the list, once.
  for (int i = 0; i < 2; ++i)
    QTest::keyClick(Panel.FilterInvertDataCombo, Qt::Key_Return);
  EXPECT_EQ(Panel.InvertHistory(), QStringList({"red"}));
  Panel.FilterInvertActivateButton->click();  // up: all shown
  EXPECT_FALSE(Model.FilterActive());
  EXPECT_EQ(Visible().size(), 4);

  // Back to the rule list; a bad rule says so and the good one works.
  Panel.FilterDataMemo->setPlainText(QStringLiteral("Title = [red\nTitle = hat"));
  Panel.FilterApplyButton->click();
  EXPECT_TRUE(Panel.FilterActivateButton->isChecked());
  EXPECT_EQ(Visible(), QStringList({"red shoes", "blue shoes", "green lamp"}));
  EXPECT_TRUE(Panel.FilterProblemLabel->isVisibleTo(&Panel)) << "no word about the bad rule";
  Panel.FilterActivateButton->click();
  EXPECT_FALSE(Model.FilterActive());
}

TEST_F(FilterPanelTest, TheAddRuleDialogMakesALine) {
  TAddFilterRuleForm form;
  ASSERT_EQ(form.FilterFieldCombo->count(), 5);
  form.FilterFieldCombo->setCurrentIndex(1);
  form.FilterOperatorCombo->setCurrentIndex(1);
  form.FilterValueEdit->setText(QStringLiteral("  hans  "));
  EXPECT_EQ(form.RuleLine(), QStringLiteral("Seller ! hans"));
  form.FilterOperatorCombo->setCurrentIndex(0);
  EXPECT_EQ(form.RuleLine(), QStringLiteral("Seller = hans"));
}

}  // namespace
