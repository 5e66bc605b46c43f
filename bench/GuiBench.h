#pragma once
// What a benchmark of windows does before it makes its application object:
// the offscreen platform when there is no display, and the web engine
// without Chromium's sandbox, which benchmark machines (containers) often
// cannot give it.
#include <QtGlobal>

#include "gui/app/QuarnApplication.h"

inline void PrepareGuiBenchmark() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  TQuarnApplication::PrepareWebEngine();
}
