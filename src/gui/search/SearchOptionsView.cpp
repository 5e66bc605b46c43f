/*
 * Together the delegate and the view build an options tree in which the view decides when an
 * editor opens and the delegate builds it, fills it, writes it back and steers its keys. Clicks,
 * Space and moving the current row lead to QueueEditor, which posts OpenQueuedEditor so that the
 * editor opens once the current event is over. Only the last queued index is kept. createEditor
 * stores the editor and its index in the view. FollowCheck uses them to commit and close an edit
 * whose group is being unchecked. Postal codes written back by the delegate also enter the history
 * through RecordPostalCode.
 */
#include "gui/search/SearchOptionsView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "core/shopping/CountryList.h"

using TOption = TSearchOptionsModel::TOption;
using TEditor = TSearchOptionsModel::TEditor;

namespace {

// Lets through only what the model takes as a postal code.
class TPostalCodeValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Intermediate is never returned, so every text reached while typing must itself pass
  // IsValidPostalCode, or the keystroke is refused.
  State validate(QString& input, int&) const override {
    return TSearchOptionsModel::IsValidPostalCode(input) ? Acceptable : Invalid;
  }
};

}  // namespace

// The inline editors of the options tree. Check boxes and radio buttons are
// the view's business (a click on the name toggles them), so the delegate
// leaves every mouse and key event on a cell alone.
class TSearchOptionsDelegate : public QStyledItemDelegate {
 public:
  explicit TSearchOptionsDelegate(TSearchOptionsView* view)
      : QStyledItemDelegate(view), FView(view) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    QWidget* editor = nullptr;
    // TEditor::None gives no editor at all, so the view starts no edit for that index.
    switch (FView->FModel->EditorOf(index)) {
      case TEditor::None:
        return nullptr;
      case TEditor::Price:
        editor = NewSpinBox(parent, TSearchOptionsModel::kPriceMin, TSearchOptionsModel::kPriceMax);
        break;
      case TEditor::Radius:
        editor =
            NewSpinBox(parent, TSearchOptionsModel::kRadiusMin, TSearchOptionsModel::kRadiusMax);
        break;
      case TEditor::PostalCode: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // The list holds the history's codes; NoInsert keeps typed text out of the list, so the
        // history grows only through RecordPostalCode in setModelData.
        box->addItems(FView->FPostalCodes.Codes());
        box->setValidator(new TPostalCodeValidator(box));
        box->lineEdit()->setMaxLength(TSearchOptionsModel::kPostalCodeMaxLength);
        EndOnPick(box);
        editor = box;
        break;
      }
      case TEditor::Country: {
        auto* box = new QComboBox(parent);
        box->setMaxVisibleItems(20);
        const TCountryList& countries = CountryListAccess();
        for (int i = 0; i < countries.Count(); ++i) {
          const TCountry& country = countries[i];
          const QByteArray& code = country.Code(TCountryCodeType::ISO3166Alpha2);
          if (code.isEmpty()) continue;  // could not be searched for
          // The item data carries the country code, which setEditorData looks up with findData and
          // setModelData reads back; a country without a name shows its code instead.
          box->addItem(country.Name.isEmpty() ? QString::fromUtf8(code) : country.Name, code);
        }
        EndOnPick(box);
        // The list opens by itself once the box is in place.
        QTimer::singleShot(0, box, [box] {
          if (box->isVisible()) box->showPopup();
        });
        editor = box;
        break;
      }
    }
    editor->setObjectName(QStringLiteral("OptionEditor"));
    // Recorded for FollowCheck and Editor(); FEditor is a QPointer, so it turns null once this
    // editor is deleted.
    FView->FEditor = editor;
    FView->FEditedIndex = index;
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const TSearchOptionsModel* model = FView->FModel;
    const std::optional<TOption> option = model->OptionOf(model->NodeFromIndex(index));
    if (!option) return;
    const QString value = model->Value(*option);
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      bool ok = false;
      const int number = value.toInt(&ok);
      // An empty or non-numeric value shows as 1; selecting everything lets the first keystroke
      // replace it.
      spin->setValue(ok ? number : 1);
      spin->selectAll();
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
      if (box->isEditable()) {
        // setCurrentIndex would change the edit text, so setEditText comes after it and always
        // shows the stored value, even when the list has no entry for it (index -1).
        box->setCurrentIndex(box->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        box->setEditText(value);
        box->lineEdit()->selectAll();
      } else {
        // An empty value leaves no country selected, instead of a findData lookup for an empty
        // code.
        box->setCurrentIndex(value.isEmpty() ? -1 : box->findData(value.toUtf8()));
      }
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    TSearchOptionsModel* model = FView->FModel;
    const std::optional<TOption> option = model->OptionOf(model->NodeFromIndex(index));
    if (!option) return;
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      // interpretText takes in a half-typed number before value() is read; the model is written
      // only when the text differs, so an unchanged edit changes nothing.
      spin->interpretText();
      const QString text = QString::number(spin->value());
      if (text != model->Value(*option)) model->SetValue(*option, text);
    } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
      if (*option == TOption::Country) {
        // No selection (index -1) gives an empty code, which clears the country.
        const QByteArray code =
            box->currentIndex() < 0 ? QByteArray() : box->currentData().toByteArray();
        if (code != model->CountryCode()) model->SetCountry(code);
      } else {
        const QString text = box->currentText().trimmed();
        // An unchanged or invalid text is dropped and the model keeps its value; a valid empty
        // text clears the value without entering the history.
        if (text == model->Value(*option) || !TSearchOptionsModel::IsValidPostalCode(text)) return;
        if (!text.isEmpty()) FView->RecordPostalCode(text);
        model->SetValue(*option, text);
      }
    }
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override {
    QRect rect = option.rect;
    // The country takes the whole row: its name is long, its value column empty.
    if (FView->FModel->EditorOf(index) == TEditor::Country)
      rect = rect.united(FView->visualRect(index.siblingAtColumn(1)));
    editor->setGeometry(rect);
  }

  // Rows tall enough for an editor to sit in without squeezing it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Example: a font 16 pixels high gives rows at least 24 pixels high.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 8));
    return size;
  }

  // Radio nodes get a radio button where the item view would draw a check box.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Only column 0 of a radio node is drawn by hand; everything else goes through the base
    // delegate.
    if (index.column() != 0 ||
        index.data(TTreeModel::CheckKindRole).toInt() != int(TTreeNode::TCheckKind::Radio)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect indicator =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const bool on = item.checkState == Qt::Checked;
    // Order of steps: the row background, then the text part with the check indicator feature
    // removed and its rect starting where the text starts, so the text stays where it was, then
    // the radio button on the indicator's rect with the item's enabled state.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    // The rest of the item as without a check box, from where its text begins.
    QStyleOptionViewItem rest = item;
    rest.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    rest.rect.setLeft(text.left());
    style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);
    QStyleOptionButton radio;
    radio.rect = indicator;
    radio.palette = item.palette;
    radio.state =
        (item.state & QStyle::State_Enabled) | (on ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
  }

  bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                   const QModelIndex&) override {
    // Checking is done by the view's Click and keyPressEvent; letting the base delegate toggle as
    // well would toggle twice.
    return false;
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || event->type() != QEvent::KeyPress)
      return QStyledItemDelegate::eventFilter(object, event);
    auto* box = qobject_cast<QComboBox*>(editor);
    // An open list has the keys to itself.
    if (box && box->view()->isVisible()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
        End(editor);
        return true;
      case Qt::Key_Escape:
        // Closing without commitData drops what was typed; RevertModelCache lets the view discard
        // the editor's state.
        Q_EMIT const_cast<TSearchOptionsDelegate*>(this)->closeEditor(editor, RevertModelCache);
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
        if (key->modifiers() & Qt::AltModifier) break;  // Alt+Down opens a combo box's list
        End(editor);
        // End comes first, so the view has left EditingState when the move reaches currentChanged,
        // which may then queue the next node's editor.
        FView->MoveCurrent(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
      default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(TSearchOptionsModel::PlaceholderRole).toBool())
      option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::PlaceholderText));
  }

 private:
  static QSpinBox* NewSpinBox(QWidget* parent, int min, int max) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    // Shows group separators in large prices; holding an arrow key speeds up the stepping.
    spin->setGroupSeparatorShown(true);
    spin->setAccelerated(true);
    return spin;
  }

  // Picking an entry from the list ends the edit.
  void EndOnPick(QComboBox* box) const {
    // The End is deferred so that the box finishes handling the pick before the edit ends and the
    // editor is closed.
    connect(box, &QComboBox::activated, box, [this, box] {
      auto* self = const_cast<TSearchOptionsDelegate*>(this);
      QTimer::singleShot(0, box, [self, box] { self->End(box); });
    });
  }

  void End(QWidget* editor) {
    // Data is committed before the close, because closing ends the edit and leaves no editor to
    // read from.
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, NoHint);
  }

  TSearchOptionsView* FView;
};

