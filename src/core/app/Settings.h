#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <initializer_list>

#include "core/app/ConfigTable.h"

class TIniFile;

// Every setting prefs.ini keeps, in the order the file holds them.
enum class TSettingKey {
  Token,
  Language,
  DefaultSiteID,
  PriceFormat,
  Maximized,
  FullScreen,
  Left,
  Top,
  Width,
  Height,
  EBayUserName,
  UndockedBrowser,
  SideBarVisible,
  SideBarWidth,
  SideBarType,
  UseProxy,
  RequireAuth,
  ProxyServer,
  ProxyPort,
  ProxyUser,
  ProxyPassword,
  MaxConcurentConnections,
  MaxNewConnectionsIn5Sec,
  AlarmActivate,
  AlarmMinimized,
  AlarmSound,
  AlarmMinutes,
  AlarmWaveFile,
  BoldLine,
  SortAtSearchend,
  SortGalleryAtSearchend,
  ShowDayName,
  ShowOnlyForeignCurrency,
  UseWordWrap,
  UseAutoFilter,
  PriceWithShip,
  SequenceSize,
  ThumbsBorderSize,
  TinyThumbWidth,
  TinyThumbHeight,
  BigThumbWidth,
  BigThumbHeight,
  BewertungMaxItems,
  BrowserCascade,
};
inline constexpr int kSettingCount = int(TSettingKey::BrowserCascade) + 1;

// When a key is read from prefs.ini: the first pass runs before the language
// is loaded, the second after the first-run wizard, the session's at the end
// of the start; some keys are written for others to read and never read back.
enum class TSettingPass { First, Second, Session, Never };

enum class TSettingType { Bool, Int, String, Scrambled };

// One row of the settings table.
struct TSettingDef {
  TSettingKey Key;
  const char* Section;
  const char* Name;
  TSettingType Type;
  TSettingPass Pass;
  // The allowed whole numbers; Min > Max: any.
  int Min = 1;
  int Max = 0;

  bool HasRange() const { return Min <= Max; }
};

// The table, one row per key in TSettingKey's order (which is the file's).
// The rows in the file's order. The ranges are the settings dialog's and
// the wizard's: a value outside them (typed into the file, or left by an
// older program) would stop transfers or alarms without a word.
inline constexpr std::array<TSettingDef, kSettingCount> kSettingsTable{{
    {TSettingKey::Token, "Application", "token", TSettingType::String, TSettingPass::First},
    {TSettingKey::Language, "Application", "Language", TSettingType::String, TSettingPass::First},
    {TSettingKey::DefaultSiteID, "Application", "DefaultSiteID", TSettingType::Int,
     TSettingPass::First, 0, 999},
    {TSettingKey::PriceFormat, "Application", "PriceFormat", TSettingType::String,
     TSettingPass::First},
    {TSettingKey::Maximized, "Application", "Maximized", TSettingType::Bool, TSettingPass::Session},
    {TSettingKey::FullScreen, "Application", "FullScreen", TSettingType::Bool,
     TSettingPass::Session},
    {TSettingKey::Left, "Application", "Left", TSettingType::Int, TSettingPass::Session},
    {TSettingKey::Top, "Application", "Top", TSettingType::Int, TSettingPass::Session},
    {TSettingKey::Width, "Application", "Width", TSettingType::Int, TSettingPass::Session},
    {TSettingKey::Height, "Application", "Height", TSettingType::Int, TSettingPass::Session},
    {TSettingKey::EBayUserName, "Application", "EBayUserName", TSettingType::String,
     TSettingPass::Second},
    {TSettingKey::UndockedBrowser, "Application", "UndockedBrowser", TSettingType::Bool,
     TSettingPass::Session},
    {TSettingKey::SideBarVisible, "SideBar", "Visible", TSettingType::Bool, TSettingPass::Session},
    {TSettingKey::SideBarWidth, "SideBar", "Width", TSettingType::Int, TSettingPass::Session},
    {TSettingKey::SideBarType, "SideBar", "Type", TSettingType::Int, TSettingPass::Session, 0, 2},
    {TSettingKey::UseProxy, "Connection", "UseProxy", TSettingType::Bool, TSettingPass::Second},
    {TSettingKey::RequireAuth, "Connection", "RequireAuth", TSettingType::Bool,
     TSettingPass::Second},
    {TSettingKey::ProxyServer, "Connection", "ProxyServer", TSettingType::String,
     TSettingPass::Second},
    {TSettingKey::ProxyPort, "Connection", "ProxyPort", TSettingType::Int, TSettingPass::Second, 1,
     65535},
    {TSettingKey::ProxyUser, "Connection", "ProxyUser", TSettingType::Scrambled,
     TSettingPass::Second},
    {TSettingKey::ProxyPassword, "Connection", "ProxyPassword", TSettingType::Scrambled,
     TSettingPass::Second},
    {TSettingKey::MaxConcurentConnections, "Network", "MaxConcurentConnections", TSettingType::Int,
     TSettingPass::Second, 5, 100},
    {TSettingKey::MaxNewConnectionsIn5Sec, "Network", "MaxNewConnectionsIn5Sec", TSettingType::Int,
     TSettingPass::Second, 5, 200},
    {TSettingKey::AlarmActivate, "Alarm", "Activate", TSettingType::Bool, TSettingPass::First},
    {TSettingKey::AlarmMinimized, "Alarm", "Minimized", TSettingType::Bool, TSettingPass::First},
    {TSettingKey::AlarmSound, "Alarm", "Sound", TSettingType::Bool, TSettingPass::First},
    {TSettingKey::AlarmMinutes, "Alarm", "Minutes", TSettingType::Int, TSettingPass::First, 1, 10},
    {TSettingKey::AlarmWaveFile, "Alarm", "WaveFile", TSettingType::String, TSettingPass::First},
    {TSettingKey::BoldLine, "ItemList", "BoldLine", TSettingType::Bool, TSettingPass::First},
    {TSettingKey::SortAtSearchend, "ItemList", "SortAtSearchend", TSettingType::Bool,
     TSettingPass::First},
    {TSettingKey::SortGalleryAtSearchend, "ItemList", "SortGalleryAtSearchend", TSettingType::Bool,
     TSettingPass::First},
    {TSettingKey::ShowDayName, "ItemList", "ShowDayName", TSettingType::Bool, TSettingPass::First},
    {TSettingKey::ShowOnlyForeignCurrency, "ItemList", "ShowOnlyForeignCurrency",
     TSettingType::Bool, TSettingPass::First},
    {TSettingKey::UseWordWrap, "ItemList", "UseWordWrap", TSettingType::Bool, TSettingPass::First},
    {TSettingKey::UseAutoFilter, "ItemList", "UseAutoFilter", TSettingType::Bool,
     TSettingPass::First},
    {TSettingKey::PriceWithShip, "ItemList", "PriceWithShip", TSettingType::Bool,
     TSettingPass::First},
    {TSettingKey::SequenceSize, "ItemList", "SequenceSize", TSettingType::Int, TSettingPass::First,
     1, 50},
    {TSettingKey::ThumbsBorderSize, "Gallery", "ThumbsBorderSize", TSettingType::Int,
     TSettingPass::First, 1, 8},
    // Written for the gallery page's scripts; the program's own sizes are fixed.
    {TSettingKey::TinyThumbWidth, "Gallery", "TinyThumbWidth", TSettingType::Int,
     TSettingPass::Never},
    {TSettingKey::TinyThumbHeight, "Gallery", "TinyThumbHeight", TSettingType::Int,
     TSettingPass::Never},
    {TSettingKey::BigThumbWidth, "Gallery", "BigThumbWidth", TSettingType::Int,
     TSettingPass::Never},
    {TSettingKey::BigThumbHeight, "Gallery", "BigThumbHeight", TSettingType::Int,
     TSettingPass::Never},
    {TSettingKey::BewertungMaxItems, "Bewertung", "MaxItems", TSettingType::Int,
     TSettingPass::First, 1000, 50000},
    {TSettingKey::BrowserCascade, "Browser", "Cascade", TSettingType::Bool, TSettingPass::First},
}};

