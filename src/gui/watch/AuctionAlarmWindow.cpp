/*
 * Shows the alarm for one watched auction in a fixed-size frameless window that stays on top. The
 * constructor lays out the labels and buttons and wires two one-second timers, and Launch must
 * follow it: it fills the title, centres and shows the window, starts both timers, plays the sound
 * and asks the image cache for the picture. Each countdown tick looks the listing up again through
 * the finder, so a listing that has gone only stops the updates. When the countdown has run out
 * the window closes, and closing frees it.
 */
#include "gui/watch/AuctionAlarmWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app/Clock.h"
#include "core/app/FormatText.h"
#include "core/app/LanguageTable.h"
#include "core/net/ImageWrapper.h"
#include "core/shopping/SimpleItem.h"
#include "gui/common/TranslateComponents.h"

namespace {

// The painted gradient header is this tall, and the title label has the same height so its text
// sits on the gradient.
constexpr int kHeaderHeight = 33;
// The second gradient band is painted below the header; the layout leaves this height plus 4
// pixels of spacing under the title.
constexpr int kBandHeight = 9;
const QColor kBlue(0x3D, 0x95, 0xFF);

// A bold figure label that shows "-" until the first Tick fills it; it is named so it can be found
// by object name.
QLabel* Value(QWidget* parent, const char* name) {
  auto* label = new QLabel(QStringLiteral("-"), parent);
  label->setObjectName(QLatin1String(name));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

}  // namespace

TAuctionAlarm::TAuctionAlarm(const QByteArray& itemID, TFinder find, const TSettings& settings,
                             THTTPImageWrapper* pictures, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FItemID(itemID),
      FFind(std::move(find)),
      FSettings(settings),
      FPictures(pictures) {
  setObjectName(QStringLiteral("AuctionAlarm"));
  // Every way of closing (the buttons, Escape, the end of the countdown) therefore deletes the
  // window, so callers must not keep a plain pointer to it after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kClientWidth, kClientHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  // The default clock; it can be replaced before Launch so the countdown is driven by a chosen
  // moment.
  Now = [] { return QuarnClock::NowEBayOrLocal(); };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 0, 8, 8);
  column->setSpacing(0);
  TitleLabel = new QLabel(this);
  TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  QFont titleFont = TitleLabel->font();
  titleFont.setBold(true);
  titleFont.setPixelSize(16);
  TitleLabel->setFont(titleFont);
  TitleLabel->setFixedHeight(kHeaderHeight);
  // Presses on the title fall through to the window, so the header can be used to drag the
  // frameless window.
  TitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(TitleLabel);
  column->addSpacing(kBandHeight + 4);

  auto* body = new QHBoxLayout;
  PictureBox = new QLabel(this);
  PictureBox->setObjectName(QStringLiteral("PictureBox"));
  PictureBox->setFixedSize(245, 169);
  PictureBox->setAlignment(Qt::AlignCenter);
  body->addWidget(PictureBox);
  auto* info = new QVBoxLayout;
  TimeLeftLabel = new QLabel(this);
  TimeLeftLabel->setObjectName(QStringLiteral("TimeLeftLabel"));
  QFont timeFont = TimeLeftLabel->font();
  timeFont.setBold(true);
  timeFont.setPixelSize(15);
  TimeLeftLabel->setFont(timeFont);
  info->addWidget(TimeLeftLabel);
  auto* grid = new QGridLayout;
  PriceLabel = Value(this, "PriceLabel");
  BidsLabel = Value(this, "BidsLabel");
  BuyItNowLabel = Value(this, "BuyItNowLabel");
  HighBidderLabel = Value(this, "HighBidderLabel");
  // These captions are translated once, here, and each gets a trailing colon.
  const auto caption = [this](const char* key) {
    return new QLabel(Translate(QLatin1String(key)) + QLatin1Char(':'), this);
  };
  grid->addWidget(caption("ILC_PRICE_CAPTION"), 0, 0);
  grid->addWidget(PriceLabel, 0, 1);
  grid->addWidget(caption("ILC_BIDS_CAPTION"), 0, 2);
  grid->addWidget(BidsLabel, 0, 3);
  grid->addWidget(caption("ILC_BIN_CAPTION"), 1, 0);
  grid->addWidget(BuyItNowLabel, 1, 1, 1, 3);
  grid->addWidget(caption("ILC_HBID_CAPTION"), 2, 0);
  grid->addWidget(HighBidderLabel, 2, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  info->addLayout(grid);
  info->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OpenItemButton = new QPushButton(QStringLiteral("#OPEN_ITEM"), this);
  OpenItemButton->setObjectName(QStringLiteral("OpenItemButton"));
  OpenItemButton->setDefault(true);
  CloseButton = new QPushButton(QStringLiteral("#CLOSE"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  buttons->addWidget(OpenItemButton);
  buttons->addWidget(CloseButton);
  info->addLayout(buttons);
  body->addLayout(info, 1);
  column->addLayout(body, 1);

  // The signal is emitted before close(), while the window is still alive.
  connect(OpenItemButton, &QPushButton::clicked, this, [this] {
    Q_EMIT OpenItem(FItemID);
    close();
  });
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  FCountdownTimer.setInterval(1000);
  connect(&FCountdownTimer, &QTimer::timeout, this, &TAuctionAlarm::Tick);
  FFlashTimer.setInterval(1000);
  connect(&FFlashTimer, &QTimer::timeout, this, &TAuctionAlarm::FlashTick);
  TranslateComponents(this);
}

TAuctionAlarm::~TAuctionAlarm() {
  if (FPictures) FPictures->CancelOwner(this);
}

void TAuctionAlarm::Launch() {
  // With no finder or no listing, the raw item number stands in as the title.
  TSimpleItem* item = FFind ? FFind(FItemID) : nullptr;
  const QString title = item ? item->Title : QString::fromLatin1(FItemID);
  TitleLabel->setText(title);
  setWindowTitle(title + QStringLiteral(" - ") + Translate(QStringLiteral("ALARM_TITLE")));
  // Centred on the desktop.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  // Fills the countdown and figures before the window is first shown.
  Tick();
  if (FSettings.Minimized)
    showMinimized();
  else
    show();
  FCountdownTimer.start();
  FFlashTimer.start();
  if (FSettings.Sound && !FSettings.WaveFile.isEmpty()) {
    FSound = new QSoundEffect(this);
    FSound->setSource(QUrl::fromLocalFile(FSettings.WaveFile));
    // Played once it is loaded.
    connect(FSound, &QSoundEffect::statusChanged, this, [this] {
      if (FSound->status() == QSoundEffect::Ready) FSound->play();
      // A file that cannot be played gives the system's own sound.
      if (FSound->status() == QSoundEffect::Error) QApplication::beep();
    });
    if (FSound->status() == QSoundEffect::Ready) FSound->play();
  }
  // Without a listing there is nothing to refresh and no picture to fetch.
  if (!item) return;
  // Fresh figures for the last minutes.
  try {
    // A failed refresh is ignored, and the alarm keeps showing the figures it already has.
    item->Update();
  } catch (...) {
  }
  if (FPictures && item->HasPicture() && !item->PictureURLs.isEmpty()) {
    THTTPImageRequest request;
    request.URL = item->PictureURLs.first();
    request.Tag = QString::fromLatin1(FItemID);
    request.Resize = true;
    // The cache resizes the image to these settings, for example 400x300, and PictureArrived then
    // fits it into the 245x169 box. The scale is min(245/400, 169/300) = 0.563, which gives
    // 225x169.
    request.Width = FSettings.PictureWidth;
    request.Height = FSettings.PictureHeight;
    request.Owner = this;
    request.OnBitmapReady = [this](THTTPImageWrapper&, THTTPImageRequest&,
                                   const TImageBitmap& bitmap) {
      // A QImage built over the bitmap's bits does not own them, so copy() detaches the pixels
      // before the bitmap goes away.
      PictureArrived(
          QImage(bitmap.Bits(), bitmap.Width, bitmap.Height, bitmap.Stride, QImage::Format_ARGB32)
              .copy());
    };
    FPictures->RequestImage(std::move(request));
  }
}

void TAuctionAlarm::PictureArrived(const QImage& picture) {
  PictureBox->setPixmap(QPixmap::fromImage(
      picture.scaled(PictureBox->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TAuctionAlarm::Tick() {
  TSimpleItem* item = FFind ? FFind(FItemID) : nullptr;
  if (!item) return;
  // An empty result means the auction has ended, so the window closes and is freed.
  const std::optional<TAlarmWatch::TCountdown> left = TAlarmWatch::Countdown(item->EndTime, Now());
  if (!left) {
    close();
    return;
  }
  TimeLeftLabel->setText(
      Translate(QStringLiteral("ILC_LEFT_CAPTION")) + QStringLiteral(": ") +
      TranslateFormat(QStringLiteral("ILC_SHORT_LEFT_ITEM"), {left->Minutes, left->Seconds}));
  // The figures are read again from the listing on every tick and formatted with the current
  // locale.
  const TAlarmInfo info = TAlarmInfo::Of(*item, FSettings.PriceFormat, QLocale());
  PriceLabel->setText(info.Price);
  BidsLabel->setText(info.Bids);
  BuyItNowLabel->setText(info.BuyItNow);
  HighBidderLabel->setText(info.HighBidder);
}

void TAuctionAlarm::FlashTick() {
  // FFlash decides from the minimised state whether to flash this second. Once it is no longer
  // active the timer stops for good, and Flashing() then reports false.
  if (!FFlash.Tick(isMinimized())) {
    if (!FFlash.Active()) FFlashTimer.stop();  // seen: never again
    return;
  }
  QApplication::alert(this);
  // The main window hidden in the tray flashes as well.
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
      main && !main->isVisible())
    QApplication::alert(main);
}

void TAuctionAlarm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  // The header goes from white to blue, left to right, and the band below it is the reverse, from
  // blue to white.
  QLinearGradient header(0, 0, width(), 0);
  header.setColorAt(0, Qt::white);
  header.setColorAt(1, kBlue);
  p.fillRect(QRect(0, 0, width(), kHeaderHeight), header);
  QLinearGradient band(0, 0, width(), 0);
  band.setColorAt(0, kBlue);
  band.setColorAt(1, Qt::white);
  p.fillRect(QRect(0, kHeaderHeight, width(), kBandHeight), band);
  p.setPen(QColor(0x99, 0x99, 0x99));
  // The -1 shrink keeps the one-pixel border inside the widget, because drawRect on the full rect
  // would draw its right and bottom edges one pixel outside.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAuctionAlarm::mousePressEvent(QMouseEvent* event) {
  // The window has no frame: it is dragged by any free spot.
  if (event->button() == Qt::LeftButton)
    FDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
  QWidget::mousePressEvent(event);
}

void TAuctionAlarm::mouseMoveEvent(QMouseEvent* event) {
  // The window moves only while the left button is held.
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - FDragOffset);
  QWidget::mouseMoveEvent(event);
}

void TAuctionAlarm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
