// The first-run wizard and the settings dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QWizardPage>
#include <memory>

#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/app/Scramble.h"
#include "core/net/HTTPThreadManager.h"
#include "core/net/NetworkSettings.h"
#include "gui/search/SiteSelector.h"
#include "gui/settings/QuarnConfigForm.h"
#include "gui/settings/QuarnWizardForm.h"

namespace {

// Renders the widget as it is now and saves it as a PNG in the build tree's screenshots folder,
// creating the folder first. The save result is not checked, so a failed write does not change the
// test's outcome.
void SaveScreenshot(QWidget* w, const QString& name) {
  const QString dir = QStringLiteral(QUARN_BUILD_DIR "/screenshots");
  QDir().mkpath(dir);
  w->grab().save(dir + QLatin1Char('/') + name);
}

// One call to a dialog's ShowMessage hook. Tests compare both icon and text, in the order the
// calls were made.
struct TMessage {
  QMessageBox::Icon Icon;
  QString Text;
};

// Each test starts from a default application core and an empty language table, with folders
// inside a temporary program tree. TearDown resets both again, so settings and loaded captions
// never carry over into the next test.
class SettingsDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Assigning a default-constructed core drops the settings and folders any earlier test left
    // behind.
    AppCore() = TAppCore();
    LanguageTable().Clear();
    // The shipped Lang.ini is copied into the temporary tree, so language lookups there find real
    // captions. ConfigFormTest also hands this same copy to the settings dialog.
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
    // The folders are built from the temporary paths, so PrefsFile and DataFolder point into the
    // test tree and no real user file is read or written.
    AppCore().Folders = TFolders::Build(Folder.Path(), Folder.TempPath());
    // Settings go back to their defaults. The reset takes the sound folder, which the defaults are
    // derived from.
    AppCore().Settings.Reset(AppCore().Folders.SfxFolder);
  }
  void TearDown() override {
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }
  // Valid only after SetUp, because the path comes from the folders built there.
  QString PrefsFile() const { return AppCore().Folders.PrefsFile; }
  // Writes the given bytes as they are. Tests pass INI text with CRLF line ends, in the layout the
  // program stores.
  void WritePrefs(const QByteArray& text) const {
    Folder.Write(QStringLiteral("settings/prefs.ini"), text);
  }

  // A wizard whose messages and browser calls are recorded, shown at its first page.
  std::unique_ptr<TQuarnWizardForm> StartWizard() {
    // The wizard works on the global core's settings, so clicks and choices in it change
    // AppCore().Settings directly.
    auto wizard = std::make_unique<TQuarnWizardForm>(AppCore());
    // Recording messages means no modal box blocks the test. Messages accumulate across wizards
    // until a test clears the list.
    wizard->ShowMessage = [this](QMessageBox::Icon icon, const QString& text) {
      Messages.push_back({icon, text});
    };
    // Recording the URL means no browser is started; tests then inspect Opened.
    wizard->OpenUrl = [this](const QUrl& url) { Opened << url; };
    // The wizard must be shown, because checks on button visibility and label widths depend on a
    // laid-out window.
    wizard->show();
    return wizard;
  }
  // Matches by visible caption. It returns nullptr when no radio carries the text, and callers use
  // the result at once, so the language must be one listed in Lang.ini.
  static QRadioButton* LanguageRadio(TQuarnWizardForm& wizard, const QString& language) {
    for (auto* radio : wizard.LanguageRadioGroup->findChildren<QRadioButton*>()) {
      if (radio->text() == language) return radio;
    }
    return nullptr;
  }
  // Next is the wizard's gate: it stays disabled until a language is chosen.
  static bool NextEnabled(TQuarnWizardForm& wizard) {
    return wizard.button(QWizard::NextButton)->isEnabled();
  }
  // Chooses the language and walks to the page.
  static void WalkTo(TQuarnWizardForm& wizard, const QString& language, int page) {
    // A language must be chosen first, otherwise Next stays disabled and the loop below could not
    // advance.
    LanguageRadio(wizard, language)->click();
    // Stops as soon as the page id reaches the target, so walking to the current page does
    // nothing.
    while (wizard.currentId() < page) {
      const int before = wizard.currentId();
      wizard.next();
      // A validation failure keeps the wizard on its page. This fatal assertion returns only from
      // this helper; the calling test goes on, and its later checks fail instead.
      ASSERT_NE(wizard.currentId(), before) << "stuck on page " << before;
    }
  }

  // The temporary program tree that SetUp's folders and Lang.ini copy live in.
  TempProgramFolder Folder;
  // Messages in the order they were shown, as recorded by the ShowMessage hooks.
  std::vector<TMessage> Messages;
  // URLs the wizard asked to open, in order.
  QList<QUrl> Opened;
};

// --- the wizard ---

