// The help button opens the manual of the interface's language with the
// desktop's handler; a manual that is missing or cannot be opened is named.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

#include "MiniMakerServer.h"
#include "common/TempProgramFolder.h"
#include "common/WaitFor.h"
#include "core/app/AppCore.h"
#include "core/app/LanguageTable.h"
#include "gui/app/QuarnMainForm.h"

namespace {

// Each test gets its own TempProgramFolder holding the language table and both manuals copied from
// the source tree. Start then builds a main form on that folder, with the manual opener and the
// warning hook recording into Opened and Warnings instead of reaching the desktop.
class HelpButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
    // QFile::copy does not create missing directories, so help/ has to exist before the manuals
    // are copied into it.
    QDir().mkpath(Folder.File(QStringLiteral("help")));
    for (const char* manual : {"Quarn_de.html", "Quarn_en.html"})
      QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/help/") + QLatin1String(manual),
                  Folder.File(QStringLiteral("help/") + QLatin1String(manual)));
  }
  // AppCore() and LanguageTable() are shared objects reached by reference, so they are reset after
  // each test to keep one test's base URL and loaded language out of the next.
  void TearDown() override {
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }
  // A started window in the language, its manual handler and warnings caught.
  std::unique_ptr<TQuarnMainForm> Start(const char* language) {
    // Reset here too, because a single test may call Start twice and the second form must not
    // inherit the first one's settings.
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    // prefs.ini is rewritten on every start, so a second Start in the same test switches the
    // interface language.
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=" + QByteArray(language) + "\n[Connection]\n[Network]\n");
    auto form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    // EXPECT rather than ASSERT, since gtest's fatal assertions only work in void functions; a
    // failed startup is reported with StartupError and the form is still returned.
    EXPECT_TRUE(form->RunStartup()) << qPrintable(form->StartupError());
    // Cleared because the fixture's lists outlive each Start; the hooks below are installed after
    // RunStartup, so only clicks from here on are recorded.
    Opened.clear();
    Warnings.clear();
    // Stands in for the desktop's handler: the address is recorded and Handled is returned, read
    // when the hook runs, so setting Handled to false simulates a system that cannot open the
    // file.
    form->OpenManual = [this](const QUrl& address) {
      Opened << address;
      return Handled;
    };
    form->WarnUser = [this](const QString& text) { Warnings << text; };
    return form;
  }

  TempProgramFolder Folder;
  TMiniMakerServer Maker;
  QList<QUrl> Opened;
  QStringList Warnings;
  bool Handled = true;
};

TEST_F(HelpButtonTest, OpensTheManualOfTheInterfaceLanguage) {
  // Each case pairs the Language value written to prefs.ini with the manual's path inside the
  // temporary folder and the button's tool tip in that language.
  const struct {
    const char* Language;
    const char* Manual;
    const char* Hint;
  } cases[] = {{"Deutsch", "help/Quarn_de.html", "Handbuch"},
               {"English", "help/Quarn_en.html", "Manual"}};
  for (const auto& c : cases) {
    auto form = Start(c.Language);
    ASSERT_TRUE(form->HelpButton->isEnabled()) << c.Language;
    EXPECT_EQ(form->HelpButton->toolTip(), QLatin1String(c.Hint));
    form->HelpButton->click();
    const QString file = Folder.File(QLatin1String(c.Manual));
    // One click must hand on exactly one address, and it must be the copy in the temporary folder,
    // not the one in the source tree.
    ASSERT_EQ(Opened.size(), 1) << c.Language;
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(file)) << c.Language;
    EXPECT_TRUE(Opened[0].isLocalFile());
    EXPECT_TRUE(QFile::exists(Opened[0].toLocalFile())) << qPrintable(file);
    EXPECT_TRUE(Warnings.isEmpty()) << qPrintable(Warnings.join(QLatin1Char('\n')));
  }
}

