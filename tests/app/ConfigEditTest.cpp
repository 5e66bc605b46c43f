// Editing the settings: network presets, the wizard's values, applying the settings dialog.
#include "core/app/ConfigEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "common/TempProgramFolder.h"
#include "core/app/IniFile.h"
#include "core/app/Scramble.h"

namespace {

using namespace ConfigEdit;

// Each case gives a pair of limits and the expected preset index, where -1 means no preset. A pair
// matches only when both limits equal one preset's values. So {20, 30} gives 1, but {21, 30} gives
// -1, and so does {30, 20}, which takes one value from each of two presets. The last check ties
// the middle preset to its recommendation text key.
TEST(ConfigEdit, NetworkPresetsMatchOnlyWhenBothLimitsAgree) {
  const struct {
    int Concurent;
    int New;
    int Preset;
  } cases[] = {
      {15, 20, 0},  {20, 30, 1},  {30, 50, 2},   // the three presets
      {21, 30, -1}, {20, 31, -1}, {30, 20, -1},  // one limit off, or the two of different presets
      {5, 5, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchNetworkPreset(c.Concurent, c.New), c.Preset) << c.Concurent << "/" << c.New;
  EXPECT_STREQ(kNetworkPresets[1].RecommendationKey, "WIZ_NET_PC_MEDIUM_RECOMMENDED");
}

// A port is accepted only when the text holds plain decimal digits with a value from 1 to 65535;
// spaces around the digits are allowed. Signs, hex, decimal points, letters, blank text and values
// out of range yield no port. ProxyPortOrDefault then falls back to 1080, so "65536" becomes 1080
// while "65535" stays.
TEST(ConfigEdit, ProxyPortIsAWholeNumberFrom1To65535) {
  const struct {
    const char* Text;
    int Port;  // 0: none
  } cases[] = {
      {"1080", 1080}, {" 8080 ", 8080}, {"1", 1},   {"65535", 65535},   {"0", 0},
      {"65536", 0},   {"", 0},          {"  ", 0},  {"-1", 0},          {"+80", 0},
      {"80a", 0},     {"0x50", 0},      {"8.0", 0}, {"99999999999", 0},
  };
  // A Port of 0 in the table means no value. So value_or(0) can be compared directly, and the
  // fallback expectation turns 0 into 1080.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseProxyPort(QLatin1String(c.Text)).value_or(0), c.Port) << c.Text;
    EXPECT_EQ(ProxyPortOrDefault(QLatin1String(c.Text)), c.Port ? c.Port : 1080) << c.Text;
  }
}

// With the first argument false, the language decides the site: Deutsch gives 77 even though 3 is
// passed, and English gives 0 even though 77 is passed. With Français the passed 71 comes back.
// With the first argument true, the passed site is returned whatever the language.
TEST(ConfigEdit, WizardStartsAtTheLanguagesHomeSiteOnlyOnAFirstStart) {
  EXPECT_EQ(WizardStartSiteID(false, QStringLiteral("Deutsch"), 3), 77);
  EXPECT_EQ(WizardStartSiteID(false, QStringLiteral("English"), 77), 0);
  EXPECT_EQ(WizardStartSiteID(false, QStringLiteral("Français"), 71), 71);
  EXPECT_EQ(WizardStartSiteID(true, QStringLiteral("English"), 77), 77);
  EXPECT_EQ(WizardStartSiteID(true, QStringLiteral("Deutsch"), 3), 3);
}

// An empty TIniFile reads the same as a missing file. The site is 0 here, as WizardStartSiteID
// gives for English with false. The two limits equal the first network preset's 15 and 20.
TEST(ConfigEdit, WizardValuesFromAnEmptyOrMissingFileAreTheDefaults) {
  const TWizardValues v = ReadWizardValues(TIniFile(), false, QStringLiteral("English"), 77);
  EXPECT_EQ(v.ProxyPort, QStringLiteral("1080"));
  EXPECT_EQ(v.MaxConcurentConnections, 15);
  EXPECT_EQ(v.MaxNewConnectionsIn5Sec, 20);
  EXPECT_FALSE(v.UseProxy);
  EXPECT_EQ(v.DefaultSiteID, 0);
  EXPECT_TRUE(v.EBayUserName.isEmpty());
}

// The two flags are set independently of each other. A port that does not parse sets BadPort, and
// a server that is empty after trimming sets EmptyServer. So the empty-server, empty-port case
// reports both.
TEST(ConfigEdit, WizardProxyCheck) {
  const struct {
    bool UseProxy;
    const char* Server;
    const char* Port;
    bool BadPort;
    bool EmptyServer;
  } cases[] = {
      {true, "proxy.local", "3128", false, false}, {true, "proxy.local", "31a8", true, false},
      {true, "   ", "3128", false, true},          {true, "", "", true, true},
      {false, "", "nonsense", false, false},  // nothing is checked with the proxy off
  };
  for (const auto& c : cases) {
    TWizardValues v;
    v.UseProxy = c.UseProxy;
    v.ProxyServer = QLatin1String(c.Server);
    v.ProxyPort = QLatin1String(c.Port);
    const TProxyCheck check = CheckWizardProxy(v);
    EXPECT_EQ(check.BadPort, c.BadPort) << c.Server << " " << c.Port;
    EXPECT_EQ(check.EmptyServer, c.EmptyServer) << c.Server << " " << c.Port;
  }
}

// The wizard writes into an existing prefs.ini. Keys it does not handle, such as Language, Width
// and the Alarm section, must survive. The old ProxyPort 9 and user name are overwritten.
TEST(ConfigEdit, WizardValuesRoundTripThroughPrefsKeepingEveryOtherKey) {
  TempProgramFolder folder;
  const QString prefs = folder.File(QStringLiteral("settings/prefs.ini"));
  folder.Write(QStringLiteral("settings/prefs.ini"),
               "[Application]\r\nLanguage=English\r\nWidth=900\r\nEBayUserName=old\r\n"
               "[Alarm]\r\nMinutes=7\r\n[Connection]\r\nProxyPort=9\r\n");
  TWizardValues v;
  v.EBayUserName = QStringLiteral("käufer_1");
  v.DefaultSiteID = 16;
  v.UseProxy = true;
  v.RequireAuth = true;
  v.ProxyServer = QStringLiteral("  proxy.example  ");
  v.ProxyPort = QStringLiteral("3128");
  v.ProxyUser = QStringLiteral("jörg");
  v.ProxyPassword = QStringLiteral("s3cret/");
  v.MaxConcurentConnections = 42;
  v.MaxNewConnectionsIn5Sec = 150;
  QString error;
  ASSERT_TRUE(SaveWizardValues(prefs, v, &error)) << qPrintable(error);

  const TIniFile ini(prefs);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Application"), QStringLiteral("Language"), {}),
            QStringLiteral("English"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Application"), QStringLiteral("Width"), 0), 900);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Alarm"), QStringLiteral("Minutes"), 0), 7);
  // The server is stored trimmed, so the spaces typed around it are gone on disk.
  EXPECT_EQ(ini.ReadString(QStringLiteral("Connection"), QStringLiteral("ProxyServer"), {}),
            QStringLiteral("proxy.example"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Connection"), QStringLiteral("ProxyPort"), {}),
            QStringLiteral("3128"));
  // The credentials are never in the file as typed.
  const QString storedUser =
      ini.ReadString(QStringLiteral("Connection"), QStringLiteral("ProxyUser"), {});
  const QString storedPassword =
      ini.ReadString(QStringLiteral("Connection"), QStringLiteral("ProxyPassword"), {});
  // Each stored credential equals ScrambleSetting of the typed text, with the key name as the
  // second argument. Anything reading these keys back has to pass the same key name.
  EXPECT_EQ(storedUser, ScrambleSetting(v.ProxyUser, QStringLiteral("ProxyUser")));
  EXPECT_EQ(storedPassword, ScrambleSetting(v.ProxyPassword, QStringLiteral("ProxyPassword")));
  EXPECT_NE(storedUser, v.ProxyUser);
  EXPECT_FALSE(folder.Read(QStringLiteral("settings/prefs.ini")).contains("s3cret"));
  // The file keeps CRLF line ends after the rewrite, as the hand-written original had them.
  EXPECT_TRUE(folder.Read(QStringLiteral("settings/prefs.ini")).contains("\r\n"));

  // Read back (prefs.ini exists, so the live site is kept).
  TWizardValues expected = v;
  // Only the trimmed server comes back, not the text as typed.
  expected.ProxyServer = QStringLiteral("proxy.example");
  // The 16 that was saved does not come back as the site. With true, the site passed in (3) wins,
  // as in WizardStartSiteID(true, ..., 3).
  expected.DefaultSiteID = 3;
  EXPECT_EQ(ReadWizardValues(ini, true, QStringLiteral("English"), 3), expected);
}

