/*
 * Keeps the live settings in three records and links each TSettingKey to one record member through
 * kFields, whose index is the key, just as it is in kSettingsTable. Value and Set visit that
 * member pointer, so the member's C++ type decides how a QVariant is converted. Set is the one
 * place that stores a value and sends changed(). The record setters and copy assignment go key by
 * key through TakeFrom and Set, so each differing value is announced. Read and Write walk
 * kSettingsTable and use its section, name, type, pass and range.
 */
#include "core/app/Settings.h"

#include <QFileInfo>
#include <limits>
#include <variant>

#include "core/app/IniFile.h"
#include "core/app/Scramble.h"

namespace {

using K = TSettingKey;
using T = TSettingType;
using P = TSettingPass;

// Where each key lives in the record.
using TField =
    std::variant<bool TConfigTable::*, int TConfigTable::*, QString TConfigTable::*,
                 bool TNetworkSettings::*, int TNetworkSettings::*, QString TNetworkSettings::*,
                 bool TSessionSettings::*, int TSessionSettings::*>;

// Entries must follow TSettingKey's order. The constructor's static_assert checks only the count,
// so two swapped rows would make a key read and write another member.
const std::array<TField, kSettingCount> kFields{{
    &TConfigTable::Token,
    &TConfigTable::Language,
    &TConfigTable::DefaultSiteID,
    &TConfigTable::PriceFormat,
    &TSessionSettings::Maximized,
    &TSessionSettings::FullScreen,
    &TSessionSettings::Left,
    &TSessionSettings::Top,
    &TSessionSettings::Width,
    &TSessionSettings::Height,
    &TConfigTable::EBayUserName,
    &TSessionSettings::UndockedBrowser,
    &TSessionSettings::SideBarVisible,
    &TSessionSettings::SideBarWidth,
    &TSessionSettings::SideBarType,
    &TNetworkSettings::UseProxy,
    &TNetworkSettings::RequireAuth,
    &TNetworkSettings::ProxyServer,
    &TNetworkSettings::ProxyPort,
    &TNetworkSettings::ProxyUser,
    &TNetworkSettings::ProxyPassword,
    &TNetworkSettings::MaxConcurentConnections,
    &TNetworkSettings::MaxNewConnectionsIn5Sec,
    &TConfigTable::AlarmActivate,
    &TConfigTable::AlarmMinimized,
    &TConfigTable::AlarmSound,
    &TConfigTable::AlarmMinutes,
    &TConfigTable::AlarmWaveFile,
    &TConfigTable::BoldLine,
    &TConfigTable::SortAtSearchend,
    &TConfigTable::SortGalleryAtSearchend,
    &TConfigTable::ShowDayName,
    &TConfigTable::ShowOnlyForeignCurrency,
    &TConfigTable::UseWordWrap,
    &TConfigTable::UseAutoFilter,
    &TConfigTable::PriceWithShip,
    &TConfigTable::SequenceSize,
    &TConfigTable::ThumbsBorderSize,
    &TConfigTable::TinyThumbWidth,
    &TConfigTable::TinyThumbHeight,
    &TConfigTable::BigThumbWidth,
    &TConfigTable::BigThumbHeight,
    &TConfigTable::BewertungMaxItems,
    &TConfigTable::BrowserCascade,
}};

template <class Record>
struct TRecordOf;
// Splits a member-pointer type: for int TSessionSettings::*, Type is TSessionSettings and
// ValueType is int.
template <class Class, class Value>
struct TRecordOf<Value Class::*> {
  using Type = Class;
  using ValueType = Value;
};

// A row without a range (Min 1, Max 0) passes the value through unchanged; with a range, ProxyPort
// 70000 becomes 65535.
int Clamped(const TSettingDef& def, int value) {
  return def.HasRange() ? qBound(def.Min, value, def.Max) : value;
}

QString Where(const TSettingDef& def) {
  return QStringLiteral("[%1] %2").arg(QLatin1String(def.Section), QLatin1String(def.Name));
}

}  // namespace

TSettings::TSettings(QObject* parent) : QObject(parent) {
  static_assert(kSettingsTable.size() == kFields.size());
}

// A QObject cannot be copied, so the copy gets a fresh base with no parent and no connections.
TSettings::TSettings(const TSettings& other)
    : QObject(),
      FConfig(other.FConfig),
      FDefaults(other.FDefaults),
      FNetwork(other.FNetwork),
      FSession(other.FSession) {}