TEST_F(SettingsDialogsTest, FirstStartOffersTheChosenLanguagesHomeSite) {
  // Expected home site per language. Because the live DefaultSiteID is set to 3 before each run,
  // the site shown must come from the chosen language, since no prefs file exists.
  const struct {
    const char* Language;
    int Site;
  } cases[] = {{"English", 0}, {"Deutsch", 77}};
  for (const auto& c : cases) {
    const QString language = QLatin1String(c.Language);
    AppCore().Settings.Set(TSettingKey::DefaultSiteID, 3);
    auto wizard = StartWizard();
    // With no prefs file the wizard starts on the language page and reports no prefs.
    ASSERT_EQ(wizard->currentId(), TQuarnWizardForm::LanguagePageID);
    EXPECT_FALSE(wizard->PrefsExisted());
    // Nothing is chosen, nothing can be left: no Next, no Cancel.
    EXPECT_FALSE(NextEnabled(*wizard)) << c.Language;
    EXPECT_FALSE(wizard->button(QWizard::CancelButton)->isVisible()) << c.Language;

    // Clicking sets the live language at once and retranslates, so every caption checked next must
    // equal Translate in that language.
    LanguageRadio(*wizard, language)->click();
    EXPECT_TRUE(NextEnabled(*wizard));
    EXPECT_EQ(AppCore().Settings.Config().Language, language);
    EXPECT_EQ(wizard->windowTitle(), Translate(QStringLiteral("WIZ_TITLE")));
    EXPECT_EQ(wizard->buttonText(QWizard::NextButton), Translate(QStringLiteral("BUTTON_NEXT")));
    EXPECT_EQ(wizard->buttonText(QWizard::FinishButton),
              Translate(QStringLiteral("BUTTON_FINISH")));
    EXPECT_EQ(wizard->NetworkConfigPage->subTitle(), Translate(QStringLiteral("WIZ_NET_SUB")));

    // Leaving the language page brings back Cancel and applies the language's home site.
    wizard->next();
    EXPECT_EQ(wizard->currentId(), TQuarnWizardForm::WelcomePageID);
    EXPECT_TRUE(wizard->button(QWizard::CancelButton)->isVisible());
    EXPECT_EQ(wizard->WelcomeDescriptionLabel->text(),
              Translate(QStringLiteral("WIZ_WLC_DESCRIPTION")));
    EXPECT_EQ(wizard->SiteSelector->SiteID(), c.Site) << c.Language;
    // Choosing the site is a live setting at once.
    EXPECT_EQ(AppCore().Settings.Config().DefaultSiteID, c.Site) << c.Language;
    // Before any prefs exist, the connection page shows port 1080 and the low network preset.
    EXPECT_EQ(wizard->ProxyPortEdit->text(), QStringLiteral("1080"));
    EXPECT_TRUE(wizard->NetPCLowRadio->isChecked());
    EXPECT_EQ(wizard->UseProxyCheck->text(), Translate(QStringLiteral("CFG_PROXY_USE")));
  }
}

TEST_F(SettingsDialogsTest, ReturningUserStartsFromPrefsAndCanSwitchTheLanguage) {
  // Proxy credentials are stored scrambled, with the key name as the second argument, so the file
  // holds what the program itself would write.
  const QByteArray user =
      ScrambleSetting(QStringLiteral("anna"), QStringLiteral("ProxyUser")).toUtf8();
  const QByteArray pass =
      ScrambleSetting(QStringLiteral("geheim"), QStringLiteral("ProxyPassword")).toUtf8();
  // The Network values 20 and 30 match the medium preset, which the wizard should then show as
  // checked.
  WritePrefs(
      "[Application]\r\nLanguage=English\r\nDefaultSiteID=16\r\nEBayUserName=bob\r\n"
      "[Connection]\r\nUseProxy=1\r\nRequireAuth=1\r\nProxyServer=px.local\r\n"
      "ProxyPort=3128\r\nProxyUser=" +
      user + "\r\nProxyPassword=" + pass +
      "\r\n"
      "[Network]\r\nMaxConcurentConnections=20\r\nMaxNewConnectionsIn5Sec=30\r\n");
  // The live settings mirror the file, as they would after the program loaded it.
  AppCore().Settings.Set(TSettingKey::Language, QStringLiteral("English"));
  AppCore().Settings.Set(TSettingKey::DefaultSiteID, 16);
  auto wizard = StartWizard();
  EXPECT_TRUE(wizard->PrefsExisted());
  // The live language is chosen as if clicked.
  EXPECT_TRUE(LanguageRadio(*wizard, QStringLiteral("English"))->isChecked());
  EXPECT_TRUE(NextEnabled(*wizard));
  // The English title is compared as a literal, so the shipped caption text itself is checked
  // here.
  EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Quarn Setup"));

  // Next goes to the welcome page, yet the fields on later pages already hold values read from
  // prefs.
  wizard->next();
  EXPECT_EQ(wizard->EBayUserNameEdit->text(), QStringLiteral("bob"));
  EXPECT_EQ(wizard->SiteSelector->SiteID(), 16);
  EXPECT_TRUE(wizard->UseProxyCheck->isChecked());
  // Both panels show, because UseProxy and RequireAuth are 1 in the file.
  EXPECT_FALSE(wizard->ProxyPanel->isHidden());
  EXPECT_FALSE(wizard->AuthPanel->isHidden());
  EXPECT_EQ(wizard->ProxyNameEdit->text(), QStringLiteral("px.local"));
  EXPECT_EQ(wizard->ProxyPortEdit->text(), QStringLiteral("3128"));
  // Both credentials come back unscrambled, and the password field masks its text.
  EXPECT_EQ(wizard->ProxyUserEdit->text(), QStringLiteral("anna"));
  EXPECT_EQ(wizard->ProxyPassEdit->text(), QStringLiteral("geheim"));
  EXPECT_EQ(wizard->ProxyPassEdit->echoMode(), QLineEdit::Password);
  // The values 20 and 30 match the medium preset, so its radio and recommendation text are shown.
  EXPECT_TRUE(wizard->NetPCMediumRadio->isChecked());
  EXPECT_EQ(wizard->PreconfigRecommendedLabel->text(),
            Translate(QStringLiteral("WIZ_NET_PC_MEDIUM_RECOMMENDED")));
  EXPECT_EQ(wizard->UseProxyCheck->text(), QStringLiteral("Connect through a proxy server"));

  // Back, another language: every caption follows it, not only the first time.
  wizard->back();
  LanguageRadio(*wizard, QStringLiteral("Deutsch"))->click();
  wizard->next();
  EXPECT_EQ(wizard->UseProxyCheck->text(),
            QStringLiteral("Verbindung über einen Proxyserver herstellen"));
  EXPECT_EQ(wizard->PreconfigGroup->title(), QStringLiteral("Voreinstellungen"));
  EXPECT_EQ(wizard->PreconfigRecommendedLabel->text(),
            Translate(QStringLiteral("WIZ_NET_PC_MEDIUM_RECOMMENDED")));
  // The Back button caption also follows the language.
  EXPECT_EQ(wizard->buttonText(QWizard::BackButton), QStringLiteral("< Zurück"));
  // prefs.ini existed: the site stays the live one whatever the language.
  EXPECT_EQ(wizard->SiteSelector->SiteID(), 16);
}