// A port text that names no valid port is still stored as 1080, even with the proxy off.
TEST(ConfigEdit, WizardStoresTheUsualPortWhenTheTextNamesNone) {
  TIniFile ini;
  TWizardValues v;
  v.UseProxy = false;
  v.ProxyPort = QStringLiteral("abc");
  WriteWizardValues(ini, v);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Connection"), QStringLiteral("ProxyPort"), 0), 1080);
  TConfigTable config;
  TNetworkSettings net;
  net.ProxyPort = 8;
  // Applying the values overwrites the live port 8 with the same fallback rather than keeping it.
  ApplyWizardValues(v, config, net);
  EXPECT_EQ(net.ProxyPort, 1080);
}

// Wizard values go to two places. The user name and site go into the config table; the proxy
// fields and both limits go into the network settings, with the port text "81" becoming the number
// 81.
TEST(ConfigEdit, WizardValuesGoIntoTheLiveSettings) {
  TWizardValues v;
  v.EBayUserName = QStringLiteral("me");
  v.DefaultSiteID = 3;
  v.UseProxy = true;
  v.ProxyServer = QStringLiteral("p");
  v.ProxyPort = QStringLiteral("81");
  v.RequireAuth = true;
  v.ProxyUser = QStringLiteral("u");
  v.ProxyPassword = QStringLiteral("pw");
  v.MaxConcurentConnections = 30;
  v.MaxNewConnectionsIn5Sec = 50;
  TConfigTable config;
  TNetworkSettings net;
  net.UserAgent = QStringLiteral("agent");
  ApplyWizardValues(v, config, net);
  EXPECT_EQ(config.EBayUserName, QStringLiteral("me"));
  EXPECT_EQ(config.DefaultSiteID, 3);
  TNetworkSettings expected;
  expected.UserAgent = QStringLiteral("agent");
  expected.UseProxy = true;
  expected.ProxyServer = QStringLiteral("p");
  expected.ProxyPort = 81;
  expected.RequireAuth = true;
  expected.ProxyUser = QStringLiteral("u");
  expected.ProxyPassword = QStringLiteral("pw");
  expected.MaxConcurentConnections = 30;
  expected.MaxNewConnectionsIn5Sec = 50;
  // The whole-struct comparison catches any other field being changed. UserAgent is not a wizard
  // value, so it must keep its live "agent".
  EXPECT_EQ(net, expected);
}

