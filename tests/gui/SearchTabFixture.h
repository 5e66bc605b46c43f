/*
 * Builds a fresh program for each search-tab test, run against a real sandbox process.
 * StartProgram resets the shared AppCore, launches the sandbox with the given arguments, fills a
 * temporary program folder with language, template, picture, sound and settings files, points the
 * shopping and API addresses at the sandbox, then creates, shows and starts the main form.
 * Subclasses add files through PrepareFolder, which runs after the standard files are copied and
 * before the form exists. TearDown destroys the form before the sandbox and resets the clock
 * source, AppCore and language table, so that no global state carries into the next test.
 * ShippedCategoriesFixture does the same over the build's category file and skips when that file
 * is absent.
 */
#pragma once
// A main window with its search tabs over a real quarn-sandbox, in a
// throw-away program folder: what the search tab tests stand on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MakerDialogs.h"
#include "common/TempProgramFolder.h"
#include "common/WaitFor.h"
#include "core/app/AppCore.h"
#include "core/app/Clock.h"
#include "core/app/LanguageTable.h"
#include "core/shopping/SimpleItem.h"
#include "core/shopping/SimpleItemList.h"
#include "gui/app/QuarnMainForm.h"
#include "gui/search/EBayFrame.h"
#include "sandbox/SandboxProcess.h"

// Saves the widget's rendered image into the build's screenshots folder, creating the folder
// first. The result of save is ignored, so a failed write never fails a test.
inline void SaveScreenshot(QWidget* w, const QString& name) {
  const QString dir = QStringLiteral(QUARN_BUILD_DIR "/screenshots");
  QDir().mkpath(dir);
  w->grab().save(dir + QLatin1Char('/') + name);
}

class SearchTabFixture : public ::testing::Test {
 protected:
  // Adds what a test needs to the program folder before the program starts.
  virtual void PrepareFolder() {}
  // The order matters: AppCore is cleared before anything reads it, the standard files are written
  // before PrepareFolder can add to them, and both addresses are set before the form is created. A
  // failed ASSERT here returns from StartProgram only, not from the calling test.
  void StartProgram(const std::vector<std::string>& sandboxArgs) {
    AppCore() = TAppCore();
    Sandbox = std::make_unique<SandboxProcess>(sandboxArgs);
    ASSERT_TRUE(Sandbox->Running());
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/galleryTemplate.html"),
                Folder.File(QStringLiteral("common/galleryTemplate.html")));
    QFile::copy(QStringLiteral(QUARN_BUILD_DIR "/gfx/no_pix.gif"),
                Folder.File(QStringLiteral("gfx/no_pix.gif")));
    QFile::copy(QStringLiteral(QUARN_BUILD_DIR "/sfx/Alarm.wav"),
                Folder.File(QStringLiteral("sfx/Alarm.wav")));
    // SequenceSize=2 is what makes one sequence two pages long in the tab tests, which is why a
    // full sequence there holds 100 listings.
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=English\n[ItemList]\nSequenceSize=2\n"
                 "[Connection]\n[Network]\n");  // the default connection limits
    PrepareFolder();
    // Sandbox->Address() is used directly as a prefix, with "shopping?" appended here and
    // "itm?item=..." appended in the item address the tab tests expect.
    AppCore().ShoppingApiUrl = QString::fromStdString(Sandbox->Address()) + "shopping?";
    AppCore().ApiBaseUrl = QString::fromStdString(Sandbox->Address());
    Form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    // Called before RunStartup, so it is already in place for anything that startup brings up.
    AnswerMakerDialogs(*Form);
    ASSERT_TRUE(Form->RunStartup()) << qPrintable(Form->StartupError());
    Form->resize(1400, 860);
    Form->show();
  }
  void TearDown() override {
    // The form goes first so the program is gone before the server it talks to stops.
    Form.reset();
    Sandbox.reset();
    QuarnClock::SetEBaySource({});
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }
  // The tab's first listing that is an auction with an end time, or none.
  static const TSimpleItem* FirstAuction(TEBayFrame* tab) {
    // Scans in list order and skips auctions without a valid end time. An empty list, or one with
    // no such auction, gives nullptr.
    for (int i = 0; i < tab->Items()->Count(); ++i)
      if (tab->Items()->Items(i)->IsAuction() && tab->Items()->Items(i)->EndTime.isValid())
        return tab->Items()->Items(i);
    return nullptr;
  }
  // Only fills the query box and presses search; it does not wait. Callers wait on Busy, and
  // passing Qt::ControlModifier runs the search in a new tab.
  void Search(TEBayFrame* tab, const QString& words,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    tab->STDQueryEdit->setEditText(words);
    tab->SearchButtonClick(modifiers);
  }

  TempProgramFolder Folder;
  std::unique_ptr<SandboxProcess> Sandbox;
  std::unique_ptr<TQuarnMainForm> Form;
};

// The same over the shipped category trees: the program and quarn-sandbox
// both read the build's SiteData/Categories.xml.
class ShippedCategoriesFixture : public SearchTabFixture {
 protected:
  static QString Shipped() { return QStringLiteral(QUARN_BUILD_DIR "/SiteData/Categories.xml"); }
  void PrepareFolder() override {
    ASSERT_TRUE(QFile::copy(Shipped(), Folder.File(QStringLiteral("SiteData/Categories.xml"))));
  }
  void Start() {
    // GTEST_SKIP returns from Start only, so the calling test body carries on after Start returns.
    if (!QFile::exists(Shipped()))
      GTEST_SKIP() << "the build has not made " << qPrintable(Shipped());
    StartProgram({"--port", "0", "--seed", "1", "--clock-speed", "0", "--categories",
                  Shipped().toStdString()});
  }
};
