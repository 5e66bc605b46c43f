/*
 * Runs the first-start setup as a QWizard of six pages under fixed IDs, starting at the language
 * page. Picking a language loads it and retranslates the wizard's own texts. Entering the welcome
 * page reads the stored values from the prefs file into the later pages and translates their
 * captions, which Captioned recorded as keys. The chosen site goes into the live settings as soon
 * as it changes. Everything else is gathered by Values and, on Finish, written to the prefs file
 * first, then applied to the settings only if that write succeeded. The connection page is checked
 * before it can be left.
 */
#include "gui/settings/QuarnWizardForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app/AppCore.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "gui/common/TranslateComponents.h"
#include "gui/search/SiteSelector.h"

namespace {

// The language page is shown before any language is loaded, so its texts
// are given in both languages.
const char* const kLanguages[] = {"Deutsch", "English"};
// This is both the link's target and the text key that holds the address: clicking the link hands
// this key back, and the address is then looked up under it.
const char* const kMoreInfoAddressKey = "WIZ_NET_MORE_INFO_URL";

// The texts of a table that may still be empty (or an old Lang.ini): a
// missing text must not stop the wizard.
QString FormatOrKey(const QString& key, const QVariantList& args) {
  return HasKey(key) ? TranslateFormat(key, args) : key;
}

// The picture beside the language and welcome pages: the program's blue
// with its name, painted here because the installation ships no picture.
QPixmap Watermark() {
  // The pixmap is a fixed 164 by 314 pixels, and the same one is set on both pages.
  QPixmap pixmap(164, 314);
  QPainter painter(&pixmap);
  QLinearGradient gradient(0, 0, 0, pixmap.height());
  gradient.setColorAt(0, QColor(0x3D, 0x95, 0xFF));
  gradient.setColorAt(1, QColor(0x0B, 0x3C, 0x8C));
  painter.fillRect(pixmap.rect(), gradient);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // White at an alpha of 36 out of 255 lightens the blue behind the two circles rather than
  // covering it.
  painter.setBrush(QColor(255, 255, 255, 36));
  painter.drawEllipse(QPointF(130, 60), 90, 90);
  painter.drawEllipse(QPointF(20, 270), 60, 60);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(44);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // Moved to just right of the middle near the bottom and turned a quarter back, the name reads
  // upward from the bottom edge.
  painter.translate(pixmap.width() / 2 + 16, pixmap.height() - 24);
  painter.rotate(-90);
  painter.drawText(QPointF(0, 0), QStringLiteral("Quarn"));
  return pixmap;
}

// The language page may only be left once a language is chosen.
class TLanguageWizardPage : public QWizardPage {
 public:
  using QWizardPage::QWizardPage;
  std::function<bool()> Chosen;
  // Without a Chosen test the page is never complete, so Next stays disabled.
  bool isComplete() const override { return Chosen && Chosen(); }
  // QWizard asks isComplete again only when completeChanged is emitted, so this must follow every
  // change of the choice.
  void ChoiceChanged() { Q_EMIT completeChanged(); }
};

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

template <typename Widget>
Widget* TQuarnWizardForm::Captioned(Widget* widget, const char* key) {
  // Records the widget with its key so RestoreCaptionKeys can reset the caption to '#key' before
  // each translation. It returns the widget so that construction can be wrapped in place.
  FCaptionKeys.append({widget, QLatin1String(key)});
  return widget;
}

TQuarnWizardForm::TQuarnWizardForm(TAppCore& core, QWidget* parent) : QWizard(parent), FCore(core) {
  setObjectName(QStringLiteral("QuarnWizardForm"));
  setWizardStyle(QWizard::ModernStyle);
  setOption(QWizard::NoBackButtonOnStartPage);
  // Cancel is hidden from the start, and PageChanged turns it back on for every page after the
  // language page.
  setOption(QWizard::NoCancelButton);
  setWindowTitle(QStringLiteral("Quarn"));
  setMinimumSize(640, 480);
  ShowMessage = [this](QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
  };
  // The default opener hands the address to the desktop; like ShowMessage, it can be replaced.
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  const QPixmap watermark = Watermark();

  // Language.
  auto* languagePage = new TLanguageWizardPage(this);
  LanguagePage = languagePage;
  LanguagePage->setObjectName(QStringLiteral("LanguagePage"));
  LanguagePage->setTitle(QStringLiteral("Willkommen / Welcome"));
  LanguagePage->setPixmap(QWizard::WatermarkPixmap, watermark);
  {
    auto* column = new QVBoxLayout(LanguagePage);
    column->addWidget(new QLabel(QStringLiteral("Wählen Sie bitte Ihre Sprache:"), LanguagePage));
    column->addWidget(new QLabel(QStringLiteral("Please choose your language:"), LanguagePage));
    LanguageRadioGroup = new QGroupBox(LanguagePage);
    LanguageRadioGroup->setObjectName(QStringLiteral("LanguageRadioGroup"));
    auto* radios = new QVBoxLayout(LanguageRadioGroup);
    FLanguageButtons = new QButtonGroup(this);
    for (const char* language : kLanguages) {
      auto* radio = new QRadioButton(QLatin1String(language), LanguageRadioGroup);
      // Object names come from the language text, for example LanguageEnglishRadio.
      radio->setObjectName(QStringLiteral("Language%1Radio").arg(QLatin1String(language)));
      radios->addWidget(radio);
      FLanguageButtons->addButton(radio);
    }
    column->addWidget(LanguageRadioGroup);
    column->addStretch(1);
  }
  // The page is complete once any radio is checked; the group starts with none checked.
  languagePage->Chosen = [this] { return FLanguageButtons->checkedButton() != nullptr; };
  connect(FLanguageButtons, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* button) { LanguageClick(button->text()); });

