/*
 * Tests the main window, TQuarnMainForm, started from a temporary program folder against a local
 * TMiniMakerServer. The tests cover its title, status clock, first-start wizard, stored window
 * place, failed starts, and the files written at close. MainWindowTest starts one form whose tab
 * factory makes FakeTab objects, whose busy state the tests set by hand. Those tests cover tab
 * numbering and captions, the cancel button, full screen, the tray, the notification window and
 * saved searches. AppCore is global state, so every form is created only after AppCore is reset
 * and pointed at the server.
 */
#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <QToolButton>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <memory>

#include "MakerDialogs.h"
#include "MiniMakerServer.h"
#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "core/app/Clock.h"
#include "core/app/IniFile.h"
#include "core/app/LanguageTable.h"
#include "core/search/SearchAction.h"
#include "core/search/SearchActionList.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "gui/app/AlertWindow.h"
#include "gui/app/NagScreen.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/search/EBayFrame.h"
#include "gui/settings/QuarnWizardForm.h"

namespace {

// Fixture giving each test a fresh program folder and server. SetUp resets the global AppCore,
// points its ApiBaseUrl at the server and copies the language file in, so Translate has texts.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
  }
  // Resets AppCore and clears the language table again, so nothing a form loaded carries over into
  // the next test.
  void TearDown() override {
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }
  // Options are the program folder, the temp folder and an empty argument list.
  TQuarnMainForm::Options Options() const { return {Folder.Path(), Folder.TempPath(), {}}; }
  TempProgramFolder Folder;
  TMiniMakerServer Maker;
};

TEST_F(MainFormTest, StartsWithCaptionAndBootTextsAndWritesSettingsAtClose) {
  // The prefs give a size and a place. ListedItems.txt holds two IDs separated by CRLF.
  Folder.Write(QStringLiteral("settings/prefs.ini"),
               "[Application]\nLanguage=English\nWidth=900\nHeight=650\nLeft=40\nTop=30\n"
               "[Connection]\n[Network]\nMaxConcurentConnections=30\n");
  Folder.Write(QStringLiteral("settings/ListedItems.txt"), "222\r\n111\r\n");
  TNagScreen nag;
  QStringList shown;
  {
    // The form lives in its own scope because its destruction writes the files that are checked
    // after the block.
    TQuarnMainForm form(Options(), &nag);
    ASSERT_TRUE(form.RunStartup()) << qPrintable(form.StartupError());
    const QString expectedTitle =
        QStringLiteral("Quarn ") + AppCore().Version.DisplayedVersion() + QStringLiteral(" - ") +
        Translate(QStringLiteral("QUARN_SLOGAN")) + QStringLiteral(" - www.quarn.app");
    EXPECT_EQ(form.windowTitle(), expectedTitle);
    EXPECT_EQ(nag.VersionLabel->text(),
              QStringLiteral("Version ") + AppCore().Version.DisplayedVersion());
    EXPECT_EQ(nag.StatusLabel->text(), Translate(QStringLiteral("NAG_COMPLETE")));
    // The size comes from the stored Width and Height.
    EXPECT_EQ(form.size(), QSize(900, 650));
    EXPECT_TRUE(form.IsListed(QByteArray("111")));
    // The expected file afterwards is "333\r\n222\r\n111\r\n": a newly listed ID goes in front of
    // those read at start.
    form.AddListed(QByteArray("333"));
    TSearchAction search;
    search.SetCustomCaption(QStringLiteral("kept"));
    form.SearchHistory.AddToHistory(search);
    // Resizing to 1000x700 means the prefs written at close must show Width 1000, not the 900 that
    // was read.
    form.resize(1000, 700);
    form.show();
  }
  TSearchActionList history;
  history.LoadFromFile(Folder.File(QStringLiteral("settings/SearchHistory.xml")));
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.Items(0)->CustomCaption(), QStringLiteral("kept"));
  EXPECT_EQ(Folder.Read(QStringLiteral("settings/ListedItems.txt")),
            QByteArray("333\r\n222\r\n111\r\n"));
  const TIniFile ini(Folder.File(QStringLiteral("settings/prefs.ini")));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Application"), QStringLiteral("Width"), 0), 1000);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Application"), QStringLiteral("Language"), {}),
            QStringLiteral("English"));
  // A key read at start, MaxConcurentConnections, is still in the file after it is written again.
  EXPECT_TRUE(
      ini.ValueExists(QStringLiteral("Network"), QStringLiteral("MaxConcurentConnections")));
}

