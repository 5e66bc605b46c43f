#include "gui/search/GalleryView.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

// A text as a script string literal.
QString Literal(const QString& text) {
  const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString ElementScript(const char* prefix, const QByteArray& tag, const QString& statement) {
  return QStringLiteral("(function(){var e=document.getElementById(%1);if(e){%2}})();")
      .arg(Literal(QLatin1String(prefix) + QString::fromLatin1(tag)), statement);
}

}  // namespace

TGalleryView::TGalleryView(const QString& templateFile, QWidget* parent)
    : QWebEngineView(parent),
      FThumbs(new TThumbList(this, this)),
      FFlushTimer(new QTimer(this)),
      FTemplateFile(templateFile) {
  setObjectName(QStringLiteral("Gallery"));
  setContextMenuPolicy(Qt::CustomContextMenu);
  FFlushTimer->setSingleShot(true);
  FFlushTimer->setInterval(0);
  connect(FFlushTimer, &QTimer::timeout, this, &TGalleryView::Flush);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Never the page's own menu; over a thumbnail the listing's.
    if (!FThumbs->HoveredTag().isEmpty())
      Q_EMIT ThumbContextMenu(FThumbs->HoveredTag(), mapToGlobal(at));
  });
  connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
    FReady = true;
    Flush();
  });
  // The page (and with the first page the web engine) is made when the view
  // is first shown: a window with many tabs opens without waiting for it.
}

void TGalleryView::Start() {
  if (FStarted) return;
  FStarted = true;
  page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  connect(page(), &QWebEnginePage::titleChanged, FThumbs, &TThumbList::HandleTitle);
  if (QFile::exists(FTemplateFile))
    load(QUrl::fromLocalFile(FTemplateFile));
  else  // a missing template still gives a working, plain page
    setHtml(
        QStringLiteral("<!DOCTYPE html><html><head><title></title></head><body></body></html>"));
}

void TGalleryView::showEvent(QShowEvent* event) {
  Start();
  QWebEngineView::showEvent(event);
}

void TGalleryView::Queue(const QString& script) {
  // Something to show: the page is needed now, seen or not.
  Start();
  FPending << script;
  // A running timer is left alone: a steady stream of changes still goes out
  // once per turn of the event loop instead of waiting for the stream to end.
  if (FReady && !FFlushTimer->isActive()) FFlushTimer->start();
}

void TGalleryView::Flush() {
  if (!FReady || FPending.isEmpty()) return;
  const QString script = FPending.join(QLatin1Char('\n'));
  FPending.clear();
  ++FInFlight;
  page()->runJavaScript(script, [this](const QVariant&) {
    // Scripts run in the order sent: the last answer means all have run.
    if (--FInFlight == 0 && FPending.isEmpty()) Q_EMIT PageUpdated();
  });
}

void TGalleryView::AppendHtml(const QString& html) {
  Queue(QStringLiteral("document.body.insertAdjacentHTML('beforeend',%1);").arg(Literal(html)));
}

void TGalleryView::ClearBody() {
  // What was waiting for the old body is void.
  FPending.clear();
  // The room a thumbnail takes before it is first drawn (see the template):
  // about the picture and the gap after it.
  const int border = 4;
  Queue(QStringLiteral("document.body.innerHTML='';"
                       "document.documentElement.style.setProperty('--thumb-width','%1px');"
                       "document.documentElement.style.setProperty('--thumb-height','%2px');")
            .arg(FThumbs->ThumbWidth() + border)
            .arg(FThumbs->ThumbHeight() + border));
}

void TGalleryView::SetDisplay(const QByteArray& tag, bool shown) {
  Queue(ElementScript("img_", tag,
                      shown ? QStringLiteral("e.style.display='inline-block';")
                            : QStringLiteral("e.style.display='none';")));
}

void TGalleryView::SetBorder(const QByteArray& tag, const QString& border) {
  Queue(ElementScript("tbl_", tag, QStringLiteral("e.style.border=%1;").arg(Literal(border))));
}

void TGalleryView::SetPicture(const QByteArray& tag, const QString& url) {
  Queue(ElementScript(
      "tbl_", tag,
      QStringLiteral("var c=e.rows[0]&&e.rows[0].cells[0];if(c)c.style.backgroundImage=%1;")
          .arg(Literal(QStringLiteral("url(") + TThumbList::CssUrl(url) + QLatin1Char(')')))));
}

void TGalleryView::RequestThumbRect(const QByteArray& tag, std::function<void(const QRect&)> done) {
  const QString script =
      QStringLiteral(
          "(function(){var e=document.getElementById(%1);if(!e)return null;"
          "var r=e.getBoundingClientRect();return [r.left,r.top,r.width,r.height];})();")
          .arg(Literal(QStringLiteral("tbl_") + QString::fromLatin1(tag)));
  if (!FReady) {  // nothing drawn yet: no thumbnail anywhere
    done(QRect());
    return;
  }
  const qreal zoom = zoomFactor();
  page()->runJavaScript(script, [done = std::move(done), zoom](const QVariant& answer) {
    const QVariantList r = answer.toList();
    if (r.size() != 4) {
      done(QRect());
      return;
    }
    done(QRectF(r[0].toDouble() * zoom, r[1].toDouble() * zoom, r[2].toDouble() * zoom,
                r[3].toDouble() * zoom)
             .toAlignedRect());
  });
}
