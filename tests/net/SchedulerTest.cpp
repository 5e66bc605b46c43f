// The scheduler's rules: limits, priorities, slots, owners, cancellation.
// Every transfer goes to a local server whose "/hold" answers wait until the
// test lets them go; the tick is driven by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/net/HTTPThread.h"
#include "core/net/HTTPThreadManager.h"
#include "net/LocalHttpServer.h"

namespace {

bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
  return QTest::qWaitFor(condition, ms);
}

bool OnGuiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server.Server.Get("/now", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("now", "text/plain");
    });
    Server.Start();
  }
  void TearDown() override { Server.ReleaseAll(); }

  QString Hold(const QString& id) { return Server.Url("/hold?id=" + id.toStdString()); }
  void EnqueueHold(const QString& id, quint8 priority = 1,
                   THTTPThreadManager::TOwner owner = nullptr,
                   THTTPThreadManager::TDoneHandler onDone = {}) {
    THTTPThreadData request;
    request.URL = Hold(id);
    request.OnDone = std::move(onDone);
    request.Tag = id;
    request.KeepBinary = true;
    request.Priority = priority;
    request.Owner = owner;
    Manager.Enqueue(std::move(request));
  }
  // Lets every transfer end and ticks until the queue is empty.
  void Drain() {
    Server.ReleaseAll();
    ASSERT_TRUE(WaitFor([&] {
      Manager.Tick();
      return Manager.Queued() == 0;
    }));
  }

  TLocalHttpServer Server;
  THTTPThreadManager Manager{0};  // no timer: the test ticks
};

// 30 requests of priority 1 at once, at 20 new connections in 5 seconds. The
// local server ends every connection after its answer, so each transfer needs
// a new one: the running limit and the new-connection window both hold, a
// finished transfer hands its place to a waiting one at once (when the window
// has room), and the rest start when the window has room again, with no tick.
struct LimitCase {
  const char* Name;
  int MaxConcurrent;
  int StartAtOnce;
  int Release;
  int StartedOnRelease;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.Name;
}

class SchedulerLimitTest : public SchedulerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SchedulerLimitTest, StartsWithinBothLimitsAndAtOnceWhenAPlaceFrees) {
  const LimitCase& c = GetParam();
  Manager.SetMaxConcurentConnections(c.MaxConcurrent);
  for (int i = 0; i < 30; ++i)
    EnqueueHold(QString::number(i));

  EXPECT_EQ(Manager.Running(), c.StartAtOnce);
  EXPECT_EQ(Manager.Waiting(), 30 - c.StartAtOnce);
  EXPECT_EQ(Manager.StartedThisTick(), c.StartAtOnce);
  ASSERT_TRUE(Server.WaitForArrivals(c.StartAtOnce));

