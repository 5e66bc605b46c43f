/*
 * Passes a script module's calls to its search tab, checking item numbers before the tab opens
 * them and giving the clock as a day number.
 */
#include "gui/search/EBayFrameScript.h"

#include "core/app/Clock.h"
#include "core/script/ScriptAdapters.h"
#include "gui/search/EBayFrame.h"

TEBayFrameScript::TEBayFrameScript(TEBayFrame* tab, QString version)
    : QObject(tab), FTab(tab), FVersion(std::move(version)) {}

void TEBayFrameScript::NavigateItem(const QString& itemNumber, bool newTab) {
  // Only digits make an item number: anything else from a script is ignored.
  const QByteArray id = itemNumber.trimmed().toLatin1();
  // FTab is a QPointer, so it turns null once the tab is destroyed and a late script call does
  // nothing.
  if (!FTab || id.isEmpty() ||
      !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return;
  FTab->NavigateItem(id, newTab);
}

double TEBayFrameScript::CurrentDateTime() const {
  return ScriptAdapters::ToDayNumber(QuarnClock::NowEBayOrLocal());
}