// Under Linux the platform ends a window's title with the application's
// display name, unless the title ends with it already (" — Quarn"); the
// program's name shows once either way.
TEST_F(MainFormTest, TheWindowTitleNamesTheProgramOnce) {
  // Models what the platform shows as the title: " — " plus the display name is appended unless
  // the title already ends with that name.
  const auto shownTitle = [](const QString& title, bool displayNameSet) {
    const QString name = QGuiApplication::applicationDisplayName();
    return displayNameSet && !title.endsWith(name) ? title + QStringLiteral(" \u2014 ") + name
                                                   : title;
  };
  // The destructor sets the display name back to the application name on every exit, including an
  // ASSERT return.
  struct TRestoreDisplayName {
    ~TRestoreDisplayName() {
      QGuiApplication::setApplicationDisplayName(QCoreApplication::applicationName());
    }
  } restore;
  Folder.Write(QStringLiteral("settings/prefs.ini"),
               "[Application]\nLanguage=English\n[Connection]\n[Network]\n");
  // Without a display name, the form's title must begin with the program's name. With the display
  // name set, the form leaves that name out, and the shown title ends in " — Quarn" after the
  // suffix.
  for (const bool displayNameSet : {false, true}) {
    // As the program's main does.
    if (displayNameSet) QGuiApplication::setApplicationDisplayName(QStringLiteral("Quarn"));
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    TQuarnMainForm form(Options());
    ASSERT_TRUE(form.RunStartup()) << qPrintable(form.StartupError());
    const QString rest = AppCore().Version.DisplayedVersion() + QStringLiteral(" - ") +
                         Translate(QStringLiteral("QUARN_SLOGAN")) +
                         QStringLiteral(" - www.quarn.app");
    const QString shown = shownTitle(form.windowTitle(), displayNameSet);
    EXPECT_EQ(shown, displayNameSet ? rest + QStringLiteral(" \u2014 Quarn")
                                    : QStringLiteral("Quarn ") + rest)
        << displayNameSet;
    // In both passes the shown title must contain the program's name exactly once.
    EXPECT_EQ(shown.count(QStringLiteral("Quarn")), 1) << qPrintable(shown);
  }
}

// The clock at the status bar's end speaks the interface's language, not the
// machine's.
TEST_F(MainFormTest, TheStatusBarClockFollowsTheInterfaceLanguage) {
  // The destructor puts back the machine locale and the default clock sources, even after a failed
  // assertion.
  struct TRestore {
    QLocale Machine;
    ~TRestore() {
      QLocale::setDefault(Machine);
      QuarnClock::SetLocalSource({});
      QuarnClock::SetEBaySource({});
    }
  } restore;
  // A fixed local time makes the clock text predictable.
  QuarnClock::SetLocalSource([] { return QDateTime(QDate(2026, 12, 13), QTime(8, 15, 3)); });
  QuarnClock::SetEBaySource({});
  // Each interface language is paired with a machine locale of the other language, so a passing
  // case shows the clock took its format from prefs.ini.
  const struct {
    const char* Language;
    QLocale Machine;
    QString Clock;
  } cases[] = {
      {"Deutsch", QLocale(QLocale::English, QLocale::UnitedStates),
       QStringLiteral("Ortszeit: 13.12.26 08:15:03")},
      {"English", QLocale(QLocale::German, QLocale::Germany),
       QStringLiteral("Local time: 12/13/26 8:15:03")},
  };
  for (const auto& c : cases) {
    QLocale::setDefault(c.Machine);
    Folder.Write(
        QStringLiteral("settings/prefs.ini"),
        QByteArray("[Application]\nLanguage=") + c.Language + "\n[Connection]\n[Network]\n");
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    TQuarnMainForm form(Options());
    ASSERT_TRUE(form.RunStartup()) << qPrintable(form.StartupError());
    QuarnClock::SetEBaySource({});  // no eBay time: the local one
    // Panel 8 is checked because it holds the clock text here.
    form.UpdateStatusBar();
    // English ends in AM, with the space CLDR gives it.
    EXPECT_TRUE(form.StatusPanelText(8).startsWith(c.Clock))
        << c.Language << ": " << qPrintable(form.StatusPanelText(8));
  }
}

