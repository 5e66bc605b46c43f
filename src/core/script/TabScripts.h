#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/scrape/HTSQL.h"
#include "core/script/ScriptModule.h"

// The two script modules of a search tab (or the watch list tab) and what the
// tab asks of them: item and category page addresses, the attribute form,
// the description of the chosen attributes and the result page addresses.
// Each question is asked only when the module has the function; without it
// the answer is empty. An error inside a module's function raises
// EScriptError, which ends the user action that asked.
class TTabScripts {
 public:
  struct TSettings {
    QString ModulesFolder;  // where "<name>.mod" lie, with a trailing "/"
    QString ServerURL;      // the maker's server (Quarn.ServerURL in the modules)
    QString Version;        // the program's version text (Quarn.Version)
    bool operator==(const TSettings&) const = default;
  };

  // A tab's modules, ready at once: the pair made while the program was idle
  // when its settings match, else a new one. Loading two modules costs
  // milliseconds, so the next pair is made when the program has been idle
  // for a moment (kSpareDelayMs), not while the user waits for a tab.
  static std::unique_ptr<TTabScripts> Take(const TSettings& settings);
  static constexpr int kSpareDelayMs = 300;

  explicit TTabScripts(const TSettings& settings);
  ~TTabScripts();

  TScriptModule& Common() { return *FCommon; }
  TScriptModule& AttributeWorker() { return *FAttributeWorker; }

  // EBayCommon.GetSiteViewItemURL; empty without the function.
  QString SiteViewItemURL(int siteID, const QString& itemNumber);
  // EBayCommon.GetSiteCategoryListingURL; empty without the function.
  QString SiteCategoryListingURL(int siteID, const QString& categoryID);
  // AttributeWorker.GetAttributeHTML2 over a downloaded listing page; empty
  // without the function or when the module found no form.
  QString AttributeHTML(const QString& listingPage);
  // The description of the attributes chosen on the attribute page that
  // engine reads: MakeAttributeSettingsDescription, then, when it says so,
  // GetAttributeSettingsDescriptionLong. Empty when the module has no more
  // than one line or says no.
  QString AttributeDescription(std::shared_ptr<THTSQL> engine);
  // AttributeWorker.GetAttributeURL for a result page (from 1).
  QString AttributeURL(const QString& attributeSearchURL, int page);

  // Makes an object of the tab's known to both modules under a global name
  // (the tab itself as "EBayFrame"); the object stays the caller's.
  void Bind(const QString& name, QObject* object);

  // The attribute page's engine that AttributeSettingsHTSQL gives the
  // attribute worker (null: none; reading the name then fails).
  void SetAttributeSettings(std::shared_ptr<THTSQL> engine);
  const std::shared_ptr<THTSQL>& AttributeSettings() const;

 private:
  class THost;
  std::unique_ptr<THost> FHost;
  std::unique_ptr<TScriptModule> FCommon;
  std::unique_ptr<TScriptModule> FAttributeWorker;
};
