// The watch list against a real quarn-sandbox: listings watched from a search
// tab, put into a folder with a comment, come back after a restart with their
// folders and comments; the folder tree chooses what the list shows.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QSoundEffect>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "core/app/AppCore.h"
#include "core/search/Gallery.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "core/watch/FavoriteFolders.h"
#include "gui/SearchTabFixture.h"
#include "gui/search/ItemListFrame.h"
#include "gui/watch/AuctionAlarmWindow.h"
#include "gui/watch/FavoritenFrame.h"

namespace {

class WatchListTest : public SearchTabFixture {
 protected:
  static std::vector<std::string> Catalogue() {
    return {"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"};
  }
  // Closes the program (writing its files) and starts it again on the same folder.
  void Restart() {
    const QString url = AppCore().ShoppingApiUrl, maker = AppCore().ApiBaseUrl;
    Form->close();
    Form.reset();
    AppCore() = TAppCore();
    AppCore().ShoppingApiUrl = url;
    AppCore().ApiBaseUrl = maker;
    Form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    AnswerMakerDialogs(*Form);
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

  // The comment shows in a hint while the mouse is on the title's comment
  // image: below the title cell, 20 pixels in, no wider than the cell.
  Form->ShowFavoritesUnit();
  QTreeView* list = watch->ListView()->ItemList;
  const auto titleCell = [&](const QString& id) {
    return watch->ListView()->FindRow(id.toLatin1()).siblingAtColumn(TItemListColumns::Title);
  };
  const QRect image = watch->ListView()->RowImageRect(titleCell(ids[3]));
  ASSERT_FALSE(image.isEmpty());
  watch->HoverAt(image.center());
  ASSERT_TRUE(watch->CommentHint->isVisible());
  EXPECT_EQ(watch->CommentHint->text(), QStringLiteral("für Oma"));
  const QRect cell = list->visualRect(titleCell(ids[3]));
  EXPECT_EQ(watch->CommentHint->pos(),
            list->viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.bottom() + 1)));
  EXPECT_LE(watch->CommentHint->width(), cell.width());
  SaveScreenshot(watch->CommentHint, QStringLiteral("comment-hint.png"));
  // The gallery fills as the pictures come.
  EXPECT_TRUE(WaitFor([&] { return watch->Thumbs()->Count() == 5; }));
  QTest::qWait(300);
  SaveScreenshot(Form.get(), QStringLiteral("watch-list-restarted.png"));
  // Elsewhere in the title cell, or on a row without a comment: no hint.
  watch->HoverAt(QPoint(cell.right() - 4, cell.center().y()));
  EXPECT_FALSE(watch->CommentHint->isVisible());
  EXPECT_TRUE(watch->ListView()->RowImageRect(titleCell(ids[0])).isEmpty());
  watch->HoverAt(image.center());
  EXPECT_TRUE(watch->CommentHint->isVisible());
  watch->HoverAt(list->visualRect(titleCell(ids[0])).center());
  EXPECT_FALSE(watch->CommentHint->isVisible());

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

  // Rows dragged onto folders: the focused row alone, or every checked row
  // when the focused one is checked; onto Unsorted they leave the chosen folder.
  TItemListModel* model = watch->ListView()->Model();
  TFavoriteDirNode* folder = folders.UserFolders().first();
  EXPECT_FALSE(watch->DropRowsOnFolder(folders.Node(TFavoriteNodeKind::All)));
  EXPECT_FALSE(watch->DropRowsOnFolder(folders.Node(TFavoriteNodeKind::Unsorted)));
  watch->ListView()->SelectItem(ids[0].toLatin1());
  EXPECT_TRUE(watch->DropRowsOnFolder(folder));
  EXPECT_TRUE(folder->Items.contains(ids[0].toLatin1()));
  model->SetChecked(model->RowOf(ids[1].toLatin1()), true);
  model->SetChecked(model->RowOf(ids[2].toLatin1()), true);
  watch->ListView()->SelectItem(ids[1].toLatin1());
  EXPECT_EQ(watch->DraggedItemIDs().size(), 2);
  EXPECT_TRUE(watch->DropRowsOnFolder(folder));
  EXPECT_EQ(folder->Items.size(), 5);
  Choose(watch, folder);
  watch->ListView()->SelectItem(ids[1].toLatin1());
  EXPECT_TRUE(watch->DropRowsOnFolder(folders.Node(TFavoriteNodeKind::Unsorted)));
  EXPECT_EQ(folder->Items.size(), 3);  // the two checked ones left it
  EXPECT_EQ(Shown(watch).size(), 3);
  // Hidden checked rows keep their checks but count for nothing.
  EXPECT_TRUE(model->CheckedRows().isEmpty());
  Choose(watch, folders.Node(TFavoriteNodeKind::All));
  EXPECT_EQ(model->CheckedRows().size(), 2);
  watch->DeselectCheckedItems();