// A slot that throws (as a missing text does) is reported and the program goes
// on; closing the window writes everything once, and a side bar that never
// showed keeps its stored width.
TEST_F(MainFormTest, ThrowingSlotsAreReportedAndClosingWritesOnce) {
  // The side bar's stored width is 333. It is never shown, so it must not be replaced by a
  // measured width.
  Folder.Write(QStringLiteral("settings/prefs.ini"),
               "[Application]\nLanguage=English\n[SideBar]\nWidth=333\n"
               "[Connection]\n[Network]\n");
  {
    TQuarnMainForm form(Options());
    ASSERT_TRUE(form.RunStartup()) << qPrintable(form.StartupError());
    form.show();
    // The lambda runs from the event loop that qWait spins. Translate throws on an unknown key,
    // and the form must catch the throw, report it as an Error alert, and stay visible.
    QTimer::singleShot(0, &form, [] { Translate(QStringLiteral("NO_SUCH_TEXT_KEY")); });
    QTest::qWait(50);
    ASSERT_GT(form.Alerts()->Count(), 0);
    const TAlertWindow::Message& last = form.Alerts()->MessageAt(form.Alerts()->Count() - 1);
    EXPECT_EQ(last.Kind, TAlertKind::Error);
    EXPECT_TRUE(last.Text.contains(QStringLiteral("NO_SUCH_TEXT_KEY"))) << qPrintable(last.Text);
    EXPECT_TRUE(form.isVisible());

    // close() writes the settings. They are checked while the form still exists.
    form.close();
    const TIniFile ini(Folder.File(QStringLiteral("settings/prefs.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SideBar"), QStringLiteral("Width"), 0), 333);
    EXPECT_TRUE(QFile::exists(Folder.File(QStringLiteral("settings/ListedItems.txt"))));
    // The file is overwritten after close. If it still holds this text after the destructor, the
    // destructor did not write a second time.
    Folder.Write(QStringLiteral("settings/ListedItems.txt"), "written after close");
  }
  EXPECT_EQ(Folder.Read(QStringLiteral("settings/ListedItems.txt")),
            QByteArray("written after close"))
      << "the window's end must not run the close-down a second time";
}

