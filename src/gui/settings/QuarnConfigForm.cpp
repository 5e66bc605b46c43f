/*
 * Builds the settings dialog as one scrolling page of group boxes, with every input made by small
 * helpers and named by its object name. Captions start as '#'-prefixed keys, and
 * TranslateComponents runs over the finished dialog. The constructor fills the inputs from
 * TConfigValues::Of the live settings and network, and Values reads them back in the same shape.
 * OK hands Values to ConfigEdit::Apply. On a fault it names the allowed range, scrolls to and
 * focuses the input, and stays open; on success it keeps the apply result and accepts. ShowMessage
 * and ChooseSoundFile default to modal dialogs here.
 */
#include "gui/settings/QuarnConfigForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "gui/common/TranslateComponents.h"

namespace {

// In a scrolling page the wheel belongs to the page: an input only takes it
// once it has the focus, so scrolling past a number never changes it.
class TWheelGuard : public QObject {
 public:
  using QObject::QObject;
  // Filtering the wheel event while leaving it ignored means the input never sees it, and Qt then
  // offers the event to the parent widgets, so the scroll area scrolls the page.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      auto* widget = qobject_cast<QWidget*>(watched);
      // A focused input keeps the wheel, so a user who has clicked into a number can still change
      // it by scrolling.
      if (widget && !widget->hasFocus()) {
        event->ignore();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

QString FormatOrKey(const QString& key, const QVariantList& args) {
  // A missing key falls back to the bare key, so a message still shows something readable when the
  // language table is incomplete.
  return HasKey(key) ? TranslateFormat(key, args) : key;
}

QLabel* Caption(const char* key, QWidget* parent) {
  // One line each: a wrapped caption in a form row gets cut in half.
  auto* label = new QLabel(QLatin1Char('#') + QLatin1String(key), parent);
  return label;
}

// The '#'-prefixed key is the caption that TranslateComponents is given at the end of the
// constructor.
QCheckBox* Check(const char* name, const char* key, QWidget* parent) {
  auto* check = new QCheckBox(QLatin1Char('#') + QLatin1String(key), parent);
  check->setObjectName(QLatin1String(name));
  return check;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

QGroupBox* Group(const char* key, QWidget* parent) {
  return new QGroupBox(QLatin1Char('#') + QLatin1String(key), parent);
}

}  // namespace

TQuarnConfigForm::TQuarnConfigForm(TSettings& settings, const QString& languageFile,
                                   QWidget* parent)
    : QDialog(parent), FSettings(settings) {
  setObjectName(QStringLiteral("QuarnConfigForm"));
  setWindowTitle(QStringLiteral("#QUARN_CONFIG_TITLE"));
  resize(600, 620);
  // The default message box is modal, uses the dialog's title, and has only an OK button.
  ShowMessage = [this](QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
  };
  ChooseSoundFile = [this](const QString& current) {
    return QFileDialog::getOpenFileName(this,
                                        TranslateOrKey(QStringLiteral("CFG_ALARM_SOUND_FILE")),
                                        current, QStringLiteral("Wave (*.wav)"));
  };
  auto* wheelGuard = new TWheelGuard(this);
  // Each spin box takes its range from ConfigEdit::LimitOf for its field. This is the same
  // TConfigLimit type whose Min and Max OK names on a fault.
  const auto spin = [this, wheelGuard](const char* name, ConfigEdit::TConfigField field) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    const ConfigEdit::TConfigLimit& limit = ConfigEdit::LimitOf(field);
    box->setRange(limit.Min, limit.Max);
    // StrongFocus takes focus by click and Tab but not by wheel, which keeps the wheel guard's
    // focus test meaningful. With WheelFocus, a scroll would first focus the box and then change
    // its value.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(wheelGuard);
    box->setMinimumWidth(90);
    return box;
  };

  auto* column = new QVBoxLayout(this);
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  ScrollBox->setWidgetResizable(true);
  // Horizontal scrolling is off and the page is resized with the area, so the groups always fit
  // the width and only vertical scrolling remains.
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(ScrollBox);
  page->setObjectName(QStringLiteral("ScrollPage"));
  auto* groups = new QVBoxLayout(page);

  // General.
  {
    QGroupBox* group = Group("GENERALLY", page);
    auto* form = new QFormLayout(group);
    EBayUserNameInput = Edit("EBayUserNameInput", group);
    LanguageCombo = new QComboBox(group);
    LanguageCombo->setObjectName(QStringLiteral("LanguageCombo"));
    LanguageCombo->setFocusPolicy(Qt::StrongFocus);
    LanguageCombo->installEventFilter(wheelGuard);
    SequenceSizeInput = spin("SequenceSizeInput", ConfigEdit::TConfigField::SequenceSize);
    form->addRow(Caption("EBAY_USERNAME", group), EBayUserNameInput);
    form->addRow(Caption("LANGUAGE", group), LanguageCombo);
    form->addRow(Caption("CFG_SEQUENCE_SIZE", group), SequenceSizeInput);
    groups->addWidget(group);
  }
  // Network.
  {
    QGroupBox* group = Group("CFG_NETWORK", page);
    auto* form = new QFormLayout(group);
    MaxConcurentConnectionsInput =
        spin("MaxConcurentConnectionsInput", ConfigEdit::TConfigField::MaxConcurentConnections);
    MaxNewConnectionsIn5SecInput =
        spin("MaxNewConnectionsIn5SecInput", ConfigEdit::TConfigField::MaxNewConnectionsIn5Sec);
    form->addRow(Caption("CFG_MAX_CONNECTS", group), MaxConcurentConnectionsInput);
    form->addRow(Caption("CFG_MAX_NEW_CONNECTS", group), MaxNewConnectionsIn5SecInput);
    groups->addWidget(group);
  }
  // Internet connection.
  {
    QGroupBox* group = Group("CFG_ICONNECT", page);
    auto* form = new QFormLayout(group);
    ProxyUseCheck = Check("ProxyUseCheck", "CFG_PROXY_USE", group);
    ProxyNameInput = Edit("ProxyNameInput", group);
    ProxyPortInput = Edit("ProxyPortInput", group);
    ProxyPortInput->setMaximumWidth(90);
    ProxyRequireAuthCheck = Check("ProxyRequireAuthCheck", "PROXY_REQUIRE_AUTH", group);
    ProxyUserInput = Edit("ProxyUserInput", group);
    ProxyPasswordInput = Edit("ProxyPasswordInput", group);
    ProxyPasswordInput->setEchoMode(QLineEdit::Password);
    form->addRow(ProxyUseCheck);
    form->addRow(Caption("PROXY", group), ProxyNameInput);
    form->addRow(Caption("PORT", group), ProxyPortInput);
    form->addRow(ProxyRequireAuthCheck);
    form->addRow(Caption("USER", group), ProxyUserInput);
    form->addRow(Caption("PASS", group), ProxyPasswordInput);
    groups->addWidget(group);
  }
  // Auction alarm.
  {
    QGroupBox* group = Group("ALARM", page);
    auto* form = new QFormLayout(group);
    AlarmActivateCheck = Check("AlarmActivateCheck", "CFG_ALARM_ACTIVATE", group);
    AlarmMinimizedCheck = Check("AlarmMinimizedCheck", "CFG_ALARM_MINIMIZED", group);
    AlarmSoundActivate = Check("AlarmSoundActivate", "CFG_ALARM_SOUND_ACTIVATE", group);
    AlarmSoundFileInput = Edit("AlarmSoundFileInput", group);
    ChooseAlarmSoundFileButton = new QToolButton(group);
    ChooseAlarmSoundFileButton->setObjectName(QStringLiteral("ChooseAlarmSoundFileButton"));
    ChooseAlarmSoundFileButton->setText(QStringLiteral("..."));
    AlarmMinutesInput = spin("AlarmMinutesInput", ConfigEdit::TConfigField::AlarmMinutes);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(AlarmSoundFileInput, 1);
    fileRow->addWidget(ChooseAlarmSoundFileButton);
    form->addRow(AlarmActivateCheck);
    form->addRow(AlarmMinimizedCheck);
    form->addRow(AlarmSoundActivate);
    form->addRow(Caption("CFG_ALARM_SOUND_FILE", group), fileRow);
    form->addRow(Caption("CFG_ALARM_MIN_BEFORE_END", group), AlarmMinutesInput);
    groups->addWidget(group);
  }
  // Item list.
  {
    QGroupBox* group = Group("CFG_ITEM_LIST", page);
    auto* checks = new QVBoxLayout(group);
    ILMBoldLineCheck = Check("ILMBoldLineCheck", "CFG_IML_BOLD_LINE", group);
    ILMSortAtSearchendCheck = Check("ILMSortAtSearchendCheck", "CFG_IML_SORT_AT_SEARCHEND", group);
    ILMSortGalleryAtSearchendCheck =
        Check("ILMSortGalleryAtSearchendCheck", "CFG_IML_SORT_GALLERY_AT_SEARCHEND", group);
    ILMShowDayNameCheck = Check("ILMShowDayNameCheck", "CFG_IML_SHOW_DAY_NAME", group);
    ILMShowOnlyForeignCurrencyCheck =
        Check("ILMShowOnlyForeignCurrencyCheck", "CFG_IML_SHOW_ONLY_FOREIGN_CURRENCY", group);
    ILMUseWordWrapCheck = Check("ILMUseWordWrapCheck", "CFG_IML_USE_WORD_WRAP", group);
    ILMUseAutoFilterCheck = Check("ILMUseAutoFilterCheck", "CFG_IML_USE_AUTO_FILTER", group);
    ILMPriceWithShipCheck = Check("ILMPriceWithShipCheck", "CFG_IML_PRICE_WITH_SHIP", group);
    // The eight item-list options are plain checks stacked in a column rather than form rows.
    for (QCheckBox* check :
         {ILMBoldLineCheck, ILMSortAtSearchendCheck, ILMSortGalleryAtSearchendCheck,
          ILMShowDayNameCheck, ILMShowOnlyForeignCurrencyCheck, ILMUseWordWrapCheck,
          ILMUseAutoFilterCheck, ILMPriceWithShipCheck})
      checks->addWidget(check);
    groups->addWidget(group);
  }
  // Gallery, feedback analysis, browser.
  {
    QGroupBox* group = Group("GALLERY", page);
    auto* form = new QFormLayout(group);
    GalleryThumbsBorderSizeInput =
        spin("GalleryThumbsBorderSizeInput", ConfigEdit::TConfigField::ThumbsBorderSize);
    form->addRow(Caption("CFG_GALLERY_THUMBS_BORDER_SIZE", group), GalleryThumbsBorderSizeInput);
    groups->addWidget(group);
  }
  {
    QGroupBox* group = Group("BEWERTUNG_TITLE", page);
    auto* form = new QFormLayout(group);
    BewertungMaxItemsInput =
        spin("BewertungMaxItemsInput", ConfigEdit::TConfigField::BewertungMaxItems);
    // The arrows move the feedback item limit by 100 at a time, and the range set by spin still
    // bounds the value.
    BewertungMaxItemsInput->setSingleStep(100);
    form->addRow(Caption("CFG_BEWERTUNG_MAX_ITEMS", group), BewertungMaxItemsInput);
    groups->addWidget(group);
  }
  {
    QGroupBox* group = Group("BROWSER", page);
    auto* checks = new QVBoxLayout(group);
    BrowserCascadeCheck = Check("BrowserCascadeCheck", "BROWSER_CASCADE_CAPTION", group);
    checks->addWidget(BrowserCascadeCheck);
    groups->addWidget(group);
  }
  // The stretch keeps the groups at the top when the page is taller than their content.
  groups->addStretch(1);
  ScrollBox->setWidget(page);
  column->addWidget(ScrollBox, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("#OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("#CANCEL"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  column->addLayout(buttons);

  connect(OKButton, &QPushButton::clicked, this, &TQuarnConfigForm::OKButtonClick);
  // Cancel only rejects. Nothing has been written to the settings yet, because only OK calls
  // Apply.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ChooseAlarmSoundFileButton, &QToolButton::clicked, this, [this] {
    // An unset chooser counts as a cancel, and an empty answer leaves the current path unchanged.
    const QString file = ChooseSoundFile ? ChooseSoundFile(AlarmSoundFileInput->text()) : QString();
    if (!file.isEmpty()) AlarmSoundFileInput->setText(file);
  });
  // Both checks drive the same update, because the login inputs depend on both of them.
  connect(ProxyUseCheck, &QCheckBox::toggled, this, &TQuarnConfigForm::UpdateProxyInputs);
  connect(ProxyRequireAuthCheck, &QCheckBox::toggled, this, &TQuarnConfigForm::UpdateProxyInputs);

  // The languages Lang.ini offers; a live language it lacks stays choosable,
  // or OK would switch to another one unasked.
  QStringList languages = TLanguageTable::Languages(languageFile);
  const QString language = FSettings.Config().Language;
  // Example: a live language missing from Lang.ini is appended, so Fill's findText finds it and OK
  // keeps it. An empty language adds nothing.
  if (!language.isEmpty() && !languages.contains(language)) languages << language;
  LanguageCombo->addItems(languages);
  // Filling comes after the combo has its items; otherwise the language could not be selected.
  Fill(ConfigEdit::TConfigValues::Of(FSettings.Config(), FSettings.Network()));
  ScrollBox->verticalScrollBar()->setValue(0);
  // Translation runs last, over every caption made above.
  TranslateComponents(this);
}

void TQuarnConfigForm::Fill(const ConfigEdit::TConfigValues& v) {
  EBayUserNameInput->setText(v.EBayUserName);
  // findText gives -1 for an unknown or empty language. That leaves the combo with no selection,
  // and Values then reads an empty currentText.
  LanguageCombo->setCurrentIndex(LanguageCombo->findText(v.Language));
  SequenceSizeInput->setValue(v.SequenceSize);
  MaxConcurentConnectionsInput->setValue(v.MaxConcurentConnections);
  MaxNewConnectionsIn5SecInput->setValue(v.MaxNewConnectionsIn5Sec);
  AlarmActivateCheck->setChecked(v.AlarmActivate);
  AlarmMinimizedCheck->setChecked(v.AlarmMinimized);
  AlarmSoundActivate->setChecked(v.AlarmSound);
  AlarmSoundFileInput->setText(v.AlarmWaveFile);
  AlarmMinutesInput->setValue(v.AlarmMinutes);
  ProxyUseCheck->setChecked(v.UseProxy);
  ProxyNameInput->setText(v.ProxyServer);
  ProxyPortInput->setText(v.ProxyPort);
  ProxyRequireAuthCheck->setChecked(v.RequireAuth);
  ProxyUserInput->setText(v.ProxyUser);
  ProxyPasswordInput->setText(v.ProxyPassword);
  ILMBoldLineCheck->setChecked(v.BoldLine);
  ILMSortAtSearchendCheck->setChecked(v.SortAtSearchend);
  ILMSortGalleryAtSearchendCheck->setChecked(v.SortGalleryAtSearchend);
  ILMShowDayNameCheck->setChecked(v.ShowDayName);
  ILMShowOnlyForeignCurrencyCheck->setChecked(v.ShowOnlyForeignCurrency);
  ILMUseWordWrapCheck->setChecked(v.UseWordWrap);
  ILMUseAutoFilterCheck->setChecked(v.UseAutoFilter);
  ILMPriceWithShipCheck->setChecked(v.PriceWithShip);
  GalleryThumbsBorderSizeInput->setValue(v.ThumbsBorderSize);
  BewertungMaxItemsInput->setValue(v.BewertungMaxItems);
  BrowserCascadeCheck->setChecked(v.BrowserCascade);
  // setChecked signals only on a change, so checks left unchecked would never have fired
  // UpdateProxyInputs. The enabled states are therefore set here explicitly.
  UpdateProxyInputs();
}

ConfigEdit::TConfigValues TQuarnConfigForm::Values() const {
  ConfigEdit::TConfigValues v;
  v.EBayUserName = EBayUserNameInput->text();
  // The language is taken from the combo's text, so it is passed on exactly as the Lang.ini
  // section name or as the live language appended in the constructor.
  v.Language = LanguageCombo->currentText();
  v.SequenceSize = SequenceSizeInput->value();
  v.MaxConcurentConnections = MaxConcurentConnectionsInput->value();
  v.MaxNewConnectionsIn5Sec = MaxNewConnectionsIn5SecInput->value();
  v.AlarmActivate = AlarmActivateCheck->isChecked();
  v.AlarmMinimized = AlarmMinimizedCheck->isChecked();
  v.AlarmSound = AlarmSoundActivate->isChecked();
  v.AlarmWaveFile = AlarmSoundFileInput->text();
  v.AlarmMinutes = AlarmMinutesInput->value();
  v.UseProxy = ProxyUseCheck->isChecked();
  v.ProxyServer = ProxyNameInput->text();
  v.ProxyPort = ProxyPortInput->text();
  v.RequireAuth = ProxyRequireAuthCheck->isChecked();
  v.ProxyUser = ProxyUserInput->text();
  v.ProxyPassword = ProxyPasswordInput->text();
  v.BoldLine = ILMBoldLineCheck->isChecked();
  v.SortAtSearchend = ILMSortAtSearchendCheck->isChecked();
  v.SortGalleryAtSearchend = ILMSortGalleryAtSearchendCheck->isChecked();
  v.ShowDayName = ILMShowDayNameCheck->isChecked();
  v.ShowOnlyForeignCurrency = ILMShowOnlyForeignCurrencyCheck->isChecked();
  v.UseWordWrap = ILMUseWordWrapCheck->isChecked();
  v.UseAutoFilter = ILMUseAutoFilterCheck->isChecked();
  v.PriceWithShip = ILMPriceWithShipCheck->isChecked();
  v.ThumbsBorderSize = GalleryThumbsBorderSizeInput->value();
  v.BewertungMaxItems = BewertungMaxItemsInput->value();
  v.BrowserCascade = BrowserCascadeCheck->isChecked();
  return v;
}

// Example: with the proxy on and login off, the server, port and login check are enabled, but user
// and password stay disabled. With the proxy off, all five inputs are disabled whatever the login
// check says.
void TQuarnConfigForm::UpdateProxyInputs() {
  const bool proxy = ProxyUseCheck->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ProxyNameInput), static_cast<QWidget*>(ProxyPortInput),
                     static_cast<QWidget*>(ProxyRequireAuthCheck)})
    w->setEnabled(proxy);
  const bool auth = proxy && ProxyRequireAuthCheck->isChecked();
  ProxyUserInput->setEnabled(auth);
  ProxyPasswordInput->setEnabled(auth);
}

