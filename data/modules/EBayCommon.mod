// EBayCommon: the addresses of eBay's pages, per site.
//
// Quarn's server serves this module; the program loads it into every search
// tab and asks it for the page of an item and for the listing page of a
// category. The pages live on the server that plays eBay (Quarn.ServerURL).
var unit = "EBayCommon";

// The sites whose pages the server knows, by eBay site id.
var Sites = {
  0: "US", 2: "CA", 3: "UK", 15: "AU", 16: "AT", 23: "BEFR", 71: "FR", 77: "DE",
  100: "MOTORS", 101: "IT", 123: "BENL", 146: "NL", 186: "ES", 193: "CH", 196: "TW",
  201: "HK", 203: "IN", 205: "IE", 207: "MY", 210: "CAFR", 211: "PH", 212: "PL",
  216: "SG", 218: "SE", 223: "CN"
};

function siteOf(siteId) {
  var id = Number(siteId);
  return Sites.hasOwnProperty(id) ? id : 77;
}

// Digits only: an item or category number never needs anything else.
function digits(value) {
  return String(value).replace(/[^0-9]/g, "");
}

function GetSiteViewItemURL(siteId, itemNumber) {
  var item = digits(itemNumber);
  if (item === "") return "";
  return Quarn.ServerURL + "itm?item=" + item + "&site=" + siteOf(siteId);
}

function GetSiteCategoryListingURL(siteId, categoryId) {
  var category = digits(categoryId);
  if (category === "") return "";
  return Quarn.ServerURL + "sch/i.html?_sacat=" + category + "&site=" + siteOf(siteId);
}