TSettings& TSettings::operator=(const TSettings& other) {
  if (this == &other) return *this;
  // FDefaults is taken silently; the three records then go through the setters, so this object's
  // listeners hear of each change.
  FDefaults = other.FDefaults;
  SetConfig(other.FConfig);
  SetNetwork(other.FNetwork);
  SetSession(other.FSession);
  return *this;
}

template <class Record, class Field>
Field& TSettings::Ref(Field Record::*field) {
  if constexpr (std::is_same_v<Record, TConfigTable>) return FConfig.*field;
  if constexpr (std::is_same_v<Record, TNetworkSettings>) return FNetwork.*field;
  if constexpr (std::is_same_v<Record, TSessionSettings>) return FSession.*field;
}

template <class Record, class Field>
const Field& TSettings::Ref(Field Record::*field) const {
  return const_cast<TSettings*>(this)->Ref(field);
}

QVariant TSettings::Value(TSettingKey key) const {
  return std::visit([this](auto field) { return QVariant::fromValue(Ref(field)); },
                    kFields[size_t(key)]);
}

bool TSettings::Set(TSettingKey key, const QVariant& value) {
  const TSettingDef& def = SettingDef(key);
  const bool changed = std::visit(
      [&](auto field) {
        using Value = typename TRecordOf<decltype(field)>::ValueType;
        // The value is converted by the member's type. An int goes through toInt, which gives 0
        // for text that is no number, and is then brought into the key's range, so Set(ProxyPort,
        // "abc") stores 1.
        Value v;
        if constexpr (std::is_same_v<Value, int>)
          v = Clamped(def, value.toInt());
        else if constexpr (std::is_same_v<Value, bool>)
          v = value.toBool();
        else
          v = value.toString();
        Value& target = Ref(field);
        // An equal value changes nothing and sends no signal.
        if (target == v) return false;
        target = v;
        return true;
      },
      kFields[size_t(key)]);
  // Sent after storing, so a listener that reads Value() sees the new value.
  if (changed) Q_EMIT this->changed(key);
  return changed;
}

template <class Class>
bool TSettings::IsIn(TSettingKey key) {
  return std::visit(
      [](auto field) { return std::is_same_v<typename TRecordOf<decltype(field)>::Type, Class>; },
      kFields[size_t(key)]);
}

void TSettings::TakeFrom(const TSettings& other, bool (*belongs)(TSettingKey)) {
  // Keys are set in TSettingKey order, so the signals arrive in that order.
  for (int i = 0; i < kSettingCount; ++i)
    if (belongs(TSettingKey(i))) Set(TSettingKey(i), other.Value(TSettingKey(i)));
}

void TSettings::SetConfig(const TConfigTable& config) {
  // other holds default network and session records; only the config keys are taken from it.
  TSettings other;
  other.FConfig = config;
  TakeFrom(other, &IsIn<TConfigTable>);
  // What the table does not name (the request priorities, the instant bar's
  // fixed values) is taken as it is: nothing shows it yet.
  FConfig.ThumbRequestPriority = config.ThumbRequestPriority;
  FConfig.ListPageRequestPriority = config.ListPageRequestPriority;
  FConfig.FeedbackRequestPriority = config.FeedbackRequestPriority;
  FConfig.InstantBarRefreshMode = config.InstantBarRefreshMode;
  FConfig.InstantBarRefreshSeconds = config.InstantBarRefreshSeconds;
  FConfig.InstantBarShowCountdown = config.InstantBarShowCountdown;
  FConfig.BrowserMouseGestures = config.BrowserMouseGestures;
}

void TSettings::SetNetwork(const TNetworkSettings& network) {
  TSettings other;
  other.FNetwork = network;
  TakeFrom(other, &IsIn<TNetworkSettings>);
  // The user agent is copied without a signal, as in SetUserAgent.
  FNetwork.UserAgent = network.UserAgent;
}

void TSettings::SetSession(const TSessionSettings& session) {
  TSettings other;
  other.FSession = session;
  TakeFrom(other, &IsIn<TSessionSettings>);
}

void TSettings::SetUserAgent(const QString& userAgent) {
  FNetwork.UserAgent = userAgent;
}

