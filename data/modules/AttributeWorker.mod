// AttributeWorker: a category's attribute search form as a page of its own,
// the description of what the user chose in it, and its result pages.
var unit = "AttributeWorker";

// The address of a result page (from 1) of an attribute search.
function GetAttributeURL(searchUrl, page) {
  var url = String(searchUrl).replace(/([?&])_pgn=[^&#]*&?/, "$1").replace(/[?&]$/, "");
  var n = Math.max(1, Number(page) | 0);
  if (n === 1) return url;
  return url + (url.indexOf("?") >= 0 ? "&" : "?") + "_pgn=" + n;
}