TEST_F(SettingsDialogsTest, ConnectionPageChecksPortAndProxyName) {
  // PortMessage expects a port error, with the port reset to 1080 and the page still advancing.
  // NameMessage expects a proxy-name error that keeps the wizard on the connection page.
  const struct {
    const char* Name;
    const char* Server;
    const char* Port;
    bool PortMessage;
    bool NameMessage;
  } cases[] = {
      {"bad port: message, 1080, on", "proxy.local", "99999", true, false},
      {"empty name: message, stays", "   ", "8080", false, true},
      {"both", "", "x", true, true},
      {"fine", "proxy.local", "8080", false, false},
  };
  for (const auto& c : cases) {
    // Cleared per case, because each case builds a new wizard but shares the recorder.
    Messages.clear();
    auto wizard = StartWizard();
    WalkTo(*wizard, QStringLiteral("English"), TQuarnWizardForm::ConnectionTypePageID);
    // Ticking the proxy box shows its panel and makes the wizard check the fields.
    wizard->UseProxyCheck->click();
    EXPECT_FALSE(wizard->ProxyPanel->isHidden());
    wizard->ProxyNameEdit->setText(QLatin1String(c.Server));
    wizard->ProxyPortEdit->setText(QLatin1String(c.Port));
    // Next triggers validation of the connection page.
    wizard->next();

    // The expected order is the port message before the name message, matching the "both" case.
    std::vector<TMessage> expected;
    if (c.PortMessage)
      expected.push_back({QMessageBox::Critical, TranslateFormat(QStringLiteral("MSG_PORT_ERROR"),
                                                                 {QLatin1String(c.Port)})});
    if (c.NameMessage)
      expected.push_back(
          {QMessageBox::Critical, Translate(QStringLiteral("MSG_PROXY_EMPTY_ERROR"))});
    ASSERT_EQ(Messages.size(), expected.size()) << c.Name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(Messages[i].Icon, expected[i].Icon) << c.Name;
      EXPECT_EQ(Messages[i].Text, expected[i].Text) << c.Name;
    }
    // A bad port is replaced by 1080, not by the typed text. For example, "99999" becomes "1080",
    // yet the page still advances because the name is fine.
    EXPECT_EQ(wizard->ProxyPortEdit->text(),
              c.PortMessage ? QStringLiteral("1080") : QLatin1String(c.Port))
        << c.Name;
    EXPECT_EQ(wizard->currentId(), c.NameMessage ? TQuarnWizardForm::ConnectionTypePageID
                                                 : TQuarnWizardForm::NetworkConfigPageID)
        << c.Name;
  }
  // Without the proxy the fields are not looked at.
  Messages.clear();
  // With the proxy box left clear, even a nonsense port raises no message and Next advances.
  auto wizard = StartWizard();
  WalkTo(*wizard, QStringLiteral("English"), TQuarnWizardForm::ConnectionTypePageID);
  wizard->ProxyPortEdit->setText(QStringLiteral("nonsense"));
  wizard->next();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(wizard->currentId(), TQuarnWizardForm::NetworkConfigPageID);
}