  // Welcome.
  WelcomePage = new QWizardPage(this);
  WelcomePage->setObjectName(QStringLiteral("WelcomePage"));
  WelcomePage->setPixmap(QWizard::WatermarkPixmap, watermark);
  {
    auto* column = new QVBoxLayout(WelcomePage);
    WelcomeDescriptionLabel = WrappedLabel(QString(), WelcomePage);
    WelcomeDescriptionLabel->setObjectName(QStringLiteral("WelcomeDescriptionLabel"));
    column->addWidget(WelcomeDescriptionLabel);
    column->addStretch(1);
  }

  // Default site.
  DefaultSitePage = new QWizardPage(this);
  DefaultSitePage->setObjectName(QStringLiteral("DefaultSitePage"));
  {
    auto* column = new QVBoxLayout(DefaultSitePage);
    SiteSelectorButton = new QToolButton(DefaultSitePage);
    SiteSelectorButton->setObjectName(QStringLiteral("SiteSelectorButton"));
    column->addWidget(SiteSelectorButton, 0, Qt::AlignLeft);
    column->addStretch(1);
  }
  SiteSelector = new TSiteSelector(SiteSelectorButton, this);
  // The site is the live setting from the moment it is chosen.
  connect(SiteSelector, &TSiteSelector::OnChange, this, [this](TSiteSelector* selector) {
    FCore.Settings.Set(TSettingKey::DefaultSiteID, selector->SiteID());
  });

