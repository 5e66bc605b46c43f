#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class QWebEngineView;
class THTMLDocument;

// The attribute page of a search tab: a category's attribute search form in
// an embedded page. The tab puts the form (or a message) in; when the form is
// submitted, the page does not go to the result page: it stays with the form
// as filled in and reports the address the form asked for, with a snapshot of
// the form as the user filled it.
class TAttributePage : public QWidget {
  Q_OBJECT
 public:
  explicit TAttributePage(QWidget* parent = nullptr);

  // A line of text instead of a form (creating, failed).
  void ShowMessage(const QString& text);
  // The form of a cached form file; false when the file cannot be read.
  bool ShowFormFile(const QString& file);
  // A form with the address of its cache file (when that could not be written).
  void ShowForm(const QString& html, const QString& file);
  // The file shown; empty while a message is.
  const QString& FormFile() const { return FFormFile; }

  // Submits the form: clicks the page's first element named "pf" (submits
  // it when that is the form itself). forSaving: the search is to be saved,
  // not run; modifiers are the keys held when the user asked.
  void SubmitForm(bool forSaving, Qt::KeyboardModifiers modifiers);
  // Resets the page's first form to its initial values.
  void ResetForm();
  // Whether a page load is done (the form can be used).
  bool Loaded() const { return FLoaded; }

  // The embedded page's view, made at its first use.
  QWebEngineView* Browser();

 protected:
  void showEvent(QShowEvent* event) override;

 Q_SIGNALS:
  // The form was submitted to address; document is the form as filled in.
  void Submitted(const QString& address, std::shared_ptr<THTMLDocument> document, bool forSaving,
                 Qt::KeyboardModifiers modifiers);
  void LoadFinished(bool ok);

 private:
  class TPage;
  void NavigationStopped(const QUrl& url);

  QString FFormFile;
  bool FLoaded = false;
  bool FForSaving = false;
  Qt::KeyboardModifiers FModifiers;
  QWebEngineView* FBrowser = nullptr;
};
