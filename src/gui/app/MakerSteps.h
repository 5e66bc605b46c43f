#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/net/MakerApi.h"

class THTTPThreadManager;
class TStartupSequence;

// The maker's server in the program's life: the log-on and what follows a
// failed one, the answer's questions, the modules and the URL schema during
// the start-up; the token refresh every minute while the program runs; the
// log-off at close. What the user is told or asked goes through Dialogs, so
// tests answer instead of a person.
class TMakerSteps : public QObject {
  Q_OBJECT
 public:
  struct TDialogs {
    std::function<void(const QString& text)> Information;
    std::function<void(const QString& text)> Error;
    std::function<bool(const QString& caption, const QString& text)> Question;
    // The first-run wizard, modal; true when the user finished it.
    std::function<bool()> RunWizard;
  };
  // The pause between the user's Yes to an update and its download.
  static constexpr int kLaunchUpdateDelayMs = 10000;

  explicit TMakerSteps(THTTPThreadManager& scheduler, QObject* parent = nullptr);
  ~TMakerSteps() override;

  TDialogs Dialogs;
  TMakerApi& Api() { return *FApi; }
  const TMakerApi& Api() const { return *FApi; }

  // Adds the steps' actions: 18 log-on, 19 its answer, 20 patterns,
  // 21 modules, 23 URL schema, 31 the token refresh timer.
  void InstallStartupActions(TStartupSequence& seq);
  // The log-on failed behind a proxy and the user changed the settings in
  // the wizard: the whole start-up is to run again.
  bool RestartRequested() const { return FRestart; }
  // Close-down: no more refreshes, then the log-off.
  void StopTokenRefresh();
  void LogOff();

  // Every minute while the program runs; it waits for the last refresh.
  QTimer TokenRefreshTimer;
  // Armed for kLaunchUpdateDelayMs when the user wants the update.
  QTimer LaunchUpdateClient;

 Q_SIGNALS:
  // The update is to be downloaded now.
  void UpdateDue();

 private:
  void LogOn();

  THTTPThreadManager& FScheduler;
  std::unique_ptr<TMakerApi> FApi;
  bool FRestart = false;
  bool FLoggedOn = false;
};