// Cases: with no prefs.ini, or with a SETUP argument in capitals, the wizard runs once. With
// complete prefs, it does not run.
TEST_F(MainFormTest, TheWizardRunsOnAFirstStartAndWithSetup) {
  const struct {
    const char* Name;
    QByteArray Prefs;  // empty: no prefs.ini
    QStringList Arguments;
    int Wizards;
  } cases[] = {
      {"first start", QByteArray(), {}, 1},
      {"setup in capitals",
       "[Application]\nLanguage=English\n[Connection]\n[Network]\n",
       {QStringLiteral("SETUP")},
       1},
      {"complete settings", "[Application]\nLanguage=English\n[Connection]\n[Network]\n", {}, 0},
  };
  for (const auto& c : cases) {
    // The prefs file is removed on every pass, because a file written by the previous pass would
    // otherwise hide a first start.
    QFile::remove(Folder.File(QStringLiteral("settings/prefs.ini")));
    if (!c.Prefs.isEmpty()) Folder.Write(QStringLiteral("settings/prefs.ini"), c.Prefs);
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    int wizards = 0;
    {
      TQuarnMainForm form({Folder.Path(), Folder.TempPath(), c.Arguments});
      AnswerMakerDialogs(form);
      // This replaces the wizard's modal run. It counts the calls, picks English, sets a user
      // name, accepts and returns the result as a dialog run would.
      form.ExecWizard = [&](TQuarnWizardForm& wizard) {
        ++wizards;
        wizard.LanguageClick(QStringLiteral("English"));
        ConfigEdit::TWizardValues values = wizard.Values();
        values.EBayUserName = QStringLiteral("anna");
        wizard.SetValues(values);
        wizard.accept();
        return wizard.result();
      };
      ASSERT_TRUE(form.RunStartup()) << c.Name << ": " << qPrintable(form.StartupError());
      EXPECT_EQ(wizards, c.Wizards) << c.Name;
      // The name entered in the wizard must reach the global settings, which is checked only when
      // a wizard ran.
      if (c.Wizards)
        EXPECT_EQ(AppCore().Settings.Config().EBayUserName, QStringLiteral("anna")) << c.Name;
    }
    // After every case, with or without a wizard, the prefs written hold the Connection and
    // Network sections.
    const TIniFile ini(Folder.File(QStringLiteral("settings/prefs.ini")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Connection"))) << c.Name;
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Network"))) << c.Name;
  }
}

// A stored place is taken also when it is negative (a screen left of or above
// the primary one); a place never stored, or on no screen there is, leaves the
// window where it would be without one. The size is taken either way.
TEST_F(MainFormTest, TheWindowGoesBackToItsStoredPlace) {
  // The primary screen's available area is the reference that stored places are measured against.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Writes prefs with a 500x400 size plus the given place lines, starts a form and returns where
  // it put the window. The form is destroyed when the lambda returns.
  const auto startAt = [this](const QByteArray& place) {
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=English\nWidth=500\nHeight=400\n" + place +
                     "[Connection]\n[Network]\n");
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    TQuarnMainForm form(Options());
    EXPECT_TRUE(form.RunStartup()) << qPrintable(form.StartupError());
    EXPECT_EQ(form.size(), QSize(500, 400)) << place.constData();
    return form.geometry().topLeft();
  };
  const auto keys = [](int left, int top) {
    return "Left=" + QByteArray::number(left) + "\nTop=" + QByteArray::number(top) + "\n";
  };
  // Started with no place stored, this position is the fallback for every case that must be
  // ignored.
  const QPoint unplaced = startAt(QByteArray());
  const struct {
    const char* Name;
    QByteArray Place;
    QPoint Expected;
  } cases[] = {
      {"on the screen", keys(area.left() + 40, area.top() + 30), area.topLeft() + QPoint(40, 30)},
      {"partly left of and above it", keys(area.left() - 200, area.top() - 100),
       area.topLeft() - QPoint(200, 100)},
      {"a few pixels off its corner", keys(area.left() - 5, area.top() - 7),
       area.topLeft() - QPoint(5, 7)},
      {"only the top stored", "Top=" + QByteArray::number(area.top() - 50) + "\n",
       QPoint(unplaced.x(), area.top() - 50)},
      {"off every screen", keys(area.left() - 5000, area.top() - 5000), unplaced},
      {"no numbers", "Left=links\nTop=oben\n", unplaced},
  };
  // For example, "partly left of and above it" stores the area's corner minus (200, 100) and
  // expects exactly that point back. The case "off every screen", 5000 pixels away, and
  // non-numeric values both give the unplaced point.
  for (const auto& c : cases)
    EXPECT_EQ(startAt(c.Place), c.Expected) << c.Name;
}

TEST_F(MainFormTest, AFailedStartLeavesPrefsUntouched) {
  // The named language is not in the language file, so the start fails at the first text it
  // translates.
  const QByteArray prefs = "[Application]\nLanguage=Klingonisch\n[Connection]\n[Network]\n";
  Folder.Write(QStringLiteral("settings/prefs.ini"), prefs);
  {
    // No such language: the first translated text fails and ends the start.
    TQuarnMainForm form(Options());
    EXPECT_FALSE(form.RunStartup());
    EXPECT_EQ(form.StartupError(), QStringLiteral("Key \"QUARN_SLOGAN\" not found"));
  }
  // The file must be byte-for-byte unchanged: a form whose start failed writes nothing when it is
  // destroyed.
  EXPECT_EQ(Folder.Read(QStringLiteral("settings/prefs.ini")), prefs);
}

}  // namespace