constexpr const TSettingDef& SettingDef(TSettingKey key) {
  return kSettingsTable[size_t(key)];
}

// The program's live settings: one record, read from and written to
// prefs.ini through the table, changed only through Set (or the record
// setters, which set key by key). Whatever shows or uses a setting reads it
// here and listens to changed(); nothing keeps a copy it would have to be told
// about.
class TSettings : public QObject {
  Q_OBJECT
 public:
  explicit TSettings(QObject* parent = nullptr);
  // The values, not the listeners: a copy has none, and assigning tells the
  // listeners of the target about every value that changes.
  TSettings(const TSettings& other);
  TSettings& operator=(const TSettings& other);

  const TConfigTable& Config() const { return FConfig; }
  const TNetworkSettings& Network() const { return FNetwork; }
  const TSessionSettings& Session() const { return FSession; }
  // The built-in values (the alarm sound in the sound folder Reset named).
  const TConfigTable& Defaults() const { return FDefaults; }

  QVariant Value(TSettingKey key) const;
  // Puts a value in (a whole number brought into the key's range); changed()
  // when it differs from the one before. True when it changed.
  bool Set(TSettingKey key, const QVariant& value);
  // Key by key, each change announced.
  void SetConfig(const TConfigTable& config);
  void SetNetwork(const TNetworkSettings& network);
  void SetSession(const TSessionSettings& session);
  // Not in prefs.ini: the user agent every transfer sends.
  void SetUserAgent(const QString& userAgent);

  // Everything back to the built-in values, with the alarm sound in sfxFolder.
  void Reset(const QString& sfxFolder);

  // Reads the keys of one pass. A key the file lacks keeps its value; a value
  // that is no number where one belongs keeps it too, and one outside its
  // key's range is brought into it: both are logged once, and added to
  // *complaints when given.
  void Read(const TIniFile& ini, TSettingPass pass, QStringList* complaints = nullptr);
  // Every key into ini; other keys and sections stay as they are.
  void Write(TIniFile& ini) const;
  // Only the given keys.
  void Write(TIniFile& ini, std::initializer_list<TSettingKey> keys) const;

 Q_SIGNALS:
  void changed(TSettingKey key);

 private:
  template <class Class>
  static bool IsIn(TSettingKey key);
  // The record member a field points into.
  template <class Record, class Field>
  Field& Ref(Field Record::*field);
  template <class Record, class Field>
  const Field& Ref(Field Record::*field) const;
  // Sets every key for which belongs() holds to the other's value.
  void TakeFrom(const TSettings& other, bool (*belongs)(TSettingKey));
  void WriteKey(TIniFile& ini, const TSettingDef& def) const;

  TConfigTable FConfig;
  TConfigTable FDefaults;
  TNetworkSettings FNetwork;
  TSessionSettings FSession;
};
