/*
 * Checks how preferences move between INI text and TSettings: when the first-run wizard is needed,
 * what the first, second and session read passes take from a file, which defaults fill blank,
 * missing or unusable values, and which keys a write puts out and in what order. Values outside
 * their range are brought into it and reported once through an optional complaint list, and the
 * changed signal fires once per value that really changed. The scramble tests cover the byte-wise
 * key shift used for the proxy user and password, the slashes around the stored form, and values
 * kept plain or given up when their scrambled bytes would hold a line feed. Each test builds its
 * own TSettings and TIniFile, mostly from inline text through Ini, so no state passes from one
 * test to the next.
 */
#include "core/app/Prefs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/app/IniFile.h"
#include "core/app/Scramble.h"
#include "core/app/Settings.h"
#include "core/app/VersionInfo.h"

namespace {

// Builds an in-memory INI from UTF-8 text so each case can state its whole file inline; the empty
// string gives a file with no sections, which several cases use as a file that lacks every key.
TIniFile Ini(const char* text) {
  TIniFile ini;
  ini.LoadFromText(QString::fromUtf8(text));
  return ini;
}

// For the file version 2,2,3,30 the test expects the string "2.230", the displayed form "2.23"
// without the trailing 0, and the number 2.23. A last digit of 1, as in "2.231", yields the beta
// text " beta 1", while a last digit of 0 yields none. The user agent built from the version
// string ends with it followed by a closing parenthesis.
TEST(Version, FileVersionGivesVersionStringAndDerivedValues) {
  const TVersionInfo v = TVersionInfo::FromFileVersion(2, 2, 3, 30);
  EXPECT_EQ(v.VersionString, QStringLiteral("2.230"));
  EXPECT_EQ(v.DisplayedVersion(), QStringLiteral("2.23"));
  EXPECT_EQ(v.BetaText(), QString());
  EXPECT_DOUBLE_EQ(v.VersionNumber(), 2.23);
  EXPECT_TRUE(Prefs::UserAgentFor(v.VersionString).endsWith(QStringLiteral("Quarn 2.230)")));
  EXPECT_EQ(TVersionInfo{QStringLiteral("2.231")}.BetaText(), QStringLiteral(" beta 1"));
  // A two-digit major version stays whole, so 10,1,0,5 gives "10.100".
  EXPECT_EQ(TVersionInfo::FromFileVersion(10, 1, 0, 5).VersionString, QStringLiteral("10.100"));
}

// Going by the cases: the wizard is needed unless both a Connection and a Network section exist,
// and section names match in any case. A first argument of setup, in any case, forces the wizard
// even when both sections exist, but setup given as the second argument does not.
TEST(Prefs, FirstRunDecision) {
  struct Case {
    const char* Text;
    QStringList Args;
    bool Wizard;
  } cases[] = {
      {"", {}, true},
      {"[Connection]\nUseProxy=0\n[Application]\nLanguage=English\n", {}, true},
      {"[Network]\nMaxConcurentConnections=15\n", {}, true},
      {"[Connection]\n[Network]\n", {}, false},
      {"[connection]\n[NETWORK]\n", {}, false},
      {"[Connection]\n[Network]\n", {QStringLiteral("SETUP")}, true},
      {"[Connection]\n[Network]\n", {QStringLiteral("sEtUp")}, true},
      {"[Connection]\n[Network]\n", {QStringLiteral("other"), QStringLiteral("setup")}, false},
  };
  // The streamed text and arguments identify the failing case, because the table carries no labels
  // of its own.
  for (const Case& c : cases)
    EXPECT_EQ(Prefs::NeedsFirstRunWizard(Ini(c.Text), c.Args), c.Wizard)
        << c.Text << " " << qPrintable(c.Args.join(' '));
}

// A first-pass read in which some values are blank, unusable or never read back, checked against
// the defaults that remain.
TEST(Prefs, FirstPassDefaultsBlanksAndValuesNeverReadBack) {
  QTemporaryDir dir;
  const QString wave = dir.filePath(QStringLiteral("mine.wav"));
  // Opening for writing creates an empty file; only its existence matters, because a wave path is
  // taken only when its file is there.
  QFile(wave).open(QIODevice::WriteOnly);
  TSettings settings;
  // The folder given to Reset becomes the prefix of the default alarm sound, which is why the
  // default is /sfx/Alarm.wav.
  settings.Reset(QStringLiteral("/sfx/"));
  const TIniFile ini =
      Ini("[Application]\nLanguage=   \nDefaultSiteID=abc\nCatVersion=200901\n"
          "[Gallery]\nTinyThumbWidth=200\nThumbsBorderSize=4\n"
          "[ItemList]\nShowDayName=0\nSequenceSize=7\n"
          "[Alarm]\nWaveFile=/no/such/file.wav\n");
  // After this read the blank Language and the non-numeric DefaultSiteID keep the defaults Deutsch
  // and 77, TinyThumbWidth=200 is not taken and 120 stays, while ThumbsBorderSize, ShowDayName and
  // SequenceSize are taken as written.
  settings.Read(ini, TSettingPass::First);
  const TConfigTable& c = settings.Config();
  EXPECT_EQ(c.Language, QStringLiteral("Deutsch"));
  EXPECT_EQ(c.DefaultSiteID, 77);
  // CatVersion is not part of the config; ReadCatVersion reads it straight from the INI, and for a
  // file without it the test expects "200805".
  EXPECT_EQ(Prefs::ReadCatVersion(ini), QStringLiteral("200901"));
  EXPECT_EQ(c.TinyThumbWidth, 120);
  EXPECT_EQ(c.ThumbsBorderSize, 4);
  EXPECT_FALSE(c.ShowDayName);
  EXPECT_EQ(c.SequenceSize, 7);
  EXPECT_EQ(c.AlarmWaveFile, QStringLiteral("/sfx/Alarm.wav"));

  // A second read from a file holding only an existing wave path shows that such a path replaces
  // the default.
  TIniFile withWave;
  withWave.WriteString(QStringLiteral("Alarm"), QStringLiteral("WaveFile"), wave);
  settings.Read(withWave, TSettingPass::First);
  EXPECT_EQ(c.AlarmWaveFile, wave);
  EXPECT_EQ(Prefs::ReadCatVersion(withWave), QStringLiteral("200805"));

  TIniFile out;
  // Written back, TinyThumbWidth is 120, CatVersion is not written at all, and with the sidebar
  // not shown SideBar/Type is left out.
  settings.Write(out);
  EXPECT_EQ(out.ReadInteger(QStringLiteral("Gallery"), QStringLiteral("TinyThumbWidth"), 0), 120);
  EXPECT_FALSE(out.ValueExists(QStringLiteral("Application"), QStringLiteral("CatVersion")));
  EXPECT_FALSE(out.ValueExists(QStringLiteral("SideBar"), QStringLiteral("Type")));
}

// The file an older program wrote and a newer one reads: the same keys in the
// same order, so a prefs.ini written now is the same bytes as before.
TEST(Prefs, WrittenFileKeepsItsLayout) {
  // Reset with /sfx/ fixes the wave path, and a visible sidebar of type 1 makes SideBar/Type
  // appear; every other key keeps its default.
  TSettings settings;
  settings.Reset(QStringLiteral("/sfx/"));
  TSessionSettings session;
  session.SideBarVisible = true;
  session.SideBarType = 1;
  settings.SetSession(session);
  TIniFile out;
  settings.Write(out);
  // Line ends are made \n before comparing, so only keys, values, their order and the blank lines
  // between sections count. ProxyUser and ProxyPassword are "//", the stored form of an empty
  // value.
  EXPECT_EQ(
      out.ToText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
      QStringLiteral(
          "[Application]\ntoken=\nLanguage=Deutsch\nDefaultSiteID=77\nPriceFormat=%.2n\n"
          "Maximized=0\nFullScreen=0\nLeft=-1\nTop=-1\nWidth=-1\nHeight=-1\nEBayUserName=\n"
          "UndockedBrowser=0\n\n"
          "[SideBar]\nVisible=1\nWidth=-1\nType=1\n\n"
          "[Connection]\nUseProxy=0\nRequireAuth=0\nProxyServer=\nProxyPort=1080\nProxyUser=//\n"
          "ProxyPassword=//\n\n"
          "[Network]\nMaxConcurentConnections=15\nMaxNewConnectionsIn5Sec=20\n\n"
          "[Alarm]\nActivate=1\nMinimized=1\nSound=1\nMinutes=5\nWaveFile=/sfx/Alarm.wav\n\n"
          "[ItemList]\nBoldLine=0\nSortAtSearchend=0\nSortGalleryAtSearchend=0\nShowDayName=1\n"
          "ShowOnlyForeignCurrency=0\nUseWordWrap=0\nUseAutoFilter=1\nPriceWithShip=1\n"
          "SequenceSize=5\n\n"
          "[Gallery]\nThumbsBorderSize=2\nTinyThumbWidth=120\nTinyThumbHeight=90\nBigThumbWidth="
          "400\n"
          "BigThumbHeight=300\n\n"
          "[Bewertung]\nMaxItems=1000\n\n"
          "[Browser]\nCascade=0\n"));
}

// A hand-edited or damaged file: numbers outside their range are brought
// into it (a connection limit of 0 would stop every transfer), a value that
// is no number keeps the default; each is named once.
TEST(Prefs, ValuesOutsideTheirRangeOrOfTheWrongTypeAreMendedAndNamed) {
  // Each case names the file text, the pass that reads it, the key to check and the value expected
  // after mending. Network and Connection keys are read in the second pass, ItemList, Alarm and
  // Gallery keys in the first, and SideBar in the session pass. For example, 0 or -3 connections
  // become 5, 100000 new connections become 200, "viele" keeps the default 20, port 70000 becomes
  // 65535, and SideBar Type 9 becomes 2.
  const struct {
    const char* Text;
    TSettingPass Pass;
    TSettingKey Key;
    int Expected;
  } cases[] = {
      {"[Network]\nMaxConcurentConnections=0\n", TSettingPass::Second,
       TSettingKey::MaxConcurentConnections, 5},
      {"[Network]\nMaxConcurentConnections=-3\n", TSettingPass::Second,
       TSettingKey::MaxConcurentConnections, 5},
      {"[Network]\nMaxNewConnectionsIn5Sec=100000\n", TSettingPass::Second,
       TSettingKey::MaxNewConnectionsIn5Sec, 200},
      {"[Network]\nMaxNewConnectionsIn5Sec=viele\n", TSettingPass::Second,
       TSettingKey::MaxNewConnectionsIn5Sec, 20},
      {"[ItemList]\nSequenceSize=0\n", TSettingPass::First, TSettingKey::SequenceSize, 1},
      {"[Alarm]\nMinutes=60\n", TSettingPass::First, TSettingKey::AlarmMinutes, 10},
      {"[Alarm]\nActivate=ja\n", TSettingPass::First, TSettingKey::AlarmActivate, 1},
      {"[Gallery]\nThumbsBorderSize=-1\n", TSettingPass::First, TSettingKey::ThumbsBorderSize, 1},
      {"[Connection]\nProxyPort=70000\n", TSettingPass::Second, TSettingKey::ProxyPort, 65535},
      {"[SideBar]\nVisible=1\nType=9\n", TSettingPass::Session, TSettingKey::SideBarType, 2},
  };
  // A fresh TSettings and complaint list per case ensures that exactly one complaint belongs to
  // that case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TSettings settings;
    QStringList complaints;
    settings.Read(Ini(c.Text), c.Pass, &complaints);
    EXPECT_EQ(settings.Value(c.Key).toInt(), c.Expected);
    // Exactly one complaint, and it must contain the key's INI name as SettingDef gives it.
    ASSERT_EQ(complaints.size(), 1);
    EXPECT_TRUE(complaints.first().contains(QLatin1String(SettingDef(c.Key).Name)));
  }
  // Values inside the range, and keys that are missing, are nothing to say.
  TSettings settings;
  QStringList complaints;
  // The same list collects complaints from both reads: 100 lies inside the range, and an empty
  // file leaves every key at its default, so neither read adds a complaint.
  settings.Read(Ini("[Network]\nMaxConcurentConnections=100\n"), TSettingPass::Second, &complaints);
  settings.Read(Ini(""), TSettingPass::First, &complaints);
  EXPECT_EQ(settings.Network().MaxConcurentConnections, 100);
  EXPECT_TRUE(complaints.isEmpty());
}

