/*
 * Builds the network monitor dialog: a grid of counter labels, two sliders for the scheduler's
 * connection limits, and an error log with a clear button. The constructor registers a callback
 * with the scheduler that passes each statistics record and the received byte count to
 * ShowStatistics, and the destructor clears that callback again; WA_DeleteOnClose makes closing
 * the window run the destructor. Moving a slider writes its value straight into the scheduler, so
 * the change takes effect at once. Captions are written as "#" plus a language key, and the
 * constructor passes the whole form through TranslateComponents at its end, after every widget
 * exists.
 */
#include "gui/app/NetMonitorForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "core/app/QuarnLib.h"
#include "gui/common/TranslateComponents.h"

namespace {

// Every counter starts at "0" until the first record arrives; right alignment and a minimum width
// keep the digits lined up as the numbers grow.
QLabel* ValueLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("0"), parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setMinimumWidth(70);
  return label;
}

// A page step of 5 means a click beside the handle moves the limit by five.
QSlider* Slider(const char* name, int min, int max, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QLatin1String(name));
  slider->setRange(min, max);
  slider->setPageStep(5);
  return slider;
}

}  // namespace

TNetMonitorForm::TNetMonitorForm(THTTPThreadManager& scheduler, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FScheduler(scheduler) {
  setObjectName(QStringLiteral("NetMonitorForm"));
  // Closing deletes the dialog, so the destructor's unregistering runs as soon as the user closes
  // it.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(401, 595);

  auto* counters = new QGroupBox(this);
  auto* grid = new QGridLayout(counters);
  grid->addWidget(new QLabel(QStringLiteral("#CURRENT"), counters), 0, 1, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("#TOTAL"), counters), 0, 2, Qt::AlignRight);
  int row = 1;
  // Puts the caption in column 0 and the current and total values in columns 1 and 2; a nullptr
  // leaves that cell empty. The row counter is captured by reference, so each call fills the next
  // grid row below the header.
  const auto addRow = [&](const char* captionKey, QLabel* current, QLabel* total) {
    grid->addWidget(new QLabel(QLatin1Char('#') + QLatin1String(captionKey), counters), row, 0);
    if (current) grid->addWidget(current, row, 1);
    if (total) grid->addWidget(total, row, 2);
    ++row;
  };
  // The assignments inside the arguments set the member pointers that ShowStatistics writes into
  // later.
  addRow("CONNECTIONS", RequestsCurrentLabel = ValueLabel("RequestsCurrentLabel", counters),
         RequestsTotalLabel = ValueLabel("RequestsTotalLabel", counters));
  addRow("HIGH_PRIORITY", ThreadsHighCurrentLabel = ValueLabel("ThreadsHighCurrentLabel", counters),
         ThreadsHighTotalLabel = ValueLabel("ThreadsHighTotalLabel", counters));
  addRow("MEDIUM_PRIORITY",
         ThreadsMiddleCurrentLabel = ValueLabel("ThreadsMiddleCurrentLabel", counters),
         ThreadsMiddleTotalLabel = ValueLabel("ThreadsMiddleTotalLabel", counters));
  addRow("LOW_PRIORITY", ThreadsLowCurrentLabel = ValueLabel("ThreadsLowCurrentLabel", counters),
         ThreadsLowTotalLabel = ValueLabel("ThreadsLowTotalLabel", counters));
  // Failed connections have only a total, and the queue and five-second rows below only a current
  // value.
  addRow("CONNECTIONS_FAILED", nullptr,
         RequestsFailedTotalLabel = ValueLabel("RequestsFailedTotalLabel", counters));
  addRow("WAITING_REQUESTS", RequestsInQueueCount = ValueLabel("RequestsInQueueCount", counters),
         nullptr);
  addRow("REQUESTS_IN_LAST5SEC",
         RequestsInLast5SecLabel = ValueLabel("RequestsInLast5SecLabel", counters), nullptr);
  // Transfers that found an idle connection to their host opened none.
  addRow("CONNECTIONS_IN_LAST5SEC",
         NewConnectionsCurrentLabel = ValueLabel("NewConnectionsCurrentLabel", counters),
         NewConnectionsTotalLabel = ValueLabel("NewConnectionsTotalLabel", counters));
  addRow("REGISTERED_OWNER",
         RegisteredOwnerCurrentLabel = ValueLabel("RegisteredOwnerCurrentLabel", counters),
         RegisteredOwnerTotalLabel = ValueLabel("RegisteredOwnerTotalLabel", counters));
  addRow("INCOMING_TRAFFIC", IncomingTrafficLabel = ValueLabel("IncomingTrafficLabel", counters),
         nullptr);
  // The caption column takes any extra width, which keeps the numbers at the right edge.
  grid->setColumnStretch(0, 1);

  auto* fast = new QGroupBox(QStringLiteral("#FAST_CFG"), this);
  auto* fastGrid = new QGridLayout(fast);
  // The sliders cover 5 to 100 concurrent connections and 5 to 200 new connections per five
  // seconds.
  SetMaxConcurentConnectionsTrack = Slider("SetMaxConcurentConnectionsTrack", 5, 100, fast);
  MaxConcurentConnectionsLabel = ValueLabel("MaxConcurentConnectionsLabel", fast);
  SetMaxNewConnectionsIn5SecTrack = Slider("SetMaxNewConnectionsIn5SecTrack", 5, 200, fast);
  MaxNewConnectionsIn5SecLabel = ValueLabel("MaxNewConnectionsIn5SecLabel", fast);
  fastGrid->addWidget(new QLabel(QStringLiteral("#CFG_MAX_CONNECTS"), fast), 0, 0, 1, 2);
  fastGrid->addWidget(SetMaxConcurentConnectionsTrack, 1, 0);
  fastGrid->addWidget(MaxConcurentConnectionsLabel, 1, 1);
  fastGrid->addWidget(new QLabel(QStringLiteral("#CFG_MAX_NEW_CONNECTS"), fast), 2, 0, 1, 2);
  fastGrid->addWidget(SetMaxNewConnectionsIn5SecTrack, 3, 0);
  fastGrid->addWidget(MaxNewConnectionsIn5SecLabel, 3, 1);
  auto* note = new QLabel(QStringLiteral("#MSG_CFG_JUST_IN_SESSION"), fast);
  note->setWordWrap(true);
  fastGrid->addWidget(note, 4, 0, 1, 2);

  auto* log = new QGroupBox(QStringLiteral("#HTTP_ERROR_LOG"), this);
  auto* logLayout = new QVBoxLayout(log);
  HTTPErrorLogMemo = new QPlainTextEdit(log);
  HTTPErrorLogMemo->setObjectName(QStringLiteral("HTTPErrorLogMemo"));
  HTTPErrorLogMemo->setReadOnly(true);
  HTTPErrorLogClearButton = new QPushButton(QStringLiteral("#CLEAR"), log);
  HTTPErrorLogClearButton->setObjectName(QStringLiteral("HTTPErrorLogClearButton"));
  // The button does not become the dialog's default button, so pressing Enter does not clear the
  // log.
  HTTPErrorLogClearButton->setAutoDefault(false);
  logLayout->addWidget(HTTPErrorLogMemo);
  logLayout->addWidget(HTTPErrorLogClearButton, 0, Qt::AlignRight);
  // Clearing empties only this view.
  connect(HTTPErrorLogClearButton, &QPushButton::clicked, HTTPErrorLogMemo, &QPlainTextEdit::clear);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(counters);
  layout->addWidget(fast);
  layout->addWidget(log, 1);

  // The concurrent limit only matters for the next start of a request; a
  // higher new-connection limit lets waiting requests start at once.
  connect(SetMaxConcurentConnectionsTrack, &QSlider::valueChanged, this, [this](int value) {
    MaxConcurentConnectionsLabel->setNum(value);
    FScheduler.SetMaxConcurentConnections(value);
  });
  connect(SetMaxNewConnectionsIn5SecTrack, &QSlider::valueChanged, this, [this](int value) {
    MaxNewConnectionsIn5SecLabel->setNum(value);
    FScheduler.SetMaxNewConnections(value);
  });
  // A limit outside a slider's range (from prefs.ini) stays as it is until
  // the user moves the slider.
  const int concurrent = FScheduler.MaxConcurentConnections();
  const int fresh = FScheduler.MaxNewConnectionsIn5Sec();
  {
    // QSlider clamps a value to its range, and with signals on the clamped value would reach the
    // scheduler: a stored limit of 300 new connections would become 200 at the mere opening of the
    // monitor. The blockers keep the scheduler's own values.
    const QSignalBlocker a(SetMaxConcurentConnectionsTrack), b(SetMaxNewConnectionsIn5SecTrack);
    SetMaxConcurentConnectionsTrack->setValue(concurrent);
    SetMaxNewConnectionsIn5SecTrack->setValue(fresh);
  }
  // The labels show the scheduler's values rather than the sliders': with the example above the
  // label reads 300 while the slider sits at 200.
  MaxConcurentConnectionsLabel->setNum(concurrent);
  MaxNewConnectionsIn5SecLabel->setNum(fresh);

  setWindowTitle(Translate(QStringLiteral("TOOLS_MENU_NETMONITOR")));
  // The callback reads the byte count from the manager it is given, not from the record.
  FScheduler.SetOnStatistics(
      [this](THTTPThreadManager& manager, const THTTPThreadManager::TStatistics& stats) {
        ShowStatistics(stats, manager.BytesReceived());
      });
  TranslateComponents(this);
}