  Server.Release(c.Release);
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 30 - c.Release; }));
  ASSERT_TRUE(WaitFor([&] { return Server.Arrivals() == c.StartAtOnce + c.StartedOnRelease; }));
  QTest::qWait(200);  // time enough for a wrongly started transfer to arrive
  EXPECT_EQ(Server.Arrivals(), c.StartAtOnce + c.StartedOnRelease);
  EXPECT_EQ(Manager.Running(), c.StartAtOnce - c.Release + c.StartedOnRelease);
  EXPECT_EQ(Manager.ConnectionsInWindow(), 20);

  // The window frees its places after 5 seconds: the rest start without a tick.
  Server.ReleaseAll();
  EXPECT_TRUE(WaitFor([&] { return Manager.Queued() == 0; }, 15000));
  EXPECT_EQ(Server.Arrivals(), 30);
  EXPECT_EQ(Manager.Started(), 30);
  EXPECT_EQ(Manager.ConnectionsOpened(), 30);
  EXPECT_EQ(Manager.Failed(), 0);
  EXPECT_EQ(Manager.QueueSlotCount(), 1);
  EXPECT_EQ(Manager.RunningSlotCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, SchedulerLimitTest,
                         ::testing::Values(LimitCase{"RunningLimit", 15, 15, 5, 5},
                                           LimitCase{"WindowFullAfterAFewPlaces", 15, 15, 10, 5},
                                           LimitCase{"WindowLimit", 30, 20, 5, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Runs one request at a time, ticking after each, and returns the server's arrival order.
std::vector<std::string> StartOneByOne(TLocalHttpServer& server, THTTPThreadManager& manager,
                                       int count) {
  server.ReleaseAll();
  manager.SetMaxConcurentConnections(1);
  manager.SetMaxNewConnections(20);
  for (int done = 0; done < count; ++done) {
    if (!WaitFor([&] { return server.Arrivals() == done + 1; })) break;
    WaitFor([&] { return manager.Running() == 0; });
    manager.Tick();
  }
  return server.Log();
}

TEST_F(SchedulerTest, HighestPriorityStartsFirst) {
  Manager.SetMaxNewConnections(0);
  EnqueueHold("low", 1);
  EnqueueHold("high", 3);
  EnqueueHold("medium", 2);
  EnqueueHold("urgent", 200);  // counts as high
  EXPECT_EQ(Manager.QueueSlotCount(), 4);
  EXPECT_EQ(StartOneByOne(Server, Manager, 4),
            (std::vector<std::string>{"high", "urgent", "medium", "low"}));
  EXPECT_EQ(Manager.Statistics().StartedHigh, 2);
  EXPECT_EQ(Manager.Statistics().StartedMedium, 1);
  EXPECT_EQ(Manager.Statistics().StartedLow, 1);
}

TEST_F(SchedulerTest, LowerSlotWinsAmongEqualPrioritiesAndPriorityZeroNeverStarts) {
  THTTPThreadManager::TStatistics last;
  Manager.SetOnStatistics([&](THTTPThreadManager&, const auto& s) { last = s; });
  Manager.SetMaxNewConnections(0);
  QObject filler;
  for (int i = 0; i < 5; ++i)
    EnqueueHold("filler", 0, &filler);
  Manager.CancelOwner(&filler);  // five empty slots, 0 to 4
  EXPECT_EQ(Manager.QueueSlotCount(), 5);
  EXPECT_EQ(Manager.Queued(), 0);

  EnqueueHold("slot4", 2);  // new entries take the highest empty slot
  EnqueueHold("never-a", 0);
  EnqueueHold("never-b", 0);
  EnqueueHold("slot1", 2);
  EXPECT_EQ(StartOneByOne(Server, Manager, 2), (std::vector<std::string>{"slot1", "slot4"}));

  for (int i = 0; i < 3; ++i)
    Manager.Tick();
  QTest::qWait(100);
  EXPECT_EQ(Server.Arrivals(), 2);
  EXPECT_EQ(Manager.Waiting(), 2);
  EXPECT_EQ(Manager.Running(), 0);
  EXPECT_EQ(last.Waiting, 2);
  EXPECT_EQ(last.Values()[9], 2);
  EXPECT_EQ(last.StartedMedium, 2);
  EXPECT_EQ(last.Started, 2);
}

TEST_F(SchedulerTest, OwnerProgressThenAllDoneOnTheGuiThread) {
  QObject owner;
  std::vector<int> progress;
  int allDone = 0;
  int done = 0;
  bool allOnGuiThread = true;
  Manager.RegisterOwner(
      &owner,
      [&](THTTPThreadManager::TOwner o) {
        allOnGuiThread = allOnGuiThread && OnGuiThread();
        EXPECT_EQ(o, &owner);
        ++allDone;
      },
      [&](THTTPThreadManager&, int percent) {
        allOnGuiThread = allOnGuiThread && OnGuiThread();
        progress.push_back(percent);
      });
  for (int i = 0; i < 4; ++i) {
    EnqueueHold(QString::number(i), 2, &owner, [&](THTTPThread& w) {
      allOnGuiThread = allOnGuiThread && OnGuiThread();
      EXPECT_TRUE(w.Completed()) << w.ErrorText().toStdString();
      ++done;
    });
  }
  EXPECT_EQ(Manager.OwnerPending(&owner), 4);
  EXPECT_EQ(Manager.OwnerTotal(&owner), 4);
  EXPECT_EQ(Manager.CountForOwner(&owner), 4);
  ASSERT_TRUE(Server.WaitForArrivals(4));
  for (int i = 1; i <= 4; ++i) {
    Server.Release(1);
    ASSERT_TRUE(WaitFor([&] { return done == i; }));
  }
  EXPECT_EQ(progress, (std::vector<int>{25, 50, 75}));
  EXPECT_EQ(allDone, 1);
  EXPECT_TRUE(allOnGuiThread);
  EXPECT_EQ(Manager.OwnerPending(&owner), 0);
  EXPECT_EQ(Manager.OwnerTotal(&owner), 0);
  EXPECT_EQ(Manager.CountForOwner(&owner), 0);
  EXPECT_EQ(Manager.Statistics().OwnersNow, 1);

  Manager.UnregisterOwner(&owner);
  Manager.UnregisterOwner(&owner);  // unknown by now: nothing happens
  EXPECT_FALSE(Manager.IsOwnerRegistered(&owner));
  EXPECT_EQ(Manager.Statistics().OwnersNow, 0);
  EXPECT_EQ(Manager.Statistics().OwnersTotal, 1);
}

TEST_F(SchedulerTest, CancelledOwnerHearsNothing) {
  QObject owner;
  int calls = 0;
  Manager.SetMaxConcurentConnections(1);
  Manager.RegisterOwner(
      &owner, [&](auto) { ++calls; }, [&](auto&, int) { ++calls; });
  for (int i = 0; i < 3; ++i)
    EnqueueHold(QString::number(i), 1, &owner, [&](auto&) { ++calls; });
  ASSERT_TRUE(Server.WaitForArrivals(1));
  EXPECT_EQ(Manager.Running(), 1);

  Manager.CancelOwner(&owner);
  // The running one stays until it ends, but no longer counts for the owner.
  EXPECT_EQ(Manager.CountForOwner(&owner), 0);
  EXPECT_EQ(Manager.Queued(), 1);
  EXPECT_EQ(Manager.Waiting(), 0);
  EXPECT_EQ(Manager.OwnerPending(&owner), 0);

  Server.Release(1);
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 0; }));
  Manager.Tick();
  QTest::qWait(100);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Manager.Failed(), 0);
  EXPECT_EQ(Manager.BytesReceived(), 0);
  EXPECT_EQ(Server.Arrivals(), 1);
  EXPECT_EQ(Manager.OwnerPending(&owner), 0);
  EXPECT_EQ(Manager.OwnerTotal(&owner), 0);
}