// Set returns whether the stored value changed. Setting SequenceSize to 5, its default, is no
// change. AlarmMinutes 99 is stored as 10 and counts as a change, so a later 10 does not.
// SetConfig and SetNetwork then emit changed once for each field that differs, in the order the
// expected list gives.
TEST(Settings, ChangedIsToldOncePerValueThatChanged) {
  TSettings settings;
  QList<TSettingKey> told;
  QObject::connect(&settings, &TSettings::changed, [&told](TSettingKey key) { told << key; });
  EXPECT_FALSE(settings.Set(TSettingKey::SequenceSize, 5));  // the value it has
  EXPECT_TRUE(settings.Set(TSettingKey::SequenceSize, 9));
  EXPECT_TRUE(settings.Set(TSettingKey::AlarmMinutes, 99));  // brought into range: 10
  EXPECT_EQ(settings.Config().AlarmMinutes, 10);
  EXPECT_FALSE(settings.Set(TSettingKey::AlarmMinutes, 10));
  TConfigTable config = settings.Config();
  config.AlarmActivate = false;
  config.BoldLine = true;
  settings.SetConfig(config);
  TNetworkSettings network = settings.Network();
  network.MaxConcurentConnections = 40;
  settings.SetNetwork(network);
  EXPECT_EQ(told, QList<TSettingKey>({TSettingKey::SequenceSize, TSettingKey::AlarmMinutes,
                                      TSettingKey::AlarmActivate, TSettingKey::BoldLine,
                                      TSettingKey::MaxConcurentConnections}));
}

