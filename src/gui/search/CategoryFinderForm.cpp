/*
 * A single floating window, kept above the others, that searches the category list of the tab it
 * was opened for and hands a chosen category back to that tab. Instance creates it on first use,
 * and a destroyed connection clears the shared pointer, so Exists tells whether it currently
 * lives. OpenFor binds the window to a tab (FTab) and runs a search at once, while the query text
 * is mirrored into that tab's category panel as the user types. OK and CatSearch both act on the
 * focused row's category ID, which is stored in the row's user role, and then close the window.
 */
#include "gui/search/CategoryFinderForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "core/shopping/Categories.h"
#include "core/shopping/CategoryFinder.h"
#include "gui/common/TranslateComponents.h"
#include "gui/search/CategoryTreePanel.h"
#include "gui/search/EBayFrame.h"

namespace {

// A function-local static: the one pointer shared by Instance and Exists, reset to null when the
// window is destroyed.
TCategoryFinderForm*& TheForm() {
  static TCategoryFinderForm* form = nullptr;
  return form;
}

// Each result row keeps its category ID under this role; FocusedCategoryID reads it back.
constexpr int kIDRole = Qt::UserRole;

}  // namespace

TCategoryFinderForm* TCategoryFinderForm::Instance() {
  if (!TheForm()) {
    // Made without a parent: the window is top-level and is owned by no tab.
    TheForm() = new TCategoryFinderForm;
    // Lives until the program ends; the pointer goes with it.
    connect(TheForm(), &QObject::destroyed, [] { TheForm() = nullptr; });
  }
  return TheForm();
}

bool TCategoryFinderForm::Exists() {
  return TheForm() != nullptr;
}

