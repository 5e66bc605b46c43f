// Test entry for widget tests, on the offscreen platform unless a display is
// chosen explicitly.
#include <gtest/gtest.h>

#include "gui/app/QuarnApplication.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Test machines (containers) often cannot give Chromium its sandbox.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  TQuarnApplication::PrepareWebEngine();
  TQuarnApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