TEST(Scramble, ProxyUserKeyAddsKeyBytesAndWraps) {
  // "ProxyUser" is 9 bytes: the tenth plain byte is shifted by "P" again.
  const QByteArray plain("aaaaaaaaaa\xF0");
  const QByteArray key("ProxyUser");
  const QByteArray s = ScrambleBytes(plain, key);
  // Byte 0 is 'a' plus 'P' and byte 1 is 'a' plus 'r': each plain byte gets the key byte at its
  // position, taken modulo the key length, added to it.
  EXPECT_EQ(static_cast<unsigned char>(s[0]), 0x61 + 0x50);
  EXPECT_EQ(static_cast<unsigned char>(s[1]), 0x61 + 0x72);
  EXPECT_EQ(static_cast<unsigned char>(s[9]), 0x61 + 0x50);
  EXPECT_EQ(static_cast<unsigned char>(s[10]), (0xF0 + 0x72) & 0xFF);  // wraps modulo 256
  // Unscrambling subtracts the same key bytes and restores every byte, including the one that
  // wrapped past 255.
  EXPECT_EQ(UnscrambleBytes(s, key), plain);

  // A text value is stored scrambled between two slashes. An empty value becomes just "//", and
  // both "//" and an empty string read back as an empty value.
  const QString stored =
      ScrambleSetting(QStringLiteral("hans.müller"), QStringLiteral("ProxyUser"));
  EXPECT_TRUE(stored.startsWith(QLatin1Char('/')) && stored.endsWith(QLatin1Char('/')));
  EXPECT_EQ(UnscrambleSetting(stored, QStringLiteral("ProxyUser")), QStringLiteral("hans.müller"));
  EXPECT_EQ(ScrambleSetting(QString(), QStringLiteral("ProxyUser")), QStringLiteral("//"));
  EXPECT_EQ(UnscrambleSetting(QStringLiteral("//"), QStringLiteral("ProxyUser")), QString());
  EXPECT_EQ(UnscrambleSetting(QString(), QStringLiteral("ProxyUser")), QString());
}