namespace {

// A search tab whose status and busy state the test sets by hand.
class FakeTab : public TEBayFrame {
 public:
  using TEBayFrame::TEBayFrame;
  // Sets a category caption, then marks the search as started, which makes the tab busy for the
  // window's checks.
  void Start(const QString& caption) {
    SetCaption(TSearchKind::Category, caption);
    SearchStarted();
  }
  void Finish() { SearchFinished(); }
  int Shows = 0;
  void Shown() override { ++Shows; }
};

// Fixture with one form started in SetUp. Its tab factory makes FakeTab objects, so tabs never
// search on their own.
class MainWindowTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=English\n[Connection]\n[Network]\n");
    Form = std::make_unique<TQuarnMainForm>(Options());
    Form->SearchTabFactory = [](QWidget* p, const TEBayFrame::TContext& c) {
      return new FakeTab(c, p);
    };
    AnswerMakerDialogs(*Form);
    ASSERT_TRUE(Form->RunStartup());
  }
  void TearDown() override {
    // The form is destroyed before the base TearDown resets AppCore and the language table it
    // still uses.
    Form.reset();
    MainFormTest::TearDown();
  }
  // The static_cast relies on every tab coming from the factory, which is set before RunStartup.
  FakeTab* Tab(int i) { return static_cast<FakeTab*>(Form->SearchTabAt(i)); }
  std::unique_ptr<TQuarnMainForm> Form;
};

TEST_F(MainWindowTest, TabsKeepTheirNumbersAndLongCaptionsAreCut) {
  ASSERT_EQ(Form->SearchTabCount(), 1);
  Form->NewSearchTab();
  Form->NewSearchTab();
  // Tabs are numbered from 1, so the third tab is "view 3".
  EXPECT_EQ(Form->TabStrip()->tabText(2), QStringLiteral("eBay view 3"));
  // The first tab has no close button, and the others do.
  EXPECT_EQ(Form->TabStrip()->tabButton(0, QTabBar::RightSide), nullptr);
  EXPECT_NE(Form->TabStrip()->tabButton(1, QTabBar::RightSide), nullptr);
  Form->CloseSearchTab(1);
  // Closed tabs are removed with deferred deletion, so the posted deletes are run before the tabs
  // are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Form->SearchTabCount(), 2);
  // After tab 2 is closed, the last tab keeps the number 3: tabs are not renumbered.
  EXPECT_EQ(Form->TabStrip()->tabText(1), QStringLiteral("eBay view 3"));
  Form->CloseSearchTab(0);  // the first tab cannot be closed
  EXPECT_EQ(Form->SearchTabCount(), 2);

  // A 41-character caption is cut to 40 characters plus "...", and the tool tip shows it whole.
  const QString caption41 = QString(40, QLatin1Char('k')) + QLatin1Char('X');
  Tab(1)->Start(caption41);
  EXPECT_EQ(Form->TabStrip()->tabText(1), QString(40, QLatin1Char('k')) + QStringLiteral("..."));
  EXPECT_EQ(Form->TabStrip()->tabToolTip(1), caption41);
  // A busy tab's caption is red, and finishing the search takes the red away.
  EXPECT_EQ(Form->TabStrip()->tabTextColor(1), QColor(Qt::red));
  EXPECT_FALSE(Form->TabStrip()->tabIcon(1).isNull());  // type code 1
  EXPECT_TRUE(TQuarnMainForm::SearchTypeIcon(TSearchKind::Other).isNull());
  EXPECT_TRUE(TQuarnMainForm::SearchTypeIcon(TSearchKind::Plain).isNull());
  Tab(1)->Start(QStringLiteral("R&B"));
  // An uncut caption doubles its "&" for display and has no tool tip.
  EXPECT_EQ(Form->TabStrip()->tabText(1), QStringLiteral("R&&B"));
  EXPECT_EQ(Form->TabStrip()->tabToolTip(1), QString());
  Tab(1)->Finish();
  EXPECT_NE(Form->TabStrip()->tabTextColor(1), QColor(Qt::red));
}

