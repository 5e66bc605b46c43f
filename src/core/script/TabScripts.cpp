/*
 * Builds the two script modules of a tab, each in its own script engine, and forwards the tab's
 * questions to named functions in them. The constructor gives each module a prepare hook that puts
 * globals into its engine. The attribute worker's hook also exposes a hidden host object whose
 * Engine field the tab sets, read by scripts through a getter property. Take hands out a pair made
 * in advance, kept in a function-local static, and restarts a single-shot timer that builds the
 * next spare pair.
 */
#include "core/script/TabScripts.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QTimer>

#include "core/script/ScriptAdapters.h"

// What AttributeSettingsHTSQL reads through: the tab's current engine.
class TTabScripts::THost : public QObject {
  Q_OBJECT
 public:
  // Shared with the tab; while null, the script getter throws ReferenceError instead of returning
  // an object.
  std::shared_ptr<THTSQL> Engine;
  // Wraps the current engine in a fresh adapter on every read; qjsEngine(this) finds the engine
  // the host was exposed to through newQObject.
  Q_INVOKABLE QJSValue AttributeSettings() {
    if (!Engine) return QJSValue(QJSValue::NullValue);
    return qjsEngine(this)->newQObject(new ScriptAdapters::THTSQLObject(Engine));
  }
  // Called whatever value the script assigns, so any assignment releases the engine and later
  // reads throw.
  Q_INVOKABLE void FreeAttributeSettings() { Engine.reset(); }
};

namespace {

// The module's view of its host; AttributeSettingsHTSQL only for the
// attribute worker.
const char* const kQuarnGlobals = R"js(
var Quarn = Object.freeze({ ServerURL: __quarnServer, Version: __quarnVersion });
)js";
// defineProperty without configurable leaves the property non-configurable, so module code cannot
// redefine it; only the getter and setter reach the host.
const char* const kAttributeSettings = R"js(
Object.defineProperty(this, 'AttributeSettingsHTSQL', {
  get: function () {
    var engine = __tab.AttributeSettings();
    if (engine === null) throw new ReferenceError('AttributeSettingsHTSQL is not defined');
    return engine;
  },
  set: function (value) { __tab.FreeAttributeSettings(); }
});
)js";

}  // namespace

namespace {

// One pair made in advance, the settings it was made for, and the timer that makes it.
struct TSpare {
  TTabScripts::TSettings Settings;
  std::unique_ptr<TTabScripts> Scripts;
  QTimer* Timer = nullptr;
};

TSpare& Spare() {
  static TSpare spare;
  return spare;
}

}  // namespace

// Settings are compared field by field with the defaulted ==, so a different folder, server or
// version text gives a new pair rather than the spare.
std::unique_ptr<TTabScripts> TTabScripts::Take(const TSettings& settings) {
  TSpare& spare = Spare();
  std::unique_ptr<TTabScripts> scripts;
  if (spare.Scripts && spare.Settings == settings)
    scripts = std::move(spare.Scripts);
  else
    scripts = std::make_unique<TTabScripts>(settings);
  // In the mismatch branch the stale spare is still here; dropping it means a spare is never
  // handed out for other settings.
  spare.Scripts.reset();
  // With no folder there is nothing to load, so no spare is prepared; the timer also needs the
  // application object as its parent.
  if (settings.ModulesFolder.isEmpty() || !QCoreApplication::instance()) return scripts;
  // The timer and the post routine are made once per process.
  if (!spare.Timer) {
    spare.Timer = new QTimer(QCoreApplication::instance());
    spare.Timer->setSingleShot(true);
    // Uses the settings stored at firing time, so the latest Take's settings win; an existing
    // spare is kept.
    QObject::connect(spare.Timer, &QTimer::timeout, [] {
      TSpare& s = Spare();
      if (!s.Scripts) s.Scripts = std::make_unique<TTabScripts>(s.Settings);
    });
    // The engines go before the application object.
    qAddPostRoutine([] {
      Spare().Scripts.reset();
      // The timer is deleted with the application as its child; clearing the pointer lets a later
      // Take make a new one.
      Spare().Timer = nullptr;
    });
  }
  spare.Settings = settings;
  // start restarts a running timer, so a burst of Takes yields one spare, kSpareDelayMs (300 ms)
  // after the last.
  spare.Timer->start(kSpareDelayMs);
  return scripts;
}

