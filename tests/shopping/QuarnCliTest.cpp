// quarn-cli parse and search, run as the user runs them.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "shopping/FakeShoppingServer.h"
#include "shopping/ShoppingTestUtil.h"

using namespace ShoppingTest;

namespace {

// Result of one quarn-cli run. ExitCode stays -1 when the process did not start, Objects holds one
// JSON object per non-empty line of stdout, and Err holds the whole of stderr.
struct TRun {
  int ExitCode = -1;
  QList<QJsonObject> Objects;
  QByteArray Err;
};

// Runs quarn-cli without blocking the event loop (the fake server answers on its own thread).
TRun RunCli(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(QUARN_BUILD_DIR "/quarn-cli"), args);
  TRun run;
  // A process that fails to start gives the default TRun, with exit code -1.
  if (!process.waitForStarted(10000)) return run;
  // Waits at most 60 s while the event loop keeps running.
  WaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000);
  run.ExitCode = process.exitCode();
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    // A line that is not a JSON object still adds an empty object, so the object counts also catch
    // unexpected output.
    run.Objects << QJsonDocument::fromJson(line).object();
  }
  run.Err = process.readAllStandardError();
  return run;
}

// The parse command prints one JSON line per listing in a saved response. Failure and empty-result
// responses exit with 2 and name the exception class first on stderr. An empty Err always passes
// startsWith, so the successful cases do not check stderr.
TEST(QuarnCli, ParsePrintsEveryListingOfEachCall) {
  struct Case {
    const char* File;
    int ExitCode;
    int Objects;
    const char* Err;
  };
  const Case cases[] = {
      {"FindItemsAdvanced_response_ebay-us_2007-07.xml", 0, 2, ""},
      {"GetMultipleItems_response_ebay-us_2007-07.xml", 0, 3, ""},
      {"GetItemStatus_response.xml", 0, 2, ""},
      {"GetSingleItem_full_de.xml", 0, 1, ""},
      {"GeteBayTime_response.xml", 0, 1, ""},
      {"FindItems_failure_RequestError.xml", 2, 0, "EShoppingReturnError: Input data is invalid."},
      {"FindItems_response_noresults_2008-01.xml", 2, 0, "EShoppingEmptyResult: Keine Artikel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const TRun run = RunCli({QStringLiteral("parse"), FixturePath(c.File)});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.constData();
    EXPECT_EQ(run.Objects.size(), c.Objects);
    EXPECT_TRUE(run.Err.startsWith(c.Err)) << run.Err.constData();
  }
  // A second run on the full listing checks single fields of the printed JSON.
  const TRun full = RunCli({QStringLiteral("parse"), FixturePath("GetSingleItem_full_de.xml")});
  ASSERT_EQ(full.Objects.size(), 1);
  const QJsonObject item = full.Objects.first();
  EXPECT_EQ(item.value("ItemID").toString(), "250123456789");
  // Prices come as strings without trailing zeros: "61.5" and "89".
  EXPECT_EQ(item.value("CurrentPrice").toString(), "61.5");
  EXPECT_EQ(item.value("BuyItNowPrice").toString(), "89");
  EXPECT_EQ(item.value("EndTime").toString(), "2008-05-27T17:04:00.000Z");
  EXPECT_EQ(item.value("Condition").toString(), "Used");
  EXPECT_EQ(item.value("Site").toString(), "Germany");
  EXPECT_EQ(item.value("Seller").toObject().value("UserID").toString(), "kamera-kiste");
  EXPECT_EQ(item.value("PictureURLs").toArray().size(), 2);
  EXPECT_EQ(item.value("PaymentMethods").toArray().size(), 3);
  EXPECT_EQ(item.size(), 35);  // every field of a listing
}

TEST(QuarnCli, ParseReportsBadInputWithoutCrashing) {
  QTemporaryDir dir;
  auto write = [&](const char* name, const QByteArray& content) {
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
  };
  // Text that is not XML ends with exit code 2 and the German load error on stderr.
  const TRun notXml = RunCli({QStringLiteral("parse"), write("a.xml", "<html>oops")});
  EXPECT_EQ(notXml.ExitCode, 2);
  EXPECT_TRUE(notXml.Err.startsWith("EShopping: XML-Daten konnten nicht geladen werden."))
      << notXml.Err.constData();

  // Three items, the second with a non-numeric BidCount. The other two are still printed, the exit
  // code is 2, and stderr names the bad value.
  const TRun badCount =
      RunCli({QStringLiteral("parse"),
              write("b.xml", ItemsAnswer({"<ItemID>1</ItemID>",
                                          "<ItemID>2</ItemID><BidCount>zwei</BidCount>",
                                          "<ItemID>3</ItemID>"}))});
  EXPECT_EQ(badCount.ExitCode, 2);
  EXPECT_EQ(badCount.Objects.size(), 2);
  EXPECT_TRUE(badCount.Err.startsWith("EShopping: 'zwei'")) << badCount.Err.constData();

  // A missing file and a missing file argument both give exit code 1.
  EXPECT_EQ(RunCli({QStringLiteral("parse"), dir.filePath(QStringLiteral("missing.xml"))}).ExitCode,
            1);
  EXPECT_EQ(RunCli({QStringLiteral("parse")}).ExitCode, 1);
}

TEST(QuarnCli, SearchPrintsTheCompletedListings) {
  // The fake answers searches with pages of listings. Any other call gets a GetMultipleItems
  // response that echoes each requested ItemID with Location "Detail".
  TFakeShoppingServer server([](const TFakeShoppingServer::TCall& call) -> QByteArray {
    if (call.CallName != "FindItemsAdvanced") {
      QByteArray xml =
          "<GetMultipleItemsResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack>";
      for (const QByteArray& id : call.Values("ItemID"))
        xml += "<Item><ItemID>" + id + "</ItemID><Location>Detail</Location></Item>";
      return xml + "</GetMultipleItemsResponse>";
    }
    const QByteArrayList pages = call.Values("PageNumber");
    // A search without PageNumber is treated as page 1.
    return SearchAnswer(12, pages.isEmpty() ? 1 : pages.first().toInt(), 4);
  });
  // The child process has its own AppCore, so the fake's address, set in this process, is passed
  // explicitly with --endpoint.
  const TRun run = RunCli({"search", "--endpoint", AppCore().ShoppingApiUrl, "--site", "77",
                           "--keywords", "leica", "--pages", "2", "--json"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.constData();
  // Two pages of twelve give 24 listings. Each carries Location "Detail", which shows that every
  // listing of the search was completed with the details call.
  ASSERT_EQ(run.Objects.size(), 24);
  for (const QJsonObject& o : run.Objects)
    EXPECT_EQ(o.value("Location").toString(), "Detail");
  const auto searches = server.Calls("FindItemsAdvanced");
  // There is one search call per page, sent with site id 77 and MaxEntries 50.
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].SiteID, "77");
  EXPECT_EQ(searches[0].Values("MaxEntries"), QByteArrayList({"50"}));
  // The 24 ids are fetched in three GetMultipleItems calls.
  EXPECT_EQ(server.Calls("GetMultipleItems").size(), 3u);

  // Without --endpoint the command exits with code 1.
  EXPECT_EQ(RunCli({"search", "--site", "77", "--keywords", "x"}).ExitCode, 1);
}

}  // namespace