TEST_F(SchedulerTest, RaisingTheNewConnectionLimitStartsWaitingRequests) {
  Manager.SetMaxConcurentConnections(100);
  for (int i = 0; i < 30; ++i)
    EnqueueHold(QString::number(i));
  EXPECT_EQ(Manager.Running(), 20);

  Manager.SetMaxNewConnections(10);  // lower: nothing happens
  EXPECT_EQ(Manager.Running(), 20);
  Manager.SetMaxNewConnections(25);
  EXPECT_EQ(Manager.Running(), 25);
  Manager.SetMaxNewConnections(30);
  EXPECT_EQ(Manager.Running(), 30);
  EXPECT_EQ(Manager.Waiting(), 0);
  EXPECT_TRUE(Server.WaitForArrivals(30));
  Drain();
}

// An error thrown by a handler is logged; the completion still finishes, so the
// entry does not stay "running" for ever and the owner still hears all-done.
TEST_F(SchedulerTest, ThrowingHandlersDoNotLeaveRequestsRunning) {
  QObject owner;
  int allDone = 0;
  int progress = 0;
  int done = 0;
  Manager.RegisterOwner(
      &owner, [&](auto) { ++allDone; },
      [&](auto&, int) {
        ++progress;
        throw std::runtime_error("progress handler fails");
      });
  for (int i = 0; i < 2; ++i) {
    EnqueueHold(QString::number(i), 1, &owner, [&](auto&) {
      ++done;
      throw std::runtime_error("completion handler fails");
    });
  }
  Server.Release(1);
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 1; }));
  Server.Release(1);
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 0; }));
  EXPECT_EQ(done, 2);
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(allDone, 1);
  EXPECT_EQ(Manager.Running(), 0);
  EXPECT_EQ(Manager.RunningSlotCount(), 1);
  EXPECT_EQ(Manager.OwnerPending(&owner), 0);
}

