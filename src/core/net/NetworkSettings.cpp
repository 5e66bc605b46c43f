/*
 * Copies network settings between a TNetworkSettings value and a scheduler's TNetAccessConfig and
 * connection limits, in both directions. Follow applies the current settings once, then again on
 * each change of a key in the "Connection" or "Network" section. The overloads without a manager
 * use the process-wide HTTPThreadManager().
 */
#include "core/net/NetworkSettings.h"

#include "core/app/Settings.h"
#include "core/net/HTTPThreadManager.h"

namespace NetworkSettings {

void Apply(const TNetworkSettings& settings, THTTPThreadManager& manager) {
  TNetAccessConfig& config = manager.NetAccessConfig();
  config.UserAgent = settings.UserAgent;
  config.UseProxy = settings.UseProxy;
  config.ProxyServer = settings.ProxyServer;
  config.ProxyPort = settings.ProxyPort;
  config.RequireAuth = settings.RequireAuth;
  config.ProxyUser = settings.ProxyUser;
  config.ProxyPassword = settings.ProxyPassword;
  manager.SetMaxConcurentConnections(settings.MaxConcurentConnections);
  // Last, so requests that may start now already see the new connection settings.
  manager.SetMaxNewConnections(settings.MaxNewConnectionsIn5Sec);
}

void Apply(const TNetworkSettings& settings) {
  Apply(settings, HTTPThreadManager());
}

void Follow(TSettings& settings, THTTPThreadManager& manager, QObject* context) {
  Apply(settings.Network(), manager);
  QObject::connect(
      &settings, &TSettings::changed, context ? context : &manager,
      [&settings, &manager](TSettingKey key) {
        const TSettingDef& def = SettingDef(key);
        // Any key of either section reapplies all network settings, not just the one changed.
        if (qstrcmp(def.Section, "Connection") == 0 || qstrcmp(def.Section, "Network") == 0)
          Apply(settings.Network(), manager);
      });
}

// Reads back exactly the fields Apply writes.
TNetworkSettings Read(const THTTPThreadManager& manager) {
  const TNetAccessConfig& config = manager.NetAccessConfig();
  TNetworkSettings settings;
  settings.MaxConcurentConnections = manager.MaxConcurentConnections();
  settings.MaxNewConnectionsIn5Sec = manager.MaxNewConnectionsIn5Sec();
  settings.UserAgent = config.UserAgent;
  settings.UseProxy = config.UseProxy;
  settings.ProxyServer = config.ProxyServer;
  settings.ProxyPort = config.ProxyPort;
  settings.RequireAuth = config.RequireAuth;
  settings.ProxyUser = config.ProxyUser;
  settings.ProxyPassword = config.ProxyPassword;
  return settings;
}

TNetworkSettings Read() {
  return Read(HTTPThreadManager());
}

}  // namespace NetworkSettings