// The 40 characters of a tab caption are the user's: an "&" counts once, is
// doubled for the tab strip after the cut (never left single, as a mnemonic),
// and the tool tip of a cut caption shows it as written.
TEST_F(MainWindowTest, CaptionsWithAmpersandsAreCutAsTheUserWroteThem) {
  // Worked cases: 38 k plus "&B" is 40 characters, so it stays whole. 39 k plus "&B" is cut to 39
  // k plus "&", whose "&" becomes "&&" before "...". 38 k plus "&&B" keeps "&&", which becomes
  // "&&&&". 40 k plus "&B" keeps only the k's.
  const QString k38(38, QLatin1Char('k')), k39(39, QLatin1Char('k')), k40(40, QLatin1Char('k'));
  const struct {
    QString Caption;
    QString Tab;
    QString ToolTip;
  } cases[] = {
      {QStringLiteral("R&B"), QStringLiteral("R&&B"), QString()},
      {QStringLiteral("Tom && Jerry"), QStringLiteral("Tom &&&& Jerry"), QString()},
      {k38 + QStringLiteral("&B"), k38 + QStringLiteral("&&B"), QString()},  // 40: whole
      {k39 + QStringLiteral("&B"), k39 + QStringLiteral("&&..."), k39 + QStringLiteral("&B")},
      {k38 + QStringLiteral("&&B"), k38 + QStringLiteral("&&&&..."), k38 + QStringLiteral("&&B")},
      {k40 + QStringLiteral("&B"), k40 + QStringLiteral("..."), k40 + QStringLiteral("&B")},
  };
  for (const auto& c : cases) {
    Tab(0)->Start(c.Caption);
    const QString tab = Form->TabStrip()->tabText(0);
    EXPECT_EQ(tab, c.Tab) << qPrintable(c.Caption);
    EXPECT_EQ(Form->TabStrip()->tabToolTip(0), c.ToolTip) << qPrintable(c.Caption);
    // With every "&&" pair removed, no single "&" may be left over to act as a mnemonic.
    EXPECT_FALSE(QString(tab).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
        << "a mnemonic in " << qPrintable(tab);
  }
}

TEST_F(MainWindowTest, CancelButtonAndStatusBarFollowTheVisibleTab) {
  FakeTab* first = Tab(0);
  // The status fields are filled before the search starts, so UpdateStatusBar has values to show.
  first->Status().StatusText = QStringLiteral("loading");
  first->Status().ListProgress = 40;
  first->Status().FirstPage = 1;
  first->Status().LastPage = 3;
  first->Status().TotalItems = 1234;
  first->Start(QStringLiteral("nikon"));
  EXPECT_TRUE(Form->ProcessCancelButton->isEnabled());
  Form->UpdateStatusBar();
  EXPECT_EQ(Form->StatusPanelText(0), QStringLiteral("loading"));
  EXPECT_EQ(Form->StatusPanelProgress(1), 40);
  // A panel with no progress reports -1.
  EXPECT_EQ(Form->StatusPanelProgress(2), -1);
  EXPECT_EQ(Form->StatusPanelText(4), QStringLiteral("1 - 3"));
  EXPECT_EQ(Form->StatusPanelText(5), QString());
  EXPECT_EQ(Form->StatusPanelText(7), QStringLiteral("1234"));
  EXPECT_TRUE(Form->StatusPanelText(8).startsWith(QStringLiteral("Local time: ")));

  // The watch list shown while the search runs: no cancel, its own (empty) status.
  Form->ShowFavoritesUnit();
  EXPECT_FALSE(Form->ProcessCancelButton->isEnabled());
  EXPECT_FALSE(Form->EBayViewRefreshButton->isEnabled());
  Form->UpdateStatusBar();
  EXPECT_EQ(Form->StatusPanelText(0), QString());
  Form->ShowSearchUnit();
  EXPECT_TRUE(Form->ProcessCancelButton->isEnabled());

  // A busy change of a tab in the background does not touch the button.
  Form->NewSearchTab();
  // The new tab becomes current and is idle, so cancel is off. The first tab finishing in the
  // background changes nothing.
  EXPECT_FALSE(Form->ProcessCancelButton->isEnabled());
  first->Finish();
  Tab(1)->Start(QStringLiteral("x"));
  EXPECT_TRUE(Form->ProcessCancelButton->isEnabled());
  // Cancel ends the visible tab's search, and the button goes off with it.
  Form->ProcessCancelButton->click();
  EXPECT_FALSE(Tab(1)->Busy());
  EXPECT_FALSE(Form->ProcessCancelButton->isEnabled());
}

TEST_F(MainWindowTest, FullScreenIsStoredAndRestored) {
  Form->show();
  Form->setGeometry(50, 60, 900, 600);
  Form->SetFullScreen(true);
  EXPECT_TRUE(Form->FullScreenButton->isChecked());
  EXPECT_TRUE(Form->WindowRootCommandsPanel->isVisibleTo(Form.get()));
  // Leaving full screen shows the window at the 900x600 it had before.
  Form->SetFullScreen(false);
  EXPECT_FALSE(Form->WindowRootCommandsPanel->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->geometry().size(), QSize(900, 600));
  Form->SetFullScreen(true);
  // Destroying the form in full screen must store FullScreen=true and the width from before full
  // screen, not the full-screen size.
  Form.reset();  // closes in full screen
  const TIniFile ini(Folder.File(QStringLiteral("settings/prefs.ini")));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Application"), QStringLiteral("FullScreen"), false));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Application"), QStringLiteral("Width"), 0), 900);

  AppCore() = TAppCore();
  AppCore().ApiBaseUrl = Maker.BaseUrl();
  // A second form started from the same folder must come back in full screen with its button
  // checked.
  TQuarnMainForm again(Options());
  ASSERT_TRUE(again.RunStartup());
  EXPECT_TRUE(again.FullScreenOn());
  EXPECT_TRUE(again.FullScreenButton->isChecked());
}

