/*
 * Adds a category id and an item condition to the base search, both in the call document and in
 * the saved search data; the base class writes or reads the shared fields first, and these are
 * appended after them.
 */
#include "core/shopping/CategorySearchRequest.h"

#include "core/dom/DomTools.h"
#include "core/shopping/ShoppingEnumTypeConverter.h"

void TCategorySearchRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  TBaseSearchRequest::BuildRequest(document);
  // Without an id the element is left out, so the call is not limited to one category.
  if (!CategoryID.isEmpty())
    document->DocumentElement().AppendElement("CategoryID", QString::fromUtf8(CategoryID));
}

void TCategorySearchRequest::Reset() {
  TBaseSearchRequest::Reset();
  CategoryID.clear();
  Condition = TItemCondition::NotSet;
}

std::unique_ptr<TXMLDocument> TCategorySearchRequest::SaveData() const {
  std::unique_ptr<TXMLDocument> document = TBaseSearchRequest::SaveData();
  TDomNode root = document->DocumentElement();
  root.SetAttribute("Type", SearchKindTypeName(Kind()));
  // Always written, also when empty: an empty category is a search in all of them.
  root.AppendElement("CategoryID", QString::fromUtf8(CategoryID));
  // NotSet is left out of the data and comes back as NotSet on loading.
  if (Condition != TItemCondition::NotSet)
    root.AppendElement("Condition", TShoppingEnumTypeConverter::ToText(Condition));
  return document;
}

void TCategorySearchRequest::LoadData(TDomNode data) {
  TBaseSearchRequest::LoadData(data);
  // A missing element keeps the value left by the base LoadData.
  if (const TDomNode n = data.SelectSingleNode("./CategoryID")) CategoryID = n.Text().toUtf8();
  if (const TDomNode n = data.SelectSingleNode("./Condition"))
    Condition = TShoppingEnumTypeConverter::FromText<TItemCondition>(n.Text());
}