namespace {

// Pages that fail (twice: the second try fails too) and answers with eBay's
// warning: the listings that came are printed, the failures and warnings go to
// stderr, and a partial result has its own exit code.
TEST(QuarnCli, SearchReportsFailedPagesAndWarnings) {
  // BrokenPage 0 breaks no page. Listings counts the JSON lines expected on stdout.
  struct TCase {
    const char* Name;
    int BrokenPage;  // 0: none
    bool Warning;
    int ExitCode;
    int Listings;
    const char* OnStderr;
  };
  // Three pages of four listings give 12 when nothing fails. A broken page 2 leaves 8 and exit
  // code 4, and a broken page 1 leaves none and exit code 2. A warning still prints all 12, with
  // exit code 0.
  for (const TCase& c : {TCase{"page 2 broken", 2, false, 4, 8, "page 2 failed"},
                         TCase{"warning", 0, true, 0, 12, "warning from eBay: Sort ignored"},
                         TCase{"first page broken", 1, false, 2, 0, "page 1 failed"}}) {
    SCOPED_TRACE(c.Name);
    // The lambda captures the case by reference, and the server lives only for this round of the
    // loop.
    TFakeShoppingServer server([&c](const TFakeShoppingServer::TCall& call) -> QByteArray {
      if (call.CallName != "FindItemsAdvanced") {
        QByteArray xml =
            "<GetMultipleItemsResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
            "<Ack>Success</Ack>";
        for (const QByteArray& id : call.Values("ItemID"))
          xml += "<Item><ItemID>" + id + "</ItemID></Item>";
        return xml + "</GetMultipleItemsResponse>";
      }
      const QByteArrayList pages = call.Values("PageNumber");
      const int page = pages.isEmpty() ? 1 : pages.first().toInt();
      // The broken page is cut off inside Ack on every call, so the second try fails too.
      if (page == c.BrokenPage) return "<FindItemsAdvancedResponse><Ack>Succ";
      QByteArray answer = SearchAnswer(4, page, 3);
      // Turns each answer's Ack into Warning and adds an Errors element of severity Warning; the
      // listings stay.
      if (c.Warning)
        answer.replace("<Ack>Success</Ack>",
                       "<Ack>Warning</Ack><Errors><ShortMessage>Sort ignored</ShortMessage>"
                       "<SeverityCode>Warning</SeverityCode></Errors>");
      return answer;
    });
    const TRun run = RunCli({"search", "--endpoint", AppCore().ShoppingApiUrl, "--site", "77",
                             "--keywords", "leica", "--pages", "3", "--json"});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.constData();
    EXPECT_EQ(run.Objects.size(), c.Listings);
    EXPECT_TRUE(run.Err.contains(c.OnStderr)) << run.Err.constData();
    // Counts every search call for the broken page; a call without PageNumber counts as page 1.
    if (c.BrokenPage > 0) {
      int asked = 0;
      for (const auto& call : server.Calls("FindItemsAdvanced"))
        if (call.Values("PageNumber").value(0, "1").toInt() == c.BrokenPage) ++asked;
      EXPECT_EQ(asked, 2) << "a broken page is asked for twice";
    }
  }
}

}  // namespace

