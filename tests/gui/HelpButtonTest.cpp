// The help button opens the manual of the interface's language with the
// desktop's handler; a manual that is missing or cannot be opened is named.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QToolButton>
#include <QUrl>

#include "MiniMakerServer.h"
#include "common/TempProgramFolder.h"
#include "core/app/AppCore.h"
#include "core/app/LanguageTable.h"
#include "gui/app/QuarnMainForm.h"

namespace {

class HelpButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                Folder.File(QStringLiteral("common/Lang.ini")));
    QDir().mkpath(Folder.File(QStringLiteral("help")));
    for (const char* manual : {"Quarn_de.html", "Quarn_en.html"})
      QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/help/") + QLatin1String(manual),
                  Folder.File(QStringLiteral("help/") + QLatin1String(manual)));
  }
  void TearDown() override {
    AppCore() = TAppCore();
    LanguageTable().Clear();
  }
  // A started window in the language, its manual handler and warnings caught.
  std::unique_ptr<TQuarnMainForm> Start(const char* language) {
    AppCore() = TAppCore();
    AppCore().ApiBaseUrl = Maker.BaseUrl();
    Folder.Write(QStringLiteral("settings/prefs.ini"),
                 "[Application]\nLanguage=" + QByteArray(language) + "\n[Connection]\n[Network]\n");
    auto form = std::make_unique<TQuarnMainForm>(
        TQuarnMainForm::Options{Folder.Path(), Folder.TempPath(), {}});
    EXPECT_TRUE(form->RunStartup()) << qPrintable(form->StartupError());
    Opened.clear();
    Warnings.clear();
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
  form = Start("Deutsch");
  form->HelpButton->click();
  ASSERT_EQ(Opened.size(), 1);
  ASSERT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(Warnings[0].contains(QStringLiteral("konnte nicht geöffnet werden")))
      << qPrintable(Warnings[0]);
}

}  // namespace
