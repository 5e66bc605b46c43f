#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/app/Settings.h"

class TIniFile;

// The rules behind the first-run wizard and the settings dialog: the network
// presets, the proxy port, the wizard's part of prefs.ini and applying the
// dialog's values. The windows only show what these decide, so the rules are
// tested without a display.
namespace ConfigEdit {

// --- network presets -------------------------------------------------------

struct TNetworkPreset {
  int MaxConcurentConnections;
  int MaxNewConnectionsIn5Sec;
  const char* CaptionKey;
  const char* RecommendationKey;
};

// Low, medium and high, in the order the wizard offers them.
inline constexpr std::array<TNetworkPreset, 3> kNetworkPresets{{
    {15, 20, "WIZ_NET_PC_LOW", "WIZ_NET_PC_LOW_RECOMMENDED"},
    {20, 30, "WIZ_NET_PC_MEDIUM", "WIZ_NET_PC_MEDIUM_RECOMMENDED"},
    {30, 50, "WIZ_NET_PC_HIGH", "WIZ_NET_PC_HIGH_RECOMMENDED"},
}};

// The index of the preset both of whose limits equal the given ones; -1 for none.
int MatchNetworkPreset(int maxConcurentConnections, int maxNewConnectionsIn5Sec);

// The ranges of the wizard's two sliders: the settings' own.
inline constexpr int kWizardMinConnections = SettingDef(TSettingKey::MaxConcurentConnections).Min;
inline constexpr int kWizardMaxConcurentConnections =
    SettingDef(TSettingKey::MaxConcurentConnections).Max;
inline constexpr int kWizardMaxNewConnectionsIn5Sec =
    SettingDef(TSettingKey::MaxNewConnectionsIn5Sec).Max;
static_assert(kWizardMinConnections == SettingDef(TSettingKey::MaxNewConnectionsIn5Sec).Min);

// --- the proxy port ----------------------------------------------------------

inline constexpr int kDefaultProxyPort = 1080;

// A whole number from 1 to 65535 (blanks around it allowed); nullopt otherwise.
std::optional<int> ParseProxyPort(const QString& text);
// The port the text names, or 1080 when it names none.
int ProxyPortOrDefault(const QString& text);

// --- the first-run wizard ----------------------------------------------------

// What the wizard's pages after the language page hold.
struct TWizardValues {
  QString EBayUserName;
  int DefaultSiteID = 77;
  bool UseProxy = false;
  bool RequireAuth = false;
  QString ProxyServer;
  QString ProxyPort = QStringLiteral("1080");  // as typed
  QString ProxyUser;
  QString ProxyPassword;  // plain
  int MaxConcurentConnections = 15;
  int MaxNewConnectionsIn5Sec = 20;

  bool operator==(const TWizardValues&) const = default;
};

// The site a first start offers: the language's home site (Germany for
// "Deutsch", the United States for "English") when there was no prefs.ini
// yet, the live setting otherwise.
int WizardStartSiteID(bool prefsExisted, const QString& language, int liveSiteID);

// The pages' values from prefs.ini, credentials unscrambled; the site as
// WizardStartSiteID decides.
TWizardValues ReadWizardValues(const TIniFile& ini, bool prefsExisted, const QString& language,
                               int liveSiteID);

// What Next on the connection page finds wrong; only checked with the proxy on.
struct TProxyCheck {
  bool BadPort = false;      // the port field is set back to 1080 and the wizard goes on
  bool EmptyServer = false;  // the wizard stays on the page
};
TProxyCheck CheckWizardProxy(const TWizardValues& values);

// Writes the wizard's keys into ini; every other key stays as it is. The
// language is not among them: the program writes it with the other live
// settings at close.
void WriteWizardValues(TIniFile& ini, const TWizardValues& values);
// WriteWizardValues on the file at prefsFile, saved atomically. False (and
// *error) when it could not be written; the old file is then untouched.
bool SaveWizardValues(const QString& prefsFile, const TWizardValues& values,
                      QString* error = nullptr);
// The wizard's values in the live settings, for a run that goes on after it.
void ApplyWizardValues(const TWizardValues& values, TConfigTable& config, TNetworkSettings& net);
void ApplyWizardValues(const TWizardValues& values, TSettings& settings);

// --- the settings dialog -----------------------------------------------------

// Everything the settings dialog edits.
struct TConfigValues {
  QString EBayUserName;
  QString Language;
  int SequenceSize = 5;
  int MaxConcurentConnections = 15;
  int MaxNewConnectionsIn5Sec = 20;
  bool AlarmActivate = true;
  bool AlarmMinimized = true;
  bool AlarmSound = true;
  QString AlarmWaveFile;
  int AlarmMinutes = 5;
  bool UseProxy = false;
  QString ProxyServer;
  QString ProxyPort = QStringLiteral("1080");  // as typed
  bool RequireAuth = false;
  QString ProxyUser;
  QString ProxyPassword;
  bool BoldLine = false;
  bool SortAtSearchend = false;
  bool SortGalleryAtSearchend = false;
  bool ShowDayName = true;
  bool ShowOnlyForeignCurrency = false;
  bool UseWordWrap = false;
  bool UseAutoFilter = true;
  bool PriceWithShip = true;
  int ThumbsBorderSize = 2;
  int BewertungMaxItems = 1000;
  bool BrowserCascade = false;