// --- the settings dialog ---

TEST(ConfigEdit, ValidationNamesTheTopmostFaultyInput) {
  // The values of a default table and default settings must validate on their own. Each case then
  // changes fields and expects either no fault or the named field. Bounds seen here: sequence 0
  // and 51 fail while 50 passes, new connections up to 200 pass while 201 fails, and feedback
  // items up to 50000 pass.
  const TConfigValues valid = TConfigValues::Of(TConfigTable(), TNetworkSettings());
  EXPECT_FALSE(Validate(valid));
  const struct {
    const char* Name;
    std::function<void(TConfigValues&)> Change;
    std::optional<TConfigField> Fault;
  } cases[] = {
      {"sequence 0", [](TConfigValues& v) { v.SequenceSize = 0; }, TConfigField::SequenceSize},
      {"sequence 51", [](TConfigValues& v) { v.SequenceSize = 51; }, TConfigField::SequenceSize},
      {"sequence 50", [](TConfigValues& v) { v.SequenceSize = 50; }, std::nullopt},
      {"concurrent 4", [](TConfigValues& v) { v.MaxConcurentConnections = 4; },
       TConfigField::MaxConcurentConnections},
      {"new 201", [](TConfigValues& v) { v.MaxNewConnectionsIn5Sec = 201; },
       TConfigField::MaxNewConnectionsIn5Sec},
      {"new 200, as the wizard and the monitor allow",
       [](TConfigValues& v) { v.MaxNewConnectionsIn5Sec = 200; }, std::nullopt},
      {"alarm 11", [](TConfigValues& v) { v.AlarmMinutes = 11; }, TConfigField::AlarmMinutes},
      {"border 9", [](TConfigValues& v) { v.ThumbsBorderSize = 9; },
       TConfigField::ThumbsBorderSize},
      {"feedback 999", [](TConfigValues& v) { v.BewertungMaxItems = 999; },
       TConfigField::BewertungMaxItems},
      {"feedback 50000", [](TConfigValues& v) { v.BewertungMaxItems = 50000; }, std::nullopt},
      {"bad port with proxy",
       [](TConfigValues& v) {
         // The port is checked only while UseProxy is on, which is why "x" passes in the next
         // case.
         v.UseProxy = true;
         v.ProxyPort = QStringLiteral("70000");
       },
       TConfigField::ProxyPort},
      {"bad port without proxy", [](TConfigValues& v) { v.ProxyPort = QStringLiteral("x"); },
       std::nullopt},
      {"two faults: the upper one",
       [](TConfigValues& v) {
         // Three fields are faulty here: the port, the alarm minutes and the new-connection limit.
         // Validate returns one fault only, for the new-connection limit. Changing the order of
         // the checks changes which field the dialog points at.
         v.UseProxy = true;
         v.ProxyPort = QString();
         v.AlarmMinutes = 0;
         v.MaxNewConnectionsIn5Sec = 0;
       },
       TConfigField::MaxNewConnectionsIn5Sec},
  };
  for (const auto& c : cases) {
    TConfigValues v = valid;
    c.Change(v);
    const std::optional<TConfigFault> fault = Validate(v);
    ASSERT_EQ(fault.has_value(), c.Fault.has_value()) << c.Name;
    if (!fault) continue;
    EXPECT_EQ(fault->Field, *c.Fault) << c.Name;
    // The fault points at the same limit record that LimitOf returns, so the two addresses must be
    // equal; a copy of the record would fail.
    EXPECT_EQ(fault->Limit, &LimitOf(*c.Fault)) << c.Name;
  }
  // A limit record carries the caption text key shown for the field and its maximum.
  EXPECT_STREQ(LimitOf(TConfigField::ProxyPort).CaptionKey, "PORT");
  EXPECT_EQ(LimitOf(TConfigField::BewertungMaxItems).Max, 50000);
}

