/*
 * Checks and applies values from the options dialog and the first-run wizard to the config table
 * and network settings. The values carry the proxy port as text: ParseProxyPort decides whether it
 * is usable, and ProxyPortOrDefault puts kDefaultProxyPort in place of an unusable one. Validate
 * walks kConfigLimits in order and returns the first field out of its limits. Apply changes
 * nothing when a fault is found, and otherwise reports the changes that need a restart or other
 * follow-up. The TSettings overloads copy the config and network out, change the copies, then set
 * both back.
 */
#include "core/app/ConfigEdit.h"

#include "core/app/IniFile.h"

namespace ConfigEdit {

namespace {

// The number Validate checks for each limited field. The proxy port goes through
// ProxyPortOrDefault, so an unusable text counts as the default port; a field with no case here
// gives 0.
int NumberOf(const TConfigValues& v, TConfigField field) {
  switch (field) {
    case TConfigField::SequenceSize:
      return v.SequenceSize;
    case TConfigField::MaxConcurentConnections:
      return v.MaxConcurentConnections;
    case TConfigField::MaxNewConnectionsIn5Sec:
      return v.MaxNewConnectionsIn5Sec;
    case TConfigField::AlarmMinutes:
      return v.AlarmMinutes;
    case TConfigField::ProxyPort:
      return ProxyPortOrDefault(v.ProxyPort);
    case TConfigField::ThumbsBorderSize:
      return v.ThumbsBorderSize;
    case TConfigField::BewertungMaxItems:
      return v.BewertungMaxItems;
  }
  return 0;
}
}  // namespace

// Returns the index of the first preset whose two numbers both match, or -1 when the pair matches
// no preset.
int MatchNetworkPreset(int maxConcurentConnections, int maxNewConnectionsIn5Sec) {
  for (int i = 0; i < int(kNetworkPresets.size()); ++i) {
    if (kNetworkPresets[i].MaxConcurentConnections == maxConcurentConnections &&
        kNetworkPresets[i].MaxNewConnectionsIn5Sec == maxNewConnectionsIn5Sec)
      return i;
  }
  return -1;
}

std::optional<int> ParseProxyPort(const QString& text) {
  const QString digits = text.trimmed();
  // Digits only: a sign, a hexadecimal form or a fraction is no port a user means.
  if (digits.isEmpty() || digits.size() > 5) return std::nullopt;
  // Any character outside 0 to 9 refuses the text, so "-80", "0x50" and "80.0" all fail.
  for (QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  // At most five digits, so toInt cannot overflow. "00080" gives 80, while "0" and "70000" fail
  // the range check below.
  const int port = digits.toInt();
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// For example, "abc" or "" gives kDefaultProxyPort.
int ProxyPortOrDefault(const QString& text) {
  return ParseProxyPort(text).value_or(kDefaultProxyPort);
}

// When prefs already exist, the live site id is kept. For a new install, Deutsch starts at 77 and
// English at 0; any other language keeps the live id.
int WizardStartSiteID(bool prefsExisted, const QString& language, int liveSiteID) {
  if (prefsExisted) return liveSiteID;
  if (language == QLatin1String("Deutsch")) return 77;
  if (language == QLatin1String("English")) return 0;
  return liveSiteID;
}

TWizardValues ReadWizardValues(const TIniFile& ini, bool prefsExisted, const QString& language,
                               int liveSiteID) {
  // The keys as the start-up reads them, from the defaults.
  TSettings settings;
  // A fresh TSettings reads only the second pass, so keys missing from the file keep their default
  // values.
  settings.Read(ini, TSettingPass::Second);
  const TConfigTable& config = settings.Config();
  const TNetworkSettings& net = settings.Network();
  TWizardValues v;
  v.EBayUserName = config.EBayUserName;
  v.DefaultSiteID = WizardStartSiteID(prefsExisted, language, liveSiteID);
  v.UseProxy = net.UseProxy;
  v.RequireAuth = net.RequireAuth;
  v.ProxyServer = net.ProxyServer;
  v.ProxyPort = QString::number(net.ProxyPort);
  v.ProxyUser = net.ProxyUser;
  v.ProxyPassword = net.ProxyPassword;
  v.MaxConcurentConnections = net.MaxConcurentConnections;
  v.MaxNewConnectionsIn5Sec = net.MaxNewConnectionsIn5Sec;
  return v;
}

// A disabled proxy yields no faults. When enabled, the port and the server are checked
// independently, so both flags can be set together.
TProxyCheck CheckWizardProxy(const TWizardValues& values) {
  TProxyCheck check;
  if (!values.UseProxy) return check;
  check.BadPort = !ParseProxyPort(values.ProxyPort).has_value();
  check.EmptyServer = values.ProxyServer.trimmed().isEmpty();
  return check;
}

void WriteWizardValues(TIniFile& ini, const TWizardValues& v) {
  TSettings settings;
  // The values are laid over default settings, and only the listed keys are passed to Write.
  ApplyWizardValues(v, settings);
  using K = TSettingKey;
  settings.Write(ini, {K::UseProxy, K::RequireAuth, K::ProxyServer, K::ProxyPort, K::ProxyUser,
                       K::ProxyPassword, K::DefaultSiteID, K::EBayUserName,
                       K::MaxConcurentConnections, K::MaxNewConnectionsIn5Sec});
}

bool SaveWizardValues(const QString& prefsFile, const TWizardValues& values, QString* error) {
  TIniFile ini(prefsFile);
  WriteWizardValues(ini, values);
  // Saves to the same path the file was opened from and returns whether the save worked, with the
  // reason in error.
  return ini.SaveAs(prefsFile, error);
}

void ApplyWizardValues(const TWizardValues& v, TConfigTable& config, TNetworkSettings& net) {
  config.EBayUserName = v.EBayUserName;
  config.DefaultSiteID = v.DefaultSiteID;
  net.UseProxy = v.UseProxy;
  net.RequireAuth = v.RequireAuth;
  // The server is trimmed, and an unusable port becomes kDefaultProxyPort, as Apply does for the
  // dialog.
  net.ProxyServer = v.ProxyServer.trimmed();
  net.ProxyPort = ProxyPortOrDefault(v.ProxyPort);
  net.ProxyUser = v.ProxyUser;
  net.ProxyPassword = v.ProxyPassword;
  net.MaxConcurentConnections = v.MaxConcurentConnections;
  net.MaxNewConnectionsIn5Sec = v.MaxNewConnectionsIn5Sec;
}

void ApplyWizardValues(const TWizardValues& v, TSettings& settings) {
  TConfigTable config = settings.Config();
  TNetworkSettings net = settings.Network();
  ApplyWizardValues(v, config, net);
  settings.SetConfig(config);
  settings.SetNetwork(net);
}

// The opposite direction from Apply: the port number becomes text, for example 8080 becomes
// "8080".
TConfigValues TConfigValues::Of(const TConfigTable& c, const TNetworkSettings& n) {
  TConfigValues v;
  v.EBayUserName = c.EBayUserName;
  v.Language = c.Language;
  v.SequenceSize = c.SequenceSize;
  v.MaxConcurentConnections = n.MaxConcurentConnections;
  v.MaxNewConnectionsIn5Sec = n.MaxNewConnectionsIn5Sec;
  v.AlarmActivate = c.AlarmActivate;
  v.AlarmMinimized = c.AlarmMinimized;
  v.AlarmSound = c.AlarmSound;
  v.AlarmWaveFile = c.AlarmWaveFile;
  v.AlarmMinutes = c.AlarmMinutes;
  v.UseProxy = n.UseProxy;
  v.ProxyServer = n.ProxyServer;
  v.ProxyPort = QString::number(n.ProxyPort);
  v.RequireAuth = n.RequireAuth;
  v.ProxyUser = n.ProxyUser;
  v.ProxyPassword = n.ProxyPassword;
  v.BoldLine = c.BoldLine;
  v.SortAtSearchend = c.SortAtSearchend;
  v.SortGalleryAtSearchend = c.SortGalleryAtSearchend;
  v.ShowDayName = c.ShowDayName;
  v.ShowOnlyForeignCurrency = c.ShowOnlyForeignCurrency;
  v.UseWordWrap = c.UseWordWrap;
  v.UseAutoFilter = c.UseAutoFilter;
  v.PriceWithShip = c.PriceWithShip;
  v.ThumbsBorderSize = c.ThumbsBorderSize;
  v.BewertungMaxItems = c.BewertungMaxItems;
  v.BrowserCascade = c.BrowserCascade;
  return v;
}

// A linear search of kConfigLimits for the field's entry.
const TConfigLimit& LimitOf(TConfigField field) {
  for (const TConfigLimit& limit : kConfigLimits) {
    if (limit.Field == field) return limit;
  }
  // Every field has its entry; reaching here is a programming fault.
  Q_UNREACHABLE();
}

std::optional<TConfigFault> Validate(const TConfigValues& v) {
  for (const TConfigLimit& limit : kConfigLimits) {
    // The proxy port is checked only while the proxy is on, so "abc" passes when UseProxy is
    // false.
    if (limit.Field == TConfigField::ProxyPort) {
      if (v.UseProxy && !ParseProxyPort(v.ProxyPort)) return TConfigFault{limit.Field, &limit};
      continue;
    }
    const int value = NumberOf(v, limit.Field);
    // Both limits are inclusive, and the first field outside its range in kConfigLimits order is
    // returned.
    if (value < limit.Min || value > limit.Max) return TConfigFault{limit.Field, &limit};
  }
  return std::nullopt;
}

TConfigApplyResult Apply(const TConfigValues& v, TConfigTable& c, TNetworkSettings& n) {
  TConfigApplyResult result;
  result.Fault = Validate(v);
  // On a fault, neither c nor n has been touched yet.
  if (result.Fault) return result;

  c.EBayUserName = v.EBayUserName;
  c.SequenceSize = v.SequenceSize;
  // The language table and every caption were built at start-up.
  if (!v.Language.isEmpty() && v.Language != c.Language) {
    c.Language = v.Language;
    result.RestartNeeded = true;
  }
  n.MaxConcurentConnections = v.MaxConcurentConnections;
  // Compared before the overwrite: raising the limit from 5 to 8 sets the flag, while lowering it
  // from 8 to 5 does not.
  result.NewConnectionsRaised = v.MaxNewConnectionsIn5Sec > n.MaxNewConnectionsIn5Sec;
  n.MaxNewConnectionsIn5Sec = v.MaxNewConnectionsIn5Sec;

  c.AlarmActivate = v.AlarmActivate;
  c.AlarmMinimized = v.AlarmMinimized;
  c.AlarmSound = v.AlarmSound;
  c.AlarmWaveFile = v.AlarmWaveFile;
  c.AlarmMinutes = v.AlarmMinutes;

  n.UseProxy = v.UseProxy;
  n.ProxyServer = v.ProxyServer.trimmed();
  // A port left unusable while the proxy is off must not reach the file.
  n.ProxyPort = ProxyPortOrDefault(v.ProxyPort);
  n.RequireAuth = v.RequireAuth;
  n.ProxyUser = v.ProxyUser;
  n.ProxyPassword = v.ProxyPassword;

  c.BoldLine = v.BoldLine;
  c.SortAtSearchend = v.SortAtSearchend;
  c.SortGalleryAtSearchend = v.SortGalleryAtSearchend;
  c.ShowDayName = v.ShowDayName;
  c.ShowOnlyForeignCurrency = v.ShowOnlyForeignCurrency;
  c.UseAutoFilter = v.UseAutoFilter;
  c.PriceWithShip = v.PriceWithShip;
  // The lists set their row heights once, when they are built.
  if (v.UseWordWrap != c.UseWordWrap) {
    c.UseWordWrap = v.UseWordWrap;
    result.RestartNeeded = true;
  }
  // The flag is set only when the size actually changes.
  if (v.ThumbsBorderSize != c.ThumbsBorderSize) {
    c.ThumbsBorderSize = v.ThumbsBorderSize;
    result.ThumbsBorderChanged = true;
  }
  c.BewertungMaxItems = v.BewertungMaxItems;
  c.BrowserCascade = v.BrowserCascade;
  return result;
}

TConfigApplyResult Apply(const TConfigValues& v, TSettings& settings) {
  TConfigTable config = settings.Config();
  TNetworkSettings net = settings.Network();
  const TConfigApplyResult result = Apply(v, config, net);
  // Nothing is written back into settings when validation fails.
  if (result.Fault) return result;
  settings.SetConfig(config);
  settings.SetNetwork(net);
  return result;
}

}  // namespace ConfigEdit