  // Connection type.
  ConnectionTypePage = new QWizardPage(this);
  ConnectionTypePage->setObjectName(QStringLiteral("ConnectionTypePage"));
  {
    auto* column = new QVBoxLayout(ConnectionTypePage);
    UseProxyCheck = Captioned(new QCheckBox(QStringLiteral("#CFG_PROXY_USE"), ConnectionTypePage),
                              "CFG_PROXY_USE");
    UseProxyCheck->setObjectName(QStringLiteral("UseProxyCheck"));
    column->addWidget(UseProxyCheck);
    ProxyPanel = new QWidget(ConnectionTypePage);
    ProxyPanel->setObjectName(QStringLiteral("ProxyPanel"));
    auto* proxyColumn = new QVBoxLayout(ProxyPanel);
    proxyColumn->setContentsMargins(20, 0, 0, 0);
    auto* proxyForm = new QFormLayout;
    ProxyNameEdit = new QLineEdit(ProxyPanel);
    ProxyNameEdit->setObjectName(QStringLiteral("ProxyNameEdit"));
    // The port field starts at 1080 until SetValues gives it the stored port.
    ProxyPortEdit = new QLineEdit(QStringLiteral("1080"), ProxyPanel);
    ProxyPortEdit->setObjectName(QStringLiteral("ProxyPortEdit"));
    ProxyPortEdit->setMaximumWidth(80);
    proxyForm->addRow(Captioned(new QLabel(QStringLiteral("#PROXY"), ProxyPanel), "PROXY"),
                      ProxyNameEdit);
    proxyForm->addRow(Captioned(new QLabel(QStringLiteral("#PORT"), ProxyPanel), "PORT"),
                      ProxyPortEdit);
    proxyColumn->addLayout(proxyForm);
    ProxyAuthCheck = Captioned(new QCheckBox(QStringLiteral("#PROXY_REQUIRE_AUTH"), ProxyPanel),
                               "PROXY_REQUIRE_AUTH");
    ProxyAuthCheck->setObjectName(QStringLiteral("ProxyAuthCheck"));
    proxyColumn->addWidget(ProxyAuthCheck);
    AuthPanel = new QWidget(ProxyPanel);
    AuthPanel->setObjectName(QStringLiteral("AuthPanel"));
    auto* authForm = new QFormLayout(AuthPanel);
    authForm->setContentsMargins(20, 0, 0, 0);
    ProxyUserEdit = new QLineEdit(AuthPanel);
    ProxyUserEdit->setObjectName(QStringLiteral("ProxyUserEdit"));
    ProxyPassEdit = new QLineEdit(AuthPanel);
    ProxyPassEdit->setObjectName(QStringLiteral("ProxyPassEdit"));
    ProxyPassEdit->setEchoMode(QLineEdit::Password);
    authForm->addRow(Captioned(new QLabel(QStringLiteral("#USER"), AuthPanel), "USER"),
                     ProxyUserEdit);
    authForm->addRow(Captioned(new QLabel(QStringLiteral("#PASS"), AuthPanel), "PASS"),
                     ProxyPassEdit);
    proxyColumn->addWidget(AuthPanel);
    column->addWidget(ProxyPanel);
    column->addStretch(1);
    // Both panels start hidden to match the unchecked boxes. From then on, each follows its box's
    // toggled signal.
    ProxyPanel->setVisible(false);
    AuthPanel->setVisible(false);
  }
  connect(UseProxyCheck, &QCheckBox::toggled, ProxyPanel, &QWidget::setVisible);
  connect(ProxyAuthCheck, &QCheckBox::toggled, AuthPanel, &QWidget::setVisible);

