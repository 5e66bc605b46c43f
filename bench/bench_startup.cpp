// Starting the program as the user sees it, against quarn-sandbox.
//
// BM_StartToFirstPaintVsMinimalWindow: this program started again as a child
// that makes the real main window (start-up sequence, log-on at the maker's
// server, saved tabs) and ends at its first paint, against a child that opens
// one plain Qt Widgets window. Wall time from the start of the child until it
// has painted, and its peak resident memory (VmHWM):
//   ours_ms, floor_ms, ratio (goal: at most 2), ours_peak_mib, floor_peak_mib
//
// BM_RestoreSavedTabs: start (to the first paint) and close of the real main
// window with 1, 30 and 300 saved search tabs; the cost of a tab is the time
// above that of one tab, divided by the tabs above one:
//   per_tab_ms_30, per_tab_ms_300, ratio = per_tab_ms_300 / per_tab_ms_30 (goal: at most 1.3)
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "GuiBench.h"
#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchActionList.h"
#include "gui/app/MakerSteps.h"
#include "gui/app/QuarnApplication.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/search/EBayFrame.h"
#include "sandbox/SandboxProcess.h"

extern char** environ;

namespace {

SandboxProcess& Sandbox() {
  static SandboxProcess sandbox(SandboxProcess::FrozenArgs());
  return sandbox;
}

// The peak resident memory of this process in KiB.
long PeakKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Tells when a widget has been painted for the first time.
class TFirstPaint : public QObject {
 public:
  explicit TFirstPaint(QWidget* w) { w->installEventFilter(this); }
  bool Painted = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) Painted = true;
    return QObject::eventFilter(o, e);
  }
};

// Starts the window and waits for its first paint; false when it failed.
bool StartAndPaint(TQuarnMainForm& form) {
  TFirstPaint paint(&form);
  if (!form.RunStartup()) return false;
  form.resize(1200, 800);
  form.show();
  return WaitFor([&] { return paint.Painted; }, 60000);
}

// --- the children ---

int RunChild(const std::string& kind, const QString& address, int argc, char** argv) {
  if (kind == "minimal") {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    TFirstPaint paint(&window);
    window.show();
    if (!WaitFor([&] { return paint.Painted; }, 60000)) return 1;
    std::printf("painted %ld\n", PeakKiB());
    std::fflush(stdout);
    return 0;
  }
  PrepareGuiBenchmark();
  TQuarnApplication app(argc, argv);
  TempProgramFolder folder;
  FillBenchFolder(folder, false);
  auto form = MakeBenchWindow(folder, address);
  if (!StartAndPaint(*form)) return 1;
  std::printf("painted %ld\n", PeakKiB());
  std::fflush(stdout);
  // The user sees the window; closing is not timed here.
  std::_Exit(0);
}

// Runs this program as a child; the seconds until it said it painted, and its peak memory.
double TimeChild(const char* self, const std::string& kind, long* peakKiB) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string childArg = "--child=" + kind;
  std::string addressArg = "--address=" + Sandbox().Address();
  char* argv[] = {const_cast<char*>(self), childArg.data(), addressArg.data(), nullptr};
  QElapsedTimer timer;
  timer.start();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  std::string text;
  char buffer[256];
  ssize_t n;
  while (text.find('\n') == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, size_t(n));
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (text.rfind("painted ", 0) != 0) return -1;
  *peakKiB = std::stol(text.substr(8));
  return seconds;
}

const char* gSelf = nullptr;

