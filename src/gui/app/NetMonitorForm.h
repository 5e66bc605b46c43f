#pragma once

#include <QDialog>

#include "core/net/HTTPThreadManager.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// The network monitor: the scheduler's counters while the window is open,
// and two sliders that change its connection limits for this session (they
// are the live limits, so prefs.ini receives them at close). While it exists
// it is the scheduler's statistics listener.
class TNetMonitorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNetMonitorForm(THTTPThreadManager& scheduler, QWidget* parent = nullptr);
  ~TNetMonitorForm() override;

  // Shows a statistics record (the scheduler calls this while the window is open).
  void ShowStatistics(const THTTPThreadManager::TStatistics& stats, qint64 bytesReceived);

  QLabel* RequestsCurrentLabel;
  QLabel* RequestsTotalLabel;
  QLabel* ThreadsHighCurrentLabel;
  QLabel* ThreadsHighTotalLabel;
  QLabel* ThreadsMiddleCurrentLabel;
  QLabel* ThreadsMiddleTotalLabel;
  QLabel* ThreadsLowCurrentLabel;
  QLabel* ThreadsLowTotalLabel;
  QLabel* RequestsFailedTotalLabel;
  QLabel* RequestsInQueueCount;
  QLabel* RequestsInLast5SecLabel;
  QLabel* NewConnectionsCurrentLabel;
  QLabel* NewConnectionsTotalLabel;
  QLabel* RegisteredOwnerCurrentLabel;
  QLabel* RegisteredOwnerTotalLabel;
  QLabel* IncomingTrafficLabel;
  QSlider* SetMaxConcurentConnectionsTrack;
  QLabel* MaxConcurentConnectionsLabel;
  QSlider* SetMaxNewConnectionsIn5SecTrack;
  QLabel* MaxNewConnectionsIn5SecLabel;
  QPlainTextEdit* HTTPErrorLogMemo;
  QPushButton* HTTPErrorLogClearButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  THTTPThreadManager& FScheduler;
};
