// The watch list's listings: the stored numbers asked for in one run of
// multiple-item calls with the watch list's details, the loaded flag after
// the first answer, numbers eBay leaves out staying watched, later additions
// and refreshes of single listings.
#include "core/watch/FavoritesSession.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/shopping/ShoppingAPIAccess.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "shopping/FakeShoppingServer.h"
#include "shopping/ShoppingTestUtil.h"

using namespace ShoppingTest;
using TCall = TFakeShoppingServer::TCall;

namespace {

// Every asked number but 404 comes back, with a title.
QByteArray Answer(const TCall& call) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + call.CallName +
                   "Response xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack>";
  for (const QByteArray& id : call.Values("ItemID"))
    if (id != "404")
      xml += "<Item><ItemID>" + id + "</ItemID><Title>Item " + id + "</Title></Item>";
  return xml + "</" + call.CallName + "Response>";
}

class FavoritesSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallShoppingApiAppID(); }
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("FavoriteItems.txt"));
};

TEST_F(FavoritesSessionTest, TheStoredNumbersComeInOneRunAndTheMissingStayWatched) {
  TFakeShoppingServer server(Answer);
  {
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text;
    for (int i = 0; i < 24; ++i)
      text += QByteArray::number(5000 + i) + "\r\n";
    f.write(text + "[Lamps]\r\n404=gone\r\n");
  }
  TFavoritesSession session(&server.Scheduler, 77);
  int added = 0;
  QObject::connect(&session, &TFavoritesSession::ItemAdded, [&] { ++added; });
  QSignalSpy loaded(&session, &TFavoritesSession::LoadedChanged);
  session.LoadFavorites(File);
  ASSERT_TRUE(WaitFor([&] { return session.Loaded(); }));
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(added, 24);
  EXPECT_EQ(session.Items().Count(), 24);
  // One detail call per number, with the watch list's details, for the tab's site.
  const auto calls = server.Calls("GetSingleItem");
  ASSERT_EQ(calls.size(), 25u);
  for (const TCall& call : calls) {
    EXPECT_EQ(call.SiteID, "77");
    EXPECT_EQ(call.Values("IncludeSelector").value(0), "Details,ItemSpecifics,ShippingCosts");
  }
  // 404 never came: it stays watched, in its folder, and is written back.
  EXPECT_TRUE(session.Store().Contains("404"));
  ASSERT_TRUE(session.SaveFavorites(File, true));
  QFile f(File);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().endsWith("[Lamps]\r\n404=gone\r\n"));
}

TEST_F(FavoritesSessionTest, AddingAsksForTheListingAndUpdateAsksAgain) {
  TFakeShoppingServer server(Answer);
  TFavoritesSession session(&server.Scheduler, 3);
  int added = 0;
  QObject::connect(&session, &TFavoritesSession::ItemAdded, [&] { ++added; });
  session.AddFavorite("7001");
  EXPECT_TRUE(session.Store().Contains("7001"));
  ASSERT_TRUE(WaitFor([&] { return added == 1; }));
  EXPECT_TRUE(session.Loaded());  // the first answered call sets it, whatever it was for
  EXPECT_EQ(server.Calls("GetSingleItem").front().SiteID, "3");
  // A number that is here already is not asked for again.
  session.AddFavorite("7001");
  Settle();
  EXPECT_EQ(server.Calls().size(), 1u);
  // A refresh updates the listing in place: no second listing.
  ASSERT_TRUE(session.Update("7001"));
  ASSERT_TRUE(WaitFor([&] { return server.Calls().size() == 2u; }));
  Settle();
  EXPECT_EQ(session.Items().Count(), 1);
  EXPECT_EQ(added, 1);
  EXPECT_FALSE(session.Update("9999"));
  // Deleting stops watching; the listing stays for its row to go.
  session.DeleteFavorite("7001");
  EXPECT_FALSE(session.Store().Contains("7001"));
  EXPECT_NE(session.Items().FindByID("7001"), nullptr);
}

}  // namespace