  // Check, delete the checked ones: gone from the list and from the store.
  model->SetChecked(model->RowOf(ids[0].toLatin1()), true);
  model->SetChecked(model->RowOf(ids[4].toLatin1()), true);
  EXPECT_TRUE(watch->CheckActionsGroupPanel->isVisibleTo(watch));
  watch->DeleteCheckedItems();
  EXPECT_FALSE(watch->CheckActionsGroupPanel->isVisibleTo(watch));
  EXPECT_EQ(model->ShownCount(), 3);
  EXPECT_FALSE(watch->Session().Store().Contains(ids[4].toLatin1()));
  EXPECT_FALSE(folder->Items.contains(ids[4].toLatin1()));
  EXPECT_FALSE(folder->Items.contains(ids[0].toLatin1()));
  EXPECT_FALSE(Form->IsFavorite(ids[0].toLatin1()));
}

TEST_F(WatchListTest, AnAuctionInItsLastMinutesRaisesOneAlarmAndEndsGrey) {
  StartProgram(Catalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  TFavoritenFrame* watch = Form->FavoritesTab();
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  const TSimpleItem* auction = FirstAuction(tab);
  ASSERT_NE(auction, nullptr);
  const QByteArray id = auction->ItemID();
  Form->AddFavorite(id);
  ASSERT_TRUE(WaitFor([&] { return Form->IsFavorite(id); }));
  const QDateTime end = watch->Session().Items().FindByID(id)->EndTime;

  // Six minutes before the end nothing happens; at 4 min 50 s the alarm opens.
  QDateTime now = end.addSecs(-360);
  watch->Now = [&] { return now; };
  watch->AlarmTick();
  EXPECT_TRUE(watch->findChildren<TAuctionAlarm*>().isEmpty());
  now = end.addSecs(-290);
  watch->AlarmTick();
  const QList<TAuctionAlarm*> alarms = watch->findChildren<TAuctionAlarm*>();
  ASSERT_EQ(alarms.size(), 1);
  TAuctionAlarm* alarm = alarms.first();
  const TSimpleItem* item = watch->Session().Items().FindByID(id);
  EXPECT_EQ(alarm->windowTitle(), item->Title + QStringLiteral(" - Auction ending soon"));
  EXPECT_EQ(alarm->TimeLeftLabel->text(), QStringLiteral("Time left: 4 min 50 sec"));
  EXPECT_EQ(alarm->PriceLabel->text(),
            TAlarmInfo::Of(*item, AppCore().Settings.Config().PriceFormat, QLocale()).Price);
  EXPECT_TRUE(alarm->windowFlags() & Qt::WindowStaysOnTopHint);
  // The shipped chime is asked to play.
  ASSERT_NE(alarm->Sound(), nullptr);
  EXPECT_TRUE(alarm->Sound()->source().toLocalFile().endsWith(QStringLiteral("sfx/Alarm.wav")));
  WaitFor([&] { return alarm->Sound()->status() != QSoundEffect::Loading; }, 5000);
  EXPECT_EQ(alarm->Sound()->status(), QSoundEffect::Ready);
  // It plays where there is a sound device (test machines often have none).
  if (!QMediaDevices::audioOutputs().isEmpty()) EXPECT_TRUE(alarm->Sound()->isPlaying());
  alarm->showNormal();
  SaveScreenshot(alarm, QStringLiteral("alarm-window.png"));

  // Closed, it never comes again in this session.
  QPointer<TAuctionAlarm> closed(alarm);
  alarm->CloseButton->click();
  ASSERT_TRUE(WaitFor([&] { return closed.isNull(); }));
  now = end.addSecs(-200);
  watch->AlarmTick();
  EXPECT_TRUE(watch->findChildren<TAuctionAlarm*>().isEmpty());

  // "Open item" of a second alarm (as after a restart) shows the listing in the watch list.
  TAuctionAlarm* again = watch->LaunchAlarm(id);
  QPointer<TAuctionAlarm> opened(again);
  again->OpenItemButton->click();
  EXPECT_TRUE(Form->UnitFavoritesButton->isChecked());
  EXPECT_EQ(watch->ListView()->FocusedItemID(), id);
  ASSERT_TRUE(WaitFor([&] { return opened.isNull(); }));

  // The auction ends: grey, and under Ended.
  now = end.addSecs(5);
  TFavoriteFolders& folders = watch->Session().Folders();
  watch->FavoriteDirsTree->setCurrentIndex(
      folders.IndexFromNode(folders.Node(TFavoriteNodeKind::Ended)));
  EXPECT_FALSE(watch->ListView()->RowOf(id)->IsHidden());
  EXPECT_EQ(watch->ListView()->Model()->FindRow(id).data(TItemListModel::TextColorRole).toUInt(),
            TFavoritesLook::kEndedText);
}

}  // namespace
