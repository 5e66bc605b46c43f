/*
 * Forms the base of FindItemsAdvanced searches. It writes sorting, page number, page size and
 * selector into the request, and stores a search as a "Data" element carrying its Type and SiteID.
 * A single table ties each search kind to its stored type name and its factory. CreateFromData
 * uses that table to pick the class from the Type attribute, then calls LoadData on the new
 * object. ParseSearchResult checks the answer's structure and turns every ItemArray child into a
 * TSimpleItem stamped with its page and position. A listing that cannot be read goes to a caller's
 * handler, or else is raised after the loop with no items delivered.
 */
#include "core/shopping/BaseSearchRequest.h"

#include <optional>

#include "core/dom/DomTools.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/CategorySearchRequest.h"
#include "core/shopping/EShoppingEmptyResult.h"
#include "core/shopping/SellerSearchRequest.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"

TBaseSearchRequest::TBaseSearchRequest() = default;

TBaseSearchRequest::~TBaseSearchRequest() = default;

void TBaseSearchRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  TBaseRequest::BuildRequest(document);
  TDomNode root = AppendRoot(*document, "FindItemsAdvancedRequest");
  // SortOrder is written only together with ItemSort; on its own it is dropped.
  if (ItemSort != TItemSort::NotSet) {
    root.AppendElement("ItemSort", TShoppingEnumTypeConverter::ToText(ItemSort));
    if (SortOrder != TSortOrder::NotSet)
      root.AppendElement("SortOrder", TShoppingEnumTypeConverter::ToText(SortOrder));
  }
  // Page 1 and the page size of 20 are the defaults, so neither is written.
  if (PageNumber > 1) root.AppendElement("PageNumber", QString::number(PageNumber));
  if (MaxEntries != 20) root.AppendElement("MaxEntries", QString::number(MaxEntries));
  if (IncludeSelector.Count() > 0) root.AppendElement("IncludeSelector", IncludeSelector.Text());
}

QStringList TBaseSearchRequest::GetHeaders() const {
  QStringList lines = TBaseRequest::GetHeaders();
  lines << QStringLiteral("X-EBAY-API-CALL-NAME=FindItemsAdvanced");
  return lines;
}

void TBaseSearchRequest::Reset() {
  TBaseRequest::Reset();
  ItemSort = TItemSort::NotSet;
  SortOrder = TSortOrder::NotSet;
  PageNumber = 1;
  MaxEntries = 20;
  IncludeSelector.Clear();
}

std::unique_ptr<TXMLDocument> TBaseSearchRequest::SaveData() const {
  std::unique_ptr<TXMLDocument> document = NewXPathDocument();
  TDomNode root = document->CreateElement("Data");
  document->SetDocumentElement(root);
  root.SetAttribute("Type", SearchKindTypeName(Kind()));
  root.AppendElement("SiteID", QString::number(SiteID));
  return document;
}

void TBaseSearchRequest::LoadData(TDomNode data) {
  // Reset is virtual, so a derived class's fields also return to their defaults before the stored
  // values are read.
  Reset();
  if (const TDomNode site = data.SelectSingleNode("./SiteID")) {
    bool ok = false;
    const int value = site.Text().trimmed().toInt(&ok);
    // Example: "abc" raises; the message quotes at most 40 characters of the text.
    if (!ok)
      throw EShopping(
          QStringLiteral("'%1' ist kein gültiger Integerwert (SiteID).").arg(site.Text().left(40)));
    SiteID = value;
  }
}

namespace {

// The search kinds with a request class: the one place that ties a stored
// type name to its class.
struct TRequestKind {
  TSearchKind Kind;
  const char* TypeName;
  std::unique_ptr<TBaseSearchRequest> (*Create)();
};

template <class T>
std::unique_ptr<TBaseSearchRequest> Make() {
  return std::make_unique<T>();
}

// Each kind appears exactly once. Attributes has a type name but no class, and Other has neither;
// both are handled beside this table.
constexpr TRequestKind kRequestKinds[] = {
    {TSearchKind::Keywords, "TAdvancedSearchRequest", &Make<TAdvancedSearchRequest>},
    {TSearchKind::Category, "TCategorySearchRequest", &Make<TCategorySearchRequest>},
    {TSearchKind::Seller, "TSellerSearchRequest", &Make<TSellerSearchRequest>},
    {TSearchKind::Plain, "TBaseSearchRequest", &Make<TBaseSearchRequest>},
};

}  // namespace

