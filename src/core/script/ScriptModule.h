#pragma once

#include <QJSValue>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

#include "core/scrape/ScrapeError.h"

class QJSEngine;

// An error raised inside a module's function: it ends the user action that
// called it, with this text.
class EScriptError : public EScrapeError {
  using EScrapeError::EScrapeError;
};

// One script module ("EBayCommon.mod", "AttributeWorker.mod"): an ECMAScript
// file run in an engine of its own with the program's classes and functions
// (see docs/modules.md). The file declares its unit name with
//   var unit = "EBayCommon";
// and the host calls its global functions by name. Every call runs under a
// time budget and a memory budget watched from outside the engine: a module
// that loops for ever or allocates without end is stopped with an error.
class TScriptModule {
 public:
  static constexpr int kDefaultBudgetMs = 3000;
  static constexpr qint64 kDefaultMemoryBudget = 256LL * 1024 * 1024;

  explicit TScriptModule(QString moduleName);
  ~TScriptModule();
  TScriptModule(const TScriptModule&) = delete;
  TScriptModule& operator=(const TScriptModule&) = delete;

  const QString& ModuleName() const { return FModuleName; }
  // Loads folder/<module name>.mod, checks its unit name and runs its main.
  // A missing file leaves the module empty; a faulty one (unreadable, not
  // valid ECMAScript, another unit name) is ignored, and an error in main is
  // swallowed: the module's other functions still serve. The reason is kept.
  void Load(const QString& folder);
  // The same from text, for tests and tools.
  void LoadSource(const QString& source);
  bool Loaded() const { return FLoaded; }
  // Why the last load left the module empty or why main failed ("" when not).
  const QString& LoadError() const { return FLoadError; }
  // Lines of the module's source (0 when empty).
  int SourceLines() const { return FSourceLines; }

  // Whether the module has a function of that name.
  bool Has(const QString& function) const;
  // Calls a function with the arguments; raises EScriptError for an error
  // inside it, a missing function, or a budget that ran out.
  QJSValue Call(const QString& function, const QVariantList& arguments = {});
  QString CallText(const QString& function, const QVariantList& arguments = {});
  bool CallBool(const QString& function, const QVariantList& arguments = {});

  // Budgets of each call (main included).
  int BudgetMs = kDefaultBudgetMs;
  qint64 MemoryBudget = kDefaultMemoryBudget;

  // The module's engine (a fresh one when no module is loaded).
  QJSEngine& Engine();
  // Called for every fresh engine before the module's source runs: the
  // place for globals of the module's host. Set it before Load.
  std::function<void(QJSEngine& engine)> OnPrepare;

 private:
  // Runs f under the budgets; the reason when they ran out.
  QJSValue Guarded(const std::function<QJSValue()>& f, QString* stopped);
  void Reset();
  void Unload(const QString& reason = QString());

  QString FModuleName;
  std::unique_ptr<QJSEngine> FEngine;
  QJSValue FInvoke;
  bool FLoaded = false;
  QString FLoadError;
  int FSourceLines = 0;
};
