// The program's start against quarn-sandbox along every path of the log-on at
// the maker's server: what the user is told and asked, what the start does
// next, and what lands in the program folder.
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "SearchTabFixture.h"
#include "core/app/IniFile.h"
#include "core/net/HTTPThreadManager.h"
#include "gui/app/MakerSteps.h"
#include "gui/app/UpdateForm.h"
#include "gui/settings/QuarnWizardForm.h"

namespace {

QString Md5Of(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLatin1(
      QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
}

class MakerStartupTest : public ::testing::Test {
 protected:
  // What the user was shown and asked, in order.
  struct TSeen {
    QStringList Information, Errors, Questions;
    int Wizards = 0;
  };

  void StartSandbox(std::vector<std::string> args = {}) {
    for (const std::string& a : SandboxProcess::FrozenArgs())
      args.push_back(a);
    Sandbox = std::make_unique<SandboxProcess>(args);
    ASSERT_TRUE(Sandbox->Running());
  }
  void SetCase(const std::string& name) {
    auto res = Sandbox->Client().Post("/sandbox/maker?case=" + name, "", "text/plain");
    ASSERT_TRUE(res && res->status == 200) << name;
  }
  // The sandbox's count of requests of one kind (logon, tokenRefresh, module, ...).
  int Requests(const char* kind) {
    auto res = Sandbox->Client().Get("/sandbox/state");
    if (!res) return -1;
    const QJsonObject state =
        QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    return state.value(QStringLiteral("requests")).toObject().value(QLatin1String(kind)).toInt();
  }

  void WritePrefs(bool useProxy) {
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
    QByteArray prefs = "[Application]\nLanguage=English\n[Network]\n[Connection]\n";
    // A proxy nobody listens at: no request of the start gets through it.
    if (useProxy) prefs += "UseProxy=1\nProxyServer=127.0.0.1\nProxyPort=9\n";
    Folder.Write(QStringLiteral("settings/prefs.ini"), prefs);
  }

  // A main window whose questions the test answers: Yes where Answers says so.
  std::unique_ptr<TQuarnMainForm> NewForm() {
    AppCore() = TAppCore();
    AppCore().ShoppingApiUrl = QString::fromStdString(Sandbox->Address()) + "shopping?";
    AppCore().ApiBaseUrl = QString::fromStdString(Sandbox->Address());
    auto form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    TMakerSteps::TDialogs& d = form->Maker().Dialogs;
    d.Information = [this](const QString& t) { Seen.Information << t; };
    d.Error = [this](const QString& t) { Seen.Errors << t; };
    d.Question = [this](const QString&, const QString& t) {
      Seen.Questions << t;
      return Answers.value(Seen.Questions.size() - 1, false);
    };
    form->ExecWizard = [this](TQuarnWizardForm& wizard) {
      ++Seen.Wizards;
      return OnWizard ? OnWizard(wizard) : int(QDialog::Rejected);
    };
    form->OpenDownloadedFile = [this](const QString& file) {
      Opened << file;
      return true;
    };
    return form;
  }

  void TearDown() override {
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }

  // A started window whose user says Yes to the update question (null when
  // the start failed).
  std::unique_ptr<TQuarnMainForm> StartedSayingYes() {
    Seen = {};
    Opened.clear();
    Answers = {true};
    auto form = NewForm();
    if (!form->RunStartup()) return nullptr;
    form->show();
    return form;
  }
  // The update now instead of 10 seconds after the Yes.
  static void UpdateNow(TQuarnMainForm& form) {
    form.Maker().LaunchUpdateClient.setInterval(0);
    form.Maker().LaunchUpdateClient.start();
  }
  void SetFaults(const std::string& rules) {
    auto res = Sandbox->Client().Post("/sandbox/faults", rules, "text/plain");
    ASSERT_TRUE(res && res->status == 200);
  }

  QString Text(const char* key) { return Translate(QLatin1String(key)); }

  TempProgramFolder Folder;
  std::unique_ptr<SandboxProcess> Sandbox;
  TSeen Seen;
  QList<bool> Answers;  // the answers to the questions, in order
  std::function<int(TQuarnWizardForm&)> OnWizard;
  QStringList Opened;
};

TEST_F(MakerStartupTest, NormalLogOnFetchesModulesAndSchemaRefreshesAndLogsOff) {
  StartSandbox();
  WritePrefs(false);
  {
    auto form = NewForm();
    ASSERT_TRUE(form->RunStartup()) << qPrintable(form->StartupError());
    EXPECT_TRUE(Seen.Information.isEmpty() && Seen.Errors.isEmpty() && Seen.Questions.isEmpty())
        << qPrintable(Seen.Errors.join(QLatin1Char('|')));
    const TMakerApi& api = form->Maker().Api();
    EXPECT_FALSE(AppCore().Settings.Config().Token.isEmpty());
    EXPECT_EQ(AppCore().Settings.Config().Token, api.Token());
    for (const QString& name : TMakerApi::ModuleNames())
      EXPECT_EQ(Md5Of(Folder.File(QStringLiteral("common/") + name + QStringLiteral(".mod"))),
                api.GetValue(QStringLiteral("mod_") + name + QStringLiteral("_hash")))
          << qPrintable(name);
    EXPECT_EQ(
        api.ExpandUrlSchema(QStringLiteral("SELLER"),
                            {{QStringLiteral("SELLER_NAME"), QStringLiteral("anna b")}}),
        QString::fromStdString(Sandbox->Address()) + QStringLiteral("sch/seller?sid=anna%20b"));
    EXPECT_EQ(Requests("module"), 2);
    EXPECT_TRUE(form->Maker().TokenRefreshTimer.isActive());

    // The refresh timer's minute: one refresh, then the timer again.
    form->Maker().TokenRefreshTimer.stop();
    QMetaObject::invokeMethod(&form->Maker().TokenRefreshTimer, "timeout");
    ASSERT_TRUE(WaitFor([&] { return Requests("tokenRefresh") == 1; }, 10000));
    EXPECT_TRUE(WaitFor([&] { return form->Maker().TokenRefreshTimer.isActive(); }, 10000));
  }
  EXPECT_EQ(Requests("logoff"), 1);
  EXPECT_FALSE(TIniFile(Folder.File(QStringLiteral("settings/prefs.ini")))
                   .ReadString(QStringLiteral("Application"), QStringLiteral("token"), QString())
                   .isEmpty())
      << "the server's token is kept for the next start";

  // Modules that match their checksums are not fetched again.
  auto again = NewForm();
  ASSERT_TRUE(again->RunStartup());
  EXPECT_EQ(Requests("module"), 2);
}

TEST_F(MakerStartupTest, NoUsableAnswerWithoutProxyEndsTheStartAndSaysWhy) {
  StartSandbox();
  WritePrefs(false);
  const QByteArray prefs = Folder.Read(QStringLiteral("settings/prefs.ini"));
  // No answer, and answers that hold no pair: an empty one, a web server's
  // error page, 10 MiB of random bytes, bytes with NULs.
  for (const char* c : {"down", "empty", "html-error", "garbage", "binary"}) {
    SetCase(c);
    Seen = {};
    {
      auto form = NewForm();
      EXPECT_FALSE(form->RunStartup()) << c;
      EXPECT_TRUE(form->StartupError().isEmpty()) << c;
    }
    // Nothing to ask (no proxy to set up): the user is told, once.
    EXPECT_TRUE(Seen.Questions.isEmpty() && Seen.Information.isEmpty()) << c;
    EXPECT_EQ(Seen.Errors, QStringList{Text("MSG_NO_ICONNECT")}) << c;
    EXPECT_EQ(Folder.Read(QStringLiteral("settings/prefs.ini")), prefs)
        << c << ": an aborted start writes nothing";
  }
}

TEST_F(MakerStartupTest, NoAnswerBehindAProxyAsksAndEndsOrRunsTheWizard) {
  StartSandbox();
  struct Case {
    const char* Name;
    QList<bool> Answers;
    bool WizardFinishes;
    bool Started;
    int Wizards;
    int Errors;
  };
  const Case cases[] = {
      {"No: the program ends with the error", {false}, false, false, 0, 1},
      {"Yes, wizard cancelled: the program ends", {true}, false, false, 1, 0},
      {"Yes, wizard finished without proxy: started again", {true}, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    WritePrefs(true);
    Seen = {};
    Answers = c.Answers;
    OnWizard = [&](TQuarnWizardForm& wizard) {
      if (!c.WizardFinishes) return int(QDialog::Rejected);
      ConfigEdit::TWizardValues values = wizard.Values();
      values.UseProxy = false;
      wizard.SetValues(values);
      wizard.accept();
      return wizard.result();
    };
    auto form = NewForm();
    EXPECT_EQ(form->RunStartup(), c.Started) << c.Name;
    ASSERT_EQ(Seen.Questions.size(), 1) << c.Name;
    EXPECT_EQ(Seen.Questions[0], Text("MSG_NO_ICONNECT_WITH_PROXY")) << c.Name;
    EXPECT_EQ(Seen.Wizards, c.Wizards) << c.Name;
    EXPECT_EQ(Seen.Errors.size(), c.Errors) << c.Name;
    if (c.Errors) EXPECT_EQ(Seen.Errors[0], Text("MSG_NO_ICONNECT")) << c.Name;
    if (c.Started) {
      EXPECT_FALSE(AppCore().Settings.Network().UseProxy) << c.Name;
      EXPECT_FALSE(TIniFile(Folder.File(QStringLiteral("settings/prefs.ini")))
                       .ReadBool(QStringLiteral("Connection"), QStringLiteral("UseProxy"), true))
          << c.Name;
    }
  }
}

TEST_F(MakerStartupTest, NewsAndSchemaAndModuleFaultsAreToldAndTheStartGoesOn) {
  StartSandbox();
  WritePrefs(false);
  // A good module file from an earlier start: a bad download must not replace it.
  {
    auto form = NewForm();
    ASSERT_TRUE(form->RunStartup());
  }
  const QString common = Folder.File(QStringLiteral("common/EBayCommon.mod"));
  const QString goodModule = Md5Of(common);
  ASSERT_FALSE(goodModule.isEmpty());
  QFile::remove(Folder.File(QStringLiteral("common/AttributeWorker.mod")));

  struct Case {
    const char* Case;
    QStringList Errors;
    bool News;
    bool OlderModule = false;  // the program holds an older EBayCommon
  };
  const Case cases[] = {
      {"message", {}, true},
      {"module-bad-hash",
       {TranslateFormat(QStringLiteral("MSG_MODULE_LOAD_FAILED"), {QStringLiteral("EBayCommon")})},
       false},
      {"module-cut",
       {TranslateFormat(QStringLiteral("MSG_MODULE_LOAD_FAILED"), {QStringLiteral("EBayCommon")})},
       false,
       true},
      {"schema-missing", {Text("MSG_URL_SCHEMA_UNDEFINED")}, false},
      {"schema-broken", {}, false},  // the address is in the message
      // The server's patterns are its own business: one that does not
      // compile or runs away is noted in the log, and the start goes on.
      {"bad-pattern", {}, false},
      {"catastrophic-pattern", {}, false},
  };
  const QByteArray older = "// an older EBayCommon\n";
  for (const Case& c : cases) {
    SetCase(c.Case);
    Seen = {};
    if (c.OlderModule) Folder.Write(QStringLiteral("common/EBayCommon.mod"), older);
    auto form = NewForm();
    EXPECT_TRUE(form->RunStartup()) << c.Case;
    if (std::string(c.Case) == "schema-broken") {
      ASSERT_EQ(Seen.Errors.size(), 1);
      EXPECT_TRUE(Seen.Errors[0].contains(QStringLiteral("urldef_gone.php")))
          << qPrintable(Seen.Errors[0]);
    } else {
      EXPECT_EQ(Seen.Errors, c.Errors) << c.Case;
    }
    EXPECT_EQ(Seen.Information.size(), c.News ? 1 : 0) << c.Case;
    if (c.News && !Seen.Information.isEmpty())
      EXPECT_TRUE(Seen.Information[0].contains(QLatin1Char('\n'))) << "two lines of news";
    EXPECT_TRUE(Seen.Questions.isEmpty()) << c.Case;
    if (c.OlderModule) {
      EXPECT_EQ(Folder.Read(QStringLiteral("common/EBayCommon.mod")), older) << c.Case;
      QFile::remove(common);
    } else {
      EXPECT_EQ(Md5Of(common), goodModule) << c.Case;
    }
  }
  EXPECT_TRUE(QFile::exists(Folder.File(QStringLiteral("common/AttributeWorker.mod"))))
      << "the missing module was fetched although the other one failed";
}

TEST_F(MakerStartupTest, NewVersionDownloadsInTheUpdateWindowOrIsCancelled) {
  StartSandbox({"--maker-case", "new-version"});
  WritePrefs(false);

  // No: nothing is downloaded.
  {
    Answers = {false};
    auto form = NewForm();
    ASSERT_TRUE(form->RunStartup());
    ASSERT_EQ(Seen.Questions.size(), 1);
    EXPECT_TRUE(Seen.Questions[0].contains(QStringLiteral("2.24")));
    EXPECT_FALSE(form->Maker().LaunchUpdateClient.isActive());
  }

  // Yes: 10 seconds later the window downloads the file, checks it, hands
  // it to the system and the program closes.
  {
    auto form = StartedSayingYes();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Maker().LaunchUpdateClient.isActive());
    EXPECT_EQ(form->Maker().LaunchUpdateClient.interval(), 10000);
    UpdateNow(*form);
    ASSERT_TRUE(WaitFor([&] { return !Opened.isEmpty(); }, 30000));
    const QString file = Opened[0];
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("quarn-2.240.tar.gz"));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(Folder.Path()).absolutePath());
    EXPECT_EQ(Md5Of(file), form->Maker().Api().UpdateFileMd5());
    ASSERT_EQ(Seen.Information.size(), 1);
    EXPECT_EQ(Seen.Information[0].count(QLatin1Char('\n')), 2) << "three lines";
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }, 5000)) << "the program makes way";
    QFile::remove(file);
  }

  // Cancel part-way through a slow transfer: the cancelled message, no file.
  {
    SetFaults("/download:slow=1");
    auto form = StartedSayingYes();
    ASSERT_TRUE(form);
    bool clicked = false;
    QTimer canceller;
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
      auto* window = form->findChild<TUpdateForm*>();
      if (!clicked && window && window->updateProgress->value() > 0) {
        SaveScreenshot(window, QStringLiteral("update_window.png"));
        clicked = true;
        window->cancelUpdate->click();
      }
    });
    canceller.start();
    UpdateNow(*form);
    ASSERT_TRUE(WaitFor([&] { return !Seen.Information.isEmpty(); }, 30000));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Seen.Information, QStringList{Text("UCL_DOWNLOAD_CANCELED")});
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(form->isVisible()) << "the program goes on";
    EXPECT_FALSE(QFile::exists(Folder.File(QStringLiteral("quarn-2.240.tar.gz"))));
  }

  // A transfer that breaks off is never offered for installing.
  {
    SetFaults("");
    SetCase("update-truncated");
    auto form = StartedSayingYes();
    ASSERT_TRUE(form);
    UpdateNow(*form);
    ASSERT_TRUE(WaitFor([&] { return !Seen.Information.isEmpty(); }, 30000));
    EXPECT_EQ(Seen.Information, QStringList{Text("UCL_DOWNLOAD_CANCELED")});
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(Folder.File(QStringLiteral("quarn-2.240.tar.gz"))));
  }
}

}  // namespace