// Apply validates before it writes anything. With proxy on and a port that does not parse, the new
// user name, language and limit of 40 must reach neither config nor net. RestartNeeded stays false
// even though the language changed.
TEST(ConfigEdit, ApplyChangesNothingOnAFault) {
  TConfigTable config;
  TNetworkSettings net;
  TConfigValues v = TConfigValues::Of(config, net);
  v.EBayUserName = QStringLiteral("new");
  v.Language = QStringLiteral("English");
  v.MaxConcurentConnections = 40;
  v.UseProxy = true;
  v.ProxyServer = QStringLiteral("proxy");
  v.ProxyPort = QStringLiteral("port");
  const TConfigTable configBefore = config;
  const TNetworkSettings netBefore = net;
  const TConfigApplyResult result = Apply(v, config, net);
  ASSERT_TRUE(result.Fault);
  EXPECT_EQ(result.Fault->Field, TConfigField::ProxyPort);
  EXPECT_EQ(config, configBefore);
  EXPECT_EQ(net, netBefore);
  EXPECT_FALSE(result.RestartNeeded);
}

// Every dialog value is set away from its default. Reading the dialog back through
// TConfigValues::Of must give exactly v, except for the trimmed server. So any field that Apply
// skips, or that Of reads from elsewhere, breaks the comparison.
TEST(ConfigEdit, ApplyPutsEveryValueInPlace) {
  TConfigTable config;
  TNetworkSettings net;
  net.UserAgent = QStringLiteral("agent");
  TConfigValues v = TConfigValues::Of(config, net);
  v.EBayUserName = QStringLiteral("me");
  v.SequenceSize = 9;
  v.MaxConcurentConnections = 33;
  v.MaxNewConnectionsIn5Sec = 44;
  v.AlarmActivate = false;
  v.AlarmMinimized = false;
  v.AlarmSound = false;
  v.AlarmWaveFile = QStringLiteral("/x.wav");
  v.AlarmMinutes = 8;
  v.UseProxy = true;
  v.ProxyServer = QStringLiteral(" proxy ");
  v.ProxyPort = QStringLiteral("3128");
  v.RequireAuth = true;
  v.ProxyUser = QStringLiteral("u");
  v.ProxyPassword = QStringLiteral("p");
  v.BoldLine = true;
  v.SortAtSearchend = true;
  v.SortGalleryAtSearchend = true;
  v.ShowDayName = false;
  v.ShowOnlyForeignCurrency = true;
  v.UseAutoFilter = false;
  v.PriceWithShip = false;
  v.BewertungMaxItems = 2500;
  v.BrowserCascade = true;
  const TConfigApplyResult result = Apply(v, config, net);
  ASSERT_FALSE(result.Fault);
  EXPECT_FALSE(result.RestartNeeded);
  EXPECT_FALSE(result.ThumbsBorderChanged);
  // The limit went from the default 20 to 44, which counts as raised.
  EXPECT_TRUE(result.NewConnectionsRaised);
  // The dialog opened again shows what was applied (the server name trimmed).
  TConfigValues expected = v;
  expected.ProxyServer = QStringLiteral("proxy");
  EXPECT_TRUE(TConfigValues::Of(config, net) == expected);
  // The port text is stored as a number. UserAgent is not a dialog field, so it stays.
  EXPECT_EQ(net.ProxyPort, 3128);
  EXPECT_EQ(net.UserAgent, QStringLiteral("agent"));
}