TEST_F(SettingsDialogsTest, PresetsSlidersAndTheRecommendation) {
  auto wizard = StartWizard();
  WalkTo(*wizard, QStringLiteral("English"), TQuarnWizardForm::NetworkConfigPageID);
  // Radios in preset order, so index i matches kNetworkPresets[i]; -1 means no preset matches.
  QRadioButton* radios[] = {wizard->NetPCLowRadio, wizard->NetPCMediumRadio,
                            wizard->NetPCHighRadio};
  // Checks that the radios, the recommendation text (empty when no preset matches), both value
  // labels and both sliders all agree.
  const auto expectShown = [&](int concurent, int fresh, int preset, const char* what) {
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(radios[i]->isChecked(), i == preset) << what << " radio " << i;
    EXPECT_EQ(wizard->PreconfigRecommendedLabel->text(),
              preset < 0
                  ? QString()
                  : Translate(QLatin1String(ConfigEdit::kNetworkPresets[preset].RecommendationKey)))
        << what;
    EXPECT_EQ(wizard->MaxConcurentConnectionsLabel->text(), QString::number(concurent)) << what;
    EXPECT_EQ(wizard->MaxNewConnectionsIn5SecLabel->text(), QString::number(fresh)) << what;
    EXPECT_EQ(wizard->SetMaxConcurentConnectionsTrack->value(), concurent) << what;
    EXPECT_EQ(wizard->SetMaxNewConnectionsIn5SecTrack->value(), fresh) << what;
  };
  // A fresh wizard starts on the low preset, with 15 and 20.
  expectShown(15, 20, 0, "at first");
  wizard->ApplyNetworkLimits(20, 30);
  expectShown(20, 30, 1, "20/30");
  // The values 21 and 30 match no preset, so no radio is checked and the recommendation is blank.
  wizard->ApplyNetworkLimits(21, 30);
  expectShown(21, 30, -1, "21/30");
  // Clicking a preset radio moves both sliders to its values, here 30 and 50.
  wizard->NetPCHighRadio->click();
  expectShown(30, 50, 2, "high clicked");
  // Moving a slider applies both positions.
  wizard->SetMaxNewConnectionsIn5SecTrack->setValue(120);
  expectShown(30, 120, -1, "slider moved off");
  // After this first change the pair is 15 and 120, still no preset; the next line lands on 15 and
  // 20, which is low.
  wizard->SetMaxConcurentConnectionsTrack->setValue(15);
  wizard->SetMaxNewConnectionsIn5SecTrack->setValue(20);
  expectShown(15, 20, 0, "sliders onto low");
  // Slider ranges: at most 100 concurrent and 5 to 200 new connections. The settings dialog's spin
  // boxes use the same ranges.
  EXPECT_EQ(wizard->SetMaxConcurentConnectionsTrack->maximum(), 100);
  EXPECT_EQ(wizard->SetMaxNewConnectionsIn5SecTrack->maximum(), 200);
  EXPECT_EQ(wizard->SetMaxNewConnectionsIn5SecTrack->minimum(), 5);

  // The link names a text holding the address.
  EXPECT_TRUE(
      wizard->NetworkMoreInfoLink->text().contains(Translate(QStringLiteral("WIZ_NET_MORE_INFO"))));
  // The link's target is the translation key itself. The wizard resolves it and calls OpenUrl with
  // the result.
  Q_EMIT wizard->NetworkMoreInfoLink->linkActivated(QStringLiteral("WIZ_NET_MORE_INFO_URL"));
  // It leads to the manual's part on the network, in the shipped data.
  ASSERT_EQ(Opened.size(), 1);
  // DataFolder is joined directly to "help/…", so it must end with a separator.
  QUrl manual =
      QUrl::fromLocalFile(AppCore().Folders.DataFolder + QStringLiteral("help/Quarn_en.html"));
  manual.setFragment(QStringLiteral("network"));
  EXPECT_EQ(Opened[0], manual);
}

