#pragma once
// The real main window of a benchmark: a throw-away program folder with the
// shipped data and the default settings, and the window over quarn-sandbox
// with every question of the start-up answered "no".
#include <QFile>
#include <QString>
#include <memory>

#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "gui/app/MakerSteps.h"
#include "gui/app/QuarnMainForm.h"

inline void FillBenchFolder(TempProgramFolder& folder, bool shippedCategories) {
  const auto copy = [&](const char* from, const char* to) {
    QFile::copy(QString::fromUtf8(from), folder.File(QString::fromUtf8(to)));
  };
  copy(QUARN_BENCH_SOURCE_DIR "/data/common/Lang.ini", "common/Lang.ini");
  copy(QUARN_BENCH_SOURCE_DIR "/data/common/galleryTemplate.html", "common/galleryTemplate.html");
  copy(QUARN_BENCH_BUILD_DIR "/gfx/no_pix.gif", "gfx/no_pix.gif");
  copy(QUARN_BENCH_BUILD_DIR "/sfx/Alarm.wav", "sfx/Alarm.wav");
  if (shippedCategories)
    copy(QUARN_BENCH_BUILD_DIR "/SiteData/Categories.xml", "SiteData/Categories.xml");
  // The sections say the wizard has run; their values are left to the defaults.
  folder.Write(QStringLiteral("settings/prefs.ini"),
               "[Application]\nLanguage=English\n[Connection]\n[Network]\n");
}

inline std::unique_ptr<TQuarnMainForm> MakeBenchWindow(TempProgramFolder& folder,
                                                       const QString& sandboxAddress) {
  AppCore() = TAppCore();
  AppCore().ShoppingApiUrl = sandboxAddress + QStringLiteral("shopping?");
  AppCore().ApiBaseUrl = sandboxAddress;
  auto form = std::make_unique<TQuarnMainForm>(
      TQuarnMainForm::Options{folder.Path(), folder.TempPath(), {}});
  TMakerSteps::TDialogs& d = form->Maker().Dialogs;
  d.Information = [](const QString&) {};
  d.Error = [](const QString&) {};
  d.Question = [](const QString&, const QString&) { return false; };
  d.RunWizard = [] { return false; };
  return form;
}