TSearchOptionsView::TSearchOptionsView(const QString& settingsFolder, QWidget* parent)
    : QTreeView(parent), FPostalCodes(TPostalCodeHistory::FileIn(settingsFolder)) {
  setObjectName(QStringLiteral("STDOptionsTree"));
  // Loaded before the model is built, because the model receives the loaded codes.
  FPostalCodes.Load();
  FModel = new TSearchOptionsModel(FPostalCodes.Codes(), this);
  setModel(FModel);
  setItemDelegate(new TSearchOptionsDelegate(this));
  setHeaderHidden(true);
  setRootIsDecorated(false);  // a group's check box opens it
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  // Editors open only through QueueEditor and OpenQueuedEditor, never through Qt's triggers.
  setEditTriggers(NoEditTriggers);  // the view starts editors itself
  setSelectionMode(SingleSelection);
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Each node change reaches FollowCheck, which filters for group check states.
  connect(FModel, &TTreeModel::NodeChanged, this, &TSearchOptionsView::FollowCheck);
}

bool TSearchOptionsView::RecordPostalCode(const QString& postalCode) {
  QString error;
  if (FPostalCodes.Record(postalCode, &error)) return true;
  if (!error.isEmpty()) qWarning("%s", qPrintable(error));
  return false;
}

QWidget* TSearchOptionsView::Editor() const {
  // FEditor outlives an edit that has ended, so the state check keeps Editor() from returning an
  // editor no edit uses.
  return state() == EditingState ? FEditor.data() : nullptr;
}