TSearchKind SearchKindOfType(const QString& typeName) {
  for (const TRequestKind& k : kRequestKinds)
    if (typeName == QLatin1String(k.TypeName)) return k.Kind;
  if (typeName == QLatin1String("Attributes")) return TSearchKind::Attributes;
  // Any name not in the table and not "Attributes" gives Other.
  return TSearchKind::Other;
}

QString SearchKindTypeName(TSearchKind kind) {
  for (const TRequestKind& k : kRequestKinds)
    if (k.Kind == kind) return QLatin1String(k.TypeName);
  // Other gives an empty name.
  return kind == TSearchKind::Attributes ? QStringLiteral("Attributes") : QString();
}

bool SearchKindHasRequest(TSearchKind kind) {
  for (const TRequestKind& k : kRequestKinds)
    if (k.Kind == kind) return true;
  return false;
}

std::unique_ptr<TBaseSearchRequest> TBaseSearchRequest::Create(TSearchKind kind) {
  for (const TRequestKind& k : kRequestKinds)
    if (k.Kind == kind) return k.Create();
  return nullptr;
}

std::unique_ptr<TBaseSearchRequest> TBaseSearchRequest::CreateFromData(TDomNode data) {
  // Attributes, Other and unknown type names give a null request, and LoadData is then skipped.
  std::unique_ptr<TBaseSearchRequest> request = Create(SearchKindOfType(data.Attribute("Type")));
  if (request) request->LoadData(data);
  return request;
}

void TBaseSearchRequest::ParseSearchResult(const TResponseText& response, TSimpleItemList& list,
                                           std::unique_ptr<TXMLDocument>& document,
                                           const TItemErrorHandler& onItemError) {
  std::vector<std::unique_ptr<TSimpleItem>> items;
  ParseSearchResult(response, items, document, onItemError);
  // Items arrive only if the whole parse succeeded, because the overload below raises before it
  // fills the vector.
  for (auto& item : items)
    list.Add(std::move(item));
}

void TBaseSearchRequest::ParseSearchResult(const TResponseText& response,
                                           std::vector<std::unique_ptr<TSimpleItem>>& items,
                                           std::unique_ptr<TXMLDocument>& document,
                                           const TItemErrorHandler& onItemError) {
  ParseResponse(response, document);
  // The "//" path finds the SearchResult at any depth below the root.
  const TDomNode result = document->SelectSingleNode("//ebay:SearchResult");
  if (!result) {
    document.reset();
    throw EShoppingEmptyResult(
        QStringLiteral("Keine Artikel gefunden. SearchResult-Knoten nicht vorhanden."));
  }
  const TDomNode array = result.SelectSingleNode("./ebay:ItemArray");
  if (!array) {
    document.reset();
    throw EShopping(QStringLiteral("Der ItemArray-Knoten wurde nicht gefunden."));
  }
  // A missing page number gives 0.
  const int page = GetNodeInt(document->DocumentElement(), "//ebay:PageNumber", 0);

  std::optional<EShopping> firstError;
  std::vector<std::unique_ptr<TSimpleItem>> parsed;
  int position = 0;
  for (TDomNode child = array.FirstChildElement(); child; child = child.NextSiblingElement()) {
    // Counts every element child, including unreadable ones, so positions follow page order.
    // Example: three children where the second fails give positions 1 and 3.
    ++position;
    auto item = std::make_unique<TSimpleItem>();
    try {
      item->LoadFromNode(child);
    } catch (const EShopping& error) {
      // With a handler, every bad listing is reported and parsing goes on. Without one, only the
      // first error is kept, and it is raised after the loop.
      if (onItemError)
        onItemError(error);
      else if (!firstError)
        firstError.emplace(error);
      continue;
    }
    item->PagePosition = position;
    item->PageNumber = page;
    parsed.push_back(std::move(item));
  }
  if (firstError) {
    document.reset();
    throw *firstError;
  }
  // Appended only when no error was kept, so a raise leaves the caller's vector untouched.
  for (auto& item : parsed)
    items.push_back(std::move(item));
}