TCategoryFinderForm::TCategoryFinderForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CategoryFinderForm"));
  // A tool window that stays above the others, with only a title and a close button.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Closing this window does not count towards quitting the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  setModal(false);
  resize(520, 420);

  auto* v = new QVBoxLayout(this);
  auto* queryBox = new QGroupBox(QStringLiteral("#CSD_KEYWORD_TITLE"), this);
  queryBox->setObjectName(QStringLiteral("QueryGroup"));
  auto* queryRow = new QHBoxLayout(queryBox);
  KatSearchQuery = new QLineEdit(queryBox);
  KatSearchQuery->setObjectName(QStringLiteral("KatSearchQuery"));
  startKatSearch = new QPushButton(QStringLiteral("#SEARCH_CAPTION"), queryBox);
  startKatSearch->setObjectName(QStringLiteral("startKatSearch"));
  // As the default button, Enter in the dialog runs the search rather than OK.
  startKatSearch->setDefault(true);
  queryRow->addWidget(KatSearchQuery, 1);
  queryRow->addWidget(startKatSearch);
  v->addWidget(queryBox);
  completePath = new QCheckBox(QStringLiteral("#CSD_DISPLAY_FULL_PATH"), this);
  completePath->setObjectName(QStringLiteral("completePath"));
  completePath->setChecked(true);
  v->addWidget(completePath);

  auto* resultBox = new QGroupBox(QStringLiteral("#CSD_FOUNDED_TITLE"), this);
  resultBox->setObjectName(QStringLiteral("ResultGroup"));
  auto* resultColumn = new QVBoxLayout(resultBox);
  katResult = new QTreeWidget(resultBox);
  katResult->setObjectName(QStringLiteral("katResult"));
  katResult->setColumnCount(1);
  katResult->setHeaderLabels({QStringLiteral("#ILC_CAT_CAPTION")});
  katResult->setRootIsDecorated(false);
  katResult->setUniformRowHeights(true);
  katResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  katResult->setSelectionBehavior(QAbstractItemView::SelectRows);
  katResult->header()->setStretchLastSection(true);
  matchedCount = new QLabel(resultBox);
  matchedCount->setObjectName(QStringLiteral("matchedCount"));
  matchedCount->setWordWrap(true);
  resultColumn->addWidget(katResult, 1);
  resultColumn->addWidget(matchedCount);
  v->addWidget(resultBox, 1);

  auto* buttons = new QHBoxLayout;
  OKButton = new QPushButton(QStringLiteral("#CAT_CHOOSE"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  CatSearchButton = new QPushButton(QStringLiteral("#CAT_SEARCH"), this);
  CatSearchButton->setObjectName(QStringLiteral("CatSearchButton"));
  CancelButton = new QPushButton(QStringLiteral("#CLOSE"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addWidget(CatSearchButton);
  buttons->addWidget(CancelButton);
  v->addLayout(buttons);

  setWindowTitle(Translate(QStringLiteral("CSD_TITLE")));
  TranslateComponents(this);

  // Typing here is copied to the tab's category search field; OpenFor blocks this signal when the
  // text comes from that field, so it is not copied back.
  connect(KatSearchQuery, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FTab && FTab->CategoryPanel()) FTab->CategoryPanel()->KatSearchEdit->setText(text);
  });
  connect(KatSearchQuery, &QLineEdit::returnPressed, startKatSearch, &QPushButton::click);
  connect(startKatSearch, &QPushButton::clicked, this, &TCategoryFinderForm::startKatSearchClick);
  // Toggling full paths reruns the search, because a row's text is fixed when the row is built.
  connect(completePath, &QCheckBox::clicked, this, &TCategoryFinderForm::startKatSearchClick);
  // Double-clicking a row acts like OK.
  connect(katResult, &QTreeWidget::itemDoubleClicked, OKButton, &QPushButton::click);
  connect(OKButton, &QPushButton::clicked, this, &TCategoryFinderForm::OKButtonClick);
  connect(CatSearchButton, &QPushButton::clicked, this, &TCategoryFinderForm::CatSearchButtonClick);
  // close hides the dialog without deleting it, so Instance hands back the same window next time.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
}

void TCategoryFinderForm::OpenFor(TEBayFrame* tab) {
  FTab = tab;
  // Only non-blank text from the tab replaces the query; otherwise the last query stays.
  const QString text =
      tab && tab->CategoryPanel() ? tab->CategoryPanel()->KatSearchEdit->text() : QString();
  if (!text.trimmed().isEmpty()) {
    const QSignalBlocker quiet(KatSearchQuery);  // the text came from the tab
    KatSearchQuery->setText(text);
  }
  // Centred on the tab's screen only when it is shown anew; a window already open keeps its place.
  if (!isVisible()) {
    if (QScreen* screen = tab ? tab->screen() : QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    show();
  }
  raise();
  activateWindow();
  // A search runs on every open, with whatever query is now in the box.
  startKatSearchClick();
  KatSearchQuery->setFocus();
}

void TCategoryFinderForm::startKatSearchClick() {
  const QString text = KatSearchQuery->text();
  // An empty query changes nothing, not even the count.
  if (text.isEmpty()) return;
  TCategoryFinderQuery query;
  if (!query.Parse(text)) {
    // Not a pattern: say so and keep the old results.
    matchedCount->setText(query.Error());
    return;
  }
  // A valid pattern with nothing to search for also leaves the old results.
  if (query.IsEmpty()) return;
  TCategories* categories = Categories();
  // Without a tab the site is -1 and nothing is searched, so the list empties and the count shows
  // zero.
  const int site = FTab ? FTab->SiteID() : -1;
  const std::vector<TCategory> found =
      categories && site >= 0 ? query.Find(*categories, site) : std::vector<TCategory>();
  katResult->clear();
  matchedCount->setText(
      TranslateFormat(QStringLiteral("MATCHES_COUNT_FORMAT"), {static_cast<int>(found.size())}));
  QList<QTreeWidgetItem*> rows;
  rows.reserve(int(found.size()));
  const bool full = completePath->isChecked();
  for (const TCategory& category : found) {
    // The row shows the full path or only the name, as the check box says; the tooltip always
    // holds the full path.
    auto* row = new QTreeWidgetItem({full ? category.FormatPath() : category.CategoryName});
    row->setData(0, kIDRole, category.CategoryID);
    row->setToolTip(0, category.FormatPath());
    rows << row;
  }
  katResult->addTopLevelItems(rows);
}

QByteArray TCategoryFinderForm::FocusedCategoryID() const {
  const QTreeWidgetItem* row = katResult->currentItem();
  return row ? row->data(0, kIDRole).toByteArray() : QByteArray();
}

void TCategoryFinderForm::OKButtonClick() {
  // Without a current row nothing happens and the window stays open.
  if (katResult->topLevelItemCount() == 0 || !katResult->currentItem()) return;
  const QByteArray id = FocusedCategoryID();
  // An empty ID or no tab closes the window without choosing anything.
  if (!id.isEmpty() && FTab) FTab->SelectCategory(id);
  close();
}

void TCategoryFinderForm::CatSearchButtonClick() {
  if (katResult->topLevelItemCount() == 0 || !katResult->currentItem()) return;
  const QByteArray id = FocusedCategoryID();
  // Like OK, but asks the tab to search in the category instead of selecting it.
  if (!id.isEmpty() && FTab) FTab->SearchCategory(id);
  close();
}
