// AttributeWorker: a category's attribute search form as a page of its own,
// the description of what the user chose in it, and its result pages.
//
// The listing page of a category with a product finder holds the form
// <form id="pf"> with one <div class="pfGroup"> per attribute: its name in
// <span class="pfName"> and in a hidden field an<n>, its values as a
// selection list or as check boxes named a<n>.
var unit = "AttributeWorker";

var description = "";

function escapeHtml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// The form page shown in the attribute browser.
function GetAttributeHTML2(listingPage) {
  var doc = THTMLParser.Create().ParseString(listingPage);
  var root = doc.DocumentElement;
  if (root === null) return "";
  var form = root.GetElementByID("pf");
  if (form === null || form.TagName !== "form") return "";
  var title = "";
  var titles = root.GetElementsByTagName("title");
  if (titles.Length > 0) title = titles.Item(0).OuterText.replace(/\s*\|\s*eBay\s*$/, "");
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(title) +
      "</title><style>" +
      "body{font-family:sans-serif;font-size:13px;margin:8px}" +
      ".pfGroup{margin:0 0 10px 0}.pfName{display:block;font-weight:bold;margin-bottom:2px}" +
      "select{min-width:200px}label{margin-right:10px}#pfSubmit{margin-top:6px}" +
      "</style></head><body><h3>" + escapeHtml(title) + "</h3>" + form.OuterHTML +
      "</body></html>";
}

// Reads the chosen attributes from the submitted form.
function MakeAttributeSettingsDescription() {
  var h = AttributeSettingsHTSQL;
  h.ExecuteSQLCommands([
    "GetNodes FROM all WHERE id=='pf' INTO form",
    "GetChildren FROM form INTO fields",
    "Select name, value FROM fields WHERE tagname='input' AND type='hidden' AND name<*'an' INTO names",
    // Lists and boxes in the form's order. A missing attribute reads as
    // empty in a condition, so the check mark is told apart in the rows:
    // NULL when the box is not ticked.
    "Select name, value, checked, tagname FROM fields WHERE tagname='select' OR type='checkbox' INTO chosen",
    "Select name, value FROM fields WHERE tagname='input' AND name=='_nkw' INTO words"
  ], true);
  var names = {};
  var i, row;
  for (i = 0; i < h.GetSelectResultRowCount("names"); ++i) {
    row = h.GetSelectResultRow("names", i);
    names["a" + cell(row[0]).substring(2)] = cell(row[1]);
  }
  var chosen = {};
  var order = [];
  function choose(name, value) {
    if (value === "" || value === "NULL") return;
    if (!chosen.hasOwnProperty(name)) {
      chosen[name] = [];
      order.push(name);
    }
    chosen[name].push(value);
  }
  for (i = 0; i < h.GetSelectResultRowCount("chosen"); ++i) {
    row = h.GetSelectResultRow("chosen", i);
    if (cell(row[3]) === "select" || cell(row[2]) !== "NULL") choose(cell(row[0]), cell(row[1]));
  }
  var parts = [];
  for (i = 0; i < order.length; ++i) {
    var label = names.hasOwnProperty(order[i]) ? names[order[i]] : order[i];
    parts.push(label + ": " + chosen[order[i]].join(" oder "));
  }
  if (h.GetSelectResultRowCount("words") > 0) {
    var words = cell(h.GetSelectResultRow("words", 0)[1]);
    if (words !== "" && words !== "NULL") parts.push("\"" + words + "\"");
  }
  description = parts.join("; ");
  return description !== "";
}

function GetAttributeSettingsDescriptionLong() {
  return description;
}

// "column=value" to value.
function cell(line) {
  var text = String(line);
  return text.substring(text.indexOf("=") + 1);
}

// The address of a result page (from 1) of an attribute search.
function GetAttributeURL(searchUrl, page) {
  var url = String(searchUrl).replace(/([?&])_pgn=[^&#]*&?/, "$1").replace(/[?&]$/, "");
  var n = Math.max(1, Number(page) | 0);
  if (n === 1) return url;
  return url + (url.indexOf("?") >= 0 ? "&" : "?") + "_pgn=" + n;
}
