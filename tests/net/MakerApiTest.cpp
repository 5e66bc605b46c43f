// The maker server's client: what the log-on answer sets and asks, the
// modules checked against their checksums, the URL schema and partner links,
// the token refresh and the log-off.
#include "core/net/MakerApi.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <mutex>

#include "core/app/LanguageTable.h"
#include "core/net/HTTPThreadManager.h"
#include "net/LocalHttpServer.h"

namespace {

// The messages are the English ones of the shipped language file.
class EnglishTexts : public ::testing::Environment {
 public:
  // Loads the shipped English texts before any test runs, so the questions and messages checked
  // below can be compared against known English wording.
  void SetUp() override {
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
  }
};
// Registering at namespace scope makes the environment run without a custom main; gtest owns the
// object, and the pointer only forces the call at load time.
const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

// Parses a raw body of name="value" lines into a value list, the form a log-on answer arrives in.
THTTPValueList Answer(const QByteArray& body) {
  THTTPValueList list;
  list.Parse(body);
  return list;
}

TEST(MakerApi, TheLogOnAnswerSetsTokenServerAndAsksAboutNewerVersions) {
  struct Case {
    const char* Name;
    QByteArray Body;
    QString LocalCatVersion;
    // Only prefixes are compared, because the questions may continue with more text after the part
    // the case fixes.
    QStringList Asked;  // how the questions start, in order
    bool UpdateArmed;
  };
  // The local program is 2.23 (set below), so "2.240" reads as 2.24 and is newer, and a trailing 1
  // as in "2.241" becomes beta 1. "2.230" and "2.2" are not newer, and "zwei" cannot be read.
  // Category data behaves differently: 200905 against a local 200805 only asks and arms no update,
  // and with no local category version nothing is asked.
  const QList<Case> cases = {
      {"newer program",
       "latest_version=\"2.240\"\nupdate_file=\"http://x/u.tar.gz\"\n",
       "200805",
       {"A new version of Quarn is available: 2.24\n"},
       true},
      {"newer beta",
       "latest_version=\"2.241\"\n",
       "200805",
       {"A new version of Quarn is available: 2.24 beta 1\n"},
       true},
      {"same program", "latest_version=\"2.230\"\n", "200805", {}, false},
      {"older program", "latest_version=\"2.2\"\n", "200805", {}, false},
      {"unreadable version", "latest_version=\"zwei\"\n", "200805", {}, false},
      {"newer categories",
       "kat_version=\"200905\"\n",
       "200805",
       {"New category data is available."},
       false},
      {"no local category version", "kat_version=\"200905\"\n", "", {}, false},
      {"same categories", "kat_version=\"200805\"\n", "200805", {}, false},
  };
  THTTPThreadManager scheduler(0);
  for (const Case& c : cases) {
    TMakerApi api(scheduler, QStringLiteral("http://old/"));
    api.Identity.VersionString = QStringLiteral("2.230");
    api.Identity.VersionNumber = 2.23;
    api.Identity.LocalCatVersion = c.LocalCatVersion;
    QStringList asked;
    // Records every question in order and answers each with yes.
    api.AskYesNo = [&](const QString&, const QString& text) {
      asked << text;
      return true;
    };
    // Every body starts with the same token and api_server, so the token and server checks below
    // hold for all cases.
    api.TakeLogOnAnswer(Answer("token=\"T1\"\napi_server=\"http://new/\"\n" + c.Body));
    EXPECT_EQ(api.ApplyLogOnAnswer(), c.UpdateArmed) << c.Name;
    // SupplyDefaults fills in values the answer left out, such as the page-count pattern checked
    // below.
    api.SupplyDefaults();
    EXPECT_EQ(asked.size(), c.Asked.size()) << c.Name;
    // Indexing stops at the shorter list, so a missing or extra question fails only the size check
    // above instead of reading out of range.
    for (int i = 0; i < qMin(asked.size(), c.Asked.size()); ++i)
      EXPECT_TRUE(asked[i].startsWith(c.Asked[i])) << c.Name << ": " << qPrintable(asked[i]);
    EXPECT_EQ(api.Token(), QStringLiteral("T1")) << c.Name;
    EXPECT_EQ(api.ApiBaseUrl(), QStringLiteral("http://new/")) << c.Name;
    EXPECT_EQ(api.LatestVersion().isEmpty(), !c.UpdateArmed) << c.Name;
    // The page-count pattern has its default when the server gives none.
    EXPECT_EQ(api.GetValue(QStringLiteral("page_count_fetch")),
              QLatin1String(TMakerApi::kDefaultPageCountPattern))
        << c.Name;
  }
}

TEST(MakerApi, UrlSchemaAndPartnerLinks) {
  THTTPThreadManager scheduler(0);
  TMakerApi api(scheduler, QStringLiteral("http://api.example/"));
  // Each kind X has BASE_X and its FIRST, ASS and AMP separators; PARAM_X_<key> names a query
  // parameter, and VALUE_X_<key>-<value> swaps a value. "%%API_SERVER%%" takes the client's base
  // URL. BROKEN has only a base, so it counts as incomplete.
  api.TakeUrlSchema({{"BASE_SELLER", "%%API_SERVER%%members.php"},
                     {"BASE_SELLER_FIRST", "?"},
                     {"BASE_SELLER_ASS", "="},
                     {"BASE_SELLER_AMP", "&"},
                     {"PARAM_SELLER_SELLER_NAME", "user"},
                     {"BASE_BEWERTUNG", "http://fb.example/feedback"},
                     {"BASE_BEWERTUNG_FIRST", "?"},
                     {"BASE_BEWERTUNG_ASS", "="},
                     {"BASE_BEWERTUNG_AMP", "&"},
                     {"PARAM_BEWERTUNG_ITEMS_COUNT", "items"},
                     {"PARAM_BEWERTUNG_PAGE", "page"},
                     {"VALUE_BEWERTUNG_ITEMS_COUNT-200", "all"},
                     {"BASE_BROKEN", "http://x/"}});
  struct Case {
    const char* Name;
    QString Kind;
    QList<QPair<QString, QString>> Parameters;
    QString Expected;
  };
  // Worked example: BEWERTUNG with ITEMS_COUNT=200 and PAGE=3 gives base, then "?items=", then
  // "all" in place of 200, then "&page=3". A parameter without a PARAM entry is skipped, yet the
  // URL still ends with the FIRST separator. Values are percent-encoded as UTF-8, so ü becomes
  // %C3%BC.
  const QList<Case> cases = {
      {"a space in a value",
       "SELLER",
       {{"SELLER_NAME", "anna maria"}},
       "http://api.example/members.php?user=anna%20maria"},
      {"no parameter has a key", "SELLER", {{"OTHER", "x"}}, "http://api.example/members.php?"},
      {"no parameters", "SELLER", {}, "http://api.example/members.php?"},
      {"a replaced value and two parameters",
       "BEWERTUNG",
       {{"ITEMS_COUNT", "200"}, {"PAGE", "3"}},
       "http://fb.example/feedback?items=all&page=3"},
      {"special bytes and umlauts",
       "SELLER",
       {{"SELLER_NAME", "a#b<c>[ü]%"}},
       "http://api.example/members.php?user=a%23b%3Cc%3E%5B%C3%BC%5D%25"},
      {"an unknown kind", "NONE", {{"SELLER_NAME", "x"}}, ""},
      {"an incomplete kind", "BROKEN", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(api.ExpandUrlSchema(c.Kind, c.Parameters), c.Expected) << c.Name;

  const QString item = QStringLiteral("http://cgi.ebay.de/ws/eBayISAPI.dll?ViewItem&item=1 2");
  // Without any partner_link values in an answer, the item link comes back unchanged.
  EXPECT_EQ(api.PartnerLink(item, 77), item);  // no prefixes at all
  // The numbered prefix partner_link_77 wins over the general one for 77. The item is
  // form-encoded, so '/' becomes %2F and the space becomes '+'.
  api.TakeLogOnAnswer(
      Answer("partner_link_77=\"http://p/77?u=\"\npartner_link=\"http://p/all?u=\"\n"));
  EXPECT_EQ(api.PartnerLink(item, 77),
            "http://p/77?u=http%3A%2F%2Fcgi.ebay.de%2Fws%2FeBayISAPI.dll%3FViewItem%26item%3D1+2");
  // Number 3 has no prefix of its own and falls back to the general partner_link.
  EXPECT_TRUE(api.PartnerLink(item, 3).startsWith("http://p/all?u=http%3A%2F%2F"));
}

// A maker server of the test's own: modules whose bytes the test chooses.
class MakerServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every request is logged in Downloads, even one answered with 404, and a name missing from
    // Served gets 404, so a module can be made to vanish from the server.
    Server.Server.Get(R"(/modules/(\w+)\.mod)",
                      [this](const httplib::Request& req, httplib::Response& res) {
                        // The handlers run on the server's threads while the test reads the same
                        // vectors, hence the shared mutex.
                        std::lock_guard lock(Mutex);
                        const std::string name = req.matches[1];
                        Downloads.push_back(name);
                        if (!Served.count(name)) {
                          res.status = 404;
                          return;
                        }
                        res.set_content(Served[name], "application/octet-stream");
                      });
    Server.Server.Get("/token_refresh.php",
                      [this](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(Mutex);
                        Refreshes.push_back(req.get_param_value("cl"));
                        res.set_content("status=\"ok\"\n", "text/plain");
                      });
    Server.Server.Get("/logoff.php", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(Mutex);
      Logoffs.push_back(req.get_param_value("token"));
      res.set_content("status=\"bye\"\n", "text/plain");
    });
    Server.Start();
  }
  // Gives lowercase hex MD5, the form the log-on answer announces for each module.
  static QString Md5(const std::string& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
            .toHex());
  }
  QByteArray ModulePairs(const QString& workerHash, const QString& commonHash) {
    return "mod_AttributeWorker_hash=\"" + workerHash.toLatin1() +
           "\"\nmod_AttributeWorker_source=\"" +
           Server.Url("/modules/AttributeWorker.mod").toLatin1() + "\"\nmod_EBayCommon_hash=\"" +
           commonHash.toLatin1() + "\"\nmod_EBayCommon_source=\"" +
           Server.Url("/modules/EBayCommon.mod").toLatin1() + "\"\n";
  }
  // An absent file reads as "<missing>", so it can never be taken for an empty module.
  QByteArray Read(const QString& name) {
    QFile f(Dir.filePath(name + ".mod"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  TLocalHttpServer Server;
  std::mutex Mutex;
  std::map<std::string, std::string> Served;
  std::vector<std::string> Downloads, Refreshes, Logoffs;
  QTemporaryDir Dir;
};

TEST_F(MakerServerFixture, ModulesAreFetchedOnlyWhenTheirChecksumDiffersAndKeptWhenABadOneComes) {
  THTTPThreadManager scheduler(0);
  TMakerApi api(scheduler, Server.Url("/"));
  // The trailing slash matters because module files land at the folder path plus <Name>.mod, where
  // Read looks for them.
  api.ModulesFolder = Dir.path() + QLatin1Char('/');
  QStringList statuses, errors;
  api.OnStatus = [&](const QString& text) { statuses << text; };
  api.ShowError = [&](const QString& text) { errors << text; };
  Served["AttributeWorker"] = "function main() {}\n";
  Served["EBayCommon"] = "var common = 1;\n";

  // First start: both are fetched and written.
  api.TakeLogOnAnswer(
      Answer(ModulePairs(Md5(Served["AttributeWorker"]), Md5(Served["EBayCommon"]))));
  // The counts are checked right after the call with no waiting, so DownloadModules returns only
  // once its transfers have ended.
  api.DownloadModules();
  EXPECT_EQ(Downloads.size(), 2u);
  EXPECT_EQ(Read("AttributeWorker"), "function main() {}\n");
  EXPECT_TRUE(errors.isEmpty());
  // One status text is expected for each module fetched.
  EXPECT_EQ(statuses.size(), 2);

  // Next start with the same checksums: nothing is fetched, no status shown.
  Downloads.clear();
  statuses.clear();
  api.DownloadModules();
  EXPECT_TRUE(Downloads.empty());
  EXPECT_TRUE(statuses.isEmpty());

  // A newer EBayCommon whose served bytes do not match the announced
  // checksum, and an AttributeWorker that is gone from the server: both old
  // files stay, and the user hears of both.
  const std::string announced = "var common = 2;\n";
  // The served bytes no longer match the announced MD5, so this download must be rejected and the
  // old file kept.
  Served["EBayCommon"] = "var common = 2; // cut";
  Served.erase("AttributeWorker");
  // AttributeWorker is announced with a new checksum, so it is requested, but the server now
  // answers 404.
  api.TakeLogOnAnswer(Answer(ModulePairs(Md5("function main() { changed(); }\n"), Md5(announced))));
  api.DownloadModules();
  EXPECT_EQ(Downloads.size(), 2u);
  EXPECT_EQ(Read("EBayCommon"), "var common = 1;\n");
  EXPECT_EQ(Read("AttributeWorker"), "function main() {}\n");
  ASSERT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors[0].contains(QLatin1String("AttributeWorker")));
  EXPECT_TRUE(errors[1].contains(QLatin1String("EBayCommon")));

  // No source address at all: a message, the file untouched.
  errors.clear();
  // "0123" matches no local file, yet the answer gives no source address to fetch from.
  api.TakeLogOnAnswer(Answer("mod_EBayCommon_hash=\"0123\"\n"));
  api.DownloadModules();
  EXPECT_EQ(errors.size(), 2);
  EXPECT_EQ(Read("EBayCommon"), "var common = 1;\n");
}

TEST_F(MakerServerFixture, TheTokenRefreshSendsTheViewedCountAndTheLogOffTheToken) {
  THTTPThreadManager scheduler(0);
  TMakerApi api(scheduler, Server.Url("/"));
  api.Identity.VersionString = QStringLiteral("2.230");
  api.Identity.Token = QStringLiteral("tok");
  // Two views are counted, so the first refresh must send cl=2.
  api.CountViewed();
  api.CountViewed();
  // The spy is attached before RefreshToken so the signal cannot be missed; wait() runs the event
  // loop until the asynchronous refresh ends.
  QSignalSpy refreshed(&api, &TMakerApi::TokenRefreshed);
  api.RefreshToken();
  ASSERT_TRUE(refreshed.wait(10000));
  // The signal's first argument is the refresh's success.
  EXPECT_TRUE(refreshed.first().first().toBool());
  EXPECT_EQ(api.ViewedCount(), 0u);  // sent, so counted from zero again
  // After the first refresh the count restarts at zero, so this one sends cl=0.
  api.RefreshToken();
  ASSERT_TRUE(refreshed.wait(10000));
  api.LogOff();
  // The lock is held while reading because the server threads write these vectors.
  std::lock_guard lock(Mutex);
  EXPECT_EQ(Refreshes, (std::vector<std::string>{"2", "0"}));
  EXPECT_EQ(Logoffs, (std::vector<std::string>{"tok"}));
}

}  // namespace
