#include "core/script/ScriptModule.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/script/ScriptAdapters.h"
#include "core/script/ScriptBudget.h"

namespace {

constexpr qint64 kMaxModuleBytes = 4 * 1024 * 1024;

qint64 ResidentBytes() {
  // The second field of statm: resident pages.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? qint64(resident) * 4096 : 0;
}

QString ErrorText(const QJSValue& error) {
  QString text = error.toString();
  const int line = error.property(QStringLiteral("lineNumber")).toInt();
  if (line > 0) text += QStringLiteral(" (line %1)").arg(line);
  return text;
}

}  // namespace

// --- the budget watch ---

struct TScriptBudget::TWatch {
  std::mutex Mutex;
  int Paused = 0;
  std::chrono::steady_clock::time_point Deadline;
  std::chrono::milliseconds Budget{0};
  QString Stopped;
};

thread_local TScriptBudget::TWatch* TScriptBudget::Current = nullptr;

TScriptBudget::TPause::TPause() : FWatch(Current) {
  if (!FWatch) return;
  std::lock_guard lock(FWatch->Mutex);
  ++FWatch->Paused;
}

TScriptBudget::TPause::~TPause() {
  if (!FWatch) return;
  std::lock_guard lock(FWatch->Mutex);
  // The time the program spent for the script (a page load) does not count.
  if (--FWatch->Paused == 0) FWatch->Deadline = std::chrono::steady_clock::now() + FWatch->Budget;
}

// --- the module ---

TScriptModule::TScriptModule(QString moduleName) : FModuleName(std::move(moduleName)) {}

TScriptModule::~TScriptModule() = default;

void TScriptModule::Unload(const QString& reason) {
  FInvoke = QJSValue();
  FEngine.reset();
  FLoaded = false;
  FSourceLines = 0;
  FLoadError = reason;
}

QJSEngine& TScriptModule::Engine() {
  if (!FEngine) Reset();
  return *FEngine;
}

void TScriptModule::Reset() {
  FEngine = std::make_unique<QJSEngine>();
  ScriptAdapters::Install(*FEngine);
  // Held for the engine's life: it also keeps the engine's store of values
  // that the program holds from being given back and taken again on every call.
  FInvoke = FEngine->globalObject().property(QStringLiteral("__invoke"));
  if (OnPrepare) OnPrepare(*FEngine);
  FLoaded = false;
  FSourceLines = 0;
}

// One thread watches every running call of the process (calls nest when a
// script's page load lets another tab's script run).
class TWatchdog {
 public:
  static TWatchdog& Instance() {
    static TWatchdog* watchdog = new TWatchdog;  // lives as long as the process
    return *watchdog;
  }
  struct TEntry {
    TScriptBudget::TWatch* Watch;
    QJSEngine* Engine;
    qint64 StartBytes;
    qint64 MemoryBudget;
  };
  void Add(const TEntry& entry) {
    std::lock_guard lock(FMutex);
    FEntries.push_back(entry);
    if (FSleeping) FChanged.notify_all();
  }
  void Remove(TScriptBudget::TWatch* watch) {
    std::lock_guard lock(FMutex);
    std::erase_if(FEntries, [&](const TEntry& e) { return e.Watch == watch; });
  }

 private:
  TWatchdog() {
    std::thread([this] { Run(); }).detach();
  }
  void Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
      // A call that starts wakes the thread; it looks at the calls only every
      // 10 ms, so a short call costs no more than adding and removing itself.
      if (FEntries.empty()) {
        // Calls tend to come in bursts: the thread lingers a moment before it
        // sleeps until the next call wakes it.
        if (!FChanged.wait_for(lock, std::chrono::seconds(1), [&] { return !FEntries.empty(); })) {
          FSleeping = true;
          FChanged.wait(lock, [&] { return !FEntries.empty(); });
          FSleeping = false;
        }
      }
      FChanged.wait_for(lock, std::chrono::milliseconds(10));
      const auto now = std::chrono::steady_clock::now();
      qint64 resident = -1;
      for (TEntry& e : FEntries) {
        TScriptBudget::TWatch& w = *e.Watch;
        std::lock_guard watchLock(w.Mutex);
        if (!w.Stopped.isEmpty()) continue;
        if (w.Paused == 0 && now > w.Deadline) {
          w.Stopped = QStringLiteral("the call took longer than %1 ms").arg(w.Budget.count());
          e.Engine->setInterrupted(true);
          continue;
        }
        if (resident < 0) resident = ResidentBytes();
        // The memory at the first look is the call's start.
        if (e.StartBytes < 0) e.StartBytes = resident;
        if (resident - e.StartBytes > e.MemoryBudget) {
          w.Stopped =
              QStringLiteral("the call used more than %1 MB").arg(e.MemoryBudget / (1024 * 1024));
          e.Engine->setInterrupted(true);
        }
      }
    }
  }
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TEntry> FEntries;
  bool FSleeping = false;
};

