#include "gui/search/AttributePage.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/scrape/HTMLDocument.h"
#include "core/search/AttributeForms.h"
#include "gui/common/LivePage.h"

namespace {

QString Escaped(const QString& text) {
  return text.toHtmlEscaped();
}

}  // namespace

// Keeps the form where it is: a submission becomes a report to the page.
class TAttributePage::TPage : public QWebEnginePage {
 public:
  TPage(TAttributePage* owner) : QWebEnginePage(owner), FOwner(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || !AttributeForms::IsSubmission(url)) return true;
    FOwner->NavigationStopped(url);
    return false;
  }
  // Links that would open windows stay in the page (and are stopped there).
  QWebEnginePage* createWindow(WebWindowType) override { return this; }

 private:
  TAttributePage* FOwner;
};

TAttributePage::TAttributePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AttributePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The embedded page (and with it the web engine) is made when the page is
  // first shown or given something to show: a tab opens without waiting for it.
}

QWebEngineView* TAttributePage::Browser() {
  if (FBrowser) return FBrowser;
  FBrowser = new QWebEngineView(this);
  FBrowser->setObjectName(QStringLiteral("AttributesBrowser"));
  FBrowser->setPage(new TPage(this));
  // The page's own menu (back, reload, view source) has no place here.
  FBrowser->setContextMenuPolicy(Qt::NoContextMenu);
  layout()->addWidget(FBrowser);
  connect(FBrowser, &QWebEngineView::loadStarted, this, [this] { FLoaded = false; });
  connect(FBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) {
    FLoaded = true;
    Q_EMIT LoadFinished(ok);
  });
  return FBrowser;
}

void TAttributePage::showEvent(QShowEvent* event) {
  Browser();
  QWidget::showEvent(event);
}

void TAttributePage::ShowMessage(const QString& text) {
  FFormFile.clear();
  FLoaded = false;
  Browser()->setHtml(
      QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                     "<body style=\"font-family:sans-serif;font-size:13px;margin:8px\">") +
          Escaped(text) + QStringLiteral("</body></html>"),
      QUrl(QStringLiteral("about:blank")));
}

bool TAttributePage::ShowFormFile(const QString& file) {
  // The file is 16-bit text without a byte-order mark, which the web engine
  // would take for 8-bit text: the page gets the decoded text.
  const QString html = AttributeForms::ReadForm(file);
  if (html.isEmpty()) return false;
  ShowForm(html, file);
  return true;
}

void TAttributePage::ShowForm(const QString& html, const QString& file) {
  // The form's address is its file's, so that relative references resolve
  // there and the address names the form.
  FFormFile = file;
  FLoaded = false;
  Browser()->setHtml(html, QUrl::fromLocalFile(file));
}

void TAttributePage::SubmitForm(bool forSaving, Qt::KeyboardModifiers modifiers) {
  FForSaving = forSaving;
  FModifiers = modifiers;
  Browser()->page()->runJavaScript(
      QStringLiteral(
          "(function () {"
          "  var e = document.getElementsByName('pf')[0];"
          "  if (!e) return false;"
          "  if (e.tagName === 'FORM') { if (e.requestSubmit) e.requestSubmit(); else e.submit(); }"
          "  else e.click();"
          "  return true;"
          "})()"),
      [self = QPointer<TAttributePage>(this)](const QVariant& clicked) {
        // No form to submit: the next submission is the user's own again.
        if (self && !clicked.toBool()) {
          self->FForSaving = false;
          self->FModifiers = Qt::NoModifier;
        }
      });
}

void TAttributePage::ResetForm() {
  Browser()->page()->runJavaScript(
      QStringLiteral("if (document.forms.length > 0) document.forms[0].reset();"));
}

void TAttributePage::NavigationStopped(const QUrl& url) {
  // A submission the user made in the page itself (a button of the form, Enter
  // in a field) takes the keys held now; one of ours those of its button.
  const bool forSaving = FForSaving;
  const Qt::KeyboardModifiers modifiers =
      FModifiers != Qt::NoModifier ? FModifiers : QGuiApplication::queryKeyboardModifiers();
  FForSaving = false;
  FModifiers = Qt::NoModifier;
  const QString address = url.toString(QUrl::FullyEncoded);
  SnapshotLivePage(Browser()->page(), [self = QPointer<TAttributePage>(this), address, forSaving,
                                       modifiers](std::shared_ptr<THTMLDocument> document) {
    if (self) Q_EMIT self->Submitted(address, document, forSaving, modifiers);
  });
}