TEST_F(SettingsDialogsTest, FinishWritesPrefsAndTheLiveSettingsCancelWritesNothing) {
  // Extra keys in prefs must survive a Finish, proving the wizard rewrites only its own keys.
  WritePrefs("[Application]\r\nLanguage=English\r\nWidth=900\r\n[ItemList]\r\nSequenceSize=7\r\n");
  AppCore().Settings.Set(TSettingKey::Language, QStringLiteral("English"));
  {
    // The scope destroys this wizard before a second one is started.
    auto wizard = StartWizard();
    WalkTo(*wizard, QStringLiteral("English"), TQuarnWizardForm::UserNamePageID);
    wizard->reject();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    // Cancel on the last page leaves no Connection section in the file.
    EXPECT_FALSE(TIniFile(PrefsFile()).SectionExists(QStringLiteral("Connection")));
  }

  auto wizard = StartWizard();
  // A language other than the stored one: the wizard does not write it.
  LanguageRadio(*wizard, QStringLiteral("Deutsch"))->click();
  // Two Nexts reach the site page. The site set there becomes live at once.
  wizard->next();
  wizard->next();
  wizard->SiteSelector->SetSiteID(3);
  EXPECT_EQ(AppCore().Settings.Config().DefaultSiteID, 3);
  wizard->next();
  wizard->UseProxyCheck->click();
  wizard->ProxyNameEdit->setText(QStringLiteral("proxy.local"));
  wizard->ProxyPortEdit->setText(QStringLiteral("8080"));
  wizard->ProxyAuthCheck->click();
  EXPECT_FALSE(wizard->AuthPanel->isHidden());
  wizard->ProxyUserEdit->setText(QStringLiteral("jörg"));
  wizard->ProxyPassEdit->setText(QStringLiteral("pw"));
  // The network page comes next, and the high preset gives 30 and 50.
  wizard->next();
  wizard->NetPCHighRadio->click();
  wizard->next();
  ASSERT_EQ(wizard->currentId(), TQuarnWizardForm::UserNamePageID);
  wizard->EBayUserNameEdit->setText(QStringLiteral("käufer"));
  // Finish writes prefs and leaves the live settings holding the same values.
  wizard->button(QWizard::FinishButton)->click();
  EXPECT_EQ(wizard->result(), QDialog::Accepted);
  EXPECT_TRUE(Messages.empty());

  const TIniFile ini(PrefsFile());
  const QString app = QStringLiteral("Application");
  const QString con = QStringLiteral("Connection");
  const QString net = QStringLiteral("Network");
  EXPECT_EQ(ini.ReadString(app, QStringLiteral("Language"), {}), QStringLiteral("English"));
  EXPECT_EQ(ini.ReadInteger(app, QStringLiteral("Width"), 0), 900);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ItemList"), QStringLiteral("SequenceSize"), 0), 7);
  EXPECT_EQ(ini.ReadInteger(app, QStringLiteral("DefaultSiteID"), -1), 3);
  EXPECT_EQ(ini.ReadString(app, QStringLiteral("EBayUserName"), {}), QStringLiteral("käufer"));
  EXPECT_TRUE(ini.ReadBool(con, QStringLiteral("UseProxy"), false));
  EXPECT_TRUE(ini.ReadBool(con, QStringLiteral("RequireAuth"), false));
  EXPECT_EQ(ini.ReadString(con, QStringLiteral("ProxyServer"), {}), QStringLiteral("proxy.local"));
  EXPECT_EQ(ini.ReadInteger(con, QStringLiteral("ProxyPort"), 0), 8080);
  // Only the scrambled form is on disk. Unscrambling with the same key name gives back the name
  // typed in.
  EXPECT_EQ(UnscrambleSetting(ini.ReadString(con, QStringLiteral("ProxyUser"), {}),
                              QStringLiteral("ProxyUser")),
            QStringLiteral("jörg"));
  // The password is not stored as plain text.
  EXPECT_NE(ini.ReadString(con, QStringLiteral("ProxyPassword"), {}), QStringLiteral("pw"));
  EXPECT_EQ(ini.ReadInteger(net, QStringLiteral("MaxConcurentConnections"), 0), 30);
  EXPECT_EQ(ini.ReadInteger(net, QStringLiteral("MaxNewConnectionsIn5Sec"), 0), 50);

  // A run that goes on uses the values without reading the file again.
  EXPECT_EQ(AppCore().Settings.Config().EBayUserName, QStringLiteral("käufer"));
  EXPECT_EQ(AppCore().Settings.Config().DefaultSiteID, 3);
  EXPECT_EQ(AppCore().Settings.Config().Language, QStringLiteral("Deutsch"));
  EXPECT_TRUE(AppCore().Settings.Network().UseProxy);
  EXPECT_EQ(AppCore().Settings.Network().ProxyPort, 8080);
  EXPECT_EQ(AppCore().Settings.Network().ProxyPassword, QStringLiteral("pw"));
  EXPECT_EQ(AppCore().Settings.Network().MaxNewConnectionsIn5Sec, 50);
}

