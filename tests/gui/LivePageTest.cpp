// A page of the embedded browser read as a document with what the user
// entered in its form, as the attribute page is read.
#include <gtest/gtest.h>

#include <QWebEnginePage>

#include "common/WaitFor.h"
#include "core/scrape/HTSQL.h"
#include "gui/common/LivePage.h"

namespace {

// Checks that form state entered into a live page after loading is part of the snapshot document
// that the query engine reads.
TEST(LivePage, TheFormStateIsPartOfTheDocument) {
  QWebEnginePage page;
  bool loaded = false;
  // loadFinished sets a flag that WaitFor polls, because setHtml loads asynchronously.
  QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
  // The form has a single select with "mittel" preselected, a multiple select, a checked checkbox,
  // a text input and a textarea, all with starting values.
  page.setHtml(QStringLiteral(
      "<html><body><form id=\"pf\">"
      "<select id=\"size\" name=\"a1\"><option>klein</option><option selected>mittel</option>"
      "<option>groß</option></select>"
      "<select id=\"colour\" name=\"a2\" multiple><option>rot</option><option>grün</option>"
      "<option>blau</option></select>"
      "<input type=\"checkbox\" id=\"new\" name=\"a3\" checked>"
      "<input type=\"text\" id=\"words\" name=\"a4\" value=\"alt\">"
      "<textarea id=\"note\">vorher</textarea></form></body></html>"));
  ASSERT_TRUE(WaitFor([&] { return loaded; }));
  // What a user does: choose, tick off, type.
  bool changed = false;
  // The script changes DOM properties, not attributes: size goes to index 2, colour gets options 0
  // and 2, the box is unticked, and the text gets embedded quotes. The trailing 1 gives the script
  // a result, and the callback marks it done.
  page.runJavaScript(
      QStringLiteral("document.getElementById('size').selectedIndex = 2;"
                     "var c = document.getElementById('colour').options;"
                     "c[0].selected = true; c[2].selected = true;"
                     "document.getElementById('new').checked = false;"
                     "document.getElementById('words').value = 'Lampe \"Jugendstil\"';"
                     "document.getElementById('note').value = 'nachher'; 1"),
      [&](const QVariant&) { changed = true; });
  ASSERT_TRUE(WaitFor([&] { return changed; }));

  std::shared_ptr<THTMLDocument> document;
  // The snapshot arrives through a callback, so the test waits until the document pointer is set.
  SnapshotLivePage(&page, [&](std::shared_ptr<THTMLDocument> d) { document = std::move(d); });
  ASSERT_TRUE(WaitFor([&] { return document != nullptr; }));

  THTSQL engine;
  engine.AttachDocument(document);
  // selectedtext() gives the chosen option's text. For a multiple select, the chosen texts are
  // listed in brackets, as in "[rot, blau]".
  engine.ExecuteSingleSQLCommand(QStringLiteral(
      "Select id, select.selectedtext() AS chosen FROM all WHERE tagname='select' INTO lists"));
  engine.ExecuteSingleSQLCommand(QStringLiteral(
      "Select id, checked, value, innertext FROM all WHERE tagname='input' OR tagname='textarea' "
      "INTO inputs"));
  EXPECT_EQ(engine.GetSelectResultRow(QStringLiteral("lists"), 0),
            QStringList({"id=size", "chosen=groß"}));
  EXPECT_EQ(engine.GetSelectResultRow(QStringLiteral("lists"), 1),
            QStringList({"id=colour", "chosen=[rot, blau]"}));
  // The unticked box reads checked=NULL. The quotes typed into the text input come back as typed.
  // The textarea's new text appears as innertext, while its value reads NULL.
  EXPECT_EQ(engine.GetSelectResultRow(QStringLiteral("inputs"), 0),
            QStringList({"id=new", "checked=NULL", "value=NULL", "innertext="}));
  EXPECT_EQ(engine.GetSelectResultRow(QStringLiteral("inputs"), 1),
            QStringList({"id=words", "checked=NULL", "value=Lampe \"Jugendstil\"", "innertext="}));
  EXPECT_EQ(engine.GetSelectResultRow(QStringLiteral("inputs"), 2),
            QStringList({"id=note", "checked=NULL", "value=NULL", "innertext=nachher"}));
}

}  // namespace
