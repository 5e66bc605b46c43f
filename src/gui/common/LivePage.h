#pragma once

#include <functional>
#include <memory>

#include "core/scrape/HTMLDocument.h"

class QWebEnginePage;

// What a page of the embedded browser shows, as a document: the page's
// current tree with its form state (text typed, boxes checked, options
// chosen) written into the markup, then parsed as any page is. The page is
// read asynchronously; done receives the document (an empty one when the
// page could not be read).
void SnapshotLivePage(QWebEnginePage* page,
                      std::function<void(std::shared_ptr<THTMLDocument> document)> done);