  // Network.
  NetworkConfigPage = new QWizardPage(this);
  NetworkConfigPage->setObjectName(QStringLiteral("NetworkConfigPage"));
  {
    auto* column = new QVBoxLayout(NetworkConfigPage);
    PreconfigGroup =
        Captioned(new QGroupBox(QStringLiteral("#WIZ_NET_PRECONFIG"), NetworkConfigPage),
                  "WIZ_NET_PRECONFIG");
    PreconfigGroup->setObjectName(QStringLiteral("PreconfigGroup"));
    auto* presets = new QVBoxLayout(PreconfigGroup);
    FPresetButtons = new QButtonGroup(this);
    const char* const names[] = {"NetPCLowRadio", "NetPCMediumRadio", "NetPCHighRadio"};
    QRadioButton* radios[3];
    // The button ids are the preset indices 0 to 2, which idClicked passes on as the index into
    // kNetworkPresets.
    for (int i = 0; i < 3; ++i) {
      const char* key = ConfigEdit::kNetworkPresets[i].CaptionKey;
      radios[i] =
          Captioned(new QRadioButton(QLatin1Char('#') + QLatin1String(key), PreconfigGroup), key);
      radios[i]->setObjectName(QLatin1String(names[i]));
      presets->addWidget(radios[i]);
      FPresetButtons->addButton(radios[i], i);
    }
    NetPCLowRadio = radios[0];
    NetPCMediumRadio = radios[1];
    NetPCHighRadio = radios[2];
    PreconfigRecommendedLabel = WrappedLabel(QString(), PreconfigGroup);
    PreconfigRecommendedLabel->setObjectName(QStringLiteral("PreconfigRecommendedLabel"));
    // Two lines are kept free, so the page does not jump from preset to preset.
    PreconfigRecommendedLabel->setMinimumHeight(2 * fontMetrics().lineSpacing());
    PreconfigRecommendedLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    presets->addWidget(PreconfigRecommendedLabel);
    column->addWidget(PreconfigGroup);

    auto* grid = new QGridLayout;
    const auto track = [this](const char* name, int max) {
      auto* slider = new QSlider(Qt::Horizontal, NetworkConfigPage);
      slider->setObjectName(QLatin1String(name));
      // Both sliders start at the wizard's own minimum, with separate maxima.
      slider->setRange(ConfigEdit::kWizardMinConnections, max);
      return slider;
    };
    const auto number = [this](const char* name) {
      auto* label = new QLabel(NetworkConfigPage);
      label->setObjectName(QLatin1String(name));
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The label is wide enough for four digits, so the sliders do not shift as the numbers
      // change.
      label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")));
      return label;
    };
    SetMaxConcurentConnectionsTrack =
        track("SetMaxConcurentConnectionsTrack", ConfigEdit::kWizardMaxConcurentConnections);
    SetMaxNewConnectionsIn5SecTrack =
        track("SetMaxNewConnectionsIn5SecTrack", ConfigEdit::kWizardMaxNewConnectionsIn5Sec);
    MaxConcurentConnectionsLabel = number("MaxConcurentConnectionsLabel");
    MaxNewConnectionsIn5SecLabel = number("MaxNewConnectionsIn5SecLabel");
    grid->addWidget(Captioned(new QLabel(QStringLiteral("#CFG_MAX_CONNECTS"), NetworkConfigPage),
                              "CFG_MAX_CONNECTS"),
                    0, 0, 1, 2);
    grid->addWidget(SetMaxConcurentConnectionsTrack, 1, 0);
    grid->addWidget(MaxConcurentConnectionsLabel, 1, 1);
    grid->addWidget(
        Captioned(new QLabel(QStringLiteral("#CFG_MAX_NEW_CONNECTS"), NetworkConfigPage),
                  "CFG_MAX_NEW_CONNECTS"),
        2, 0, 1, 2);
    grid->addWidget(SetMaxNewConnectionsIn5SecTrack, 3, 0);
    grid->addWidget(MaxNewConnectionsIn5SecLabel, 3, 1);
    column->addLayout(grid);
    column->addStretch(1);
    NetworkMoreInfoLink = new QLabel(NetworkConfigPage);
    NetworkMoreInfoLink->setObjectName(QStringLiteral("NetworkMoreInfoLink"));
    NetworkMoreInfoLink->setTextFormat(Qt::RichText);
    // The label shows a link that can be followed by mouse or keyboard. Activation is handled by
    // the linkActivated handler below.
    NetworkMoreInfoLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                                 Qt::LinksAccessibleByKeyboard);
    column->addWidget(NetworkMoreInfoLink);
  }
  // The low preset is the starting choice, and the ApplyNetworkLimits call below sets the sliders
  // and labels to match it.
  NetPCLowRadio->setChecked(true);
  connect(FPresetButtons, &QButtonGroup::idClicked, this, [this](int index) {
    const ConfigEdit::TNetworkPreset& preset = ConfigEdit::kNetworkPresets[index];
    ApplyNetworkLimits(preset.MaxConcurentConnections, preset.MaxNewConnectionsIn5Sec);
  });
  for (QSlider* slider : {SetMaxConcurentConnectionsTrack, SetMaxNewConnectionsIn5SecTrack}) {
    connect(slider, &QSlider::valueChanged, this, [this] {
      // While ApplyNetworkLimits sets the first slider, the second still holds its old value;
      // reacting at that point would apply the mixed pair.
      if (FApplyingLimits) return;
      ApplyNetworkLimits(SetMaxConcurentConnectionsTrack->value(),
                         SetMaxNewConnectionsIn5SecTrack->value());
    });
  }
  connect(NetworkMoreInfoLink, &QLabel::linkActivated, this, [this](const QString& key) {
    // The address is a text of its own, so each language can point to its own
    // page; a relative one is a page of the shipped data (the manual).
    if (!HasKey(key) || !OpenUrl) return;
    const QUrl address(Translate(key).trimmed());
    // QUrl::fromLocalFile turns the data folder into a file URL, and the relative address is
    // resolved against it.
    OpenUrl(address.isRelative() ? QUrl::fromLocalFile(FCore.Folders.DataFolder).resolved(address)
                                 : address);
  });
  ApplyNetworkLimits(ConfigEdit::kNetworkPresets[0].MaxConcurentConnections,
                     ConfigEdit::kNetworkPresets[0].MaxNewConnectionsIn5Sec);

  // User name.
  UserNamePage = new QWizardPage(this);
  UserNamePage->setObjectName(QStringLiteral("UserNamePage"));
  {
    auto* form = new QFormLayout(UserNamePage);
    EBayUserNameEdit = new QLineEdit(UserNamePage);
    EBayUserNameEdit->setObjectName(QStringLiteral("EBayUserNameEdit"));
    form->addRow(
        Captioned(new QLabel(QStringLiteral("#EBAY_USERNAME"), UserNamePage), "EBAY_USERNAME"),
        EBayUserNameEdit);
  }

  setPage(LanguagePageID, LanguagePage);
  setPage(WelcomePageID, WelcomePage);
  setPage(DefaultSitePageID, DefaultSitePage);
  setPage(ConnectionTypePageID, ConnectionTypePage);
  setPage(NetworkConfigPageID, NetworkConfigPage);
  setPage(UserNamePageID, UserNamePage);
  setStartId(LanguagePageID);
  // Only PageChanged follows each change of page; initializePage handles what must happen on
  // entering a page.
  connect(this, &QWizard::currentIdChanged, this, &TQuarnWizardForm::PageChanged);
}

