// The watch list against a real quarn-sandbox: listings watched from a search
// tab, put into a folder with a comment, come back after a restart with their
// folders and comments; the folder tree chooses what the list shows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTreeView>

#include "core/app/AppCore.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/watch/FavoriteFolders.h"
#include "gui/SearchTabFixture.h"
#include "gui/search/ItemListFrame.h"
#include "gui/watch/FavoritenFrame.h"

namespace {

class WatchListTest : public SearchTabFixture {
 protected:
  static std::vector<std::string> Catalogue() {
    return {"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"};
  }
  // Closes the program (writing its files) and starts it again on the same folder.
  void Restart() {
    const QString url = AppCore().ShoppingApiUrl;
    Form->close();
    Form.reset();
    AppCore() = TAppCore();
    AppCore().ShoppingApiUrl = url;
    Form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    ASSERT_TRUE(Form->RunStartup()) << qPrintable(Form->StartupError());
    Form->resize(1400, 860);
    Form->show();
  }
  static QStringList Shown(TFavoritenFrame* watch) {
    QStringList ids;
    watch->ListView()->Model()->ForEachRow([&](TItemListRow& row) {
      if (row.IsListing() && !row.IsHidden()) ids << QString::fromLatin1(row.Subject->ItemID());
    });
    ids.sort();
    return ids;
  }
  static void Choose(TFavoritenFrame* watch, TTreeNode* node) {
    watch->FavoriteDirsTree->setCurrentIndex(watch->Session().Folders().IndexFromNode(node));
  }
};

TEST_F(WatchListTest, WatchedListingsComeBackWithTheirFoldersAndComments) {
  StartProgram(Catalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  TFavoritenFrame* watch = Form->FavoritesTab();
  ASSERT_NE(watch, nullptr);
  watch->AskText = [](const QString&, const QString&, const QString&) -> std::optional<QString> {
    return QStringLiteral("Lampen [alt] = schön");
  };
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  QStringList ids;
  for (int i = 0; i < 5; ++i)
    ids << QString::fromLatin1(tab->Items()->Items(i)->ItemID());
  // Three watched plainly, two into a new folder named by the user.
  for (int i = 0; i < 3; ++i)
    tab->Host.AddFavorite(ids[i].toLatin1());
  for (int i = 3; i < 5; ++i)
    tab->Host.AddFavoriteToFolder(ids[i].toLatin1(), nullptr);
  watch->Session().Store().SetComment(ids[3].toLatin1(), QStringLiteral("für Oma"));
  ASSERT_TRUE(WaitFor([&] { return watch->ListView()->Model()->ShownCount() == 5; }));
  for (const QString& id : ids)
    EXPECT_TRUE(Form->IsFavorite(id.toLatin1())) << qPrintable(id);
  // Watched rows are red in the search tab; listings added later were noticed.
  EXPECT_EQ(tab->ListView()
                ->Model()
                ->FindRow(ids[0].toLatin1())
                .data(TItemListModel::TextColorRole)
                .toUInt(),
            TItemListModel::kWatchedColor);
  Form->ShowFavoritesUnit();
  SaveScreenshot(Form.get(), QStringLiteral("watch-list.png"));

  Restart();
  watch = Form->FavoritesTab();
  ASSERT_TRUE(WaitFor([&] { return watch->ListView()->Model()->ShownCount() == 5; }))
      << "the watched listings did not come back";
  TFavoriteFolders& folders = watch->Session().Folders();
  ASSERT_EQ(folders.FolderNames().value_or(QStringList()),
            QStringList{QStringLiteral("Lampen [alt] = schön")});
  EXPECT_EQ(watch->Session().Store().Comment(ids[3].toLatin1()), QStringLiteral("für Oma"));

  // The tree chooses the rows: the folder, the unsorted, all.
  Choose(watch, folders.UserFolders().first());
  QStringList inFolder{ids[3], ids[4]};
  inFolder.sort();
  EXPECT_EQ(Shown(watch), inFolder);
  Choose(watch, folders.Node(TFavoriteNodeKind::Unsorted));
  QStringList unsorted{ids[0], ids[1], ids[2]};
  unsorted.sort();
  EXPECT_EQ(Shown(watch), unsorted);
  Choose(watch, folders.Node(TFavoriteNodeKind::Ended));
  EXPECT_TRUE(Shown(watch).isEmpty());
  Choose(watch, folders.Node(TFavoriteNodeKind::All));
  EXPECT_EQ(Shown(watch).size(), 5);

  // Check, delete the checked ones: gone from the list and from the store.
  TItemListModel* model = watch->ListView()->Model();
  model->SetChecked(model->RowOf(ids[0].toLatin1()), true);
  model->SetChecked(model->RowOf(ids[4].toLatin1()), true);
  EXPECT_TRUE(watch->CheckActionsGroupPanel->isVisibleTo(watch));
  watch->DeleteCheckedItems();
  EXPECT_FALSE(watch->CheckActionsGroupPanel->isVisibleTo(watch));
  EXPECT_EQ(model->ShownCount(), 3);
  EXPECT_FALSE(watch->Session().Store().Contains(ids[4].toLatin1()));
  EXPECT_EQ(folders.UserFolders().first()->Items, (QList<QByteArray>{ids[3].toLatin1()}));
  EXPECT_FALSE(Form->IsFavorite(ids[0].toLatin1()));
}

}  // namespace