// Maps a field that Apply can fault on to its input. Only the spin-box fields and the proxy port
// have one; any other value gives nullptr, and then OK only shows the message.
QWidget* TQuarnConfigForm::InputOf(ConfigEdit::TConfigField field) const {
  using F = ConfigEdit::TConfigField;
  switch (field) {
    case F::SequenceSize:
      return SequenceSizeInput;
    case F::MaxConcurentConnections:
      return MaxConcurentConnectionsInput;
    case F::MaxNewConnectionsIn5Sec:
      return MaxNewConnectionsIn5SecInput;
    case F::ProxyPort:
      return ProxyPortInput;
    case F::AlarmMinutes:
      return AlarmMinutesInput;
    case F::ThumbsBorderSize:
      return GalleryThumbsBorderSizeInput;
    case F::BewertungMaxItems:
      return BewertungMaxItemsInput;
  }
  return nullptr;
}

void TQuarnConfigForm::OKButtonClick() {
  // Apply is given everything the inputs hold, and only its result decides whether the dialog
  // closes.
  const ConfigEdit::TConfigApplyResult result = ConfigEdit::Apply(Values(), FSettings);
  if (result.Fault) {
    const ConfigEdit::TConfigLimit& limit = *result.Fault->Limit;
    // The message takes the translated caption of the faulty field and its Min and Max as format
    // arguments.
    ShowMessage(QMessageBox::Warning, FormatOrKey(QStringLiteral("MSG_CFG_VALUE_RANGE"),
                                                  {TranslateOrKey(QLatin1String(limit.CaptionKey)),
                                                   limit.Min, limit.Max}));
    if (QWidget* input = InputOf(result.Fault->Field)) {
      // The faulty input may be scrolled out of view, so it is brought into view before it gets
      // the focus.
      ScrollBox->ensureWidgetVisible(input);
      input->setFocus();
    }
    // Returning without accept keeps the dialog open with the user's inputs, and FApplyResult
    // keeps the last successful result.
    return;
  }
  // Stored only on success, for the caller to read after the dialog closes.
  FApplyResult = result;
  if (result.RestartNeeded)
    ShowMessage(QMessageBox::Information,
                TranslateOrKey(QStringLiteral("MSG_CFG_CHANGE_NEED_RESTART")));
  accept();
}