QString TQuarnWizardForm::ChosenLanguage() const {
  const QAbstractButton* button = FLanguageButtons->checkedButton();
  // Empty until a language radio is checked.
  return button ? button->text() : QString();
}

ConfigEdit::TWizardValues TQuarnWizardForm::Values() const {
  ConfigEdit::TWizardValues v;
  v.EBayUserName = EBayUserNameEdit->text();
  v.DefaultSiteID =
      SiteSelector->SiteID() == -1 ? FCore.Settings.Config().DefaultSiteID : SiteSelector->SiteID();
  v.UseProxy = UseProxyCheck->isChecked();
  v.RequireAuth = ProxyAuthCheck->isChecked();
  v.ProxyServer = ProxyNameEdit->text();
  v.ProxyPort = ProxyPortEdit->text();
  v.ProxyUser = ProxyUserEdit->text();
  v.ProxyPassword = ProxyPassEdit->text();
  v.MaxConcurentConnections = SetMaxConcurentConnectionsTrack->value();
  v.MaxNewConnectionsIn5Sec = SetMaxNewConnectionsIn5SecTrack->value();
  return v;
}

void TQuarnWizardForm::SetValues(const ConfigEdit::TWizardValues& v) {
  EBayUserNameEdit->setText(v.EBayUserName);
  UseProxyCheck->setChecked(v.UseProxy);
  // The panels are shown directly, because setChecked emits toggled only on a change, and an
  // unchanged box would leave its panel as it was.
  ProxyPanel->setVisible(v.UseProxy);
  ProxyAuthCheck->setChecked(v.RequireAuth);
  AuthPanel->setVisible(v.RequireAuth);
  ProxyNameEdit->setText(v.ProxyServer);
  ProxyPortEdit->setText(v.ProxyPort);
  ProxyUserEdit->setText(v.ProxyUser);
  ProxyPassEdit->setText(v.ProxyPassword);
  // Goes through ApplyNetworkLimits so the preset radios, the recommendation and the number labels
  // follow the stored limits.
  ApplyNetworkLimits(v.MaxConcurentConnections, v.MaxNewConnectionsIn5Sec);
  // If the site differs, SetSiteID raises OnChange, and the handler in the constructor writes the
  // site to the live settings at once.
  SiteSelector->SetSiteID(v.DefaultSiteID);
}

