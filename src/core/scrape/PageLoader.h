#pragma once

#include <QString>
#include <memory>

#include "core/scrape/HTMLDocument.h"

// Loads a web page into a document. The transfer runs on a thread of its
// own with the scheduler's connection settings, while the calling thread
// goes on processing its events, so a window stays responsive; a page that
// does not arrive within the time-out is given up.
namespace PageLoader {

inline constexpr int kDefaultTimeoutMs = 15000;

struct TResult {
  std::unique_ptr<THTMLDocument> Document;  // null when the page did not arrive
  QString Error;
};

TResult Load(const QString& url, int timeoutMs = kDefaultTimeoutMs);

}  // namespace PageLoader