// A request enqueued before its owner registered was never counted for it and
// must not count down the registration (that would end in a negative pending
// count and a division by a zero total).
TEST_F(SchedulerTest, RequestsFromBeforeRegistrationDoNotCountForTheOwner) {
  QObject owner;
  int allDone = 0;
  std::vector<int> progress;
  EnqueueHold("before", 1, &owner);
  ASSERT_TRUE(Server.WaitForArrivals(1));  // so it is the first to be let go
  Manager.RegisterOwner(
      &owner, [&](auto) { ++allDone; }, [&](auto&, int percent) { progress.push_back(percent); });
  EnqueueHold("after", 1, &owner);
  EXPECT_EQ(Manager.OwnerPending(&owner), 1);
  ASSERT_TRUE(Server.WaitForArrivals(2));

  Server.Release(1);  // "before" arrived first
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 1; }));
  EXPECT_EQ(allDone, 0);
  EXPECT_EQ(Manager.OwnerPending(&owner), 1);

  Server.Release(1);
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 0; }));
  EXPECT_EQ(allDone, 1);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(Manager.OwnerPending(&owner), 0);
  EXPECT_EQ(Manager.OwnerTotal(&owner), 0);
}

TEST_F(SchedulerTest, FailingPreparationDropsTheRequestSilently) {
  QObject owner;
  int calls = 0;
  Manager.RegisterOwner(&owner, [&](auto) { ++calls; }, {});
  THTTPThreadData request;
  request.URL = Hold("x");
  request.OnPrepare = [](THTTPThreadManager&, THTTPThread&) {
    throw std::runtime_error("cannot prepare");
  };
  request.OnDone = [&](auto&) { ++calls; };
  request.Owner = &owner;
  Manager.Enqueue(std::move(request));
  EXPECT_EQ(Manager.Queued(), 0);
  EXPECT_EQ(Manager.Running(), 0);
  EXPECT_EQ(Manager.OwnerPending(&owner), 0);
  EXPECT_EQ(Manager.OwnerTotal(&owner), 0);
  QTest::qWait(100);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Server.Arrivals(), 0);
}

// At the end of the run transfers still waiting on a server are cut short, no
// handler runs and nothing waits for the server.
TEST_F(SchedulerTest, DestroyingTheSchedulerCutsRunningTransfersShort) {
  int calls = 0;
  auto manager = std::make_unique<THTTPThreadManager>(0);
  for (int i = 0; i < 3; ++i) {
    THTTPThreadData request;
    request.URL = Hold("late");
    request.OnDone = [&](auto&) { ++calls; };
    manager->Enqueue(std::move(request));
  }
  ASSERT_TRUE(Server.WaitForArrivals(3));
  QElapsedTimer timer;
  timer.start();
  manager.reset();
  EXPECT_LT(timer.elapsed(), 3000);
  QTest::qWait(50);
  EXPECT_EQ(calls, 0);
}