TEST_F(SettingsDialogsTest, WizardPagesScreenshots) {
  // Indexed by page id, so the ids must run from 0 for language to 5 for user, in this order.
  const char* const names[] = {"language", "welcome", "site", "connection", "network", "user"};
  for (const char* language : {"Deutsch", "English"}) {
    // Clearing the table makes each language load fresh.
    LanguageTable().Clear();
    auto wizard = StartWizard();
    SaveScreenshot(wizard.get(), QStringLiteral("wizard-0-language.png"));
    LanguageRadio(*wizard, QLatin1String(language))->click();
    // Each Next must land on exactly the next id, checking that the pages follow this sequence.
    for (int page = TQuarnWizardForm::WelcomePageID; page <= TQuarnWizardForm::UserNamePageID;
         ++page) {
      wizard->next();
      ASSERT_EQ(wizard->currentId(), page);
      // Ticking the proxy and auth boxes puts their panels in the shot. A name is filled in
      // because an empty one would keep Next on this page.
      if (page == TQuarnWizardForm::ConnectionTypePageID) {
        wizard->UseProxyCheck->click();
        wizard->ProxyAuthCheck->click();
        wizard->ProxyNameEdit->setText(QStringLiteral("proxy.local"));
      }
      // Lets pending layout finish before grabbing and measuring.
      QApplication::processEvents();
      SaveScreenshot(wizard.get(), QStringLiteral("wizard-%1-%2-%3.png")
                                       .arg(page)
                                       .arg(QLatin1String(names[page]), QLatin1String(language)));
      // Every text fits: a label needs no more room than it was given.
      for (QLabel* label : wizard->currentPage()->findChildren<QLabel*>()) {
        // Hidden labels and word-wrapping labels are skipped, since wrapping ones trade width for
        // height.
        if (!label->isVisibleTo(wizard.get()) || label->wordWrap()) continue;
        EXPECT_LE(label->sizeHint().width(), label->width())
            << language << " page " << page << ": " << qPrintable(label->text());
      }
    }
  }
}

// --- the settings dialog ---

class ConfigFormTest : public SettingsDialogsTest {
 protected:
  // The dialog edits this fixture's own Settings and scheduler, not the global core's, so the
  // scheduler's response to applied changes can be read back.
  void SetUp() override {
    SettingsDialogsTest::SetUp();
    // Loading English makes captions and Translate results English for the whole test.
    LoadLanguage(QStringLiteral("English"));
    // The record the dialog edits; its language differs from the one shown,
    // so choosing "English" is a change.
    Settings.SetConfig(AppCore().Settings.Config());
    // These values give the dialog a known starting point, different from what EditEverything
    // types in.
    Settings.Set(TSettingKey::Language, QStringLiteral("Deutsch"));
    Settings.Set(TSettingKey::MaxConcurentConnections, 30);
    Settings.Set(TSettingKey::MaxNewConnectionsIn5Sec, 50);
    Settings.SetUserAgent(QStringLiteral("agent"));
    Settings.Set(TSettingKey::ProxyServer, QStringLiteral("old.proxy"));
    Settings.Set(TSettingKey::ProxyPort, 3128);
    // The scheduler follows the settings, as the program's does.
    NetworkSettings::Follow(Settings, Scheduler);
  }
  // The Lang.ini copy supplies the language list; the shipped file yields two entries, Deutsch
  // first.
  std::unique_ptr<TQuarnConfigForm> OpenForm() {
    auto form = std::make_unique<TQuarnConfigForm>(Settings,
                                                   Folder.File(QStringLiteral("common/Lang.ini")));
    form->ShowMessage = [this](QMessageBox::Icon icon, const QString& text) {
      Messages.push_back({icon, text});
    };
    form->show();
    return form;
  }
  // Reads what the scheduler holds now, so tests can compare before and after snapshots.
  TNetworkSettings SchedulerSettings() const { return NetworkSettings::Read(Scheduler); }
  // Changes many inputs, each away from what it shows.
  static void EditEverything(TQuarnConfigForm& form) {
    form.EBayUserNameInput->setText(QStringLiteral("neu"));
    form.SequenceSizeInput->setValue(12);
    form.MaxConcurentConnectionsInput->setValue(40);
    form.MaxNewConnectionsIn5SecInput->setValue(60);
    form.AlarmMinutesInput->setValue(9);
    form.AlarmSoundActivate->setChecked(false);
    form.ProxyUseCheck->setChecked(true);
    form.ProxyNameInput->setText(QStringLiteral("new.proxy"));
    form.ProxyPortInput->setText(QStringLiteral("8080"));
    form.ILMBoldLineCheck->setChecked(true);
    form.GalleryThumbsBorderSizeInput->setValue(4);
    form.BewertungMaxItemsInput->setValue(5000);
    form.BrowserCascadeCheck->setChecked(true);
  }

  TSettings Settings;
  // The scheduler is created with 0 and then follows Settings through SetUp.
  THTTPThreadManager Scheduler{0};
};