void TQuarnWizardForm::ApplyNetworkLimits(int maxConcurent, int maxNew) {
  // Moving the sliders here must not apply their half-moved positions.
  const QScopedValueRollback<bool> applying(FApplyingLimits, true);
  // MatchNetworkPreset gives the index of a preset matching these limits, or a negative value when
  // none matches. In that case no radio is checked and the recommendation is cleared.
  const int preset = ConfigEdit::MatchNetworkPreset(maxConcurent, maxNew);
  // An exclusive group always keeps one button checked; "none" needs it off for a moment.
  FPresetButtons->setExclusive(false);
  for (QAbstractButton* button : FPresetButtons->buttons())
    button->setChecked(FPresetButtons->id(button) == preset);
  FPresetButtons->setExclusive(true);
  PreconfigRecommendedLabel->setText(
      preset < 0
          ? QString()
          : TranslateOrKey(QLatin1String(ConfigEdit::kNetworkPresets[preset].RecommendationKey)));
  // The numbers are set here because the slider handlers return early while this method runs.
  MaxConcurentConnectionsLabel->setText(QString::number(maxConcurent));
  MaxNewConnectionsIn5SecLabel->setText(QString::number(maxNew));
  // Setting only on a difference keeps valueChanged from firing when the slider already shows the
  // value.
  if (SetMaxConcurentConnectionsTrack->value() != maxConcurent)
    SetMaxConcurentConnectionsTrack->setValue(maxConcurent);
  if (SetMaxNewConnectionsIn5SecTrack->value() != maxNew)
    SetMaxNewConnectionsIn5SecTrack->setValue(maxNew);
}

void TQuarnWizardForm::LanguageClick(const QString& language) {
  // The language is loaded first so that the translated texts below come from the new table.
  LoadLanguage(language);
  static_cast<TLanguageWizardPage*>(LanguagePage)->ChoiceChanged();
  TranslateWizard();
}

void TQuarnWizardForm::TranslateWizard() {
  // Only the wizard's own texts and the page headers are set here; captions inside the pages wait
  // for EnterWelcomePage.
  setWindowTitle(TranslateOrKey(QStringLiteral("WIZ_TITLE")));
  // The cancel text is set even while the language page hides the button, so it is ready for the
  // pages that show it.
  setButtonText(QWizard::CancelButton, TranslateOrKey(QStringLiteral("CANCEL")));
  setButtonText(QWizard::BackButton, TranslateOrKey(QStringLiteral("BUTTON_BACK")));
  setButtonText(QWizard::NextButton, TranslateOrKey(QStringLiteral("BUTTON_NEXT")));
  setButtonText(QWizard::FinishButton, TranslateOrKey(QStringLiteral("BUTTON_FINISH")));
  WelcomePage->setTitle(TranslateOrKey(QStringLiteral("WIZ_WLC_TITLE")));
  const struct {
    QWizardPage* Page;
    const char* Title;
    const char* SubTitle;
  } headers[] = {
      {ConnectionTypePage, "WIZ_CON_TITLE", "WIZ_CON_SUB"},
      {NetworkConfigPage, "WIZ_NET_TITLE", "WIZ_NET_SUB"},
      {UserNamePage, "WIZ_USR_TITLE", "WIZ_USR_SUB"},
      {DefaultSitePage, "WIZ_DSID_TITLE", "WIZ_DSID_SUB"},
  };
  for (const auto& h : headers) {
    h.Page->setTitle(TranslateOrKey(QLatin1String(h.Title)));
    h.Page->setSubTitle(TranslateOrKey(QLatin1String(h.SubTitle)));
  }
  NetworkMoreInfoLink->setText(
      QStringLiteral("<a href=\"%1\">%2</a>")
          .arg(QLatin1String(kMoreInfoAddressKey),
               TranslateOrKey(QStringLiteral("WIZ_NET_MORE_INFO")).toHtmlEscaped()));
}

void TQuarnWizardForm::initializePage(int id) {
  // The language page is entered at the start of the wizard, and its check for an existing prefs
  // file happens there.
  if (id == LanguagePageID) EnterLanguagePage();
  // Only Next from the language page gets here: Back keeps what the later
  // pages hold.
  if (id == WelcomePageID) EnterWelcomePage();
  QWizard::initializePage(id);
}