// An owner that goes away takes its requests along: with 30 of them running and
// 100 waiting, none of its handlers runs afterwards, and every request record
// (with whatever its handlers hold) is freed once the transfers have ended.
TEST_F(SchedulerTest, ADestroyedOwnerTakesItsRequestsAlong) {
  Manager.SetMaxConcurentConnections(30);
  Manager.SetMaxNewConnections(1000);
  auto owner = std::make_unique<QObject>();
  auto token = std::make_shared<int>(0);
  int calls = 0;
  Manager.RegisterOwner(
      owner.get(), [&, token](auto) { ++calls; }, [&, token](auto&, int) { ++calls; });
  for (int i = 0; i < 130; ++i)
    EnqueueHold(QString::number(i), 2, owner.get(), [&calls, token](auto&) { ++calls; });
  ASSERT_TRUE(Server.WaitForArrivals(30));
  EXPECT_EQ(Manager.Running(), 30);
  EXPECT_EQ(Manager.Waiting(), 100);

  owner.reset();
  EXPECT_EQ(Manager.Waiting(), 0);
  EXPECT_FALSE(Manager.IsOwnerRegistered(nullptr));
  EXPECT_EQ(Manager.Statistics().OwnersNow, 0);
  Server.ReleaseAll();
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 0; }));
  QTest::qWait(100);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Server.Arrivals(), 30);
  EXPECT_EQ(Manager.Running(), 0);
  EXPECT_EQ(token.use_count(), 1);  // no request record is left holding a handler
}

// A new search cancels the old one's pages and asks for its own. The old pages
// may end after the new ones: the owner must still hear that its (new) work is
// all done, or its tab would stay busy for ever.
TEST_F(SchedulerTest, CancelledTransfersEndingLastDoNotSwallowTheAllDone) {
  QObject owner;
  int allDone = 0;
  Manager.RegisterOwner(&owner, [&](auto) { ++allDone; }, {});
  EnqueueHold("old-1", 2, &owner);
  EnqueueHold("old-2", 2, &owner);
  ASSERT_TRUE(Server.WaitForArrivals(2));
  Manager.CancelOwner(&owner);

  THTTPThreadData fresh;
  fresh.URL = Server.Url("/now");
  fresh.Owner = &owner;
  bool freshDone = false;
  fresh.OnDone = [&](THTTPThread& w) { freshDone = w.Completed(); };
  Manager.Enqueue(std::move(fresh));
  ASSERT_TRUE(WaitFor([&] { return allDone == 1; }));
  EXPECT_TRUE(freshDone);
  EXPECT_EQ(Manager.Running(), 2);  // the old ones still run, ignored

  Server.ReleaseAll();
  ASSERT_TRUE(WaitFor([&] { return Manager.Queued() == 0; }));
  QTest::qWait(50);
  EXPECT_EQ(allDone, 1);
}

TEST_F(SchedulerTest, AHandleWithdrawsItsOneRequest) {
  Manager.SetMaxConcurentConnections(1);
  QObject owner;
  std::vector<QString> done;
  auto record = [&](THTTPThread& w) { done.push_back(w.Tag()); };
  EnqueueHold("running", 2, &owner, record);
  THTTPRequestHandle waiting;
  {
    THTTPThreadData request;
    request.URL = Hold("waiting");
    request.Tag = QStringLiteral("waiting");
    request.Owner = &owner;
    request.OnDone = record;
    waiting = Manager.Enqueue(std::move(request));
  }
  EnqueueHold("other", 2, &owner, record);
  ASSERT_TRUE(Server.WaitForArrivals(1));
  EXPECT_TRUE(waiting.IsPending());
  waiting.Cancel();
  EXPECT_FALSE(waiting.IsPending());
  EXPECT_EQ(Manager.CountForOwner(&owner), 2);
  waiting.Cancel();  // twice: nothing more happens
  Drain();
  EXPECT_EQ(done, (std::vector<QString>{"running", "other"}));

  // A handle outliving its scheduler is harmless.
  auto manager = std::make_unique<THTTPThreadManager>(0);
  THTTPThreadData request;
  request.URL = Hold("late");
  request.Priority = 0;  // never starts
  THTTPRequestHandle handle = manager->Enqueue(std::move(request));
  EXPECT_TRUE(handle.IsPending());
  manager.reset();
  EXPECT_FALSE(handle.IsPending());
  handle.Cancel();
}

