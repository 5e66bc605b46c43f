#include "gui/app/MakerSteps.h"

#include <QMessageBox>

#include "core/app/AppCore.h"
#include "core/app/LanguageTable.h"
#include "core/app/StartupSequence.h"
#include "core/net/HTTPThreadManager.h"

TMakerSteps::TMakerSteps(THTTPThreadManager& scheduler, QObject* parent)
    : QObject(parent),
      FScheduler(scheduler),
      FApi(std::make_unique<TMakerApi>(scheduler, QString(), this)) {
  Dialogs.Information = [](const QString& text) {
    QMessageBox::information(nullptr, QStringLiteral("Quarn"), text);
  };
  Dialogs.Error = [](const QString& text) {
    QMessageBox::critical(nullptr, QStringLiteral("Quarn"), text);
  };
  Dialogs.Question = [](const QString& caption, const QString& text) {
    return QMessageBox::question(nullptr, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  TokenRefreshTimer.setInterval(TMakerApi::kTokenRefreshMs);
  TokenRefreshTimer.setSingleShot(true);
  connect(&TokenRefreshTimer, &QTimer::timeout, this, [this] { FApi->RefreshToken(); });
  LaunchUpdateClient.setInterval(kLaunchUpdateDelayMs);
  LaunchUpdateClient.setSingleShot(true);
  connect(&LaunchUpdateClient, &QTimer::timeout, this, &TMakerSteps::UpdateDue);
}

TMakerSteps::~TMakerSteps() = default;

void TMakerSteps::InstallStartupActions(TStartupSequence& seq) {
  FRestart = false;
  seq.AddAction(18, [this] { LogOn(); });
  seq.AddAction(19, [this] {
    if (FApi->ApplyLogOnAnswer()) LaunchUpdateClient.start();
    // The token is the server's from now on and is written at close.
    AppCore().Settings.Set(TSettingKey::Token, FApi->Token());
  });
  seq.AddAction(20, [this] { FApi->SupplyDefaults(); });
  seq.AddAction(21, [this] { FApi->DownloadModules(); });
  seq.AddAction(23, [this] { FApi->LoadUrlSchema(); });
  seq.AddAction(31, [this] { TokenRefreshTimer.start(); });
}

void TMakerSteps::LogOn() {
  TAppCore& core = AppCore();
  // A fresh client per run of the start-up: a run after the wizard starts
  // from the built-in server address again.
  FApi = std::make_unique<TMakerApi>(FScheduler, core.ApiBaseUrl, this);
  FApi->Identity = {core.Version.VersionString,
                    core.Version.VersionNumber(),
                    core.Settings.Config().Token,
                    core.Settings.Config().EBayUserName,
                    core.Settings.Config().DefaultSiteID,
                    core.LocalCatVersion,
                    core.ModuleUserAgent};
  FApi->ModulesFolder = core.Folders.ModulesFolder;
  FApi->ShowInformation = [this](const QString& text) {
    if (Dialogs.Information) Dialogs.Information(text);
  };
  FApi->ShowError = [this](const QString& text) {
    if (Dialogs.Error) Dialogs.Error(text);
  };
  FApi->AskYesNo = [this](const QString& caption, const QString& text) {
    return Dialogs.Question && Dialogs.Question(caption, text);
  };
  connect(FApi.get(), &TMakerApi::TokenRefreshed, this, [this] {
    if (FLoggedOn) TokenRefreshTimer.start();
  });
  FLoggedOn = FApi->LogOn();
  if (FLoggedOn) return;

  core.StartupAborted = true;
  if (!core.Settings.Network().UseProxy) {
    // No settings to change: the program ends, telling the user why (a
    // program that vanishes after its start screen leaves them guessing).
    qWarning("Quarn ends: the Quarn server at %s did not answer", qPrintable(core.ApiBaseUrl));
    if (Dialogs.Error) Dialogs.Error(Translate(QStringLiteral("MSG_NO_ICONNECT")));
    return;
  }
  const bool reconfigure =
      Dialogs.Question && Dialogs.Question(Translate(QStringLiteral("CONFIRM")),
                                           Translate(QStringLiteral("MSG_NO_ICONNECT_WITH_PROXY")));
  if (!reconfigure) {
    if (Dialogs.Error) Dialogs.Error(Translate(QStringLiteral("MSG_NO_ICONNECT")));
    return;
  }
  // The wizard writes its settings to prefs.ini; the next run reads them.
  // Ended without OK, the program ends as after a No.
  FRestart = Dialogs.RunWizard && Dialogs.RunWizard();
}

void TMakerSteps::StopTokenRefresh() {
  FLoggedOn = false;
  TokenRefreshTimer.stop();
  LaunchUpdateClient.stop();
}

void TMakerSteps::LogOff() {
  StopTokenRefresh();
  if (FApi) FApi->LogOff();
}
