/*
 * Extends the base search with a seller ID, which goes into the API request, is cleared on reset
 * and is written to and read from the saved search document.
 */
#include "core/shopping/SellerSearchRequest.h"

#include "core/dom/DomTools.h"

void TSellerSearchRequest::BuildRequest(std::unique_ptr<TXMLDocument>& document) {
  TBaseSearchRequest::BuildRequest(document);
  // An empty SellerID adds no element, so the request carries no seller criterion.
  if (!SellerID.isEmpty()) document->DocumentElement().AppendElement("SellerID", SellerID);
}

void TSellerSearchRequest::Reset() {
  TBaseSearchRequest::Reset();
  SellerID.clear();
}

std::unique_ptr<TXMLDocument> TSellerSearchRequest::SaveData() const {
  std::unique_ptr<TXMLDocument> document = TBaseSearchRequest::SaveData();
  TDomNode root = document->DocumentElement();
  // The Type attribute names the Seller kind, so loading can tell a seller search apart from the
  // other kinds.
  root.SetAttribute("Type", SearchKindTypeName(Kind()));
  root.AppendElement("SellerID", SellerID);
  return document;
}

void TSellerSearchRequest::LoadData(TDomNode data) {
  TBaseSearchRequest::LoadData(data);
  // A saved document without SellerID keeps the current value.
  if (const TDomNode n = data.SelectSingleNode("./SellerID")) SellerID = n.Text();
}
