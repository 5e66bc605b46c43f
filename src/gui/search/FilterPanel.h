#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TItemListModel;

// The add-rule dialog: a column, hide or highlight, and the words; OK makes
// the rule line "column = words" or "column ! words".
class TAddFilterRuleForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAddFilterRuleForm(QWidget* parent = nullptr);
  QString RuleLine() const;

  QComboBox* FilterFieldCombo;
  QComboBox* FilterOperatorCombo;
  QLineEdit* FilterValueEdit;
};

// The filter panel of a search tab. The rule list hides ("=") and
// highlights ("!") listings of the result list while "Activate" is down;
// the invert rule below keeps only the listings whose chosen column holds
// the words. Rules name columns by their header captions.
class TFilterPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TFilterPanel(QWidget* parent = nullptr);
  void SetModel(TItemListModel* model) { FModel = model; }

  // The five columns rules are usually written for, by caption.
  static QStringList RuleColumns();

  // The buttons' commands, as the buttons run them.
  void ActivateClick();
  void InvertActivateClick();
  void InvertEnter();
  void AddRuleClick();
  // Releases both buttons without touching the list (the title filter took over).
  void ReleaseButtons();

  // The rule lines and the invert words' history, for the state files.
  QStringList RuleLines() const;
  void SetRuleLines(const QStringList& lines);
  QStringList InvertHistory() const;
  void SetInvertHistory(const QStringList& words);
  // What a new tab takes over: rules, invert text and list, chosen column.
  void CopyStateTo(TFilterPanel& other) const;

  QPlainTextEdit* FilterDataMemo;
  QPushButton* FilterActivateButton;
  QPushButton* FilterApplyButton;
  QToolButton* AddFilterRuleButton;
  QComboBox* FilterColumnCombo;
  QComboBox* FilterInvertDataCombo;
  QPushButton* FilterInvertActivateButton;
  QLabel* FilterProblemLabel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const QStringList& rules, int mode, bool active);
  void ShowProblems();

  TItemListModel* FModel = nullptr;
};