TEST_F(ConfigFormTest, OpensWithTheLiveValues) {
  // Setting English makes the combo's current entry differ from its first entry, Deutsch.
  Settings.Set(TSettingKey::Language, QStringLiteral("English"));
  Settings.Set(TSettingKey::EBayUserName, QStringLiteral("bob"));
  Settings.Set(TSettingKey::SequenceSize, 7);
  Settings.Set(TSettingKey::UseWordWrap, true);
  Settings.Set(TSettingKey::BewertungMaxItems, 2000);
  Settings.Set(TSettingKey::ProxyPassword, QStringLiteral("pw"));
  auto form = OpenForm();
  EXPECT_EQ(form->windowTitle(), Translate(QStringLiteral("QUARN_CONFIG_TITLE")));
  EXPECT_EQ(form->EBayUserNameInput->text(), QStringLiteral("bob"));
  EXPECT_EQ(form->LanguageCombo->count(), 2);
  EXPECT_EQ(form->LanguageCombo->itemText(0), QStringLiteral("Deutsch"));
  EXPECT_EQ(form->LanguageCombo->currentText(), QStringLiteral("English"));
  EXPECT_EQ(form->SequenceSizeInput->value(), 7);
  EXPECT_EQ(form->MaxConcurentConnectionsInput->value(), 30);
  EXPECT_EQ(form->MaxNewConnectionsIn5SecInput->value(), 50);
  EXPECT_EQ(form->ProxyNameInput->text(), QStringLiteral("old.proxy"));
  EXPECT_EQ(form->ProxyPortInput->text(), QStringLiteral("3128"));
  EXPECT_EQ(form->ProxyPasswordInput->text(), QStringLiteral("pw"));
  EXPECT_EQ(form->ProxyPasswordInput->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form->ILMUseWordWrapCheck->isChecked());
  EXPECT_EQ(form->BewertungMaxItemsInput->value(), 2000);
  EXPECT_EQ(form->BewertungMaxItemsInput->singleStep(), 100);
  EXPECT_EQ(form->AlarmSoundFileInput->text(), Settings.Config().AlarmWaveFile);
  EXPECT_EQ(form->BrowserCascadeCheck->text(),
            Translate(QStringLiteral("BROWSER_CASCADE_CAPTION")));
  EXPECT_EQ(form->OKButton->text(), Translate(QStringLiteral("OK")));
  // The dialog opens scrolled to the top.
  EXPECT_EQ(form->ScrollBox->verticalScrollBar()->value(), 0);
  // Everything but the buttons scrolls.
  EXPECT_TRUE(form->ScrollBox->widget()->isAncestorOf(form->BrowserCascadeCheck));
  // Both the first and the last input sit inside the scroll area's widget, so only the buttons
  // stay fixed.
  EXPECT_TRUE(form->ScrollBox->widget()->isAncestorOf(form->EBayUserNameInput));
  // Opening applies nothing.
  EXPECT_EQ(Settings.Config().EBayUserName, QStringLiteral("bob"));

  // The limits come from one table.
  const struct {
    QSpinBox* Input;
    int Min;
    int Max;
  } limits[] = {
      {form->SequenceSizeInput, 1, 50},
      {form->MaxConcurentConnectionsInput, 5, 100},
      {form->MaxNewConnectionsIn5SecInput, 5, 200},  // as far as the wizard goes
      {form->AlarmMinutesInput, 1, 10},
      {form->GalleryThumbsBorderSizeInput, 1, 8},
      {form->BewertungMaxItemsInput, 1000, 50000},
  };
  for (const auto& l : limits) {
    EXPECT_EQ(l.Input->minimum(), l.Min) << qPrintable(l.Input->objectName());
    EXPECT_EQ(l.Input->maximum(), l.Max) << qPrintable(l.Input->objectName());
  }
  SaveScreenshot(form.get(), QStringLiteral("settings-dialog-English.png"));
  // Scrolls to the end for a second shot of the lower inputs.
  form->ScrollBox->verticalScrollBar()->setValue(form->ScrollBox->verticalScrollBar()->maximum());
  SaveScreenshot(form.get(), QStringLiteral("settings-dialog-English-end.png"));
}

TEST_F(ConfigFormTest, CancelChangesNothingOKAppliesEverything) {
  // Snapshots taken before any dialog exists, to prove Cancel changes nothing at all.
  const TConfigTable configBefore = Settings.Config();
  const TNetworkSettings schedulerBefore = SchedulerSettings();
  {
    auto form = OpenForm();
    EditEverything(*form);
    form->CancelButton->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
  // Whole-record comparisons, so any field touched by Cancel fails here.
  EXPECT_EQ(Settings.Config(), configBefore);
  EXPECT_EQ(SchedulerSettings(), schedulerBefore);

  auto form = OpenForm();
  EditEverything(*form);
  // The file chooser hook is replaced, so no dialog opens; the path it returns becomes
  // AlarmWaveFile.
  form->ChooseSoundFile = [](const QString&) { return QStringLiteral("/sounds/bell.wav"); };
  form->ChooseAlarmSoundFileButton->click();
  // OK applies the settings, closes the dialog and shows no message.
  form->OKButton->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Settings.Config().EBayUserName, QStringLiteral("neu"));
  EXPECT_EQ(Settings.Config().SequenceSize, 12);
  EXPECT_EQ(Settings.Config().AlarmMinutes, 9);
  EXPECT_FALSE(Settings.Config().AlarmSound);
  EXPECT_EQ(Settings.Config().AlarmWaveFile, QStringLiteral("/sounds/bell.wav"));
  EXPECT_TRUE(Settings.Config().BoldLine);
  EXPECT_EQ(Settings.Config().ThumbsBorderSize, 4);
  EXPECT_EQ(Settings.Config().BewertungMaxItems, 5000);
  EXPECT_TRUE(Settings.Config().BrowserCascade);
  EXPECT_EQ(Scheduler.MaxConcurentConnections(), 40);
  EXPECT_EQ(Scheduler.MaxNewConnectionsIn5Sec(), 60);
  EXPECT_TRUE(Scheduler.NetAccessConfig().UseProxy);
  EXPECT_EQ(Scheduler.NetAccessConfig().ProxyServer, QStringLiteral("new.proxy"));
  EXPECT_EQ(Scheduler.NetAccessConfig().ProxyPort, 8080);
  // The user agent was not edited, yet the scheduler holds it, so it receives the whole network
  // record.
  EXPECT_EQ(Scheduler.NetAccessConfig().UserAgent, QStringLiteral("agent"));
  EXPECT_TRUE(form->ApplyResult().ThumbsBorderChanged);
  // Raising the limit from 50 to 60 sets this flag.
  EXPECT_TRUE(form->ApplyResult().NewConnectionsRaised);
  // The program writes the settings at close, not the dialog.
  EXPECT_FALSE(QFile::exists(PrefsFile()));
}

