#include "gui/search/SiteSelector.h"

#include <QActionGroup>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "core/app/LanguageTable.h"
#include "core/shopping/Site.h"
#include "core/shopping/SiteList.h"

namespace {

QByteArray LanguageCode() {
  return HasKey(QStringLiteral("LANG_CODE")) ? Translate(QStringLiteral("LANG_CODE")).toUtf8()
                                             : QByteArray("de");
}

// The flag of a site, or a null image when the program has none for it.
QImage FlagImage(int siteID) {
  const QString path = QStringLiteral(":/SITE_%1").arg(siteID);
  if (!QFile::exists(path)) return QImage();
  return QImage(path, "PNG");
}

// The resting button shows the flag at a third of its opacity; an image
// without alpha gets one first, a palette image keeps full opacity.
QImage Faded(const QImage& flag) {
  if (flag.format() == QImage::Format_Indexed8 || flag.format() == QImage::Format_Mono ||
      flag.format() == QImage::Format_MonoLSB)
    return flag;
  QImage image = flag.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) / 3);
  }
  return image;
}

QPixmap Blank() {
  QPixmap pixmap(1, 1);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

TSiteSelector::TSiteSelector(QToolButton* button, QObject* parent)
    : QObject(parent), Button_(button) {
  if (Button_) {
    Button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A link look: flat, the full-colour flag, an underline and a hand under the mouse.
    Button_->setAutoRaise(true);
    Button_->setCursor(Qt::PointingHandCursor);
    Button_->setStyleSheet(QStringLiteral("QToolButton:hover { text-decoration: underline; }"));
    connect(Button_, &QToolButton::clicked, this, &TSiteSelector::ShowMenu);
  }
}

QMenu* TSiteSelector::SiteMenu() {
  static QMenu* menu = nullptr;
  if (!menu) {
    menu = new QMenu;
    menu->setObjectName(QStringLiteral("SiteMenu"));
    auto* group = new QActionGroup(menu);
    const QByteArray lang = LanguageCode();
    for (int i = 0; i < SiteList().Count(); ++i) {
      const TSite* site = SiteList().Items(i);
      QAction* a = menu->addAction(site->LocalName(lang));
      a->setData(site->SiteID);
      a->setCheckable(true);
      const QImage flag = FlagImage(site->SiteID);
      if (!flag.isNull()) a->setIcon(QIcon(QPixmap::fromImage(flag)));
      group->addAction(a);
    }
  }
  return menu;
}

void TSiteSelector::ShowMenu() {
  QMenu* menu = SiteMenu();
  menu->disconnect(this);
  for (QAction* a : menu->actions())
    a->setChecked(a->data().toInt() == SiteID_);
  connect(menu, &QMenu::triggered, this, [this](QAction* a) { SetSiteID(a->data().toInt()); });
  if (!Button_) return;
  // Under the button: right-aligned when the button lays its picture out on
  // the right, left-aligned otherwise.
  QPoint at = Button_->mapToGlobal(QPoint(0, Button_->height()));
  if (Button_->layoutDirection() == Qt::RightToLeft)
    at.rx() += Button_->width() - menu->sizeHint().width();
  menu->popup(at);
}

void TSiteSelector::SetSiteID(int siteID) {
  if (siteID == SiteID_) return;
  SiteID_ = siteID;
  UpdateButton();
  Q_EMIT OnChange(this);
}

void TSiteSelector::UpdateButton() {
  if (SiteID_ == -1 || !Button_) return;
  const TSite* site = SiteList().FindBySiteID(SiteID_);
  const QImage flag = FlagImage(SiteID_);
  QIcon icon;
  if (flag.isNull()) {
    icon.addPixmap(Blank(), QIcon::Normal);
    icon.addPixmap(Blank(), QIcon::Active);
  } else {
    // Faded at rest, in full colour under the mouse.
    icon.addPixmap(QPixmap::fromImage(Faded(flag)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(flag), QIcon::Active);
    Button_->setIconSize(flag.size());
  }
  Button_->setIcon(icon);
  Button_->setText(site ? site->LocalName(LanguageCode()) : QString());
}

bool TSiteSelector::HasFlag(int siteID) {
  return !FlagImage(siteID).isNull();
}

QImage TSiteSelector::FadedFlag(int siteID) {
  const QImage flag = FlagImage(siteID);
  return flag.isNull() ? flag : Faded(flag);
}