// A password without surrounding slashes is taken as plain text, and so is "/x", which only starts
// with one. ProxyPort "8080x" is no number and keeps 1080, and the missing MaxNewConnectionsIn5Sec
// keeps 20.
TEST(Scramble, PlainStoredPasswordIsUsedAndWrittenBackScrambled) {
  TSettings settings;
  settings.Read(Ini("[Connection]\nProxyPassword=geheim\nProxyUser=/x\n"
                    "UseProxy=1\nProxyPort=8080x\n[Network]\nMaxConcurentConnections=30\n"),
                TSettingPass::Second);
  const TNetworkSettings& n = settings.Network();
  EXPECT_EQ(n.ProxyPassword, QStringLiteral("geheim"));
  EXPECT_EQ(n.ProxyUser, QStringLiteral("/x"));  // starts but does not end with "/"
  EXPECT_TRUE(n.UseProxy);
  EXPECT_EQ(n.ProxyPort, 1080);
  EXPECT_EQ(n.MaxConcurentConnections, 30);
  EXPECT_EQ(n.MaxNewConnectionsIn5Sec, 20);

  // On writing, the password is scrambled although it was read as plain text.
  TIniFile out;
  settings.Write(out);
  const QString stored =
      out.ReadString(QStringLiteral("Connection"), QStringLiteral("ProxyPassword"), {});
  EXPECT_NE(stored, QStringLiteral("geheim"));
  EXPECT_EQ(UnscrambleSetting(stored, QStringLiteral("ProxyPassword")), QStringLiteral("geheim"));
}