// Only the language and word wrap ask for a restart, and both together still give one flag. A new
// border size sets ThumbsBorderChanged. NewConnectionsRaised is set only when the new-connection
// limit goes up (20 to 21, not 20 to 19); raising the concurrent limit to 90 sets nothing.
TEST(ConfigEdit, ApplyReportsRestartBorderAndRaisedLimit) {
  const struct {
    const char* Name;
    std::function<void(TConfigValues&)> Change;
    bool Restart;
    bool Border;
    bool Raised;
  } cases[] = {
      {"nothing changed", [](TConfigValues&) {}, false, false, false},
      {"language", [](TConfigValues& v) { v.Language = QStringLiteral("English"); }, true, false,
       false},
      {"word wrap", [](TConfigValues& v) { v.UseWordWrap = true; }, true, false, false},
      {"language and word wrap: one restart",
       [](TConfigValues& v) {
         v.Language = QStringLiteral("English");
         v.UseWordWrap = true;
       },
       true, false, false},
      {"no language chosen keeps it", [](TConfigValues& v) { v.Language.clear(); }, false, false,
       false},
      {"border", [](TConfigValues& v) { v.ThumbsBorderSize = 5; }, false, true, false},
      {"new-connection limit raised", [](TConfigValues& v) { v.MaxNewConnectionsIn5Sec = 21; },
       false, false, true},
      {"new-connection limit lowered", [](TConfigValues& v) { v.MaxNewConnectionsIn5Sec = 19; },
       false, false, false},
      {"running limit raised", [](TConfigValues& v) { v.MaxConcurentConnections = 90; }, false,
       false, false},
  };
  for (const auto& c : cases) {
    TConfigTable config;   // Deutsch, no word wrap, border 2
    TNetworkSettings net;  // 15 and 20
    TConfigValues v = TConfigValues::Of(config, net);
    c.Change(v);
    const TConfigApplyResult result = Apply(v, config, net);
    ASSERT_FALSE(result.Fault) << c.Name;
    EXPECT_EQ(result.RestartNeeded, c.Restart) << c.Name;
    EXPECT_EQ(result.ThumbsBorderChanged, c.Border) << c.Name;
    EXPECT_EQ(result.NewConnectionsRaised, c.Raised) << c.Name;
    // An empty language in the dialog means keep the current one. So config.Language must never
    // end up empty, and it is compared only when a language was chosen.
    EXPECT_FALSE(config.Language.isEmpty()) << c.Name;
    if (!v.Language.isEmpty()) {
      EXPECT_EQ(config.Language, v.Language) << c.Name;
    }
    // Whatever the flags report, the new limit and border values are always applied.
    EXPECT_EQ(net.MaxNewConnectionsIn5Sec, v.MaxNewConnectionsIn5Sec) << c.Name;
    EXPECT_EQ(config.ThumbsBorderSize, v.ThumbsBorderSize) << c.Name;
  }
}

}  // namespace
