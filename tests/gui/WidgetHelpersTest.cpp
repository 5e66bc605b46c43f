/*
 * Checks small window helpers on their own, without starting the program. The checks cover how
 * '#'-keyed captions are swapped for entries in the language table, how '@' in hint text becomes a
 * line break, how combo histories take new entries, how pointer hit-testing treats the edges, and
 * how the single-instance guard works. In the last check, the test binary starts itself again in a
 * child process, filtered to one test that takes the guard and prints "holding". The parent then
 * kills that child with SIGKILL and checks that the lock it left behind does not stop the next
 * start.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/app/LanguageTable.h"
#include "gui/app/SingleInstanceGuard.h"
#include "gui/common/HintFilter.h"
#include "gui/common/QuarnLibGui.h"
#include "gui/common/TranslateComponents.h"

namespace {

TEST(TranslateComponents, ReplacesHashCaptionsOfKnownKeysOnly) {
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("Lang.ini")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The hint entry keeps its '@' after translation; turning '@' into line breaks is HintText's
  // job, not TranslateComponents'.
  f.write("[English]\nCLOSE=Close\nHINT=Line one@line two\nCOL=Title\nMENU=Tools\nENTRY=First\n");
  f.close();
  LanguageTable().LoadFile(f.fileName(), QStringLiteral("English"));

  QWidget window;
  // The widgets sit inside a child panel, and the menu is another child of the window; they are
  // reached only through the window passed to TranslateComponents.
  auto* panel = new QWidget(&window);  // nested: still translated
  auto* layout = new QVBoxLayout(panel);
  auto* known = new QPushButton(QStringLiteral("#CLOSE"));
  known->setToolTip(QStringLiteral("#HINT"));
  auto* unknown = new QLabel(QStringLiteral("#NOPE"));
  // Text without a leading '#' stays as it is, even when it matches a key.
  auto* plain = new QLabel(QStringLiteral("CLOSE"));
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("#ENTRY"), QStringLiteral("as is")});
  auto* tree = new QTreeView;
  auto* model = new QStandardItemModel(0, 1, tree);
  model->setHeaderData(0, Qt::Horizontal, QStringLiteral("#COL"));
  tree->setModel(model);
  for (QWidget* w :
       {static_cast<QWidget*>(known), static_cast<QWidget*>(unknown), static_cast<QWidget*>(plain),
        static_cast<QWidget*>(combo), static_cast<QWidget*>(tree)})
    layout->addWidget(w);
  auto* menu = new QMenu(&window);
  QAction* action = menu->addAction(QStringLiteral("#MENU"));

  TranslateComponents(&window);
  EXPECT_EQ(known->text(), QStringLiteral("Close"));
  EXPECT_EQ(known->toolTip(), QStringLiteral("Line one@line two"));
  EXPECT_EQ(unknown->text(), QStringLiteral("#NOPE"));
  EXPECT_EQ(plain->text(), QStringLiteral("CLOSE"));
  EXPECT_EQ(combo->itemText(0), QStringLiteral("First"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("as is"));
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Title"));
  EXPECT_EQ(action->text(), QStringLiteral("Tools"));
  // The language table is global, so it is cleared before the next test runs.
  LanguageTable().Clear();
}

TEST(WidgetHelpers, HintsSpanLinesAtEachAt) {
  // Every '@' becomes a line break, including a trailing one.
  EXPECT_EQ(THintFilter::HintText(QStringLiteral("Erste Zeile@zweite@")),
            QStringLiteral("Erste Zeile\nzweite\n"));
}

// Text is trimmed before it is added. Entries are skipped only when they match an existing entry
// exactly, case included; blank text adds nothing. With no text given, the edit text is added.
TEST(WidgetHelpers, ComboHistoryAddsTrimmedNewEntriesExactly) {
  QComboBox box;
  box.setEditable(true);
  QuarnLibGui::AddToComboHistory(&box, QStringLiteral("  nikon d70 "));
  QuarnLibGui::AddToComboHistory(&box, QStringLiteral("nikon d70"));
  QuarnLibGui::AddToComboHistory(&box, QStringLiteral("Nikon D70"));  // differs in case: new
  QuarnLibGui::AddToComboHistory(&box, QStringLiteral("   "));
  box.setEditText(QStringLiteral("from the box"));
  QuarnLibGui::AddToComboHistory(&box);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemText(0), QStringLiteral("nikon d70"));
  EXPECT_EQ(box.itemText(1), QStringLiteral("Nikon D70"));
  EXPECT_EQ(box.itemText(2), QStringLiteral("from the box"));
}

TEST(WidgetHelpers, MouseOverControlIncludesTheEdges) {
  QWidget w;
  w.setGeometry(100, 100, 50, 40);
  w.show();
  // For a 50 by 40 widget, local point (50, 40) lies just past the last pixel on both axes, yet it
  // still counts as over the widget; (51, 20) does not.
  QCursor::setPos(w.mapToGlobal(QPoint(50, 40)));  // exactly on the right and bottom edge
  // Some platforms ignore requests to move the pointer, so the test skips there instead of
  // failing.
  if (QCursor::pos() != w.mapToGlobal(QPoint(50, 40)))
    GTEST_SKIP() << "this platform cannot place the pointer";
  EXPECT_TRUE(QuarnLibGui::MouseOverControl(&w));
  QCursor::setPos(w.mapToGlobal(QPoint(51, 20)));
  EXPECT_FALSE(QuarnLibGui::MouseOverControl(&w));
}

TEST(SingleInstanceGuard, SecondInstanceIsTurnedAwayAndTheFirstIsRaised) {
  QTemporaryDir dir, runtime;
  // Both guards share the program folder and the runtime folder, so the second one finds the first
  // one's lock.
  TSingleInstanceGuard first(dir.path(), nullptr, runtime.path());
  ASSERT_TRUE(first.Acquire());
  int raised = 0;
  QObject::connect(&first, &TSingleInstanceGuard::RaiseRequested, [&] { ++raised; });
  TSingleInstanceGuard second(dir.path(), nullptr, runtime.path());
  EXPECT_FALSE(second.Acquire());
  // The raise request comes through the event loop, so events are processed for up to 50 rounds of
  // 20 ms each.
  for (int i = 0; i < 50 && raised == 0; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(raised, 1);
  QTemporaryDir other;  // another installation runs on its own
  // The same runtime folder but a different program folder gives a separate guard, which can be
  // acquired.
  TSingleInstanceGuard elsewhere(other.path(), nullptr, runtime.path());
  EXPECT_TRUE(elsewhere.Acquire());
  EXPECT_TRUE(first.LockPath().contains(QString::number(::getuid()))) << "the guard is the user's";
}

// Not a test of its own: the instance that the next test kills. It runs only
// when that test starts it, with the folders in the environment.
TEST(SingleInstanceGuard, HeldUntilKilled) {
  // Without the folders in the environment, this test only skips, as in ordinary runs.
  const QString program = qEnvironmentVariable("QUARN_GUARD_PROGRAM");
  if (program.isEmpty()) GTEST_SKIP() << "started by the stale-guard test only";
  TSingleInstanceGuard guard(program, nullptr, qEnvironmentVariable("QUARN_GUARD_RUNTIME"));
  ASSERT_TRUE(guard.Acquire());
  // "holding" is printed only after Acquire succeeds and is flushed right away, so the parent
  // reads it through the pipe without delay.
  std::puts("holding");
  std::fflush(stdout);
  // The child only sleeps to keep the guard; the parent kills it long before the 60 seconds are
  // over.
  QThread::sleep(60);
}

TEST(SingleInstanceGuard, AGuardLeftByAKilledInstanceDoesNotBlockTheNextStart) {
  QTemporaryDir dir, runtime;
  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUARN_GUARD_PROGRAM"), dir.path());
  env.insert(QStringLiteral("QUARN_GUARD_RUNTIME"), runtime.path());
  holder.setProcessEnvironment(env);
  // The test binary starts itself again, filtered so the child runs only the guard-holding test.
  holder.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=SingleInstanceGuard.HeldUntilKilled")});
  ASSERT_TRUE(holder.waitForStarted());
  QByteArray output;
  // Output is read until "holding" appears or 10 seconds pass with no new data.
  while (!output.contains("holding") && holder.waitForReadyRead(10000))
    output += holder.readAllStandardOutput();
  ASSERT_TRUE(output.contains("holding")) << output.constData();
  EXPECT_FALSE(TSingleInstanceGuard(dir.path(), nullptr, runtime.path()).Acquire())
      << "the other instance runs";
  // Killed: its lock and its socket stay behind.
  ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
  ASSERT_TRUE(holder.waitForFinished());
  TSingleInstanceGuard next(dir.path(), nullptr, runtime.path());
  // SIGKILL gives the holder no chance to clean up, so its lock file is still there when the next
  // guard starts.
  ASSERT_TRUE(QFile::exists(next.LockPath()));
  EXPECT_TRUE(next.Acquire()) << "a stale guard blocked the start";
  // Once acquired, the new guard blocks a further instance just as the first one did.
  EXPECT_FALSE(TSingleInstanceGuard(dir.path(), nullptr, runtime.path()).Acquire())
      << "and it guards again";
}

}  // namespace