void TQuarnWizardForm::EnterLanguagePage() {
  // Whether a prefs file exists is taken once here, before Finish can write one, and is passed
  // later to ReadWizardValues.
  FPrefsExisted = QFileInfo::exists(FCore.Folders.PrefsFile);
  // On a first start, or when a language is already picked, the radios are left as they are.
  if (!FPrefsExisted || FLanguageButtons->checkedButton()) return;
  // A returning user (the wizard asked for by "setup") keeps the language.
  for (QAbstractButton* button : FLanguageButtons->buttons()) {
    if (button->text() == FCore.Settings.Config().Language) {
      button->setChecked(true);
      // setChecked does not emit buttonClicked, so the language is loaded directly and Next is
      // enabled the same way. A stored language other than the two offered checks nothing.
      LanguageClick(button->text());
      return;
    }
  }
}

void TQuarnWizardForm::EnterWelcomePage() {
  // Loads the stored values into all later pages, given whether the prefs file existed, the chosen
  // language and the current default site.
  SetValues(ConfigEdit::ReadWizardValues(TIniFile(FCore.Folders.PrefsFile), FPrefsExisted,
                                         ChosenLanguage(), FCore.Settings.Config().DefaultSiteID));
  WelcomeDescriptionLabel->setText(TranslateOrKey(QStringLiteral("WIZ_WLC_DESCRIPTION")));
  // The site's name may be in the language chosen just now.
  SiteSelector->UpdateButton();
  // Captions go back to their '#key' form first, so TranslateComponents starts from the keys
  // whichever language was shown before.
  RestoreCaptionKeys();
  TranslateComponents(this);
}

void TQuarnWizardForm::RestoreCaptionKeys() {
  for (const auto& [object, key] : FCaptionKeys) {
    const QString caption = QLatin1Char('#') + key;
    // QAbstractButton covers the checks and radios, labels get text and group boxes a title; any
    // other recorded object keeps its caption.
    if (auto* button = qobject_cast<QAbstractButton*>(object))
      button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(object))
      label->setText(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
      group->setTitle(caption);
  }
}

bool TQuarnWizardForm::validateCurrentPage() {
  // Only the connection page has a check of its own, and every page still goes through QWizard's
  // own validation.
  if (currentId() == ConnectionTypePageID && !CheckConnectionPage()) return false;
  return QWizard::validateCurrentPage();
}

bool TQuarnWizardForm::CheckConnectionPage() {
  const ConfigEdit::TProxyCheck check = ConfigEdit::CheckWizardProxy(Values());
  // Example: if the check finds the port text bad and a server is given, the message names the
  // typed port, the default port is put in, and the page is left. The empty-server check below
  // still runs.
  if (check.BadPort) {
    // A mistyped port is not worth stopping for: the usual one is put in.
    ShowMessage(QMessageBox::Critical,
                FormatOrKey(QStringLiteral("MSG_PORT_ERROR"), {ProxyPortEdit->text()}));
    ProxyPortEdit->setText(QString::number(ConfigEdit::kDefaultProxyPort));
  }
  if (check.EmptyServer) {
    ShowMessage(QMessageBox::Critical, TranslateOrKey(QStringLiteral("MSG_PROXY_EMPTY_ERROR")));
    ProxyNameEdit->setFocus();
    // An empty server blocks Next and puts the cursor in the server field.
    return false;
  }
  return true;
}

void TQuarnWizardForm::PageChanged(int id) {
  // The first page offers no way out but a language.
  setOption(QWizard::NoCancelButton, id == LanguagePageID);
}

void TQuarnWizardForm::accept() {
  const ConfigEdit::TWizardValues values = Values();
  QString error;
  // The prefs file is written before the settings change, so a failed write leaves the settings as
  // they were.
  if (!ConfigEdit::SaveWizardValues(FCore.Folders.PrefsFile, values, &error)) {
    ShowMessage(QMessageBox::Critical,
                FormatOrKey(QStringLiteral("MSG_PREFS_WRITE_FAILED"), {error}));
    // Returning without QWizard::accept keeps the wizard open on the current page.
    return;
  }
  ConfigEdit::ApplyWizardValues(values, FCore.Settings);
  QWizard::accept();
}
