#pragma once

#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/watch/AuctionAlarm.h"

class QLabel;
class QPushButton;
class QSoundEffect;
class THTTPImageWrapper;
class TSimpleItem;

// The alarm of a watched auction about to end: a small frameless window on
// top of all others with the listing's title, picture, a countdown and its
// figures, and a button that opens the listing. It closes by itself when the
// auction ends, and frees itself when closed.
class TAuctionAlarm : public QWidget {
  Q_OBJECT
 public:
  struct TSettings {
    bool Minimized = true;  // opens minimised (and flashes until seen)
    bool Sound = true;
    QString WaveFile;  // the sound; played once when the window opens
    QString PriceFormat = QStringLiteral("%.2n");
    int PictureWidth = 400;  // the picture asked of the cache
    int PictureHeight = 300;
  };
  static constexpr int kClientWidth = 528;
  static constexpr int kClientHeight = 239;

  // find: the listing of the number now (it may go while the window is open).
  using TFinder = std::function<TSimpleItem*(const QByteArray& itemID)>;
  TAuctionAlarm(const QByteArray& itemID, TFinder find, const TSettings& settings,
                THTTPImageWrapper* pictures, QWidget* parent = nullptr);
  ~TAuctionAlarm() override;

  // Shows the window as the settings say, plays the sound, asks for fresh
  // figures and the picture.
  void Launch();
  // The moment the countdown goes by (the eBay clock by default).
  std::function<QDateTime()> Now;
  // Once a second: the countdown and the figures, or the close at the end.
  void Tick();

  const QByteArray& ItemID() const { return FItemID; }
  QSoundEffect* Sound() const { return FSound; }
  bool Flashing() const { return FFlashTimer.isActive(); }

  QLabel* TitleLabel;
  QLabel* PictureBox;
  QLabel* TimeLeftLabel;
  QLabel* PriceLabel;
  QLabel* BidsLabel;
  QLabel* BuyItNowLabel;
  QLabel* HighBidderLabel;
  QPushButton* OpenItemButton;
  QPushButton* CloseButton;

 Q_SIGNALS:
  void OpenItem(const QByteArray& itemID);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PictureArrived(const QImage& picture);
  void FlashTick();

  QByteArray FItemID;
  TFinder FFind;
  TSettings FSettings;
  THTTPImageWrapper* FPictures;
  QSoundEffect* FSound = nullptr;
  QTimer FCountdownTimer;
  QTimer FFlashTimer;
  TAlarmFlash FFlash;
  QPoint FDragOffset;
};
