// The settings dialog's changes reach what is already open: a search tab and
// the watch list follow the alarm, display and sequence settings at once,
// without a restart.
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "SearchTabFixture.h"
#include "core/app/IniFile.h"
#include "core/app/Settings.h"
#include "core/net/HTTPThreadManager.h"
#include "core/search/ItemListModel.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/search/ItemListFrame.h"
#include "gui/settings/QuarnConfigForm.h"
#include "gui/watch/AuctionAlarmWindow.h"
#include "gui/watch/FavoritenFrame.h"

namespace {

class LiveSettingsTest : public SearchTabFixture {
 protected:
  static std::vector<std::string> Catalogue() {
    return {"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"};
  }
  // Opens the settings dialog from the main window, lets edit() change its
  // inputs and presses OK.
  void ChangeSettings(const std::function<void(TQuarnConfigForm&)>& edit) {
    Form->ExecSettingsDialog = [&](TQuarnConfigForm& dialog) {
      edit(dialog);
      dialog.OKButtonClick();
      return dialog.result();
    };
    Form->QuarnConfigButton->click();
  }
  static TDisplaySettings DisplayOf(TItemListFrame* list) {
    return list->Model()->DisplaySettings();
  }
};

TEST_F(LiveSettingsTest, OpenTabsAndTheWatchListFollowTheDialogAtOnce) {
  StartProgram(Catalogue());
  TEBayFrame* tab = Form->CurrentSearchTab();
  TFavoritenFrame* watch = Form->FavoritesTab();
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  ASSERT_EQ(tab->Session().Settings().SequenceSize, 2);
  const TSimpleItem* auction = FirstAuction(tab);
  ASSERT_NE(auction, nullptr);
  const QByteArray id = auction->ItemID();
  Form->AddFavorite(id);
  ASSERT_TRUE(WaitFor([&] { return Form->IsFavorite(id); }));
  const QDateTime end = watch->Session().Items().FindByID(id)->EndTime;
  QDateTime now = end.addSecs(-290);
  watch->Now = [&] { return now; };

  // The alarm off, the display changed, longer sequences.
  ChangeSettings([](TQuarnConfigForm& dialog) {
    dialog.AlarmActivateCheck->setChecked(false);
    dialog.ILMBoldLineCheck->setChecked(true);
    dialog.ILMShowDayNameCheck->setChecked(false);
    dialog.ILMPriceWithShipCheck->setChecked(false);
    dialog.SequenceSizeInput->setValue(3);
  });
  for (TItemListFrame* list : {tab->ListView(), watch->ListView()}) {
    SCOPED_TRACE(qPrintable(list->parentWidget()->objectName()));
    EXPECT_TRUE(DisplayOf(list).BoldLine);
    EXPECT_FALSE(DisplayOf(list).ShowDayName);
    EXPECT_FALSE(DisplayOf(list).PriceWithShip);
  }
  // Four minutes fifty before the end of a watched auction: no alarm now.
  watch->AlarmTick();
  EXPECT_TRUE(watch->findChildren<TAuctionAlarm*>().isEmpty());
  // The search shown keeps its sequences; the next one takes the new size.
  EXPECT_EQ(tab->Session().Settings().SequenceSize, 2);
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  EXPECT_EQ(tab->Session().Settings().SequenceSize, 3);

  // The alarm on again, three minutes ahead, without a sound, not minimised.
  ChangeSettings([](TQuarnConfigForm& dialog) {
    dialog.AlarmActivateCheck->setChecked(true);
    dialog.AlarmMinutesInput->setValue(3);
    dialog.AlarmSoundActivate->setChecked(false);
    dialog.AlarmMinimizedCheck->setChecked(false);
  });
  watch->AlarmTick();
  EXPECT_TRUE(watch->findChildren<TAuctionAlarm*>().isEmpty()) << "4:50 is more than 3 minutes";
  now = end.addSecs(-170);
  watch->AlarmTick();
  const QList<TAuctionAlarm*> alarms = watch->findChildren<TAuctionAlarm*>();
  ASSERT_EQ(alarms.size(), 1);
  EXPECT_EQ(alarms.first()->Sound(), nullptr);
  EXPECT_FALSE(alarms.first()->isMinimized());
  alarms.first()->CloseButton->click();

  // A tab opened now starts with the new values too.
  TEBayFrame* second = Form->NewSearchTab();
  EXPECT_TRUE(DisplayOf(second->ListView()).BoldLine);
  EXPECT_EQ(second->Session().Settings().SequenceSize, 3);
}

TEST_F(LiveSettingsTest, NewLimitsReachTheSchedulerAndAreWrittenAtClose) {
  StartProgram(Catalogue());
  ChangeSettings([](TQuarnConfigForm& dialog) {
    dialog.MaxConcurentConnectionsInput->setValue(45);
    dialog.MaxNewConnectionsIn5SecInput->setValue(70);
  });
  EXPECT_EQ(HTTPThreadManager().MaxConcurentConnections(), 45);
  EXPECT_EQ(HTTPThreadManager().MaxNewConnectionsIn5Sec(), 70);
  Form.reset();
  const TIniFile ini(Folder.File(QStringLiteral("settings/prefs.ini")));
  EXPECT_EQ(
      ini.ReadInteger(QStringLiteral("Network"), QStringLiteral("MaxConcurentConnections"), 0), 45);
  EXPECT_EQ(
      ini.ReadInteger(QStringLiteral("Network"), QStringLiteral("MaxNewConnectionsIn5Sec"), 0), 70);
}

// A prefs.ini with limits that would stop every transfer still searches.
class DamagedPrefsTest : public LiveSettingsTest {
 protected:
  void PrepareFolder() override {
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=English\n[ItemList]\nSequenceSize=-4\n"
                 "[Connection]\n[Network]\nMaxConcurentConnections=0\n"
                 "MaxNewConnectionsIn5Sec=-1\n");
  }
};

TEST_F(DamagedPrefsTest, LimitsOutsideTheirRangeAreBroughtIntoIt) {
  StartProgram(Catalogue());
  EXPECT_EQ(HTTPThreadManager().MaxConcurentConnections(), 5);
  EXPECT_EQ(HTTPThreadManager().MaxNewConnectionsIn5Sec(), 5);
  TEBayFrame* tab = Form->CurrentSearchTab();
  EXPECT_EQ(tab->Session().Settings().SequenceSize, 1);
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); }));
  EXPECT_GT(tab->Items()->Count(), 0);
}

}  // namespace