  // The values the dialog opens with.
  static TConfigValues Of(const TConfigTable& config, const TNetworkSettings& net);

  bool operator==(const TConfigValues&) const = default;
};

// The inputs that take a number within limits.
enum class TConfigField {
  SequenceSize,
  MaxConcurentConnections,
  MaxNewConnectionsIn5Sec,
  AlarmMinutes,
  ProxyPort,
  ThumbsBorderSize,
  BewertungMaxItems,
};

struct TConfigLimit {
  TConfigField Field;
  int Min;
  int Max;
  const char* CaptionKey;  // the input's caption, which names it in a fault

  // The range of a setting, as the settings table has it.
  constexpr TConfigLimit(TConfigField field, TSettingKey key, const char* captionKey)
      : Field(field), Min(SettingDef(key).Min), Max(SettingDef(key).Max), CaptionKey(captionKey) {}
};

// One entry per field, in the order the dialog shows them; the dialog's
// inputs take their ranges from here. The maximum of new connections is as
// far as the wizard and the network monitor go: a value set there is never
// cut down by opening the dialog and pressing OK.
inline constexpr std::array<TConfigLimit, 7> kConfigLimits{{
    {TConfigField::SequenceSize, TSettingKey::SequenceSize, "CFG_SEQUENCE_SIZE"},
    {TConfigField::MaxConcurentConnections, TSettingKey::MaxConcurentConnections,
     "CFG_MAX_CONNECTS"},
    {TConfigField::MaxNewConnectionsIn5Sec, TSettingKey::MaxNewConnectionsIn5Sec,
     "CFG_MAX_NEW_CONNECTS"},
    {TConfigField::ProxyPort, TSettingKey::ProxyPort, "PORT"},
    {TConfigField::AlarmMinutes, TSettingKey::AlarmMinutes, "CFG_ALARM_MIN_BEFORE_END"},
    {TConfigField::ThumbsBorderSize, TSettingKey::ThumbsBorderSize,
     "CFG_GALLERY_THUMBS_BORDER_SIZE"},
    {TConfigField::BewertungMaxItems, TSettingKey::BewertungMaxItems, "CFG_BEWERTUNG_MAX_ITEMS"},
}};
const TConfigLimit& LimitOf(TConfigField field);

// The first input whose value is not allowed.
struct TConfigFault {
  TConfigField Field;
  const TConfigLimit* Limit;
};
// The topmost faulty input; the proxy port counts only while the proxy is used.
std::optional<TConfigFault> Validate(const TConfigValues& values);

struct TConfigApplyResult {
  std::optional<TConfigFault> Fault;  // set: nothing was applied
  bool RestartNeeded = false;         // language or word wrap changed
  bool ThumbsBorderChanged = false;   // the tabs must redraw their galleries
  bool NewConnectionsRaised = false;  // waiting requests may start at once
};

// All or nothing: validates every value first and changes nothing on a
// fault; otherwise puts the values into config and net (the scheduler's
// settings, to be handed back to it).
TConfigApplyResult Apply(const TConfigValues& values, TConfigTable& config, TNetworkSettings& net);
// The same into the live settings, which tell whoever listens about each
// value that changed.
TConfigApplyResult Apply(const TConfigValues& values, TSettings& settings);

}  // namespace ConfigEdit
