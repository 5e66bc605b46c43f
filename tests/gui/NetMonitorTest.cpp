// The network monitor and the settings dialog opened from the main window,
// over a real search against quarn-sandbox.
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "SearchTabFixture.h"
#include "core/app/IniFile.h"
#include "core/app/QuarnLib.h"
#include "core/net/HTTPThreadManager.h"
#include "core/search/Gallery.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/app/NetMonitorForm.h"
#include "gui/search/GalleryView.h"
#include "gui/settings/QuarnConfigForm.h"
#include "gui/watch/FavoritenFrame.h"

namespace {

class NetMonitorTest : public SearchTabFixture {
 protected:
  void PrepareFolder() override {
    // Ten pages in one run, and limits low enough that requests wait.
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=English\n[ItemList]\nSequenceSize=10\n"
                 "[Connection]\n[Network]\nMaxConcurentConnections=30\n"
                 "MaxNewConnectionsIn5Sec=100\n");
  }
  static std::vector<std::string> Catalogue() {
    return {"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories", "builtin"};
  }
  void TearDown() override {
    HTTPThreadManager().SetTickInterval(THTTPThreadManager::kTickIntervalMs);
    SearchTabFixture::TearDown();
  }
  static bool Idle() {
    const auto stats = HTTPThreadManager().Statistics();
    return stats.Running == 0 && stats.Waiting == 0;
  }
};

TEST_F(NetMonitorTest, CountersFollowTheSchedulerAndSlidersSetItsLimits) {
  StartProgram(Catalogue());
  THTTPThreadManager& scheduler = HTTPThreadManager();
  // Requests beyond the running ones start at the scheduler's ticks: a
  // quicker tick keeps the test short.
  scheduler.SetTickInterval(250);
  Form->TMINetMontor->trigger();
  Form->TMINetMontor->trigger();
  EXPECT_EQ(Form->findChildren<TNetMonitorForm*>().size(), 1) << "one monitor at a time";
  TNetMonitorForm* monitor = Form->NetMonitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_EQ(monitor->RequestsTotalLabel->text(), QString::number(scheduler.Statistics().Started))
      << "filled at once";
  EXPECT_EQ(monitor->SetMaxConcurentConnectionsTrack->value(), 30);
  EXPECT_EQ(monitor->SetMaxNewConnectionsIn5SecTrack->value(), 100);
  EXPECT_EQ(monitor->MaxNewConnectionsIn5SecLabel->text(), QStringLiteral("100"));

  // A search of ten pages; the window shows the traffic while it runs.
  TEBayFrame* tab = Form->CurrentSearchTab();
  Search(tab, QStringLiteral("neu"));
  ASSERT_TRUE(WaitFor([&] {
    return monitor->RequestsCurrentLabel->text().toInt() > 0 &&
           monitor->RequestsTotalLabel->text().toInt() > 60;
  }));
  SaveScreenshot(monitor, QStringLiteral("network-monitor.png"));
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy() && Idle(); }))
      << tab->Busy() << " running " << scheduler.Statistics().Running << " waiting "
      << scheduler.Statistics().Waiting << " items " << tab->Items()->Count();
  EXPECT_EQ(tab->Items()->Count(), 500) << "ten pages of fifty of " << tab->Status().TotalPages;

  // Completions are not reported: the window is up to date with the
  // scheduler's next tick, and then shows what it counts.
  // In the record's order; the traffic (the 14th value) is shown in its own unit.
  const std::array<QLabel*, 16> labels{
      monitor->RequestsCurrentLabel,       monitor->RequestsTotalLabel,
      monitor->ThreadsHighCurrentLabel,    monitor->ThreadsHighTotalLabel,
      monitor->ThreadsMiddleCurrentLabel,  monitor->ThreadsMiddleTotalLabel,
      monitor->ThreadsLowCurrentLabel,     monitor->ThreadsLowTotalLabel,
      monitor->RequestsFailedTotalLabel,   monitor->RequestsInQueueCount,
      monitor->RequestsInLast5SecLabel,    monitor->RegisteredOwnerCurrentLabel,
      monitor->RegisteredOwnerTotalLabel,  nullptr,
      monitor->NewConnectionsCurrentLabel, monitor->NewConnectionsTotalLabel};
  const auto shown = [&] {
    QList<int> numbers;
    for (QLabel* label : labels)
      numbers << (label ? label->text().toInt() : 0);
    return numbers;
  };
  const auto counted = [&] {
    auto values = scheduler.Statistics().Values();
    values[13] = 0;
    return QList<int>(values.begin(), values.end());
  };
  EXPECT_TRUE(WaitFor([&] { return shown() == counted(); }, 15000));
  const THTTPThreadManager::TStatistics stats = scheduler.Statistics();
  const auto values = stats.Values();
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i])
      EXPECT_EQ(labels[i]->text(), QString::number(values[i]))
          << qPrintable(labels[i]->objectName());
  EXPECT_GT(stats.Started, 10);
  // Most transfers take a connection an earlier one left idle.
  EXPECT_GT(stats.ConnectionsOpened, 0);
  EXPECT_LT(stats.ConnectionsOpened, stats.Started);
  EXPECT_EQ(monitor->IncomingTrafficLabel->text(),
            QuarnLib::FormatByteSize(true, quint64(scheduler.BytesReceived())));

  // A lower new-connection limit makes requests wait; raising it on the
  // slider starts them at once, without a tick.
  monitor->SetMaxConcurentConnectionsTrack->setValue(40);
  EXPECT_EQ(scheduler.MaxConcurentConnections(), 40);
  monitor->SetMaxNewConnectionsIn5SecTrack->setValue(5);
  EXPECT_EQ(scheduler.MaxNewConnectionsIn5Sec(), 5);
  EXPECT_EQ(monitor->MaxNewConnectionsIn5SecLabel->text(), QStringLiteral("5"));
  scheduler.SetTickInterval(0);
  tab->RefreshSequence();
  ASSERT_TRUE(WaitFor([&] { return scheduler.Statistics().Waiting > 0; }, 10000));
  const int started = scheduler.Statistics().Started;
  monitor->SetMaxNewConnectionsIn5SecTrack->setValue(200);
  EXPECT_GT(scheduler.Statistics().Started, started);
  scheduler.SetTickInterval(250);
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy() && Idle(); }));

  // Closing frees the window; the scheduler reports to nobody afterwards.
  monitor->close();
  ASSERT_TRUE(WaitFor([&] { return Form->NetMonitor() == nullptr; }, 5000));
  scheduler.ReportStatistics();

  // The limits set here are the live ones and are written at close.
  Form.reset();
  const TIniFile ini(Folder.File(QStringLiteral("settings/prefs.ini")));
  EXPECT_EQ(
      ini.ReadInteger(QStringLiteral("Network"), QStringLiteral("MaxConcurentConnections"), 0), 40);
  EXPECT_EQ(
      ini.ReadInteger(QStringLiteral("Network"), QStringLiteral("MaxNewConnectionsIn5Sec"), 0),
      200);
}