TEST_F(HelpButtonTest, AMissingManualOrNoHandlerIsNamed) {
  // The manual is not there: nothing is handed on, the message names the file.
  ASSERT_TRUE(QFile::remove(Folder.File(QStringLiteral("help/Quarn_en.html"))));
  auto form = Start("English");
  form->HelpButton->click();
  EXPECT_TRUE(Opened.isEmpty());
  ASSERT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(Warnings[0].contains(Folder.File(QStringLiteral("help/Quarn_en.html"))))
      << qPrintable(Warnings[0]);
  EXPECT_TRUE(Warnings[0].contains(QStringLiteral("is not there"))) << qPrintable(Warnings[0]);

  // The system has no handler for it: said so, in the interface's language.
  Handled = false;
  // Handled is false at this point, so the address is still recorded but the hook reports failure,
  // and the German warning must follow.
  form = Start("Deutsch");
  form->HelpButton->click();
  ASSERT_EQ(Opened.size(), 1);
  ASSERT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(Warnings[0].contains(QStringLiteral("konnte nicht geöffnet werden")))
      << qPrintable(Warnings[0]);
}

// Each manual as a browser shows it: its pictures load and have their size.
TEST(Manual, ABrowserShowsEveryPictureOfBothManuals) {
  for (const char* page : {"Quarn_de.html", "Quarn_en.html"}) {
    SCOPED_TRACE(page);
    // A fresh view for each manual, so one page's load state cannot answer for the other.
    QWebEngineView view;
    view.resize(1000, 1400);
    bool loaded = false, ok = false;
    // Connected before load() so that this page's loadFinished cannot be missed.
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
      loaded = true;
      ok = result;
    });
    view.load(
        QUrl::fromLocalFile(QStringLiteral(QUARN_SOURCE_DIR "/data/help/") + QLatin1String(page)));
    view.show();
    ASSERT_TRUE(WaitFor([&] { return loaded; }, 30000));
    ASSERT_TRUE(ok);
    // [pictures, loaded with their size, the stylesheet's rules]
    QVariantList counts;
    bool answered = false;
    // The script returns a three-element array, which arrives as a QVariantList: all images, those
    // complete with a nonzero naturalWidth (a broken image is complete but has width 0), and the
    // first stylesheet's rule count, or 0 when there is none.
    view.page()->runJavaScript(
        QStringLiteral(
            "[document.images.length,"
            " Array.from(document.images).filter(function(i){"
            "   return i.complete && i.naturalWidth > 0; }).length,"
            " document.styleSheets.length ? document.styleSheets[0].cssRules.length : 0]"),
        [&](const QVariant& v) {
          counts = v.toList();
          answered = true;
        });
    ASSERT_TRUE(WaitFor([&] { return answered; }, 10000));
    ASSERT_EQ(counts.size(), 3);
    EXPECT_GE(counts[0].toInt(), 11);
    EXPECT_EQ(counts[1].toInt(), counts[0].toInt()) << "pictures that did not load";
    EXPECT_GT(counts[2].toInt(), 0) << "the stylesheet did not load";
    QTest::qWait(300);
    QDir().mkpath(QStringLiteral(QUARN_BUILD_DIR "/screenshots"));
    // mid(6, 2) takes the language from the file name: "Quarn_de.html" gives "de", so the shots
    // are manual-de.png and manual-de-search.png.
    const QString shot =
        QStringLiteral(QUARN_BUILD_DIR "/screenshots/manual-") + QLatin1String(page).mid(6, 2);
    view.grab().save(shot + QStringLiteral(".png"));
    // And at the part on searching, with its first picture.
    bool scrolled = false;
    // The script ends with 1, so the callback receives a plain number.
    view.page()->runJavaScript(
        QStringLiteral("document.getElementById('search').scrollIntoView(); 1"),
        [&](const QVariant&) { scrolled = true; });
    WaitFor([&] { return scrolled; }, 10000);
    // Gives the scrolled page time to repaint before it is grabbed.
    QTest::qWait(300);
    view.grab().save(shot + QStringLiteral("-search.png"));
  }
}

}  // namespace