// An empty function ends the listening, so the scheduler does not call into the deleted form.
TNetMonitorForm::~TNetMonitorForm() {
  FScheduler.SetOnStatistics({});
}

void TNetMonitorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Keyboard focus starts on the clear button, not on a slider, where the arrow keys would change
  // a live limit.
  HTTPErrorLogClearButton->setFocus();
}

void TNetMonitorForm::ShowStatistics(const THTTPThreadManager::TStatistics& stats,
                                     qint64 bytesReceived) {
  // In the record's order; the traffic (the 14th value) has a label of its own.
  const std::array<QLabel*, 16> labels{RequestsCurrentLabel,       RequestsTotalLabel,
                                       ThreadsHighCurrentLabel,    ThreadsHighTotalLabel,
                                       ThreadsMiddleCurrentLabel,  ThreadsMiddleTotalLabel,
                                       ThreadsLowCurrentLabel,     ThreadsLowTotalLabel,
                                       RequestsFailedTotalLabel,   RequestsInQueueCount,
                                       RequestsInLast5SecLabel,    RegisteredOwnerCurrentLabel,
                                       RegisteredOwnerTotalLabel,  nullptr,
                                       NewConnectionsCurrentLabel, NewConnectionsTotalLabel};
  // The labels array must follow the order of Values(): moving an entry in either one puts numbers
  // under the wrong captions without any error. The loop skips the null entry.
  const std::array<qint32, 16> values = stats.Values();
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i]) labels[i]->setNum(values[i]);
  // The record carries only the low 32 bits of the traffic; the scheduler's
  // own count does not wrap after 4 GB.
  IncomingTrafficLabel->setText(
      QuarnLib::FormatByteSize(true, quint64(std::max<qint64>(0, bytesReceived))));
}
