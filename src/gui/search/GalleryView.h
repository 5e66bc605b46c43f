#pragma once

#include <QStringList>
#include <QWebEngineView>
#include <functional>

#include "core/search/Gallery.h"

class QTimer;

// The gallery's page: "galleryTemplate.html" in a web view. Fragments and
// style changes are sent to the page in batches, after it has loaded; the
// page's title changes come back to the gallery as its mouse commands.
class TGalleryView : public QWebEngineView, public TGalleryPage {
  Q_OBJECT
 public:
  // Loads the template from the program's common folder.
  explicit TGalleryView(const QString& templateFile, QWidget* parent = nullptr);

  TThumbList* Thumbs() const { return FThumbs; }
  // Makes the page and loads the template; done by itself when the view is
  // first shown. Until then changes wait for the page.
  void Start();
  bool Started() const { return FStarted; }
  bool PageReady() const { return FReady; }
  // The script text still waiting for the page (tests, diagnostics).
  int PendingScripts() const { return int(FPending.size()) + FInFlight; }

  // The element "tbl_<tag>" in the view's coordinates, handed to done once
  // the page has answered (an empty rectangle: no such element).
  void RequestThumbRect(const QByteArray& tag, std::function<void(const QRect&)> done);

  // TGalleryPage
  void AppendHtml(const QString& html) override;
  void ClearBody() override;
  void SetDisplay(const QByteArray& tag, bool shown) override;
  void SetBorder(const QByteArray& tag, const QString& border) override;
  void SetPicture(const QByteArray& tag, const QString& url) override;

 Q_SIGNALS:
  // The right mouse button on a thumbnail.
  void ThumbContextMenu(const QByteArray& tag, const QPoint& globalPos);
  // Everything sent so far has reached the page.
  void PageUpdated();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Queue(const QString& script);
  void Flush();

  TThumbList* FThumbs;
  QTimer* FFlushTimer;
  QStringList FPending;
  int FInFlight = 0;  // batches sent and not yet run
  bool FReady = false;
  bool FStarted = false;
  QString FTemplateFile;
};
