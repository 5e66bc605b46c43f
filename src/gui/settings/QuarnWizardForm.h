#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWizard>
#include <functional>

#include "core/app/ConfigEdit.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QToolButton;
class QWizardPage;
class TSiteSelector;
struct TAppCore;

// The first-run wizard: language, default eBay site, Internet connection,
// network performance and eBay user name. The language takes effect at once;
// the rest goes to prefs.ini and the live settings on Finish. The dialog ends
// Accepted on Finish, Rejected otherwise.
class TQuarnWizardForm : public QWizard {
  Q_OBJECT
 public:
  enum TPageID {
    LanguagePageID,
    WelcomePageID,
    DefaultSitePageID,
    ConnectionTypePageID,
    NetworkConfigPageID,
    UserNamePageID,
  };

  // core: the live settings the wizard starts from and fills on Finish; its
  // PrefsFile is the file it writes.
  explicit TQuarnWizardForm(TAppCore& core, QWidget* parent = nullptr);

  // Shows a message; replaceable, so tests answer without a modal box.
  std::function<void(QMessageBox::Icon icon, const QString& text)> ShowMessage;
  // Opens a web address (the default browser); replaceable for tests.
  std::function<void(const QUrl& url)> OpenUrl;

  // Whether prefs.ini existed when the language page was last entered.
  bool PrefsExisted() const { return FPrefsExisted; }
  // The chosen language; empty until one is chosen.
  QString ChosenLanguage() const;
  // What the pages after the language page hold now.
  ConfigEdit::TWizardValues Values() const;
  // Shows the values on the pages.
  void SetValues(const ConfigEdit::TWizardValues& values);
  // Shows limits as the presets and the sliders do: the matching preset
  // checked with its recommendation (none and no text when none matches),
  // both numbers, the sliders at the values.
  void ApplyNetworkLimits(int maxConcurentConnections, int maxNewConnectionsIn5Sec);

  // The pages and widgets, by their component names.
  QWizardPage* LanguagePage;
  QGroupBox* LanguageRadioGroup;
  QWizardPage* WelcomePage;
  QLabel* WelcomeDescriptionLabel;
  QWizardPage* DefaultSitePage;
  QToolButton* SiteSelectorButton;
  QWizardPage* ConnectionTypePage;
  QCheckBox* UseProxyCheck;
  QWidget* ProxyPanel;
  QLineEdit* ProxyNameEdit;
  QLineEdit* ProxyPortEdit;
  QCheckBox* ProxyAuthCheck;
  QWidget* AuthPanel;
  QLineEdit* ProxyUserEdit;
  QLineEdit* ProxyPassEdit;
  QWizardPage* NetworkConfigPage;
  QLabel* NetworkMoreInfoLink;
  QGroupBox* PreconfigGroup;
  QRadioButton* NetPCLowRadio;
  QRadioButton* NetPCMediumRadio;
  QRadioButton* NetPCHighRadio;
  QLabel* PreconfigRecommendedLabel;
  QSlider* SetMaxConcurentConnectionsTrack;
  QLabel* MaxConcurentConnectionsLabel;
  QSlider* SetMaxNewConnectionsIn5SecTrack;
  QLabel* MaxNewConnectionsIn5SecLabel;
  QWizardPage* UserNamePage;
  QLineEdit* EBayUserNameEdit;
  TSiteSelector* SiteSelector;

 public Q_SLOTS:
  // A click on a language: loads it and labels the wizard in it.
  void LanguageClick(const QString& language);
  void accept() override;

 protected:
  void initializePage(int id) override;
  bool validateCurrentPage() override;

 private:
  void EnterLanguagePage();
  void EnterWelcomePage();
  void TranslateWizard();
  bool CheckConnectionPage();
  void PageChanged(int id);
  // Sets a "#KEY" caption and remembers it, so the captions can be
  // translated again after another language is chosen.
  template <typename Widget>
  Widget* Captioned(Widget* widget, const char* key);
  void RestoreCaptionKeys();

  TAppCore& FCore;
  QButtonGroup* FLanguageButtons;
  QButtonGroup* FPresetButtons;
  bool FPrefsExisted = false;
  bool FApplyingLimits = false;
  QList<QPair<QPointer<QObject>, QString>> FCaptionKeys;
};
