#pragma once
// What a benchmark of windows does before it makes its application object:
// the offscreen platform when there is no display, and the web engine
// without Chromium's sandbox, which benchmark machines (containers) often
// cannot give it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QtGlobal>
#include <functional>

#include "gui/app/QuarnApplication.h"

inline void PrepareGuiBenchmark() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  TQuarnApplication::PrepareWebEngine();
}

// Runs the event loop until done() holds; false after ms. The timer wakes the
// loop to look again without spinning: the web engine needs the processor.
inline bool WaitFor(const std::function<bool()>& done, int ms = 120000) {
  QDeadlineTimer deadline(ms);
  QTimer wake;
  wake.start(2);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The main of a benchmark of windows: the application object, then the
// benchmarks; before them, `first` (data made once for all).
inline int RunGuiBenchmarks(int argc, char** argv, const std::function<void()>& first = {}) {
  PrepareGuiBenchmark();
  TQuarnApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (first) first();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
