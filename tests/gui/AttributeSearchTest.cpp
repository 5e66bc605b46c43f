// Attribute searches in a search tab against a real quarn-sandbox: a
// category's product finder form on the attribute page, filled in and sent
// as a user would, the result pages read, the listings fetched, the search
// kept in the history and run again from there.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/app/LanguageTable.h"
#include "core/net/HTTPThreadManager.h"
#include "core/search/AttributeForms.h"
#include "core/search/SearchAction.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/SearchTabFixture.h"
#include "gui/search/AttributePage.h"
#include "gui/search/CategoryTreePanel.h"
#include "sandbox/XmlAnswer.h"

namespace {

// Mobile phones on eBay.de: a product finder with check boxes and lists.
const QByteArray kPhones = "173471";

class AttributeSearchTest : public ShippedCategoriesFixture {
 protected:
  // Presses the attribute icon in front of the category's name.
  static void ClickAttributeIcon(TEBayFrame* tab, const QByteArray& category) {
    TCategoryTreePanel* panel = tab->CategoryPanel();
    ASSERT_TRUE(tab->SelectCategory(category));
    const QRect rect = panel->CategoryTree->visualRect(panel->CategoryTree->currentIndex());
    QTest::mouseClick(
        panel->CategoryTree->viewport(), Qt::LeftButton, {},
        QPoint(rect.left() + TCategoryTreePanel::kAttributeIconLeft + 9, rect.center().y()));
  }
  static bool FormShown(TEBayFrame* tab) {
    return !tab->AttributePage()->FormFile().isEmpty() && tab->AttributePage()->Loaded();
  }
  // The phone form is on the page and can be filled in.
  static bool PhoneFormReady(TEBayFrame* tab) {
    return FormShown(tab) && PageText(tab).contains(QStringLiteral("Marke"));
  }
  static QVariant RunScript(TEBayFrame* tab, const QString& script) {
    QVariant result;
    bool done = false;
    tab->AttributePage()->Browser()->page()->runJavaScript(script, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    EXPECT_TRUE(WaitFor([&] { return done; }, 10000));
    return result;
  }
  static QString PageText(TEBayFrame* tab) {
    return RunScript(tab, QStringLiteral("document.body ? document.body.innerText : ''"))
        .toString();
  }
  // The item specifics of listings, as eBay tells them.
  std::map<std::string, std::map<std::string, std::string>> Specifics(
      const QList<QByteArray>& ids) {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (qsizetype from = 0; from < ids.size(); from += 20) {
      std::string request;
      for (qsizetype k = from; k < ids.size() && k < from + 20; ++k)
        request += "<ItemID>" + ids[k].toStdString() + "</ItemID>";
      XmlAnswer a(Sandbox
                      ->Call("GetMultipleItems",
                             request + "<IncludeSelector>ItemSpecifics</IncludeSelector>")
                      ->body);
      for (qsizetype k = from; k < ids.size() && k < from + 20; ++k) {
        const std::string list =
            "//e:Item[e:ItemID='" + ids[k].toStdString() + "']/e:ItemSpecifics/e:NameValueList";
        const auto names = a.Texts(list + "/e:Name"), values = a.Texts(list + "/e:Value");
        for (size_t i = 0; i < names.size() && i < values.size(); ++i)
          out[ids[k].toStdString()][names[i]] = values[i];
      }
    }
    return out;
  }
  static QList<QByteArray> ListedIDs(TEBayFrame* tab) {
    QList<QByteArray> ids;
    for (int i = 0; i < tab->Items()->Count(); ++i)
      ids << tab->Items()->Items(i)->ItemID();
    return ids;
  }
};

TEST_F(AttributeSearchTest, AFilledInFormFindsTheListingsWithTheChosenAttributesAndRunsAgain) {
  Start();
  TEBayFrame* tab = Form->CurrentSearchTab();
  ASSERT_TRUE(tab->SearchModePages->isTabVisible(
      tab->SearchModePages->indexOf(tab->SearchModeAttributeTabSheet)))
      << "eBay.de has product finders";

  // The attribute icon brings the form, made by the attribute worker from the
  // category's listing page and kept in the run's cache as 16-bit text.
  ClickAttributeIcon(tab, kPhones);
  EXPECT_TRUE(tab->AttributePageShown());
  ASSERT_TRUE(WaitFor([&] { return PhoneFormReady(tab); }, 20000)) << "no form";
  const QString file = AttributeForms::CacheFile(AppCore().Folders.CacheFolder, kPhones);
  EXPECT_EQ(tab->AttributePage()->FormFile(), file);
  QFile cached(file);
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
  const QByteArray bytes = cached.readAll();
  ASSERT_GT(bytes.size(), 100);
  EXPECT_EQ(bytes.left(4), QByteArray("<\0!\0", 4)) << "UTF-16LE without byte-order mark";

  // The user ticks "Neu", chooses the brand, and searches.
  EXPECT_TRUE(
      RunScript(tab, QStringLiteral("(function(){"
                                    "var n = document.querySelector('input[name=a1][value=Neu]');"
                                    "var b = document.querySelector('select[name=a2]');"
                                    "if (!n || !b) return false;"
                                    "n.checked = true; b.value = 'Apple'; return true; })()"))
          .toBool());
  QTest::qWait(700);  // the embedded page paints its new content a moment later
  SaveScreenshot(Form.get(), QStringLiteral("attribute-form.png"));
  tab->SearchButtonClick(Qt::NoModifier);
  ASSERT_TRUE(WaitFor([&] { return tab->CurrentAction() != nullptr; }, 20000))
      << "the form was not sent: " << qPrintable(tab->Session().RefusedReason());
  ASSERT_TRUE(WaitFor([&] { return !tab->Busy(); })) << "the search never finished";
  EXPECT_TRUE(FormShown(tab)) << "the form stays as it was filled in";

  const TSearchAction* action = tab->CurrentAction();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Kind(), TSearchKind::Attributes);
  EXPECT_EQ(action->PairValue(QStringLiteral("SiteID")), QStringLiteral("77"));
  const QString address = action->PairValue(QStringLiteral("AttributeSearchURL"));
  EXPECT_TRUE(address.contains(QStringLiteral("a1=Neu"))) << qPrintable(address);
  EXPECT_TRUE(address.contains(QStringLiteral("a2=Apple"))) << qPrintable(address);
  const QString caption = QStringLiteral("Artikelzustand: Neu; Marke: Apple");
  EXPECT_EQ(action->Caption(), caption);
  EXPECT_EQ(Form->TabStrip()->tabText(0), caption);