void TSearchOptionsView::StartEditor(TOption option) {
  QueueEditor(FModel->IndexFromNode(FModel->Node(option)));
}

void TSearchOptionsView::FollowCheck(TTreeNode* node, int column, int role) {
  // Only the check state in column 0 of a top-level group opens or closes that group.
  if (column != 0 || role != Qt::CheckStateRole || node->Parent() != FModel->Root()) return;
  const QModelIndex index = FModel->IndexFromNode(node);
  const bool open = node->CheckState() == Qt::Checked;
  // An edit in a closing group ends with what was typed so far.
  if (!open && FEditor && state() == EditingState && FEditedIndex.parent() == index) {
    QWidget* editor = FEditor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  setExpanded(index, open);
}

void TSearchOptionsView::Toggle(TTreeNode* node) {
  if (!node || node->CheckKind() == TTreeNode::TCheckKind::None) return;
  if (node->CheckState() == Qt::Checked) {
    FModel->SetCheckState(node, Qt::Unchecked);
    return;
  }
  FModel->SetCheckState(node, Qt::Checked);
  QueueEditor(FModel->IndexFromNode(node));
}

void TSearchOptionsView::QueueEditor(const QModelIndex& index) {
  TTreeNode* node = FModel->NodeFromIndex(index);
  if (!node) return;
  // The country is edited on its name cell (column 0); every other option is edited in its value
  // cell (column 1).
  const QModelIndex target =
      FModel->IndexFromNode(node, node == FModel->Node(TOption::Country) ? 0 : 1);
  if (FModel->EditorOf(target) == TEditor::None) return;
  FQueuedEditor = target;
  // Several calls within one event post a single OpenQueuedEditor, which opens only the index
  // queued last.
  if (FEditorQueued) return;
  FEditorQueued = true;
  QMetaObject::invokeMethod(this, &TSearchOptionsView::OpenQueuedEditor, Qt::QueuedConnection);
}

void TSearchOptionsView::OpenQueuedEditor() {
  FEditorQueued = false;
  const QModelIndex index = FQueuedEditor;
  FQueuedEditor = QPersistentModelIndex();
  // The persistent index turns invalid if its row went away; an edit begun meanwhile is left
  // alone.
  if (!index.isValid() || state() == EditingState) return;
  if (index.parent().isValid() && !isExpanded(index.parent())) return;  // not to be seen
  edit(index, AllEditTriggers, nullptr);
}

void TSearchOptionsView::MoveCurrent(int step) {
  // Column 0 makes indexAbove and indexBelow walk rows whichever cell is current.
  const QModelIndex current = currentIndex().siblingAtColumn(0);
  const QModelIndex next = step < 0 ? indexAbove(current) : indexBelow(current);
  if (next.isValid()) setCurrentIndex(next);
}

bool TSearchOptionsView::Click(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  TTreeNode* node = FModel->NodeFromIndex(index);
  // Only a left click inside an item's cell is handled here; anything else goes to QTreeView.
  if (event->button() != Qt::LeftButton || !node || !visualRect(index).contains(pos)) return false;
  const bool onName = index.column() == 0 && node->CheckKind() != TTreeNode::TCheckKind::None;
  // Unchecking a node does not open its editor, not even by selecting it.
  FNoEditorOnSelect = onName && node->CheckState() == Qt::Checked;
  // The base handler moves the current row and selection, so currentChanged runs here and reads
  // FNoEditorOnSelect.
  QTreeView::mousePressEvent(event);
  FNoEditorOnSelect = false;
  // The name of a checkable node toggles it; any other cell queues that node's editor.
  if (onName)
    Toggle(node);
  else
    QueueEditor(index);
  return true;
}

void TSearchOptionsView::mousePressEvent(QMouseEvent* event) {
  if (!Click(event)) QTreeView::mousePressEvent(event);
}

void TSearchOptionsView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double click counts as a click of its own.
  if (!Click(event)) QTreeView::mouseDoubleClickEvent(event);
}

void TSearchOptionsView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      // During an edit Enter falls through to QTreeView; the delegate's event filter ends the edit
      // before that.
      if (state() != EditingState) {
        Q_EMIT EnterPressed();
        event->accept();
        return;
      }
      break;
    case Qt::Key_Space:
      if (TTreeNode* node = FModel->NodeFromIndex(currentIndex());
          node && node->CheckKind() != TTreeNode::TCheckKind::None) {
        Toggle(node);
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QTreeView::keyPressEvent(event);
}

void TSearchOptionsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // Group rows open no editor just by becoming current; only nodes below them do, and none while
  // an edit runs.
  if (FNoEditorOnSelect || state() == EditingState) return;
  const TTreeNode* node = FModel->NodeFromIndex(current);
  if (node && node->Parent() != FModel->Root()) QueueEditor(current);
}

void TSearchOptionsView::EndEdit(bool commit) {
  QWidget* editor = Editor();
  if (!editor || !IsEditing()) return;
  if (commit) commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}
