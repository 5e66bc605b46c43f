/*
 * Declares the seller search: the base search plus one seller ID, which it reports as the Seller
 * kind.
 */
#pragma once

#include <QString>

#include "core/shopping/BaseSearchRequest.h"

// The listings of one seller.
class TSellerSearchRequest : public TBaseSearchRequest {
 public:
  QString SellerID;

  void BuildRequest(std::unique_ptr<TXMLDocument>& document) override;
  void Reset() override;
  std::unique_ptr<TXMLDocument> SaveData() const override;
  void LoadData(TDomNode data) override;
  TSearchKind Kind() const override { return TSearchKind::Seller; }
};