// Workers take idle connections from one shared cache: one after another,
// twelve requests to the same host travel over a single connection.
TEST(SchedulerConnections, AnIdleConnectionIsTakenAgainByTheNextWorker) {
  httplib::Server server;
  server.set_keep_alive_max_count(100);
  server.set_keep_alive_timeout(1);  // so stopping does not wait long for the idle connection
  server.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  THTTPThreadManager manager(0);
  // One new connection in 5 s: a request enqueued by the completion of the
  // one before must see the connection that is about to be idle, or it would
  // wait for the window.
  manager.SetMaxNewConnections(1);
  std::set<QByteArray> ports;
  int done = 0;
  std::function<void()> next = [&] {
    THTTPThreadData request;
    request.URL = QStringLiteral("http://127.0.0.1:%1/port").arg(port);
    request.KeepBinary = true;
    request.OnDone = [&](THTTPThread& w) {
      if (w.Completed()) ports.insert(w.ResponseStream());
      if (++done < 12) next();
    };
    manager.Enqueue(std::move(request));
  };
  next();
  EXPECT_TRUE(WaitFor([&] { return done == 12; }, 4000));
  server.stop();
  thread.join();
  EXPECT_EQ(ports.size(), 1u);
  EXPECT_EQ(manager.ConnectionsOpened(), 1);
  EXPECT_EQ(manager.ConnectionsInWindow(), 1);
}

