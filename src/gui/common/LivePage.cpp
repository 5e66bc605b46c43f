/*
 * Turns an embedded browser page into a parsed document. A script run in the page clones the live
 * tree, writes each form control's current state into the clone's attributes and returns the
 * markup. The answer callback then parses that markup and stamps it with the page's address, so
 * done runs later, when the page answers, and not inside SnapshotLivePage.
 */
#include "gui/common/LivePage.h"

#include <QPointer>
#include <QWebEnginePage>

namespace {

// A copy of the tree in which every form control states what it shows now:
// the markup alone would give the values the page was loaded with.
const char* const kSnapshotScript = R"js((function () {
  var copy = document.documentElement.cloneNode(true);
  var live = document.querySelectorAll('input, textarea, option');
  var written = copy.querySelectorAll('input, textarea, option');
  for (var i = 0; i < live.length && i < written.length; ++i) {
    var s = live[i], t = written[i];
    if (s.tagName === 'INPUT') {
      if (s.type === 'checkbox' || s.type === 'radio') {
        if (s.checked) t.setAttribute('checked', 'checked'); else t.removeAttribute('checked');
      } else if (s.type !== 'file' && s.type !== 'password') {
        t.setAttribute('value', s.value);
      }
    } else if (s.tagName === 'TEXTAREA') {
      t.textContent = s.value;
    } else {
      if (s.selected) t.setAttribute('selected', 'selected'); else t.removeAttribute('selected');
    }
  }
  return '<!DOCTYPE html>' + copy.outerHTML;
})())js";

}  // namespace

void SnapshotLivePage(QWebEnginePage* page,
                      std::function<void(std::shared_ptr<THTMLDocument> document)> done) {
  // No page: done is still called, at once, with an empty document, so the caller gets its answer
  // on this path too.
  if (!page) {
    done(std::make_shared<THTMLDocument>());
    return;
  }
  // The address is taken now and captured by value, so the document carries the address the page
  // had when the snapshot was requested.
  const QString url = page->url().toString();
  page->runJavaScript(
      QLatin1String(kSnapshotScript), [done = std::move(done), url](const QVariant& answer) {
        std::shared_ptr<THTMLDocument> document = THTMLDocument::FromString(answer.toString());
        // Markup that does not parse (FromString gives null) still yields an empty document, with
        // the address set.
        if (!document) document = std::make_shared<THTMLDocument>();
        document->Url = url;
        done(std::move(document));
      });
}