TEST_F(MainWindowTest, MinimisedToTheTrayAndBackByAClickOnTheIcon) {
  Form->ForceTray = true;
  Form->show();
  // The tray icon's tool tip starts with the program's name and a space.
  EXPECT_EQ(Form->QuarnTrayIcon->toolTip().left(6), QStringLiteral("Quarn "));
  EXPECT_FALSE(Form->InTray());
  Form->MinimizeToTrayCaptionButton->click();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Form->QuarnTrayIcon->isVisible());
  EXPECT_TRUE(Form->InTray());
  // Emitting activated with Trigger stands for a click on the icon: the window shows and the icon
  // hides.
  Q_EMIT Form->QuarnTrayIcon->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(Form->isVisible());
  EXPECT_FALSE(Form->QuarnTrayIcon->isVisible());
  EXPECT_FALSE(Form->InTray());
}

// The notification window says which of its messages it shows: "%d of %d"
// (MESSAGE_POS_FORMAT), the shown one's place counted from 1, then how many
// there are; the arrows step through them.
TEST_F(MainWindowTest, TheNotificationWindowCountsItsMessages) {
  // The position label is found as the label that does not wrap. If there were several, the last
  // one would be taken.
  TAlertWindow* alerts = Form->Alerts();
  QLabel* position = nullptr;  // the one label that does not wrap: the message wraps
  for (QLabel* label : alerts->findChildren<QLabel*>())
    if (!label->wordWrap()) position = label;
  QToolButton* previous = nullptr;
  QToolButton* next = nullptr;
  for (QToolButton* button : alerts->findChildren<QToolButton*>()) {
    if (button->arrowType() == Qt::LeftArrow) previous = button;
    if (button->arrowType() == Qt::RightArrow) next = button;
  }
  ASSERT_TRUE(position && previous && next);
  // Checks one state: Current is zero-based, so it is place minus 1. "previous" is on from place
  // 2, and "next" is on below the count.
  const auto shows = [&](int place, int count) {
    EXPECT_EQ(alerts->Current(), place - 1);
    EXPECT_EQ(position->text(), QStringLiteral("%1 of %2").arg(place).arg(count));
    EXPECT_EQ(previous->isEnabled(), place > 1);
    EXPECT_EQ(next->isEnabled(), place < count);
  };
  Form->AddAlertMessage(QStringLiteral("first"), nullptr, false, TAlertKind::Notice);
  shows(1, 1);
  // Messages added with the flag true make the window jump to the new one, so the count and the
  // place grow together.
  Form->AddAlertMessage(QStringLiteral("second"), nullptr, true, TAlertKind::Notice);
  shows(2, 2);
  Form->AddAlertMessage(QStringLiteral("third"), nullptr, true, TAlertKind::Error);
  shows(3, 3);
  previous->click();
  shows(2, 3);
  previous->click();
  shows(1, 3);
  next->click();
  shows(2, 3);
  // One more while the window shows the second: it stays, the count grows.
  Form->AddAlertMessage(QStringLiteral("fourth"), nullptr, false, TAlertKind::Notice);
  shows(2, 4);
  next->click();
  next->click();
  shows(4, 4);
  // New texts (another language) show at once.
  alerts->SetTexts(QString(), QString(), QString(), QStringLiteral("%d von %d"));
  EXPECT_EQ(position->text(), QStringLiteral("4 von 4"));
}

