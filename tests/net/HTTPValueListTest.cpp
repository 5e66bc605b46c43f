// The maker server's key="value" answers: what counts as a pair and what not.
#include "core/net/HTTPValueList.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/net/HTTPThreadManager.h"
#include "net/LocalHttpServer.h"

namespace {

// Each case parses one body and checks three things: Parse returns true exactly when pairs are
// expected, Count matches, and every expected key gives its value. A pair only counts once a line
// break follows its closing quote, so a value may span lines or hold quotes.
TEST(HTTPValueList, WireFormat) {
  struct Case {
    const char* Name;
    QByteArray Body;
    QList<QPair<QString, QString>> Expected;  // key, value; nothing else may be there
  };
  const QList<Case> cases = {
      {"two lines",
       "token=\"abc\"\r\nmessage=\"Hallo\"\r\n",
       {{"token", "abc"}, {"message", "Hallo"}}},
      {"last line without line break", "token=\"abc\"\r\nmessage=\"Hallo\"", {{"token", "abc"}}},
      {"a value over two lines",
       "message=\"Zeile 1\r\nZeile 2\"\r\n",
       {{"message", "Zeile 1\r\nZeile 2"}}},
      {"quotes inside a value",
       "message=\"Sag \"Hallo\" laut\"\n",
       {{"message", "Sag \"Hallo\" laut"}}},
      {"white space before the line break", "a=\"1\"  \t\r\nb=\"2\"\n", {{"a", "1"}, {"b", "2"}}},
      {"duplicate keys keep the later value", "a=\"1\"\na=\"2\"\n", {{"a", "2"}}},
      {"markup around the pairs",
       "<html><body><pre>\ntoken=\"t\"\n</pre><p>kat-version=\"200905\"\n</p></body></html>",
       {{"token", "t"}, {"kat-version", "200905"}}},
      {"keys keep their letter case",
       "Token=\"T\"\ntoken=\"t\"\n",
       {{"Token", "T"}, {"token", "t"}}},
      {"an empty value", "message=\"\"\r\n", {{"message", ""}}},
      {"UTF-8 and Windows-1252 values",
       "a=\"gr\xc3\xbc\xc3\x9f\"\nb=\"gr\xfc\xdf\"\n",
       {{"a", QString::fromUtf8("grüß")}, {"b", QString::fromUtf8("grüß")}}},
      {"a pattern value", "p=\"<a href=\"([^\"]*)\">\"\n", {{"p", "<a href=\"([^\"]*)\">"}}},
      {"nothing like a pair", "<html><body>500 Internal Server Error</body></html>", {}},
      {"empty", "", {}},
      {"binary", QByteArray("\0\x01key\0=\"v\0\"\x02", 12), {}},
  };
  for (const Case& c : cases) {
    THTTPValueList list;
    // Markup-only, empty and binary bodies all make Parse return false and leave Count at 0.
    EXPECT_EQ(list.Parse(c.Body), !c.Expected.isEmpty()) << c.Name;
    EXPECT_EQ(list.Count(), c.Expected.size()) << c.Name;
    // Only the expected keys are looked up; the Count check above is what rules out extra pairs.
    for (const auto& [key, value] : c.Expected)
      EXPECT_EQ(list.GetValue(key), value) << c.Name << ": " << qPrintable(key);
  }
}

TEST(HTTPValueList, DownloadedAnswersAndBrokenOnes) {
  TLocalHttpServer server;
  server.Server.Get("/logon.php", [](const httplib::Request& req, httplib::Response& res) {
    // The token echoes the User-Agent header, so the test shows that the constructor's third
    // argument is sent as that header.
    res.set_content("token=\"" + req.get_header_value("User-Agent") + "\"\r\n", "text/plain");
  });
  server.Server.Get("/error", [](const httplib::Request&, httplib::Response& res) {
    // The body holds a valid pair, so the failure can only come from the 500 status.
    res.status = 500;
    res.set_content("a=\"1\"\n", "text/plain");
  });
  // Ten mebibytes of noise: no answer of the server is that large.
  std::string noise(10 * 1024 * 1024, '\0');
  // A fixed seed keeps the noise the same on every run.
  QRandomGenerator random(7);
  for (char& c : noise)
    c = char(random.bounded(256));
  server.Server.Get("/garbage", [&noise](const httplib::Request&, httplib::Response& res) {
    res.set_content(noise, "application/octet-stream");
  });
  server.Start();
  THTTPThreadManager scheduler(0);

  const THTTPValueList answer(server.Url("/logon.php?&version=2.230"), scheduler,
                              QStringLiteral("Quarn-Client 2.230"));
  // Loaded is checked right after construction, so the test expects the download to finish inside
  // the constructor.
  EXPECT_TRUE(answer.Loaded());
  EXPECT_EQ(answer.GetValue(QStringLiteral("token")), QStringLiteral("Quarn-Client 2.230"));
  // /missing has no handler, so the server answers with its own error.
  for (const char* path : {"/error", "/garbage", "/missing"}) {
    const THTTPValueList failed(server.Url(path), scheduler, QString());
    EXPECT_FALSE(failed.Loaded()) << path;
    EXPECT_EQ(failed.Count(), 0) << path;
    EXPECT_FALSE(failed.ErrorText().isEmpty()) << path;
  }
  server.Stop();
  // After Stop nothing listens at the address, so the connection itself fails.
  const THTTPValueList nobody(server.Url("/logon.php"), scheduler, QString());
  EXPECT_FALSE(nobody.Loaded());
}

}  // namespace