void BM_StartToFirstPaintVsMinimalWindow(benchmark::State& state) {
  if (!Sandbox().Running()) {
    state.SkipWithError("quarn-sandbox did not start");
    return;
  }
  double ours = 0, floor = 0;
  long oursPeak = 0, floorPeak = 0;
  for (auto _ : state) {
    const double o = TimeChild(gSelf, "quarn", &oursPeak);
    const double f = TimeChild(gSelf, "minimal", &floorPeak);
    if (o < 0 || f < 0) {
      state.SkipWithError("a child did not paint");
      return;
    }
    ours += o;
    floor += f;
    state.SetIterationTime(o);
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["floor_ms"] = floor / n * 1000;
  state.counters["ratio"] = ours / floor;
  state.counters["ours_peak_mib"] = double(oursPeak) / 1024;
  state.counters["floor_peak_mib"] = double(floorPeak) / 1024;
}
BENCHMARK(BM_StartToFirstPaintVsMinimalWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// --- saved tabs ---

// A keyword search as a saved tab holds it, from a real search.
std::unique_ptr<TSearchAction> OneSearch(const QString& address) {
  TempProgramFolder folder;
  FillBenchFolder(folder, false);
  auto form = MakeBenchWindow(folder, address);
  if (!StartAndPaint(*form)) return nullptr;
  TEBayFrame* tab = form->CurrentSearchTab();
  tab->STDQueryEdit->setEditText(QStringLiteral("auto"));
  tab->SearchButtonClick(Qt::NoModifier);
  if (!WaitFor([&] { return !tab->Busy() && tab->CurrentAction(); })) return nullptr;
  auto action = tab->CurrentAction()->Clone();
  form.reset();
  return action;
}

// Start to first paint and close with `tabs` saved tabs, in seconds.
double StartAndCloseWithTabs(const TSearchAction& search, int tabs, const QString& address) {
  TempProgramFolder folder;
  FillBenchFolder(folder, false);
  TSearchActionList list;
  for (int i = 0; i < tabs; ++i)
    list.Add(search.Clone());
  // Where the window keeps the searches of its open tabs.
  if (!list.SaveToFile(folder.File(QStringLiteral("settings/SessionTabs.xml")))) return -1;
  QElapsedTimer timer;
  timer.start();
  auto form = MakeBenchWindow(folder, address);
  if (!StartAndPaint(*form) || form->SearchTabCount() != tabs) return -1;
  form.reset();
  return double(timer.nsecsElapsed()) / 1e9;
}

void BM_RestoreSavedTabs(benchmark::State& state) {
  if (!Sandbox().Running()) {
    state.SkipWithError("quarn-sandbox did not start");
    return;
  }
  const QString address = QString::fromStdString(Sandbox().Address());
  const std::unique_ptr<TSearchAction> search = OneSearch(address);
  if (!search) {
    state.SkipWithError("the search for the saved tabs did not finish");
    return;
  }
  double one = 0, thirty = 0, threeHundred = 0;
  for (auto _ : state) {
    const double a = StartAndCloseWithTabs(*search, 1, address);
    const double b = StartAndCloseWithTabs(*search, 30, address);
    const double c = StartAndCloseWithTabs(*search, 300, address);
    if (a < 0 || b < 0 || c < 0) {
      state.SkipWithError("the window did not start with its tabs");
      return;
    }
    one += a;
    thirty += b;
    threeHundred += c;
    state.SetIterationTime(c);
  }
  const double n = double(state.iterations());
  const double per30 = (thirty - one) / n / 29;
  const double per300 = (threeHundred - one) / n / 299;
  state.counters["one_tab_ms"] = one / n * 1000;
  state.counters["per_tab_ms_30"] = per30 * 1000;
  state.counters["per_tab_ms_300"] = per300 * 1000;
  state.counters["ratio"] = per300 / per30;
}
BENCHMARK(BM_RestoreSavedTabs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  std::string child, address;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--child=", 8) == 0) child = argv[i] + 8;
    if (std::strncmp(argv[i], "--address=", 10) == 0) address = argv[i] + 10;
  }
  if (!child.empty()) {
    // The plain window gets no more than the platform the real one gets.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    int childArgc = 1;
    return RunChild(child, QString::fromStdString(address), childArgc, argv);
  }
  gSelf = argv[0];
  return RunGuiBenchmarks(argc, argv);
}