TEST_F(MainWindowTest, ASearchIsSavedOnce) {
  // Builds a search action from a request with a fixed site and the given words. Duplicates are
  // detected on these values.
  const auto keywords = [](const char* words) {
    TAdvancedSearchRequest request;
    request.SiteID = 77;
    request.QueryKeywords = QLatin1String(words);
    return TSearchAction(request);
  };
  const int notes = Form->Alerts()->Count();
  EXPECT_TRUE(Form->AddToSavedSearches(keywords("leica")));
  EXPECT_TRUE(Form->AddToSavedSearches(keywords("canon")));
  // The same search again, also from a folder below: kept once, and said so.
  Form->SearchFavorites.AddFolder(QStringLiteral("Kameras"))->Add(keywords("nikon").Clone());
  int said = notes;
  // Each duplicate returns false and adds exactly one alert with the "already exists" text. said
  // tracks the expected alert count.
  for (const char* again : {"leica", "nikon"}) {
    EXPECT_FALSE(Form->AddToSavedSearches(keywords(again))) << again;
    ASSERT_EQ(Form->Alerts()->Count(), ++said) << again;
    EXPECT_EQ(Form->Alerts()->MessageAt(said - 1).Text,
              Translate(QStringLiteral("MSG_SEARCH_FAVORITE_EXIST")));
  }
  EXPECT_EQ(Form->SearchFavorites.Count(), 3);  // two searches and the folder
}

TEST_F(MainWindowTest, NotificationsAndTheirLinks) {
  Form->NewSearchTab();
  Form->SelectSearchTab(0);
  Form->AddAlertMessage(QStringLiteral("plain"), nullptr, false, TAlertKind::Notice);
  // The second alert is linked to the second tab and shown at once, so Current becomes 1.
  Form->AddAlertMessage(QStringLiteral("bid"), Tab(1), true, TAlertKind::NewBid);
  EXPECT_EQ(Form->Alerts()->Count(), 2);
  EXPECT_EQ(Form->Alerts()->Current(), 1);
  Form->ShowFavoritesUnit();
  // Activating the link of message 1 shows the search unit, selects the linked tab and hides the
  // notification window.
  Q_EMIT Form->Alerts()->LinkActivated(1);
  EXPECT_TRUE(Form->SearchUnitShown());
  EXPECT_EQ(Form->CurrentSearchTab(), Tab(1));
  EXPECT_FALSE(Form->Alerts()->isVisible());
}

}  // namespace
