#pragma once

#include <QString>
#include <memory>

class QUrl;
class TSearchAction;

// The attribute search forms of a run's cache and what their submission
// makes. A category's form, built by the attribute worker from eBay's listing
// page, is kept as "Attributes.<category>.html" in the cache folder (emptied
// at every exit) as 16-bit little-endian text without byte-order mark; later
// choices of the category in the same run show that file.
namespace AttributeForms {

// The cache file of a category's form. Characters other than letters,
// digits, "-" and "_" are left out of the category, so no category can name
// a file outside the folder; empty when nothing is left.
QString CacheFile(const QString& cacheFolder, const QString& categoryID);
// Writes the form (atomically); false and *error on failure.
bool WriteForm(const QString& file, const QString& html, QString* error = nullptr);
// The form of a cache file; empty when the file is missing or unreadable.
QString ReadForm(const QString& file);

// Whether the attribute page navigating to url is the form being submitted:
// a web address (http or https) that names neither a cached form
// ("Attributes.") nor an "about:" page. Pages the program shows itself
// (files, data, about) never count.
bool IsSubmission(const QUrl& url);

// The search action of a submitted form: type "Attributes" with the pairs
// SiteID and AttributeSearchURL, in this order, and the caption the
// attribute worker described the choice with (or, when it gave none, the
// fallback, e.g. the form's title).
std::unique_ptr<TSearchAction> MakeAction(int siteID, const QString& address,
                                          const QString& caption, const QString& fallback = {});

}  // namespace AttributeForms
