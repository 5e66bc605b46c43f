/*
 * Numbers seven close-down steps and fills two of them itself; other code adds its actions through
 * AddAction. Step 1 runs every registered cache-folder writer in registration order, then deletes
 * the cache folder. Step 3 writes the live settings into the prefs file and keeps any save error.
 * Writers live in one function-local static list that all instances share. Run does nothing after
 * an aborted start-up and otherwise returns whether the prefs file was saved.
 */
#include "core/app/CloseDownSequence.h"

#include <vector>

#include "core/app/AppCore.h"
#include "core/app/IniFile.h"
#include "core/app/QuarnLib.h"

namespace {

std::vector<std::function<void()>>& CacheFolderWriters() {
  static std::vector<std::function<void()>> writers;
  return writers;
}

}  // namespace

void TCloseDownSequence::AddCacheFolderWriter(std::function<void()> stop) {
  CacheFolderWriters().push_back(std::move(stop));
}

TCloseDownSequence::TCloseDownSequence() {
  for (int step = 1; step <= 7; ++step)
    FSequence.AddStep(step);
  TAppCore& core = AppCore();
  FSequence.AddAction(1, [&core] {
    for (const auto& stop : CacheFolderWriters())
      stop();
    if (!core.Folders.CacheFolder.isEmpty()) QuarnLib::DeleteFolder(core.Folders.CacheFolder);
  });
  FSequence.AddAction(3, [this, &core] {
    // Unknown keys and sections (the undocked browser's, for one) are kept.
    TIniFile ini(core.Folders.PrefsFile);
    core.Settings.Write(ini);
    QString error;
    if (!ini.Save(&error)) FError = error;
  });
}

bool TCloseDownSequence::Run() {
  FError.clear();
  if (AppCore().StartupAborted) return false;
  FSequence.Run();
  return FError.isEmpty();
}