TEST_F(ConfigFormTest, RestartIsAnnouncedOnce) {
  const struct {
    const char* Name;
    bool Language;
    bool WordWrap;
    int Messages;
  } cases[] = {
      {"language", true, false, 1},
      {"word wrap", false, true, 1},
      {"both", true, true, 1},
      {"neither", false, false, 0},
  };
  for (const auto& c : cases) {
    Messages.clear();
    // Reset for every case, since an earlier case's OK already applied its change to Settings.
    Settings.Set(TSettingKey::Language, QStringLiteral("Deutsch"));
    Settings.Set(TSettingKey::UseWordWrap, false);
    auto form = OpenForm();
    // Either change, or both together, yields a single restart message.
    if (c.Language) form->LanguageCombo->setCurrentText(QStringLiteral("English"));
    if (c.WordWrap) form->ILMUseWordWrapCheck->setChecked(true);
    form->OKButton->click();
    ASSERT_EQ(int(Messages.size()), c.Messages) << c.Name;
    if (c.Messages) {
      EXPECT_EQ(Messages[0].Icon, QMessageBox::Information) << c.Name;
      EXPECT_EQ(Messages[0].Text, Translate(QStringLiteral("MSG_CFG_CHANGE_NEED_RESTART")));
    }
    // The flag and the message go together.
    EXPECT_EQ(form->ApplyResult().RestartNeeded, c.Messages == 1) << c.Name;
    EXPECT_FALSE(form->ApplyResult().ThumbsBorderChanged) << c.Name;
    EXPECT_EQ(Settings.Config().Language,
              c.Language ? QStringLiteral("English") : QStringLiteral("Deutsch"))
        << c.Name;
  }
}

TEST_F(ConfigFormTest, ABadPortAppliesNothingAndKeepsTheDialogOpen) {
  const TConfigTable configBefore = Settings.Config();
  const TNetworkSettings schedulerBefore = SchedulerSettings();
  auto form = OpenForm();
  EditEverything(*form);
  // The language is changed as well, so once the port is corrected the restart message must
  // appear.
  form->LanguageCombo->setCurrentText(QStringLiteral("English"));
  // "80 80" is no valid port. The message names the Port caption and the range 1 to 65535.
  form->ProxyPortInput->setText(QStringLiteral("80 80"));
  form->OKButton->click();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
  EXPECT_EQ(Messages[0].Text, TranslateFormat(QStringLiteral("MSG_CFG_VALUE_RANGE"),
                                              {Translate(QStringLiteral("PORT")), 1, 65535}));
  EXPECT_EQ(Settings.Config(), configBefore);
  EXPECT_EQ(SchedulerSettings(), schedulerBefore);
  EXPECT_TRUE(form->isVisible());
  // The dialog stays open, its result still the 0 it had on opening.
  EXPECT_EQ(form->result(), 0);

  // Corrected, it goes through.
  Messages.clear();
  form->ProxyPortInput->setText(QStringLiteral("8080"));
  form->OKButton->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Scheduler.NetAccessConfig().ProxyPort, 8080);
  EXPECT_EQ(Settings.Config().EBayUserName, QStringLiteral("neu"));
  // Only the restart message, since the first click's warning was cleared.
  ASSERT_EQ(Messages.size(), 1u);  // the language changed: restart
  EXPECT_EQ(Messages[0].Icon, QMessageBox::Information);
}

TEST_F(ConfigFormTest, SettingsDialogScreenshotInGerman) {
  // German captions, together with a German live setting, so the combo and the texts agree.
  LoadLanguage(QStringLiteral("Deutsch"));
  Settings.Set(TSettingKey::Language, QStringLiteral("Deutsch"));
  auto form = OpenForm();
  SaveScreenshot(form.get(), QStringLiteral("settings-dialog-Deutsch.png"));
  // findChildren walks the whole tree, so labels scrolled out of view are checked too.
  for (QLabel* label : form->findChildren<QLabel*>())
    EXPECT_FALSE(label->text().startsWith(QLatin1Char('#'))) << qPrintable(label->text());
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
    EXPECT_FALSE(button->text().startsWith(QLatin1Char('#'))) << qPrintable(button->text());
}

}  // namespace
