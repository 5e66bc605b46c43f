// The options tree of the keyword search page as the user works it: clicks on
// names and values, the inline editors, Enter, Escape and the arrow keys.
#include "gui/search/SearchOptionsView.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/app/LanguageTable.h"
#include "core/shopping/AdvancedSearchRequest.h"
#include "core/shopping/CountryList.h"

namespace {

using O = TSearchOptionsModel::TOption;

const QByteArray kCountries =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Countries>\n"
    "<Country><Name xml:lang=\"en\">Germany</Name><Code "
    "Type=\"ISO3166Alpha2\">DE</Code></Country>\n"
    "<Country><Name xml:lang=\"en\">Austria</Name><Code "
    "Type=\"ISO3166Alpha2\">AT</Code></Country>\n"
    "<Country><Name xml:lang=\"en\">Switzerland</Name><Code Type=\"ISO3166Alpha2\">CH</Code>"
    "</Country>\n"
    "</Countries>\n";

class SearchOptionsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageTable().LoadFile(QStringLiteral(QUARN_SOURCE_DIR "/data/common/Lang.ini"),
                             QStringLiteral("English"));
    Write(QStringLiteral("CountryList.xml"), kCountries);
    InitCountryList(Dir.filePath(QStringLiteral("CountryList.xml")), QStringLiteral("en"));
    Write(QStringLiteral("ZIPs.txt"), "10115\r\n80331\r\n");
    View = std::make_unique<TSearchOptionsView>(Dir.path());
    Model = View->Model();
    Model->SetCurrencySymbol(QStringLiteral("\u20AC"));
    View->resize(360, 420);
    View->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
  }
  void TearDown() override {
    View.reset();
    InitCountryList(Dir.filePath(QStringLiteral("none.xml")), QStringLiteral("en"));
    LanguageTable().Clear();
  }

  void Write(const QString& name, const QByteArray& bytes) {
    QFile file(Dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QByteArray Read(const QString& name) {
    QFile file(Dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QModelIndex Index(O option, int column = 0) const {
    return Model->IndexFromNode(Model->Node(option), column);
  }
  // A click on the option's name (column 0) or value (column 1); the queued
  // editor gets its turn afterwards.
  void Click(O option, int column = 0) {
    const QRect rect = View->visualRect(Index(option, column));
    ASSERT_FALSE(rect.isEmpty()) << "option " << int(option) << " not shown";
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, rect.center());
    QCoreApplication::processEvents();
  }
  template <typename T>
  T* Editor() {
    QCoreApplication::processEvents();
    return qobject_cast<T*>(View->Editor());
  }
  // Keys go where the user's would: to the widget with the focus.
  void Key(Qt::Key key) {
    QWidget* target = View->Editor() ? View->Editor() : View.get();
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TSearchOptionsView> View;
  TSearchOptionsModel* Model = nullptr;
};

TEST_F(SearchOptionsViewTest, NamesCheckOpenAndUncheck) {
  EXPECT_EQ(View->objectName(), QStringLiteral("STDOptionsTree"));
  EXPECT_TRUE(View->isHeaderHidden());
  EXPECT_EQ(Model->columnCount(), 2);
  EXPECT_FALSE(View->isExpanded(Index(O::Price)));

  // A group opens with its check box and closes with it.
  Click(O::Price);
  EXPECT_TRUE(Model->IsChecked(O::Price));
  EXPECT_TRUE(View->isExpanded(Index(O::Price)));
  EXPECT_EQ(Editor<QWidget>(), nullptr);  // groups have no editor

  // A check box's name checks it and opens its editor...
  Click(O::PriceMin);
  EXPECT_TRUE(Model->IsChecked(O::PriceMin));
  QSpinBox* spin = Editor<QSpinBox>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 1);
  EXPECT_EQ(spin->minimum(), 1);
  EXPECT_EQ(spin->maximum(), 999999);
  EXPECT_TRUE(spin->isGroupSeparatorShown());
  Key(Qt::Key_Escape);
  EXPECT_EQ(Editor<QWidget>(), nullptr);

  // ...and unchecks it the next time, without an editor, even when the click
  // moves the selection onto it.
  Click(O::PriceMax);
  ASSERT_NE(Editor<QSpinBox>(), nullptr);
  Key(Qt::Key_Escape);
  Click(O::PriceMin);
  EXPECT_FALSE(Model->IsChecked(O::PriceMin));
  EXPECT_EQ(Editor<QWidget>(), nullptr);

  // Radios exclude each other; a checked one goes off on its own name too.
  Click(O::Condition);
  Click(O::ConditionNew);
  Click(O::ConditionUsed);
  EXPECT_FALSE(Model->IsChecked(O::ConditionNew));
  EXPECT_TRUE(Model->IsChecked(O::ConditionUsed));
  Click(O::ConditionUsed);
  EXPECT_FALSE(Model->IsChecked(O::ConditionUsed));
  EXPECT_EQ(Editor<QWidget>(), nullptr);

  Click(O::Price);
  EXPECT_FALSE(Model->IsChecked(O::Price));
  EXPECT_FALSE(View->isExpanded(Index(O::Price)));
  EXPECT_TRUE(View->isExpanded(Index(O::Condition)));

  // Groups follow the check state however it changes.
  Model->Reset();
  EXPECT_FALSE(View->isExpanded(Index(O::Condition)));
}

TEST_F(SearchOptionsViewTest, SpinBoxesCommitWithEnterAndCancelWithEscape) {
  Click(O::Price);
  Click(O::PriceMax, 1);  // the value: the editor, the check state stays
  EXPECT_FALSE(Model->IsChecked(O::PriceMax));
  QSpinBox* spin = Editor<QSpinBox>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 50);
  QTest::keyClicks(spin, QStringLiteral("1250"));
  Key(Qt::Key_Enter);
  EXPECT_EQ(Editor<QWidget>(), nullptr);
  EXPECT_EQ(Model->Value(O::PriceMax), QStringLiteral("1250"));
  EXPECT_EQ(Index(O::PriceMax, 1).data().toString(), QStringLiteral("1250 \u20AC"));

  Click(O::Distance);
  Click(O::Radius, 1);
  spin = Editor<QSpinBox>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->maximum(), 1000);
  QTest::keyClicks(spin, QStringLiteral("75"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(Editor<QWidget>(), nullptr);
  EXPECT_EQ(Model->Value(O::Radius), QStringLiteral("10"));

  // The box keeps to its range: the last digit of 5000 does not get in.
  Click(O::Radius, 1);
  spin = Editor<QSpinBox>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 10);
  QTest::keyClicks(spin, QStringLiteral("5000"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Model->Value(O::Radius), QStringLiteral("500"));
}

TEST_F(SearchOptionsViewTest, ArrowKeysInAnEditorMoveToTheNextNode) {
  Click(O::Price);
  Click(O::PriceMin);
  QSpinBox* spin = Editor<QSpinBox>();
  ASSERT_NE(spin, nullptr);
  QTest::keyClicks(spin, QStringLiteral("30"));
  Key(Qt::Key_Down);  // commits, then the maximum's editor
  EXPECT_EQ(Model->Value(O::PriceMin), QStringLiteral("30"));
  spin = Editor<QSpinBox>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 50);
  EXPECT_EQ(View->currentIndex().siblingAtColumn(0), Index(O::PriceMax));
  Key(Qt::Key_Up);
  EXPECT_EQ(View->currentIndex().siblingAtColumn(0), Index(O::PriceMin));
  ASSERT_NE(Editor<QSpinBox>(), nullptr);
  EXPECT_EQ(Editor<QSpinBox>()->value(), 30);
  Key(Qt::Key_Up);  // onto the group: no editor
  EXPECT_EQ(Editor<QWidget>(), nullptr);

  // Enter outside an editor is the tab's: it starts the search.
  QSignalSpy enter(View.get(), &TSearchOptionsView::EnterPressed);
  Key(Qt::Key_Return);
  EXPECT_EQ(enter.count(), 1);
  Click(O::PriceMin, 1);
  ASSERT_NE(Editor<QSpinBox>(), nullptr);
  Key(Qt::Key_Return);  // ends the edit only
  EXPECT_EQ(enter.count(), 1);
}

TEST_F(SearchOptionsViewTest, PostalCodeBoxOffersTheHistoryAndRecordsNewCodes) {
  EXPECT_EQ(Model->Value(O::PostalCode), QStringLiteral("10115"));
  Click(O::Distance);
  Click(O::PostalCode, 1);
  QComboBox* box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isEditable());
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(1), QStringLiteral("80331"));
  EXPECT_EQ(box->currentText(), QStringLiteral("10115"));

  // Characters the model would refuse never get in, nor an eleventh one.
  box->lineEdit()->clear();
  QTest::keyClicks(box->lineEdit(), QStringLiteral("20#0$95"));
  EXPECT_EQ(box->currentText(), QStringLiteral("20095"));
  QTest::keyClicks(box->lineEdit(), QStringLiteral(" AB-CDEFG"));
  EXPECT_EQ(box->currentText(), QStringLiteral("20095 AB-C"));
  box->lineEdit()->setText(QStringLiteral("20095"));

  Key(Qt::Key_Down);  // the list is closed: on to the radius
  EXPECT_EQ(Model->Value(O::PostalCode), QStringLiteral("20095"));
  EXPECT_EQ(Read(QStringLiteral("ZIPs.txt")), "20095\r\n10115\r\n80331\r\n");
  ASSERT_NE(Editor<QSpinBox>(), nullptr);
  Key(Qt::Key_Escape);

  // The same code again changes nothing; an older one moves up.
  Click(O::PostalCode, 1);
  box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->itemText(0), QStringLiteral("20095"));
  box->setCurrentIndex(2);
  Key(Qt::Key_Enter);
  EXPECT_EQ(Model->Value(O::PostalCode), QStringLiteral("80331"));
  EXPECT_EQ(
      View->PostalCodes().Codes(),
      (QStringList{QStringLiteral("80331"), QStringLiteral("20095"), QStringLiteral("10115")}));
  EXPECT_EQ(Read(QStringLiteral("ZIPs.txt")), "80331\r\n20095\r\n10115\r\n");

  // Escape leaves value and history alone.
  Click(O::PostalCode, 1);
  box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  box->lineEdit()->setText(QStringLiteral("99999"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(Model->Value(O::PostalCode), QStringLiteral("80331"));
  EXPECT_EQ(View->PostalCodes().Codes().size(), 3);
}

TEST_F(SearchOptionsViewTest, CountryBoxListsTheCountriesAndOpensItself) {
  Click(O::World);
  Click(O::AvailableTo);
  EXPECT_TRUE(Index(O::Country).data(TSearchOptionsModel::PlaceholderRole).toBool());

  // Selecting the node is enough to open it.
  View->setCurrentIndex(Index(O::Country));
  QComboBox* box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), QStringLiteral("Germany"));
  EXPECT_EQ(box->itemText(1), QStringLiteral("Austria"));
  EXPECT_EQ(box->itemText(2), QStringLiteral("Switzerland"));
  EXPECT_EQ(box->currentIndex(), -1);  // none chosen yet
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));

  box->hidePopup();
  box->setCurrentIndex(2);
  Key(Qt::Key_Return);
  EXPECT_EQ(Editor<QWidget>(), nullptr);
  EXPECT_EQ(Model->CountryCode(), "CH");
  EXPECT_EQ(Index(O::Country).data().toString(), QStringLiteral("Switzerland"));
  EXPECT_FALSE(Index(O::Country).data(TSearchOptionsModel::PlaceholderRole).toBool());
  TAdvancedSearchRequest request;
  Model->ApplyTo(request);
  EXPECT_EQ(request.ItemsAvailableTo, "CH");

  // A pick from the open list ends the edit at once.
  Click(O::Country, 1);
  box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText(), QStringLiteral("Switzerland"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
  QTest::keyClick(box->view(), Qt::Key_Up);
  QTest::keyClick(box->view(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return View->Editor() == nullptr; }));
  EXPECT_EQ(Model->CountryCode(), "AT");
  EXPECT_EQ(Model->CountryName(), QStringLiteral("Austria"));

  // Nothing chosen: no country.
  Click(O::Country);
  box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  box->hidePopup();
  box->setCurrentIndex(-1);
  Key(Qt::Key_Enter);
  EXPECT_TRUE(Model->CountryCode().isEmpty());
  EXPECT_TRUE(Index(O::Country).data(TSearchOptionsModel::PlaceholderRole).toBool());
}

TEST_F(SearchOptionsViewTest, Screenshot) {
  TAdvancedSearchRequest request;
  request.PriceMin = 20 * 10000;
  request.PriceMax = 150 * 10000;
  request.Condition = TItemCondition::Used;
  request.PostalCode = "10115";
  request.MaxDistance = 50;
  request.ItemsLocatedIn = "AT";
  Model->LoadFrom(request);
  View->resize(340, 440);
  Click(O::PostalCode, 1);
  QComboBox* box = Editor<QComboBox>();
  ASSERT_NE(box, nullptr);
  QTest::qWait(50);
  const QString dir = QStringLiteral(QUARN_BUILD_DIR "/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(View->grab().save(dir + QStringLiteral("/options-tree.png")));
}

}  // namespace