QJSValue TScriptModule::Guarded(const std::function<QJSValue()>& f, QString* stopped) {
  TScriptBudget::TWatch watch;
  watch.Budget = std::chrono::milliseconds(BudgetMs);
  watch.Deadline = std::chrono::steady_clock::now() + watch.Budget;
  TWatchdog::Instance().Add({&watch, FEngine.get(), -1, MemoryBudget});
  TScriptBudget::TWatch* outer = TScriptBudget::Current;
  TScriptBudget::Current = &watch;
  QJSValue result = f();
  TScriptBudget::Current = outer;
  TWatchdog::Instance().Remove(&watch);
  QString reason;
  {
    std::lock_guard lock(watch.Mutex);
    reason = watch.Stopped;
  }
  if (!reason.isEmpty()) {
    FEngine->setInterrupted(false);
    FEngine->collectGarbage();
    if (stopped) *stopped = reason;
  }
  return result;
}

void TScriptModule::Load(const QString& folder) {
  Unload();
  const QString file = folder + FModuleName + QStringLiteral(".mod");
  QFile f(file);
  if (!f.exists()) {
    FLoadError = QStringLiteral("%1 does not exist").arg(file);
    return;
  }
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxModuleBytes) {
    FLoadError = QStringLiteral("%1 cannot be read").arg(file);
    return;
  }
  LoadSource(QString::fromUtf8(f.readAll()));
}

void TScriptModule::LoadSource(const QString& source) {
  Unload();
  if (source.trimmed().isEmpty()) {
    FLoadError = QStringLiteral("the module is empty");
    return;
  }
  Reset();
  QString stopped;
  // The stack trace is the only sure sign of a throw at the top level: a
  // thrown value need not be an Error.
  QStringList trace;
  const QJSValue result = Guarded(
      [&] { return FEngine->evaluate(source, FModuleName + QStringLiteral(".mod"), 1, &trace); },
      &stopped);
  if (!stopped.isEmpty() || !trace.isEmpty() || result.isError()) {
    FLoadError = stopped.isEmpty() ? ErrorText(result) : stopped;
    qWarning("Module %s is ignored: %s", qPrintable(FModuleName), qPrintable(FLoadError));
    Unload(FLoadError);
    return;
  }
  const QJSValue unit = FEngine->globalObject().property(QStringLiteral("unit"));
  if (!unit.isString() || unit.toString() != FModuleName) {
    FLoadError = QStringLiteral("its unit is \"%1\", not \"%2\"").arg(unit.toString(), FModuleName);
    qWarning("Module %s is ignored: %s", qPrintable(FModuleName), qPrintable(FLoadError));
    Unload(FLoadError);
    return;
  }
  FLoaded = true;
  FSourceLines =
      int(source.count(QLatin1Char('\n'))) + (source.endsWith(QLatin1Char('\n')) ? 0 : 1);
  if (!Has(QStringLiteral("main"))) return;
  try {
    Call(QStringLiteral("main"));
  } catch (const EScriptError& e) {
    // The module's other functions still serve.
    FLoadError = e.Message();
    qWarning("Module %s: main failed: %s", qPrintable(FModuleName), qPrintable(FLoadError));
  }
}

bool TScriptModule::Has(const QString& function) const {
  return FLoaded && FEngine && FEngine->globalObject().property(function).isCallable();
}

QJSValue TScriptModule::Call(const QString& function, const QVariantList& arguments) {
  if (!Has(function))
    throw EScriptError(QStringLiteral("%1 has no function %2").arg(FModuleName, function));
  QJSValue callee = FEngine->globalObject().property(function);
  QJSValue args = FEngine->newArray(quint32(arguments.size()));
  for (qsizetype i = 0; i < arguments.size(); ++i)
    args.setProperty(quint32(i), FEngine->toScriptValue(arguments[i]));
  // Through a small trampoline that catches whatever the function throws:
  // a thrown value need not be an Error.
  QString stopped;
  const QJSValue outcome = Guarded([&] { return FInvoke.call({callee, args}); }, &stopped);
  if (!stopped.isEmpty()) {
    if (FEngine->hasError()) FEngine->catchError();
    throw EScriptError(QStringLiteral("%1.%2: %3").arg(FModuleName, function, stopped));
  }
  if (FEngine->hasError()) FEngine->catchError();
  if (outcome.isError())
    throw EScriptError(QStringLiteral("%1.%2: %3").arg(FModuleName, function, ErrorText(outcome)));
  if (!outcome.property(QStringLiteral("ok")).toBool())
    throw EScriptError(
        QStringLiteral("%1.%2: %3")
            .arg(FModuleName, function, outcome.property(QStringLiteral("error")).toString()));
  return outcome.property(QStringLiteral("value"));
}

QString TScriptModule::CallText(const QString& function, const QVariantList& arguments) {
  const QJSValue result = Call(function, arguments);
  if (result.isUndefined() || result.isNull()) return QString();
  return result.toString();
}

bool TScriptModule::CallBool(const QString& function, const QVariantList& arguments) {
  return Call(function, arguments).toBool();
}
