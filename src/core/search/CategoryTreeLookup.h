#pragma once

#include "core/search/CategoryLookup.h"

class TCategories;

// The category lookup over the shipped category trees: a category's path is
// its chain in its site's tree.
class TCategoryTreeLookup : public TCategoryLookup {
 public:
  explicit TCategoryTreeLookup(TCategories& categories) : FCategories(categories) {}
  QList<TPathEntry> CategoryPath(int siteID, const QByteArray& categoryID) const override;

 private:
  TCategories& FCategories;
};
