/*
 * Builds a GetSingleItem request on the base request's document and appends an IncludeSelector
 * element when selectors are set. A document without a root element is released, leaving the
 * caller with no document.
 */
#include "core/shopping/MultipleItemsDetailDataRequest.h"

TMultipleItemsDetailDataRequest::TMultipleItemsDetailDataRequest()
    : TBaseMultipleItemsRequest("GetSingleItem", "GetSingleItemRequest", 1) {}

void TMultipleItemsDetailDataRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  TBaseMultipleItemsRequest::BuildRequest(document);
  if (IncludeSelector.Count() == 0) return;
  TDomNode root = document->DocumentElement();
  if (!root) {
    document.reset();
    return;
  }
  root.AppendElement("IncludeSelector", IncludeSelector.Text());
}
