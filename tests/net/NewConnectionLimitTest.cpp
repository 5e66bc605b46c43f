// The new-connection limit as a server sees it: quarn-sandbox counts the
// connections it accepts, and no stretch of 5 seconds may hold more than the
// limit, however the transfers fall on the scheduler's tick.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "sandbox/SandboxProcess.h"

namespace {

std::vector<long long> AcceptTimes(const SandboxProcess& sandbox, long long* accepted) {
  const auto res = sandbox.Client().Get("/sandbox/state");
  std::vector<long long> times;
  if (!res) return times;
  std::smatch m;
  if (std::regex_search(res->body, m, std::regex(R"("connectionsAccepted":(\d+))")))
    *accepted = std::stoll(m[1]);
  if (std::regex_search(res->body, m, std::regex(R"("connectionAcceptMs":\[([0-9,]*)\])"))) {
    const std::string list = m[1];
    size_t at = 0;
    while (at < list.size()) {
      const size_t comma = std::min(list.find(',', at), list.size());
      times.push_back(std::stoll(list.substr(at, comma - at)));
      at = comma + 1;
    }
  }
  return times;
}

// The most accept times that fall into one stretch of `windowMs`.
int MostInAnyWindow(std::vector<long long> times, long long windowMs) {
  std::sort(times.begin(), times.end());
  int most = 0;
  size_t first = 0;
  for (size_t last = 0; last < times.size(); ++last) {
    while (times[last] - times[first] >= windowMs)
      ++first;
    most = std::max(most, int(last - first + 1));
  }
  return most;
}

// Every answer ends its connection, so no transfer finds an idle one: each of
// the 100 needs a connection of its own, and the limit is all that spaces them.
TEST(NewConnectionLimit, HundredTransfersWithoutIdleConnectionsKeepTheLimitInEveryWindow) {
  constexpr int kLimit = 40;
  constexpr int kRequests = 100;
  std::vector<std::string> args = SandboxProcess::FrozenArgs();
  args.insert(args.end(), {"--faults", "intro.php:close=1"});
  SandboxProcess sandbox(args);
  ASSERT_TRUE(sandbox.Running());
  long long before = 0;
  AcceptTimes(sandbox, &before);

  THTTPThreadManager manager;  // the real tick
  manager.SetMaxConcurentConnections(15);
  manager.SetMaxNewConnections(kLimit);
  int done = 0, completed = 0;
  for (int i = 0; i < kRequests; ++i) {
    THTTPThreadData request;
    request.URL = QString::fromStdString(sandbox.Address()) + QStringLiteral("intro.php");
    request.Priority = 2;
    request.OnDone = [&](THTTPThread& w) {
      ++done;
      completed += w.Completed() ? 1 : 0;
    };
    manager.Enqueue(std::move(request));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return done == kRequests; }, 60000)) << done;
  EXPECT_EQ(completed, kRequests);
  EXPECT_EQ(manager.ConnectionsOpened(), kRequests);

  long long accepted = 0;
  std::vector<long long> times = AcceptTimes(sandbox, &accepted);
  // The test's own two state requests are the only others; the first was
  // counted in `before`.
  EXPECT_EQ(accepted - before, kRequests + 1);
  ASSERT_GE(times.size(), size_t(before + kRequests));
  times = std::vector<long long>(times.begin() + before, times.begin() + before + kRequests);
  EXPECT_LE(MostInAnyWindow(times, 5000), kLimit);
  // The limit spaces them, it does not stall them: the first window is used in full.
  EXPECT_EQ(MostInAnyWindow(times, 2500), kLimit);
}

}  // namespace