TEST(Scramble, ValuesWhoseScrambledFormBreaksTheLineKeepTheFileWhole) {
  // U+00BA is C2 BA in UTF-8; 0xBA + "P" (0x50) wraps to 0x0A, a line feed.
  // Placed so that its second byte meets the key's "P" again (position 9 of
  // "ProxyUser", position 13 of "ProxyPassword"). Such a value is kept plain;
  // one that cannot be (it looks scrambled, "/.../", or has a line break of
  // its own) is given up, and the file still reads back whole.
  const struct {
    const char* Name;
    QString User, Password, UserBack;
  } cases[] = {
      {"kept plain", QStringLiteral("abcdefgh\u00BA"), QStringLiteral("abcdefghijkl\u00BA"),
       QStringLiteral("abcdefgh\u00BA")},
      {"looks scrambled", QStringLiteral("/abcdefg\u00BA/"), QStringLiteral("geheim"), QString()},
      {"a line break", QStringLiteral("abcdefgh\u00BA\nX"), QStringLiteral("geheim"), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // This precondition makes each case meaningful: the user name's scrambled bytes must really
    // contain a line feed.
    ASSERT_TRUE(ScrambleBytes(c.User.toUtf8(), "ProxyUser").contains('\n'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    TNetworkSettings n;
    n.ProxyUser = c.User;
    n.ProxyPassword = c.Password;
    TSettings written;
    written.SetNetwork(n);
    TIniFile out;
    written.Write(out);
    // The file is saved to disk and read back through a new TIniFile, so the check covers the
    // lines of the file and not only the in-memory object.
    ASSERT_TRUE(out.SaveAs(path));
    TSettings back;
    back.Read(TIniFile(path), TSettingPass::Second);
    EXPECT_EQ(back.Network().ProxyUser, c.UserBack);
    // ProxyPassword comes right after ProxyUser in the written file, so reading it back intact
    // shows that the user line did not break into it.
    EXPECT_EQ(back.Network().ProxyPassword, c.Password) << "the next line is intact";
  }
}

// A full session round trip through one INI must compare equal to the original, sidebar width and
// type included.
TEST(Prefs, SessionRoundTripAndSideBarTypeOnlyWhenVisible) {
  TSessionSettings s;
  s.Left = 10;
  s.Top = 20;
  s.Width = 800;
  s.Height = 600;
  s.FullScreen = true;
  s.SideBarVisible = true;
  s.SideBarType = 2;
  s.SideBarWidth = 250;
  TSettings written;
  written.SetSession(s);
  TIniFile ini;
  written.Write(ini);
  TSettings back;
  back.Read(ini, TSettingPass::Session);
  EXPECT_EQ(back.Session(), s);

  TSettings hidden;
  // With Visible=0 the type reads as 0 although the file says 2.
  hidden.Read(Ini("[SideBar]\nVisible=0\nType=2\n"), TSettingPass::Session);
  EXPECT_EQ(hidden.Session().SideBarType, 0);
}

}  // namespace
