// HTSQL over the pages quarn-sandbox serves, loaded through the network as
// modules load them, and quarn-cli htsql on the same pages.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>

#include "core/scrape/HTSQL.h"
#include "core/scrape/PageLoader.h"
#include "sandbox/SandboxProcess.h"

namespace {

// Every page address in this file is this sandbox address with a relative path such as
// "sch/i.html" appended to it.
QString Base() {
  return QString::fromStdString(SandboxProcess::Frozen().Address());
}

// Select rows hold cells of the form "name=value", and this returns the text after the first '='.
// A missing row becomes an empty list, and a column past its end gives an empty string. A cell
// with no '=' comes back whole, because indexOf gives -1 and the +1 turns that into 0. For
// example, "page=2" gives "2".
QString Cell(const THTSQL& engine, const QString& table, int row, int column) {
  const QStringList line = engine.GetSelectResultRow(table, row).value_or(QStringList());
  if (column >= line.size()) return QString();
  return line[column].mid(line[column].indexOf(QLatin1Char('=')) + 1);
}

TEST(SandboxPages, PageCounterAndItemNumbersOfAListingPage) {
  ASSERT_TRUE(SandboxProcess::Frozen().Running());
  THTSQL engine;
  // The second listing page is chosen so the page counter reads 2, which the checks below rely on.
  engine.URL = Base() + QStringLiteral("sch/i.html?_sacat=0&_pgn=2");
  engine.SQLCommands = {
      QStringLiteral("GetNodes FROM all WHERE class='pages' INTO counter"),
      QStringLiteral(
          "Select innertext ~ 'Seite\\s+(?P<page>[\\d\\.]+)\\s+von\\s+(?P<pages>[\\d\\.]+)' "
          "FROM counter INTO count"),
      QStringLiteral("GetNodes FROM all WHERE id=='ResultSetItems' INTO results"),
      QStringLiteral("GetChildren FROM results WHERE tagname='table' INTO cells"),
      QStringLiteral("Select href ~ '[?&]item=(?P<ItemId>\\d{8,})' FROM cells "
                     "WHERE tagname='a' AND class=='item' INTO items"),
  };
  engine.Execute();
  // After Execute has run, the URL field is expected to be empty again.
  EXPECT_EQ(engine.URL, QString());
  ASSERT_EQ(engine.GetSelectResultRowCount(QStringLiteral("count")), 1);
  // Column 0 is skipped here; the named groups page and pages are read from columns 1 and 2.
  EXPECT_EQ(Cell(engine, QStringLiteral("count"), 0, 1), QStringLiteral("2"));
  // The regex lets the total carry '.' separators, so they are stripped before toInt. For example,
  // "1.234" becomes 1234; without stripping, toInt would fail and return 0.
  const int pages = Cell(engine, QStringLiteral("count"), 0, 2).remove(QLatin1Char('.')).toInt();
  EXPECT_GT(pages, 2);
  // The test treats 50 rows as a full listing page.
  ASSERT_EQ(engine.GetSelectResultRowCount(QStringLiteral("items")), 50) << "a full page";
  QSet<QString> ids;
  for (int r = 0; r < 50; ++r)
    ids << Cell(engine, QStringLiteral("items"), r, 1);
  // The 50 ids land in a set, so any duplicate item number would make the set smaller than 50.
  EXPECT_EQ(ids.size(), 50);
  for (const QString& id : ids)
    EXPECT_EQ(id.size(), 12) << qPrintable(id);

  // The same page through quarn-cli.
  QProcess cli;
  // The command-line tool gets a shorter query over the same page and must report the same 50
  // links and 50 id rows.
  cli.start(QStringLiteral(QUARN_BUILD_DIR "/quarn-cli"),
            {QStringLiteral("htsql"), Base() + QStringLiteral("sch/i.html?_sacat=0&_pgn=2"),
             QStringLiteral("GetNodes FROM all WHERE class=='item' INTO links"),
             QStringLiteral("Select href ~ 'item=(?P<ItemId>\\d+)' FROM links INTO ids")});
  // The wait is capped at 30 s, so a hung tool fails the test instead of blocking it.
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
  const QString out = QString::fromUtf8(cli.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("nodes links: 50\n"))) << qPrintable(out);
  // The output starts a table with a header line: the href match column first, then the named
  // group in lower case.
  EXPECT_TRUE(out.contains(QStringLiteral("table ids: 50 rows\nhref_regex_match\titemid\n")))
      << qPrintable(out);
}

TEST(SandboxPages, MissingPagesAndSilentServersEndWithAMessage) {
  ASSERT_TRUE(SandboxProcess::Frozen().Running());
  THTSQL engine;
  // The sandbox is expected to answer this item with a 404, and Execute must turn that into an
  // EHTSQLError naming the status.
  engine.URL = Base() + QStringLiteral("itm?item=1");
  try {
    engine.Execute();
    ADD_FAILURE();
  } catch (const EHTSQLError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("404"))) << qPrintable(e.Message());
  }

  // A server that takes the connection and never answers.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The zeroed address leaves the port at 0, so bind picks a free port, and getsockname reads it
  // back for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const QString silent = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
  QElapsedTimer clock;
  clock.start();
  // Load gets a time-out of 1500, and the test only needs it to give up with an error well within
  // 10 s.
  const PageLoader::TResult result = PageLoader::Load(silent, 1500);
  EXPECT_EQ(result.Document, nullptr);
  EXPECT_FALSE(result.Error.isEmpty());
  EXPECT_LT(clock.elapsed(), 10000) << "it gave up after its time-out";
  // The listener is closed only at the end, so the connection stays unanswered for the whole call
  // to Load.
  close(listener);
}

}  // namespace