  // Every listing shown carries the chosen values; eBay's own count agrees.
  const QList<QByteArray> found = ListedIDs(tab);
  ASSERT_GT(found.size(), 3);
  const auto specifics = Specifics(found);
  for (const QByteArray& id : found) {
    const auto& s = specifics.at(id.toStdString());
    EXPECT_EQ(s.at("Marke"), "Apple") << id.constData();
    const auto condition = s.count("Condition") ? s.at("Condition") : s.at("Artikelzustand");
    EXPECT_EQ(condition, "Neu") << id.constData();
    EXPECT_FALSE(tab->Items()->FindByID(id)->Title.isEmpty());
  }
  EXPECT_EQ(tab->Status().TotalPages, 1);
  EXPECT_EQ(QSet<QByteArray>(found.begin(), found.end()).size(), found.size());
  QTest::qWait(300);
  SaveScreenshot(Form.get(), QStringLiteral("attribute-results.png"));

  // The history holds it; run from there in a new tab, it finds the same.
  ASSERT_EQ(Form->SearchHistory.Count(), 1);
  EXPECT_EQ(Form->SearchHistory.Items(0)->Caption(), caption);
  TEBayFrame* again = Form->NewSearchTab();
  ASSERT_TRUE(again->RunSearchAction(*Form->SearchHistory.Items(0)));
  ASSERT_TRUE(WaitFor([&] { return !again->Busy(); }));
  QList<QByteArray> second = ListedIDs(again);
  QList<QByteArray> first = found;
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(second, first);
  EXPECT_EQ(Form->SearchHistory.Count(), 1);
  EXPECT_EQ(Form->SearchHistory.Items(0)->CallsCount(), 2);

  // The same category again shows the kept form without fetching anything.
  const int started = HTTPThreadManager().Started();
  ClickAttributeIcon(again, kPhones);
  ASSERT_TRUE(WaitFor([&] { return PhoneFormReady(again); }, 10000));
  EXPECT_EQ(HTTPThreadManager().Started(), started);
}

TEST_F(AttributeSearchTest, SavingAFormResettingItAndFormsThatCannotBeMade) {
  Start();
  TEBayFrame* tab = Form->CurrentSearchTab();
  ClickAttributeIcon(tab, kPhones);
  ASSERT_TRUE(WaitFor([&] { return PhoneFormReady(tab); }, 20000));

  // The add-to-saved-searches button sends the form for saving, not running.
  RunScript(tab, QStringLiteral("document.querySelector('select[name=a2]').value = 'Nokia';"));
  const int saved = Form->SearchFavorites.Count();
  tab->AddSearchToSearchFavoritesButton->click();
  ASSERT_TRUE(WaitFor([&] { return Form->SearchFavorites.Count() == saved + 1; }, 10000));
  const TSearchAction* kept = Form->SearchFavorites.Items(saved);
  EXPECT_EQ(kept->Kind(), TSearchKind::Attributes);
  EXPECT_EQ(kept->Caption(), QStringLiteral("Marke: Nokia"));
  EXPECT_TRUE(
      kept->PairValue(QStringLiteral("AttributeSearchURL")).contains(QStringLiteral("a2=Nokia")));
  EXPECT_FALSE(tab->Busy());
  EXPECT_EQ(Form->SearchHistory.Count(), 0) << "nothing ran";

  // Reset puts the form back to its first values.
  tab->ResetButton->click();
  ASSERT_TRUE(WaitFor(
      [&] {
        return RunScript(tab, QStringLiteral("document.querySelector('select[name=a2]').value"))
            .toString()
            .isEmpty();
      },
      10000));

  // A listing page without a product finder, and one that is not there: the
  // module finds no form, the page says so, nothing is kept.
  const QString failed = Translate(QStringLiteral("ATTRIBUTES_CREATING_FAILED"));
  for (const QByteArray category : {QByteArray("1041"), QByteArray("9355")}) {
    tab->ShowAttributeForm(category);
    ASSERT_TRUE(WaitFor([&] { return PageText(tab).contains(failed); }, 20000)) << category.data();
    EXPECT_TRUE(tab->AttributePage()->FormFile().isEmpty());
    EXPECT_FALSE(QFile::exists(AttributeForms::CacheFile(AppCore().Folders.CacheFolder, category)));
  }

  // A category id that cannot name a file never reaches the network.
  tab->ShowAttributeForm("../../x");
  ASSERT_TRUE(
      WaitFor([&] { return PageText(tab).contains(failed) && FormShown(tab) == false; }, 10000));
}

}  // namespace