// A server whose "/port" answers with the client's port, so a test sees which
// connection a transfer used. The answers wait (up to 10 s) until `gate`
// requests have arrived, so that many transfers run at once on as many connections.
struct TPortServer {
  explicit TPortServer(int gate, int keepAliveSeconds) : Gate(gate) {
    Server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    Server.set_keep_alive_max_count(100);
    Server.set_keep_alive_timeout(keepAliveSeconds);
    Server.Get("/port", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::unique_lock lock(Mutex);
        ++Arrivals;
        Changed.notify_all();
        Changed.wait_for(lock, std::chrono::seconds(10), [&] { return Arrivals >= Gate; });
      }
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    Port = Server.bind_to_any_port("127.0.0.1");
    Thread = std::thread([this] { Server.listen_after_bind(); });
    while (!Server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TPortServer() { Stop(); }
  void Stop() {
    if (!Thread.joinable()) return;
    Server.stop();
    Thread.join();
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/port").arg(Port); }

  httplib::Server Server;
  std::mutex Mutex;
  std::condition_variable Changed;
  int Arrivals = 0;
  const int Gate;
  int Port = 0;
  std::thread Thread;
};

// Runs n requests at once through the manager and collects the ports they came from.
bool RunAtOnce(THTTPThreadManager& manager, const QString& url, int n,
               std::set<std::string>& ports) {
  int done = 0;
  for (int i = 0; i < n; ++i) {
    THTTPThreadData request;
    request.URL = url;
    request.KeepBinary = true;
    request.OnDone = [&](THTTPThread& w) {
      if (w.Completed()) ports.insert(w.ResponseStream().toStdString());
      ++done;
    };
    manager.Enqueue(std::move(request));
  }
  return WaitFor([&] { return done == n; });
}

// Transfers running side by side leave their connections for the next ones,
// not only a transfer running alone: twelve at once, then twelve more, travel
// over the same twelve connections.
TEST(SchedulerConnections, ParallelTransfersKeepTheirConnectionsForTheNextOnes) {
  constexpr int kAtOnce = 12;
  TPortServer server(kAtOnce, 5);
  THTTPThreadManager manager(0);
  manager.SetMaxConcurentConnections(kAtOnce);
  manager.SetMaxNewConnections(1000);
  std::set<std::string> first;
  ASSERT_TRUE(RunAtOnce(manager, server.Url(), kAtOnce, first));
  ASSERT_EQ(first.size(), size_t(kAtOnce));
  std::set<std::string> all = first;
  ASSERT_TRUE(RunAtOnce(manager, server.Url(), kAtOnce, all));
  EXPECT_EQ(all, first);
}

// A transfer that finds an idle connection to its host opens none, so it does
// not count against the new-connection limit and need not wait for the window:
// with the window full after five connections, three more rounds of five start
// at once and travel over the same five connections.
TEST(SchedulerConnections, TransfersOnIdleConnectionsDoNotWaitForTheWindow) {
  constexpr int kAtOnce = 5;
  TPortServer server(kAtOnce, 5);
  THTTPThreadManager manager(0);
  manager.SetMaxConcurentConnections(kAtOnce);
  manager.SetMaxNewConnections(kAtOnce);
  std::set<std::string> first;
  ASSERT_TRUE(RunAtOnce(manager, server.Url(), kAtOnce, first));
  ASSERT_EQ(first.size(), size_t(kAtOnce));
  EXPECT_EQ(manager.ConnectionsInWindow(), kAtOnce);
  std::set<std::string> all = first;
  for (int round = 0; round < 3; ++round) {
    int done = 0;
    for (int i = 0; i < kAtOnce; ++i) {
      THTTPThreadData request;
      request.URL = server.Url();
      request.KeepBinary = true;
      request.OnDone = [&](THTTPThread& w) {
        if (w.Completed()) all.insert(w.ResponseStream().toStdString());
        ++done;
      };
      manager.Enqueue(std::move(request));
    }
    EXPECT_EQ(manager.Running(), kAtOnce) << "round " << round;
    ASSERT_TRUE(WaitFor([&] { return done == kAtOnce; }));
  }
  EXPECT_EQ(all, first);
  EXPECT_EQ(manager.ConnectionsOpened(), kAtOnce);
  EXPECT_EQ(manager.Started(), 4 * kAtOnce);
}

// A connection idle for longer than the scheduler trusts it counts as gone:
// the next transfer reserves a place in the window, finds the connection after
// all and gives the place back.
TEST(SchedulerConnections, AnUnusedReservedPlaceIsGivenBack) {
  TPortServer server(1, 5);
  THTTPThreadManager manager(0);
  manager.SetMaxNewConnections(5);
  std::set<std::string> ports;
  ASSERT_TRUE(RunAtOnce(manager, server.Url(), 1, ports));
  EXPECT_EQ(manager.ConnectionsInWindow(), 1);
  QTest::qWait(THTTPThreadManager::kIdleTrustMs + 200);
  ASSERT_TRUE(RunAtOnce(manager, server.Url(), 1, ports));
  EXPECT_EQ(ports.size(), 1u);  // the same connection
  EXPECT_EQ(manager.ConnectionsOpened(), 1);
  EXPECT_EQ(manager.ConnectionsInWindow(), 1);
}

// The connections close with the scheduler: the server is not left waiting on
// idle connections nobody can use any more (stopping it would wait for them).
TEST(SchedulerConnections, ConnectionsCloseWithTheScheduler) {
  TPortServer server(3, 20);
  auto manager = std::make_unique<THTTPThreadManager>(0);
  std::set<std::string> ports;
  ASSERT_TRUE(RunAtOnce(*manager, server.Url(), 3, ports));
  EXPECT_EQ(ports.size(), 3u);
  manager.reset();
  QElapsedTimer timer;
  timer.start();
  server.Stop();
  EXPECT_LT(timer.elapsed(), 5000);
}

}  // namespace
