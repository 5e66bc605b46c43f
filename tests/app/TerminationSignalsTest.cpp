// The signals that ask the program to end reach the event loop once, however
// many arrive, and the previous handlers come back afterwards.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtTest/QTest>
#include <csignal>

#include "core/app/TerminationSignals.h"

namespace {

void (*CurrentHandler(int number))(int) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler;
}

TEST(TerminationSignals, EachSignalEndsOnceAndTheHandlersAreRestored) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    // What was there before: the test runner's default, here replaced by "ignore".
    std::signal(number, SIG_IGN);
    {
      TTerminationSignals watcher;
      ASSERT_TRUE(watcher.Installed());
      QSignalSpy requested(&watcher, &TTerminationSignals::Requested);
      ASSERT_EQ(std::raise(number), 0);
      ASSERT_TRUE(requested.wait(5000));
      EXPECT_EQ(requested.takeFirst().at(0).toInt(), number);
      // More signals while the program closes down change nothing.
      std::raise(SIGTERM);
      std::raise(number);
      QTest::qWait(100);
      EXPECT_EQ(requested.count(), 0);
      EXPECT_EQ(watcher.Received(), number);
      // Only one watcher at a time.
      TTerminationSignals second;
      EXPECT_FALSE(second.Installed());
    }
    EXPECT_EQ(CurrentHandler(number), SIG_IGN);
    std::signal(number, SIG_DFL);
  }
}

}  // namespace
