#pragma once

#include <QString>

// The kinds of search a search action can hold. Actions store a kind by the
// class name of its request ("TAdvancedSearchRequest"); attribute searches,
// which have no request class, by "Attributes". The numbers are the icons of
// the tab strip, the history and the saved searches.
enum class TSearchKind {
  Other = 0,       // unknown or undefined
  Category = 1,    // TCategorySearchRequest
  Keywords = 2,    // TAdvancedSearchRequest
  Seller = 3,      // TSellerSearchRequest
  Attributes = 7,  // an attribute form's key and value pairs
  Plain = 8,       // TBaseSearchRequest: a site without criteria
};

// The kind a stored type name stands for (exact, case-sensitive); Other when none.
TSearchKind SearchKindOfType(const QString& typeName);
// The type name actions store for a kind; empty for Other.
QString SearchKindTypeName(TSearchKind kind);
// Whether the kind has a request class (everything but Attributes and Other).
bool SearchKindHasRequest(TSearchKind kind);