namespace {

// quarn-cli categories: a site's summary, one category's paths, finder
// results, and what goes wrong said in words with its exit code.
TEST(QuarnCli, CategoriesPrintsLookupsAndFinderResults) {
  // A three-category tree: the top-level name contains ": ", and "11" has a product finder.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Categories.xml"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(
      "<Categories><Site ID=\"77\" ProductFinderSupport=\"true\">"
      "<Category ID=\"1\" Name=\"Auto &amp; Motorrad: Teile\">"
      "<Category ID=\"11\" Name=\"Bremsen\" HasProductFinder=\"true\"/></Category>"
      "<Category ID=\"2\" Name=\"Sammeln\"/></Site></Categories>");
  out.close();
  const QStringList base{QStringLiteral("categories"), QStringLiteral("--file"), file};
  // The summary counts 3 categories, "1" and "2" at top level, leaves "11" and "2", depth 2, and
  // one with a product finder. The name path keeps ": " inside the first name, while the formatted
  // path uses " > ". Exit code 1 covers no match, an unknown id or a site without a tree. Exit
  // code 2 covers a pattern that does not parse or --find without --site.
  const struct {
    QStringList Args;
    int ExitCode;
    const char* Out;
  } cases[] = {
      {{"--site", "77"}, 0, "site 77: 3 categories, 2 top level, 2 leaves, depth 2, 1 with"},
      {{"--site", "77", "--path", "11"}, 0, "name path  Auto & Motorrad: Teile:Bremsen"},
      {{"--site", "77", "--path", "11"}, 0, "path       Auto & Motorrad: Teile > Bremsen"},
      {{"--site", "77", "--path", "11"}, 0, "index path 0.0"},
      {{"--site", "77", "--find", "brems*"}, 0, "11\tAuto & Motorrad: Teile > Bremsen"},
      {{"--site", "77", "--find", "kameras"}, 1, "0 categories match"},
      {{"--site", "77", "--find", "brems("}, 2, ""},
      {{"--site", "77", "--path", "404"}, 1, ""},
      {{"--site", "3"}, 1, ""},
      {{"--find", "x"}, 2, ""},
  };
  for (const auto& c : cases) {
    QProcess process;
    process.start(QStringLiteral(QUARN_BUILD_DIR "/quarn-cli"), base + c.Args);
    // No fake server runs here, so blocking until the process ends is enough.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray stdOut = process.readAllStandardOutput();
    const QByteArray stdErr = process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), c.ExitCode) << qPrintable(c.Args.join(' ')) << stdErr.constData();
    // An empty Out is contained in any output, so those cases check only the exit code and stderr.
    EXPECT_TRUE(stdOut.contains(c.Out)) << qPrintable(c.Args.join(' ')) << stdOut.constData();
    // A failure with no expected stdout text must still say something on stderr.
    if (c.ExitCode != 0 && !*c.Out) EXPECT_FALSE(stdErr.isEmpty()) << qPrintable(c.Args.join(' '));
  }
}

}  // namespace