void TSettings::Reset(const QString& sfxFolder) {
  // The defaults are replaced first, so Read's fallback for the alarm sound points into this
  // folder.
  FDefaults = TConfigTable::Defaults(sfxFolder);
  SetConfig(FDefaults);
  SetNetwork(TNetworkSettings());
  SetSession(TSessionSettings());
}

void TSettings::Read(const TIniFile& ini, TSettingPass pass, QStringList* complaints) {
  const auto complain = [complaints](const QString& text) {
    qWarning("prefs.ini: %s", qPrintable(text));
    if (complaints) *complaints << text;
  };
  for (const TSettingDef& def : kSettingsTable) {
    if (def.Pass != pass) continue;
    const QString section = QLatin1String(def.Section);
    const QString name = QLatin1String(def.Name);
    if (!ini.ValueExists(section, name)) continue;
    // The side bar's kind counts only for a side bar that was shown.
    if (def.Key == K::SideBarType && !FSession.SideBarVisible) continue;
    const QString text = ini.ReadString(section, name, QString());
    switch (def.Type) {
      case T::String:
        Set(def.Key, text);
        break;
      case T::Scrambled:
        Set(def.Key, UnscrambleSetting(text, name));
        break;
      case T::Bool:
      case T::Int: {
        constexpr int kSentinel = std::numeric_limits<int>::min();
        const int v = ini.ReadInteger(section, name, kSentinel);
        // A result equal to the sentinel is a real value only when the text is that very number;
        // otherwise a text such as "abc" is reported and the old value kept.
        if (v == kSentinel && text.trimmed() != QString::number(kSentinel)) {
          complain(QStringLiteral("%1=%2 is no whole number; %3 is kept")
                       .arg(Where(def), text, Value(def.Key).toString()));
          break;
        }
        if (def.Type == T::Bool) {
          // Any nonzero number counts as true, such as 2; no range applies.
          Set(def.Key, v != 0);
          break;
        }
        // Set clamps the value on its own; this step only reports it. For example, SequenceSize=80
        // is outside 1..50, so 50 is stored.
        if (Clamped(def, v) != v)
          complain(QStringLiteral("%1=%2 is outside %3..%4; %5 is used")
                       .arg(Where(def))
                       .arg(v)
                       .arg(def.Min)
                       .arg(def.Max)
                       .arg(Clamped(def, v)));
        Set(def.Key, v);
        break;
      }
    }
  }
  // A hidden side bar always ends the session pass with type 0, whether or not the file held one.
  if (pass == P::Session && !FSession.SideBarVisible) Set(K::SideBarType, 0);
  if (pass == P::First) {
    if (FConfig.Language.trimmed() != FConfig.Language)
      Set(K::Language, FConfig.Language.trimmed());
    // Emptiness is checked after trimming, so a value made only of spaces also falls back.
    if (FConfig.Language.isEmpty()) Set(K::Language, QStringLiteral("Deutsch"));
    // isFile is false for an empty path, a folder or a missing file; the fallback is FDefaults,
    // which Reset fills.
    if (!QFileInfo(FConfig.AlarmWaveFile).isFile()) Set(K::AlarmWaveFile, FDefaults.AlarmWaveFile);
  }
}

void TSettings::Write(TIniFile& ini) const {
  // Never-pass keys are written too; with a hidden side bar, its type is left as the file has it.
  for (const TSettingDef& def : kSettingsTable)
    if (def.Key != TSettingKey::SideBarType || FSession.SideBarVisible) WriteKey(ini, def);
}

void TSettings::Write(TIniFile& ini, std::initializer_list<TSettingKey> keys) const {
  // Keys are written as given, SideBarType included even when the side bar is hidden.
  for (TSettingKey key : keys)
    WriteKey(ini, SettingDef(key));
}

void TSettings::WriteKey(TIniFile& ini, const TSettingDef& def) const {
  const QString section = QLatin1String(def.Section);
  const QString name = QLatin1String(def.Name);
  const QVariant v = Value(def.Key);
  switch (def.Type) {
    case TSettingType::String:
      ini.WriteString(section, name, v.toString());
      break;
    case TSettingType::Scrambled:
      // The key's name serves as the scramble key, the same one Read passes to UnscrambleSetting.
      ini.WriteString(section, name, ScrambleSetting(v.toString(), name));
      break;
    case TSettingType::Bool:
      ini.WriteBool(section, name, v.toBool());
      break;
    case TSettingType::Int:
      ini.WriteInteger(section, name, v.toInt());
      break;
  }
}