TTabScripts::TTabScripts(const TSettings& settings)
    : FHost(std::make_unique<THost>()),
      FCommon(std::make_unique<TScriptModule>(QStringLiteral("EBayCommon"))),
      FAttributeWorker(std::make_unique<TScriptModule>(QStringLiteral("AttributeWorker"))) {
  // Captures the settings by value, so the hook stays valid after the constructor returns.
  const auto globals = [settings](QJSEngine& engine) {
    engine.globalObject().setProperty(QStringLiteral("__quarnServer"), settings.ServerURL);
    engine.globalObject().setProperty(QStringLiteral("__quarnVersion"), settings.Version);
    engine.evaluate(QLatin1String(kQuarnGlobals));
  };
  // The hooks are assigned before either module is loaded below.
  FCommon->OnPrepare = globals;
  THost* host = FHost.get();
  FAttributeWorker->OnPrepare = [globals, host](QJSEngine& engine) {
    // The attribute worker gets the same globals as the common module before its own additions.
    globals(engine);
    // The host stays the tab's: the engine must not take it over.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    // The host's invokable methods become reachable from scripts as __tab.
    engine.globalObject().setProperty(QStringLiteral("__tab"), engine.newQObject(host));
    engine.evaluate(QLatin1String(kAttributeSettings));
  };
  // Without a folder both modules keep their hooks but are never loaded.
  if (settings.ModulesFolder.isEmpty()) return;
  FCommon->Load(settings.ModulesFolder);
  FAttributeWorker->Load(settings.ModulesFolder);
}

TTabScripts::~TTabScripts() {
  // The engines go before the host they point at.
  FAttributeWorker.reset();
  FCommon.reset();
}

// Each question checks that the function exists first, so a module without it gives an empty
// string and no call is made.
QString TTabScripts::SiteViewItemURL(int siteID, const QString& itemNumber) {
  if (!FCommon->Has(QStringLiteral("GetSiteViewItemURL"))) return QString();
  return FCommon->CallText(QStringLiteral("GetSiteViewItemURL"), {siteID, itemNumber});
}

QString TTabScripts::SiteCategoryListingURL(int siteID, const QString& categoryID) {
  if (!FCommon->Has(QStringLiteral("GetSiteCategoryListingURL"))) return QString();
  return FCommon->CallText(QStringLiteral("GetSiteCategoryListingURL"), {siteID, categoryID});
}

QString TTabScripts::AttributeHTML(const QString& listingPage) {
  if (!FAttributeWorker->Has(QStringLiteral("GetAttributeHTML2"))) return QString();
  return FAttributeWorker->CallText(QStringLiteral("GetAttributeHTML2"), {listingPage});
}

QString TTabScripts::AttributeDescription(std::shared_ptr<THTSQL> engine) {
  // A module of at most one line counts as empty; the given engine is then not stored and the
  // previous one stays on the host.
  if (FAttributeWorker->SourceLines() <= 1) return QString();
  // The engine stays on the host after this returns, so the script can read it later until it
  // assigns the name or another call replaces it.
  SetAttributeSettings(std::move(engine));
  // Short-circuit: CallBool runs only when the function exists, and a false answer ends here with
  // an empty result.
  if (!FAttributeWorker->Has(QStringLiteral("MakeAttributeSettingsDescription")) ||
      !FAttributeWorker->CallBool(QStringLiteral("MakeAttributeSettingsDescription")))
    return QString();
  if (!FAttributeWorker->Has(QStringLiteral("GetAttributeSettingsDescriptionLong")))
    return QString();
  return FAttributeWorker->CallText(QStringLiteral("GetAttributeSettingsDescriptionLong"));
}

QString TTabScripts::AttributeURL(const QString& attributeSearchURL, int page) {
  if (!FAttributeWorker->Has(QStringLiteral("GetAttributeURL"))) return QString();
  return FAttributeWorker->CallText(QStringLiteral("GetAttributeURL"), {attributeSearchURL, page});
}

// CppOwnership keeps either engine's garbage collector from deleting the object; each loaded
// engine gets its own wrapper, and modules not loaded now do not get the name.
void TTabScripts::Bind(const QString& name, QObject* object) {
  QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  for (TScriptModule* module : {FCommon.get(), FAttributeWorker.get()})
    if (module->Loaded())
      module->Engine().globalObject().setProperty(name, module->Engine().newQObject(object));
}

void TTabScripts::SetAttributeSettings(std::shared_ptr<THTSQL> engine) {
  FHost->Engine = std::move(engine);
}

// A reference to the host's pointer, valid as long as this object lives.
const std::shared_ptr<THTSQL>& TTabScripts::AttributeSettings() const {
  return FHost->Engine;
}

#include "TabScripts.moc"