TEST_F(NetMonitorTest, TrafficIsShownInShortUnits) {
  StartProgram(Catalogue());
  Form->OpenNetMonitor();
  Form->NetMonitor()->ShowStatistics({}, 1536);
  EXPECT_EQ(Form->NetMonitor()->IncomingTrafficLabel->text(), QuarnLib::FormatByteSize(true, 1536));
  EXPECT_TRUE(Form->NetMonitor()->IncomingTrafficLabel->text().endsWith(QStringLiteral(" KB")));
}

TEST_F(NetMonitorTest, ANewGalleryBorderReachesEveryTabOnlyWhenItChanged) {
  StartProgram(Catalogue());
  Form->NewSearchTab();
  const auto borders = [&] {
    QList<int> sizes;
    for (int i = 0; i < Form->SearchTabCount(); ++i)
      sizes << Form->SearchTabAt(i)->GalleryView()->Thumbs()->BorderSize();
    sizes << Form->FavoritesTab()->Thumbs()->BorderSize();
    return sizes;
  };
  int shown = 0;
  const auto answer = [&](int border) {
    Form->ExecSettingsDialog = [&, border](TQuarnConfigForm& dialog) {
      ++shown;
      dialog.GalleryThumbsBorderSizeInput->setValue(border);
      dialog.OKButtonClick();
      return dialog.result();
    };
  };
  answer(5);
  Form->QuarnConfigButton->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(AppCore().Settings.Config().ThumbsBorderSize, 5);
  EXPECT_EQ(borders(), QList<int>({5, 5, 5}));

  // The same size again: no message to the tabs (one that drew another
  // border keeps it).
  Form->SearchTabAt(0)->GalleryView()->Thumbs()->SetBorderSize(1);
  Form->QuarnConfigButton->click();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(borders(), QList<int>({1, 5, 5}));

  // Cancel changes nothing.
  Form->ExecSettingsDialog = [](TQuarnConfigForm& dialog) {
    dialog.GalleryThumbsBorderSizeInput->setValue(8);
    return int(QDialog::Rejected);
  };
  Form->QuarnConfigButton->click();
  EXPECT_EQ(AppCore().Settings.Config().ThumbsBorderSize, 5);
}

}  // namespace
