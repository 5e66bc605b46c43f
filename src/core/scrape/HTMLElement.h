#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/dom/DomNode.h"

// What a page's elements offer beyond the plain node interface: their HTML
// and text, attributes looked up regardless of case with the element's
// properties readable as attributes too, and selection lists.
namespace HTMLElement {

// The tag name, lower case ("" for anything but an element).
QString TagName(TDomNode element);

// Whether the tag (in any case) names an element without content by
// definition, such as <br>, <img> or <input>.
bool IsVoidTag(QByteArrayView name);

// Calls f for every element below top (not top itself), in document order,
// without recursion.
void ForEachElementBelow(TDomNode top, const std::function<void(TDomNode element)>& f);

// An attribute by name in any case; when the element has no such attribute,
// one of its properties of that name: "tagname", "nodename", "innertext",
// "outertext", "textcontent", "innerhtml", "outerhtml", "classname" (the class
// attribute), and for a selection list "selectedindex" and "value". Nullopt
// (null) when there is neither, which differs from an empty value.
std::optional<QString> Attribute(TDomNode element, const QString& name);

// The element written as HTML: start tag, content, end tag (void elements
// such as <br> without end tag).
QString OuterHTML(TDomNode element);
// Everything inside the element as HTML (text included), as browsers give it.
QString ContentHTML(TDomNode element);
// The HTML of the element's child elements one after the other; text
// directly inside the element is left out.
QString InnerHTML(TDomNode element);
// The start tag alone: "<", the tag name, the attributes when there are any, ">".
QString ElementHTML(TDomNode element);
// The text of the element and everything in it, as written.
QString OuterText(TDomNode element);
// The text of the element's child elements one after the other; text
// directly inside the element is left out.
QString InnerText(TDomNode element);
// The text a reader sees: without scripts and styles, runs of white space as
// one blank, line breaks for <br> and between blocks, trimmed. The
// "innertext" property.
QString VisibleText(TDomNode element);

// --- selection lists (<select>) ---
bool IsSelect(TDomNode element);
// Whether several options may be selected.
bool IsMultiple(TDomNode select);
// The options in order, those inside option groups included.
std::vector<TDomNode> Options(TDomNode select);
// The selected flags in option order, as a browser shows them: a list that
// shows one line and marks no option selects its first; one that marks
// several while only one may be selected keeps the last.
std::vector<bool> SelectedFlags(TDomNode select);
// The index of the first selected option, -1 for none.
int SelectedIndex(TDomNode select);

}  // namespace HTMLElement
