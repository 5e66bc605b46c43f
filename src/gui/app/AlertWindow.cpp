/*
 * Builds the notification window and pages through its list of messages. The constructor puts a
 * row of previous, position, next and close buttons above a rich-text label, and wires the arrows
 * to ShowMessage with the neighbouring index, the close button and the single-shot timer to hide,
 * and a link click to LinkActivated with the current index. AddMessage appends a message and
 * either shows it or only refreshes the position row. ShowMessage is the one place that sets
 * Current_, fills the label, places the window, shows it and restarts the timer; Current_ stays -1
 * until the first message has been shown.
 */
#include "gui/app/AlertWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app/FormatText.h"

TAlertWindow::TAlertWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("AlertWindow"));
  setFixedSize(300, 100);
  // The notice appears without taking keyboard focus from the window the user is typing in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The selector names the object name set above, so the border and background reach the window
  // itself and not the labels and buttons inside it.
  setStyleSheet(QStringLiteral("#AlertWindow { background: #fffbe6; border: 1px solid #b59f3b; }"));
  TextLabel_ = new QLabel(this);
  TextLabel_->setWordWrap(true);
  TextLabel_->setTextFormat(Qt::RichText);
  TextLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PositionLabel_ = new QLabel(this);
  PrevButton_ = new QToolButton(this);
  PrevButton_->setArrowType(Qt::LeftArrow);
  NextButton_ = new QToolButton(this);
  NextButton_->setArrowType(Qt::RightArrow);
  CloseButton_ = new QToolButton(this);
  CloseButton_->setText(QStringLiteral("×"));
  for (QToolButton* b : {PrevButton_, NextButton_, CloseButton_})
    b->setAutoRaise(true);

  auto* top = new QHBoxLayout;
  top->addWidget(PrevButton_);
  top->addWidget(PositionLabel_);
  top->addWidget(NextButton_);
  top->addStretch(1);
  top->addWidget(CloseButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 6);
  layout->addLayout(top);
  layout->addWidget(TextLabel_, 1);

  // ShowMessage restarts this timer, so the five seconds count from the last message shown or
  // paged to, not from the first.
  HideTimer_.setSingleShot(true);
  HideTimer_.setInterval(kHideAfterMs);
  connect(&HideTimer_, &QTimer::timeout, this, &QWidget::hide);
  connect(CloseButton_, &QToolButton::clicked, this, &QWidget::hide);
  // At either end the neighbouring index is out of range and ShowMessage ignores it; ShowPosition
  // also disables the arrow there.
  connect(PrevButton_, &QToolButton::clicked, this, [this] { ShowMessage(Current_ - 1); });
  connect(NextButton_, &QToolButton::clicked, this, [this] { ShowMessage(Current_ + 1); });
  // The link's href is never read: only the index of the message on show travels, and the main
  // window looks the message up by it.
  connect(TextLabel_, &QLabel::linkActivated, this, [this] { Q_EMIT LinkActivated(Current_); });
}

// ShowPosition redraws the position row in the new format at once; before any message has been
// shown it returns without a change.
void TAlertWindow::SetTexts(const QString& closeHint, const QString& nextHint,
                            const QString& prevHint, const QString& positionFormat) {
  CloseButton_->setToolTip(closeHint);
  NextButton_->setToolTip(nextHint);
  PrevButton_->setToolTip(prevHint);
  PositionFormat_ = positionFormat;
  ShowPosition();
}

void TAlertWindow::AddMessage(const QString& text, QWidget* tab, bool showAlways, TAlertKind kind) {
  Messages_.append({text, kind, tab});
  // A hidden window always shows the new message, with or without showAlways. Example: three
  // messages, the second on show, a fourth added without showAlways: the label keeps the second,
  // the row reads "2 / 4" and Next becomes enabled.
  if (showAlways || !isVisible())
    ShowMessage(Messages_.size() - 1);
  else
    ShowPosition();  // the message shown stays; the count and the arrows follow
}

void TAlertWindow::Popup() {
  // Before anything was shown the newest message comes up; after that the one last shown, since
  // Current_ never returns to -1.
  if (!Messages_.isEmpty()) ShowMessage(Current_ < 0 ? Messages_.size() - 1 : Current_);
}

void TAlertWindow::ShowMessage(int index) {
  // The guard is what makes the arrows do nothing at the ends of the list.
  if (index < 0 || index >= Messages_.size()) return;
  Current_ = index;
  // The text is HTML-escaped, so markup inside a message shows as typed; only the anchor wrapped
  // around a message with a tab is markup.
  const Message& m = Messages_[index];
  // A message with a tab is a link to that tab.
  TextLabel_->setText(m.Tab ? QStringLiteral("<a href=\"tab\">") + m.Text.toHtmlEscaped() +
                                  QStringLiteral("</a>")
                            : m.Text.toHtmlEscaped());
  ShowPosition();
  PlaceOnScreen();
  show();
  raise();
  HideTimer_.start();
}

// The position is one-based for the user: index 1 of 3 messages shows as "2 / 3", with both arrows
// enabled.
void TAlertWindow::ShowPosition() {
  if (Current_ < 0) return;
  PositionLabel_->setText(FormatText(PositionFormat_, {Current_ + 1, int(Messages_.size())}));
  PrevButton_->setEnabled(Current_ > 0);
  NextButton_->setEnabled(Current_ + 1 < Messages_.size());
}

// The window keeps an 8-pixel gap from the right and bottom edges of the primary screen's free
// area; without a primary screen it stays where it was.
void TAlertWindow::PlaceOnScreen() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.right() - width() - 8, area.bottom() - height() - 8);
  }
}
