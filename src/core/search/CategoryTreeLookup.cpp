/*
 * Turns the chain TCategories gives for a category into (id, name) path entries in the same order.
 */
#include "core/search/CategoryTreeLookup.h"

#include "core/shopping/Categories.h"

QList<TCategoryLookup::TPathEntry> TCategoryTreeLookup::CategoryPath(
    int siteID, const QByteArray& categoryID) const {
  QList<TPathEntry> path;
  for (const TCategory& category : FCategories.GetCategoryChain(siteID, categoryID))
    path.append({category.CategoryID, category.CategoryName});
  return path;
}
