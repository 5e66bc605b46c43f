/*
 * Builds a search tab's filter panel and its add-rule dialog, and turns the panel's two Activate
 * buttons into filter settings on the item list model. The rule memo feeds mode 0
 * (TFilterMode::Rules) and the invert box feeds mode 1 (TFilterMode::Restrictive), both through
 * Apply, which sets the rules and the on/off state on the model and then shows the problems the
 * model's filter reports. Pressing either Activate button releases the other, so only one filter
 * kind is on at a time. Until SetModel is called, Apply does nothing. Rule lines and invert
 * history are read and written for the state files and copied to a new tab.
 */
#include "gui/search/FilterPanel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "core/search/ItemListFilter.h"
#include "core/search/ItemListModel.h"
#include "core/search/ItemListTexts.h"
#include "gui/common/QuarnLibGui.h"
#include "gui/common/TranslateComponents.h"

namespace {

// All captions of the panel and the dialog come from the item list's text table, looked up by key
// at the moment of the call.
QString Text(const char* key) {
  return TItemListTexts::Lang(key);
}

}  // namespace

// ---- TAddFilterRuleForm ----------------------------------------------------------

TAddFilterRuleForm::TAddFilterRuleForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddFilterRuleForm"));
  setWindowTitle(Text("FILTER_RULE_ADD"));
  auto* form = new QFormLayout(this);
  FilterFieldCombo = new QComboBox(this);
  FilterFieldCombo->setObjectName(QStringLiteral("FilterFieldCombo"));
  FilterFieldCombo->addItems(TFilterPanel::RuleColumns());
  FilterOperatorCombo = new QComboBox(this);
  FilterOperatorCombo->setObjectName(QStringLiteral("FilterOperatorCombo"));
  // The operator sign rides along as item data, so RuleLine gets "=" or "!" whatever language the
  // shown caption is in.
  FilterOperatorCombo->addItem(Text("FILTER_OPERATOR_HIDE"), QStringLiteral("="));
  FilterOperatorCombo->addItem(Text("FILTER_OPERATOR_HIGHLIGHT"), QStringLiteral("!"));
  FilterValueEdit = new QLineEdit(this);
  FilterValueEdit->setObjectName(QStringLiteral("FilterValueEdit"));
  form->addRow(Text("FILTER_COLUMN"), FilterFieldCombo);
  form->addRow(Text("FILTER_OPERATOR"), FilterOperatorCombo);
  form->addRow(Text("FILTER_VALUE"), FilterValueEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(Text("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text("CANCEL"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Only the value is trimmed. For example, caption C, the highlight operator and value " red " give
// "C ! red"; an empty value still gives "C = " or "C ! ".
QString TAddFilterRuleForm::RuleLine() const {
  return FilterFieldCombo->currentText() + QLatin1Char(' ') +
         FilterOperatorCombo->currentData().toString() + QLatin1Char(' ') +
         FilterValueEdit->text().trimmed();
}

// ---- TFilterPanel ------------------------------------------------------------------

namespace {

// RuleColumns and the invert column combo both read this array, so the dialog's columns and the
// combo's indexes share one order.
constexpr const char* kRuleColumnKeys[] = {"ILC_TITLE_CAPTION", "ILC_SELLER_CAPTION",
                                           "ILC_HBID_CAPTION", "ILC_LOC_CAPTION",
                                           "ILC_CAT_CAPTION"};

}  // namespace

// Captions are translated anew on each call, so a rule made after a language change names columns
// in the new language.
QStringList TFilterPanel::RuleColumns() {
  QStringList captions;
  for (const char* key : kRuleColumnKeys)
    captions << Text(key);
  return captions;
}

TFilterPanel::TFilterPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FilterPanelContent"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 2, 4, 2);
  v->setSpacing(3);

  v->addWidget(new QLabel(QStringLiteral("#FILTER_TYPE_ADDITIVE"), this));
  FilterDataMemo = new QPlainTextEdit(this);
  FilterDataMemo->setObjectName(QStringLiteral("FilterDataMemo"));
  FilterDataMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The placeholder shows the rule line form that RuleLine produces.
  FilterDataMemo->setPlaceholderText(Text("ILC_TITLE_CAPTION") + QStringLiteral(" = ..."));
  v->addWidget(FilterDataMemo, 1);
  auto* ruleButtons = new QHBoxLayout;
  FilterActivateButton = new QPushButton(QStringLiteral("#FILTER_ACTIVATE"), this);
  FilterActivateButton->setObjectName(QStringLiteral("FilterActivateButton"));
  // Its checked state is the on/off switch of the rule filter; ActivateClick reads it after the
  // click has toggled it.
  FilterActivateButton->setCheckable(true);
  FilterApplyButton = new QPushButton(QStringLiteral("#FILTER_APPLY"), this);
  FilterApplyButton->setObjectName(QStringLiteral("FilterApplyButton"));
  AddFilterRuleButton = new QToolButton(this);
  AddFilterRuleButton->setObjectName(QStringLiteral("AddFilterRuleButton"));
  AddFilterRuleButton->setText(QStringLiteral("+"));
  AddFilterRuleButton->setToolTip(QStringLiteral("#FILTER_RULE_ADD"));
  ruleButtons->addWidget(FilterActivateButton);
  ruleButtons->addWidget(FilterApplyButton);
  ruleButtons->addStretch(1);
  ruleButtons->addWidget(AddFilterRuleButton);
  v->addLayout(ruleButtons);
  FilterProblemLabel = new QLabel(this);
  FilterProblemLabel->setObjectName(QStringLiteral("FilterProblemLabel"));
  FilterProblemLabel->setWordWrap(true);
  FilterProblemLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  // The label stays hidden until ShowProblems finds something to report.
  FilterProblemLabel->hide();
  v->addWidget(FilterProblemLabel);

  v->addWidget(new QLabel(QStringLiteral("#FILTER_TYPE_INVERT"), this));
  auto* invert = new QHBoxLayout;
  FilterColumnCombo = new QComboBox(this);
  FilterColumnCombo->setObjectName(QStringLiteral("FilterColumnCombo"));
  FilterColumnCombo->setToolTip(QStringLiteral("#FILTER_COLUMN_HINT"));
  // The caption key rides along: a rule names the column in the language of
  // the moment it is made.
  for (const char* key : kRuleColumnKeys)
    FilterColumnCombo->addItem(Text(key), QByteArray(key));
  FilterInvertDataCombo = new QComboBox(this);
  FilterInvertDataCombo->setObjectName(QStringLiteral("FilterInvertDataCombo"));
  FilterInvertDataCombo->setEditable(true);
  // Typing never adds entries to the list; InvertEnter adds the words itself, trimmed and without
  // duplicates.
  FilterInvertDataCombo->setInsertPolicy(QComboBox::NoInsert);
  FilterInvertDataCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FilterInvertActivateButton = new QPushButton(QStringLiteral("#FILTER_ACTIVATE"), this);
  FilterInvertActivateButton->setObjectName(QStringLiteral("FilterInvertActivateButton"));
  FilterInvertActivateButton->setCheckable(true);
  invert->addWidget(FilterColumnCombo);
  invert->addWidget(FilterInvertDataCombo, 1);
  invert->addWidget(FilterInvertActivateButton);
  v->addLayout(invert);
  TranslateComponents(this);

  connect(FilterActivateButton, &QPushButton::clicked, this, &TFilterPanel::ActivateClick);
  // Apply first presses Activate and then runs its command, so edited rules take effect even while
  // the filter is already on; clicking Activate at that point would switch the filter off.
  connect(FilterApplyButton, &QPushButton::clicked, this, [this] {
    FilterActivateButton->setChecked(true);
    ActivateClick();
  });
  connect(FilterInvertActivateButton, &QPushButton::clicked, this,
          &TFilterPanel::InvertActivateClick);
  // A change of column or words reapplies at once; with both buttons up, the result is only a call
  // that switches the filter off.
  connect(FilterColumnCombo, &QComboBox::currentIndexChanged, this,
          [this] { InvertActivateClick(); });
  connect(FilterInvertDataCombo, &QComboBox::editTextChanged, this,
          [this] { InvertActivateClick(); });
  connect(AddFilterRuleButton, &QToolButton::clicked, this, &TFilterPanel::AddRuleClick);
  FilterInvertDataCombo->installEventFilter(this);
}

bool TFilterPanel::eventFilter(QObject* watched, QEvent* event) {
  // Return or Enter in the invert box is consumed here (true stops it) and records the words and
  // switches the invert filter on.
  if (watched == FilterInvertDataCombo && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      InvertEnter();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Switching off leaves the model's rules in place and changes only the active state; switching on
// sets the rules first, then activates them.
void TFilterPanel::Apply(const QStringList& rules, int mode, bool active) {
  if (!FModel) return;
  if (!active) {
    FModel->SetFilterActive(false);
    ShowProblems();
    return;
  }
  FModel->SetFilterRules(rules, mode == 0 ? TFilterMode::Rules : TFilterMode::Restrictive);
  FModel->SetFilterActive(true);
  ShowProblems();
}

void TFilterPanel::ShowProblems() {
  // Problems are shown only while the filter is active, so switching off also hides the label.
  const QStringList problems =
      FModel && FModel->FilterActive() ? FModel->Filter().Problems() : QStringList();
  FilterProblemLabel->setText(problems.join(QLatin1Char('\n')));
  FilterProblemLabel->setVisible(!problems.isEmpty());
}

void TFilterPanel::ActivateClick() {
  if (FilterActivateButton->isChecked()) {
    // setChecked does not emit clicked, so releasing the invert button here does not run a second
    // Apply.
    if (FilterInvertActivateButton->isChecked()) FilterInvertActivateButton->setChecked(false);
    Apply(RuleLines(), 0, true);
  } else {
    Apply({}, 0, false);
  }
}

void TFilterPanel::InvertActivateClick() {
  const bool down = FilterInvertActivateButton->isChecked();
  // For example, with the rule filter on and the user typing in the invert box, down is false and
  // Activate is checked, so nothing changes.
  if (down && FilterActivateButton->isChecked()) FilterActivateButton->setChecked(false);
  if (!down && FilterActivateButton->isChecked()) return;  // the rule list's filter stays
  // The column by its caption key: the rule names it in the language of now.
  const QByteArray key = FilterColumnCombo->currentData().toByteArray();
  // For example, the seller caption key and the words "abc" give the single restrictive rule
  // "<seller caption>=abc" (no spaces around "="); with the button up, the same call only switches
  // the filter off.
  Apply({Text(key.constData()) + QLatin1Char('=') + FilterInvertDataCombo->currentText()}, 1, down);
}

void TFilterPanel::InvertEnter() {
  // The button is pressed first so that the InvertActivateClick at the end applies the words
  // instead of clearing the filter.
  if (!FilterInvertActivateButton->isChecked()) FilterInvertActivateButton->setChecked(true);
  const QString text = FilterInvertDataCombo->currentText().trimmed();
  // The blocker keeps addItem from firing editTextChanged, which would apply once more; the
  // untrimmed typed text is put back in case adding made the new entry current.
  if (!text.isEmpty() && FilterInvertDataCombo->findText(text, Qt::MatchExactly) < 0) {
    const QSignalBlocker quiet(FilterInvertDataCombo);
    const QString typed = FilterInvertDataCombo->currentText();
    FilterInvertDataCombo->addItem(text);
    FilterInvertDataCombo->setEditText(typed);
  }
  InvertActivateClick();
}

void TFilterPanel::AddRuleClick() {
  // The dialog is modal and lives only for this call; an accepted rule is appended to the memo but
  // applies only on Activate or Apply.
  TAddFilterRuleForm form(this);
  if (form.exec() == QDialog::Accepted) FilterDataMemo->appendPlainText(form.RuleLine());
}

void TFilterPanel::ReleaseButtons() {
  // Only the buttons change; the model's filter stays as it is, and the blockers keep toggled
  // listeners quiet.
  const QSignalBlocker a(FilterActivateButton), b(FilterInvertActivateButton);
  FilterActivateButton->setChecked(false);
  FilterInvertActivateButton->setChecked(false);
}

QStringList TFilterPanel::RuleLines() const {
  // Empty lines are dropped, so blank lines vanish on a round trip through SetRuleLines; lines
  // holding only spaces are kept.
  return FilterDataMemo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TFilterPanel::SetRuleLines(const QStringList& lines) {
  FilterDataMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFilterPanel::InvertHistory() const {
  return QuarnLibGui::ComboItems(FilterInvertDataCombo);
}

void TFilterPanel::SetInvertHistory(const QStringList& words) {
  // Blocked so that loading the history does not fire editTextChanged and reapply the invert
  // filter.
  const QSignalBlocker quiet(FilterInvertDataCombo);
  QuarnLibGui::SetComboItems(FilterInvertDataCombo, words);
}

void TFilterPanel::CopyStateTo(TFilterPanel& other) const {
  other.SetRuleLines(RuleLines());
  other.SetInvertHistory(InvertHistory());
  // Button states are not copied, so the new tab's filter starts off; the blockers keep the copied
  // text and column from applying anything, and the column index matches because both combos are
  // filled from kRuleColumnKeys.
  const QSignalBlocker a(other.FilterInvertDataCombo), b(other.FilterColumnCombo);
  other.FilterInvertDataCombo->setEditText(FilterInvertDataCombo->currentText());
  other.FilterColumnCombo->setCurrentIndex(FilterColumnCombo->currentIndex());
}
