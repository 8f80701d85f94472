// POSTs whose pre-update hook waits (a vehicle that answers late), over real HTTP on loopback:
// the writes that queue for one element are bounded and never lock other clients out, a write
// whose client has gone never runs whatever the client sent after it, a client that half-closes
// learns whether its write was made, and the connections fit the open-file limit. Hooks wait on
// a gate the test opens; no case waits for a timeout constant.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/capture_sink.h"
#include "ara/log/logging.h"
#include "rubo/detail/config.h"
#include "rubo/detail/logger.h"
#include "rubo/server.h"
#include "tests/platform/rubo/raw_client.h"
#include "tests/platform/rubo/served_tree.h"
#include "tests/platform/rubo/swarm.h"

namespace {

using rubo::testing::ConfigOf;
using rubo::testing::FreshlyServed;
using rubo::testing::kServerAddress;
using rubo::testing::kWait;
using rubo::testing::RawClient;
using rubo::testing::ServedTree;
using rubo::testing::Swarm;
using rubo::testing::SwarmSources;
using rubo::testing::WaitUntil;
using namespace std::chrono_literals;

// A drop line of that peer, with or without the number of such lines left out before it.
bool IsDrop(const ara::log::Record& record, const std::string& peer) {
  const std::string tail = " from " + peer + ": the client closed the connection before it ran";
  return record.contextId == "RUBO" && record.level == ara::log::LogLevel::kInfo &&
         record.text.starts_with("[Rubo] Dropped a POST to ") &&
         (record.text.ends_with(tail) || record.text.find(tail + " (") != std::string::npos);
}

// Drop lines of that peer.
std::size_t Drops(const ara::log::ScopedCapture& capture, const std::string& peer) {
  return capture->Count([&](const ara::log::Record& r) { return IsDrop(r, peer); });
}

// The most drop lines a flood may give in that time: a burst, then one a second.
std::size_t MostLinesIn(std::chrono::steady_clock::duration elapsed) {
  return rubo::detail::RequestLog::kBurst +
         static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) + 1;
}

// Waits (bounded) until the capture holds `count` drops of that peer.
bool WaitForDrops(const ara::log::ScopedCapture& capture, const std::string& peer, std::size_t count) {
  return WaitUntil([&] { return Drops(capture, peer) >= count; }, kWait);
}

// The index of the first of the clients that hears from the server (within the bounded wait),
// or -1.
int FirstAnswered(const std::vector<std::unique_ptr<RawClient>>& clients) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (!clients[i]->QuietFor(1ms)) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

// ---- queued writes

// Behind a write that runs, a bounded number wait; the next is answered 503 at once, as when all
// slots are busy, and its hook never runs.
TEST(QueuedWriteTest, BeyondTheBoundA503AndNoHook) {
  ServedTree tree(ConfigOf({{"maxQueuedUpdates", 2}, {"retryAfterSeconds", 3}}));
  tree.gate.Close();
  auto running = tree.Connect();
  ASSERT_TRUE(running.Send(tree.Post(R"({"mode":"first"})")));
  ASSERT_TRUE(tree.gate.WaitEntered(1));
  std::vector<std::unique_ptr<RawClient>> more;
  for (int i = 0; i < 3; ++i) {
    more.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port()));
    ASSERT_TRUE(more.back()->Send(tree.Post(R"({"mode":"more"})")));
  }
  // Whichever of the three came last finds two waiting: it is answered while the hook still waits.
  const int refused = FirstAnswered(more);
  ASSERT_GE(refused, 0);
  const auto busy = more[static_cast<std::size_t>(refused)]->Read();
  EXPECT_EQ(busy.status, 503u);
  EXPECT_EQ(busy.Header("retry-after"), "3");
  EXPECT_EQ(busy.Header("connection"), "close");
  EXPECT_EQ(tree.gate.Entered(), 1);
  tree.gate.Open();
  EXPECT_EQ(running.Read().status, 200u);
  for (std::size_t i = 0; i < more.size(); ++i) {
    if (static_cast<int>(i) != refused) {
      EXPECT_EQ(more[i]->Read().status, 200u);
    }
  }
  EXPECT_EQ(tree.gate.Entered(), 3);
}

// Every slot is held by a write that runs or waits: a fresh connection gets the slot of the
// write queued last, which is answered 503 and never runs.
TEST(QueuedWriteTest, AQueuedWriteGivesItsSlotToAFreshConnection) {
  ServedTree tree(ConfigOf({{"maxConnections", 3}}));
  tree.gate.Close();
  auto running = tree.Connect("127.0.0.51");
  ASSERT_TRUE(running.Send(tree.Post(R"({"mode":"first"})")));
  ASSERT_TRUE(tree.gate.WaitEntered(1));
  RawClient queued[2] = {RawClient(kServerAddress, tree.Port(), "127.0.0.52"),
                         RawClient(kServerAddress, tree.Port(), "127.0.0.52")};
  for (auto& client : queued) {
    ASSERT_TRUE(client.Send(tree.Post(R"({"mode":"queued"})")));
  }
  // A connection is turned away only while the queued requests are still being read: the
  // fresh client tries again, within a bound.
  unsigned status = 0;
  for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
    RawClient fresh(kServerAddress, tree.Port(), "127.0.0.53");
    if (fresh.Send(tree.Get(tree.path))) {
      status = fresh.Read(5s).status;
    }
  }
  EXPECT_EQ(status, 200u);
  tree.gate.Open();
  EXPECT_EQ(running.Read().status, 200u);
  std::vector<unsigned> answers = {queued[0].Read().status, queued[1].Read().status};
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<unsigned>{200, 503}));
  EXPECT_EQ(tree.gate.Entered(), 2);
}

struct FreshCase {
  const char* name;
  std::function<std::string(const ServedTree&)> request;
};

const FreshCase kFresh[] = {
    {"Get", [](const ServedTree& tree) { return tree.Get(tree.path); }},
    {"PostElsewhere", [](const ServedTree& tree) { return tree.Post(R"({"mode":"fresh"})", {}, tree.path2); }},
};

class LockOutTest : public ::testing::TestWithParam<FreshCase> {};

// 8 addresses keep 256 complete POSTs outstanding on one element whose hook waits 100 ms, each
// sent again on a new connection as soon as it is answered: a fresh client from a ninth address,
// one connection per request, is served nearly always.
TEST_P(LockOutTest, FreshClientIsServedWhileWritesQueueOnOneElement) {
  ServedTree tree(ConfigOf({{"maxConnections", 256}, {"maxConnectionsPerPeer", 64}, {"lingerTimeoutMs", 50}}));
  tree.gate.Close();
  tree.gate.HoldFor(100ms);
  Swarm writers(tree.Port(), SwarmSources("127.0.43.", 8), 32, tree.Post(R"({"mode":"flood"})"), Swarm::Mode::kRepeat);
  // The element's queue is full and the writers are being turned away before the fresh client
  // starts.
  ASSERT_TRUE(WaitUntil([&] { return writers.Busy() >= 256; }, kWait));
  constexpr int kRequests = 40;
  const int served = FreshlyServed(kServerAddress, tree.Port(), "127.0.43.30", GetParam().request(tree), kRequests);
  ::testing::Test::RecordProperty("fresh_served", served);
  EXPECT_GE(served, kRequests * 8 / 10);
}

INSTANTIATE_TEST_SUITE_P(Writes, LockOutTest, ::testing::ValuesIn(kFresh),
                         [](const ::testing::TestParamInfo<FreshCase>& info) { return std::string(info.param.name); });

// ---- writes to other elements

struct FairCase {
  const char* name;
  long workers;
  bool quick;  // to the element whose hook only validates, else to one whose hook waits as the busy ones'
};

const FairCase kFair[] = {
    {"SlowElementDefaultWorkers", 8, false},
    {"SlowElementTwoWorkers", 2, false},
    {"ValidatingElementDefaultWorkers", 8, true},
    {"ValidatingElementTwoWorkers", 2, true},
};

class FairnessTest : public ::testing::TestWithParam<FairCase> {};

// 8 addresses keep 12 POSTs outstanding on each of 8 elements whose hooks wait 400 ms (a vehicle
// that answers late), each sent again as soon as it is answered: however few the workers, a
// write to another element waits for about one hook time, not behind the busy elements' queues.
TEST_P(FairnessTest, AWriteToAnotherElementWaitsAboutOneHookTime) {
  constexpr auto kHook = 400ms;
  constexpr int kBusy = 8;
  ServedTree tree(ConfigOf({{"maxWorkerThreads", GetParam().workers}, {"lingerTimeoutMs", 50}}), kBusy);
  tree.gate.Close();
  tree.gate.HoldFor(kHook);
  std::vector<std::unique_ptr<Swarm>> writers;
  for (int i = 0; i < kBusy; ++i) {
    writers.push_back(std::make_unique<Swarm>(tree.Port(),
                                              std::vector<std::string>{"127.0.44." + std::to_string(10 + i)}, 12,
                                              tree.Post(R"({"mode":"busy"})", {}, tree.more[i]), Swarm::Mode::kRepeat));
  }
  // Every busy element's queue is full (each one's writers are being turned away), and every
  // one of them has run a write and is back for its next: none is new any more.
  ASSERT_TRUE(WaitUntil(
      [&] { return std::all_of(writers.begin(), writers.end(), [](const auto& w) { return w->Busy() >= 3; }); },
      kWait));
  ASSERT_TRUE(tree.gate.WaitEntered(2 * kBusy));
  const std::string target = GetParam().quick ? tree.quickPath : tree.path;
  const auto own = GetParam().quick ? 0ms : kHook;  // what its own hook takes
  for (int i = 0; i < 3; ++i) {
    RawClient fresh(kServerAddress, tree.Port(), "127.0.44.30");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(fresh.Send(tree.Post(R"({"mode":"fresh"})", {}, target)));
    const auto response = fresh.Read(kWait);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) - own;
    ::testing::Test::RecordProperty("waited_ms_" + std::to_string(i), static_cast<int>(waited.count()));
    EXPECT_EQ(response.status, 200u);
    EXPECT_LT(waited, 2 * kHook);
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, FairnessTest, ::testing::ValuesIn(kFair),
                         [](const ::testing::TestParamInfo<FairCase>& info) { return std::string(info.param.name); });

// ---- abandoned writes

// Descriptors this process has open: the test's clients and the server's connections.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Waits (bounded) until `count` descriptors are open: no more (at least, with `atLeast`).
bool WaitForOpenDescriptors(std::size_t count, bool atLeast = false) {
  return WaitUntil([&] { return atLeast ? OpenDescriptors() >= count : OpenDescriptors() <= count; }, kWait);
}

struct AbandonCase {
  const char* name;
  std::function<std::string(const ServedTree&)> after;  // what the client sends after its POST
  bool reset;                                           // gone with a reset, else an orderly close
};

const AbandonCase kAbandons[] = {
    {"Closed", [](const ServedTree&) { return std::string(); }, false},
    {"Reset", [](const ServedTree&) { return std::string(); }, true},
    {"CrlfThenClosed", [](const ServedTree&) { return std::string("\r\n"); }, false},
    {"PipelinedGetThenClosed", [](const ServedTree& tree) { return tree.Get("/"); }, false},
    {"PipelinedPostThenReset", [](const ServedTree& tree) { return tree.Post(R"({"mode":"pipelined"})"); }, true},
    // Up to what the server holds of a pipelined request's head.
    {"BytesUpToTheBoundThenClosed", [](const ServedTree&) { return std::string(3000, 'x'); }, false},
};

class AbandonTest : public ::testing::TestWithParam<AbandonCase> {};

// 64 clients send a POST while another one runs on the same element, then more bytes, then go:
// none of their writes is made, the drops are logged (at a bounded rate), the server closes
// each, and the next real POST runs right after the first.
TEST_P(AbandonTest, AWaitingWriteWhoseClientWentNeverRuns) {
  ara::log::ScopedCapture capture;
  ServedTree tree(ConfigOf({{"maxWorkerThreads", 2}, {"maxQueuedUpdates", 100}}));
  tree.gate.Close();
  auto first = tree.Connect("127.0.0.31");
  ASSERT_TRUE(first.Send(tree.Post(R"({"mode":"first"})")));
  ASSERT_TRUE(tree.gate.WaitEntered(1));
  const auto descriptors = OpenDescriptors();
  const auto start = std::chrono::steady_clock::now();
  constexpr int kGivenUp = 64;
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kGivenUp; ++i) {
    clients.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.32"));
    ASSERT_TRUE(clients.back()->Send(tree.Post(R"({"mode":"abandoned"})")));
  }
  // Once the server has accepted every one (a client's descriptor and the server's each), what
  // follows comes as a client's later bytes do.
  ASSERT_TRUE(WaitForOpenDescriptors(descriptors + 2 * kGivenUp, true));
  const auto after = GetParam().after(tree);
  for (auto& client : clients) {
    if (!after.empty()) {
      ASSERT_TRUE(client->Send(after));
    }
    if (GetParam().reset) {
      client->ResetNow();
    } else {
      client->CloseNow();
    }
  }
  // The server has seen every one of them go once it holds none of their descriptors.
  ASSERT_TRUE(WaitForOpenDescriptors(descriptors));
  const auto drops = Drops(capture, "127.0.0.32");
  EXPECT_LE(drops, MostLinesIn(std::chrono::steady_clock::now() - start));
  if (!GetParam().reset) {
    // (A reset may come before the server read the POST, which is then never seen.)
    EXPECT_GE(drops, 1u);
  }
  auto last = tree.Connect("127.0.0.33");
  ASSERT_TRUE(last.Send(tree.Post(R"({"mode":"last"})")));
  tree.gate.Open();
  EXPECT_EQ(first.Read().status, 200u);
  EXPECT_EQ(last.Read().status, 200u);
  EXPECT_EQ(tree.gate.Entered(), 2);
  EXPECT_EQ(tree.Mode(), "last");
}

INSTANTIATE_TEST_SUITE_P(Writes, AbandonTest, ::testing::ValuesIn(kAbandons),
                         [](const ::testing::TestParamInfo<AbandonCase>& info) {
                           return std::string(info.param.name);
                         });

// One client that leaves its write gives one line; a flood of them gives a few lines a second,
// and a later line says how many were left out meanwhile.
TEST(DropLineTest, OneLineForOneDropAndAFloodSummarised) {
  ara::log::ScopedCapture capture;
  ServedTree tree(ConfigOf({{"maxQueuedUpdates", 1000}}));
  tree.gate.Close();
  auto first = tree.Connect("127.0.0.91");
  ASSERT_TRUE(first.Send(tree.Post(R"({"mode":"first"})")));
  ASSERT_TRUE(tree.gate.WaitEntered(1));
  const auto descriptors = OpenDescriptors();
  // Connects from the peer, sends a POST that queues, leaves once the server holds the
  // connection (a client that leaves before it is accepted is seen only later), and waits until
  // the server has closed its side, which it does after the drop's line.
  const auto leave = [&](const std::string& peer) {
    RawClient client(kServerAddress, tree.Port(), peer);
    ASSERT_TRUE(client.Send(tree.Post(R"({"mode":"left"})")));
    ASSERT_TRUE(WaitForOpenDescriptors(descriptors + 2, true));
    client.CloseNow();
    ASSERT_TRUE(WaitForOpenDescriptors(descriptors));
  };
  leave("127.0.0.92");
  ASSERT_TRUE(WaitForDrops(capture, "127.0.0.92", 1));
  EXPECT_EQ(Drops(capture, "127.0.0.92"), 1u);
  const auto start = std::chrono::steady_clock::now();
  constexpr int kFlood = 100;
  for (int i = 0; i < kFlood; ++i) {
    leave("127.0.0.93");
  }
  const auto flooded = Drops(capture, "127.0.0.93");
  EXPECT_GE(flooded, 1u);
  EXPECT_LE(flooded, MostLinesIn(std::chrono::steady_clock::now() - start));
  // Once the bound has room again, the next drop's line tells of the ones left out.
  const auto summarised = [&] {
    return capture->Count([](const ara::log::Record& r) {
      return IsDrop(r, "127.0.0.94") && r.text.find(" similar lines left out)") != std::string::npos;
    }) >= 1;
  };
  for (const auto deadline = std::chrono::steady_clock::now() + kWait;
       !summarised() && std::chrono::steady_clock::now() < deadline;) {
    leave("127.0.0.94");
  }
  EXPECT_TRUE(summarised());
  tree.gate.Open();
  EXPECT_EQ(first.Read().status, 200u);
  EXPECT_EQ(tree.gate.Entered(), 1);
}

// ---- half-close

struct HalfCloseCase {
  const char* name;
  bool behindAnother;  // the POST waits behind one that runs on the same element
  int pipelinedGets;   // sent after the POST's write started, before the half-close
  bool answered;
};

// A client that shuts down its sending side can still read: once its write has started, it and
// every request the client sent before the half-close are answered in order; while the write
// has not started (here it waits behind another), the half-close counts as the client's going.
const HalfCloseCase kHalfCloses[] = {
    {"AfterItsWriteStarted", false, 0, true},
    {"WhileItsWriteWaits", true, 0, false},
    {"PipelinedGetBehindItsRunningWrite", false, 1, true},
    {"PipelinedGetsBehindItsRunningWrite", false, 2, true},
};

class HalfCloseTest : public ::testing::TestWithParam<HalfCloseCase> {};

TEST_P(HalfCloseTest, AnsweredOnceItsWriteStarted) {
  ara::log::ScopedCapture capture;
  ServedTree tree(ConfigOf({}));
  tree.gate.Close();
  std::unique_ptr<RawClient> other;
  if (GetParam().behindAnother) {
    other = std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.61");
    ASSERT_TRUE(other->Send(tree.Post(R"({"mode":"other"})")));
    ASSERT_TRUE(tree.gate.WaitEntered(1));
  }
  auto client = tree.Connect("127.0.0.62");
  ASSERT_TRUE(client.Send(tree.Post(R"({"mode":"half"})")));
  if (GetParam().behindAnother) {
    client.ShutdownSend();
    ASSERT_TRUE(WaitForDrops(capture, "127.0.0.62", 1));
  } else {
    ASSERT_TRUE(tree.gate.WaitEntered(1));
    for (int i = 0; i < GetParam().pipelinedGets; ++i) {
      ASSERT_TRUE(client.Send(tree.Get(tree.path)));
    }
    client.ShutdownSend();
  }
  tree.gate.Open();
  const auto response = client.Read();
  if (GetParam().answered) {
    EXPECT_EQ(response.status, 200u);
    for (int i = 0; i < GetParam().pipelinedGets; ++i) {
      const auto got = client.Read();
      EXPECT_EQ(got.status, 200u) << "pipelined GET " << i;
      EXPECT_NE(got.body.find("half"), std::string::npos) << got.body;  // after the write, in order
    }
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_EQ(tree.Mode(), "half");
  } else {
    EXPECT_EQ(response.status, 0u);
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_EQ(other->Read().status, 200u);
    EXPECT_EQ(tree.gate.Entered(), 1);
    EXPECT_EQ(tree.Mode(), "other");
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, HalfCloseTest, ::testing::ValuesIn(kHalfCloses),
                         [](const ::testing::TestParamInfo<HalfCloseCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- the stop

struct StopCase {
  const char* name;
  rubo::testing::Settings settings;
  bool toTheOtherElement;  // the writes that have not started go to the other element
  int waiting;             // writes sent while one runs; the last one finds the bound reached
};

// When the server stops, the writes that have not started are answered 503 with Retry-After at
// once and never run, whether they wait behind the running write of their element or for a
// worker; the write that started runs to its end and is answered, and so is a GET its client
// pipelined behind it. The grace is far longer than the test's wait, so Stop ends because every
// connection has ended, not because the grace ran out.
const StopCase kStops[] = {
    {"QueuedBehindTheRunningWrite", {{"maxQueuedUpdates", 2}}, false, 3},
    {"WaitingForAWorker", {{"maxWorkerThreads", 1}, {"maxQueuedUpdates", 0}}, true, 2},
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, WritesNotStartedRefusedAndTheStartedOneAnswered) {
  auto settings = GetParam().settings;
  settings.insert({{"retryAfterSeconds", 2}, {"stopGraceMs", 600000}});
  ServedTree tree(ConfigOf(settings));
  tree.gate.Close();
  auto running = tree.Connect("127.0.0.81");
  ASSERT_TRUE(running.Send(tree.Post(R"({"mode":"running"})")));
  ASSERT_TRUE(tree.gate.WaitEntered(1));
  ASSERT_TRUE(running.Send(tree.Get(tree.path)));
  std::vector<std::unique_ptr<RawClient>> waiting;
  for (int i = 0; i < GetParam().waiting; ++i) {
    waiting.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.82"));
    ASSERT_TRUE(waiting.back()->Send(
        tree.Post(R"({"mode":"waiting"})", {}, GetParam().toTheOtherElement ? tree.path2 : tree.path)));
  }
  // The one that found the bound reached is answered now: the others wait.
  const int full = FirstAnswered(waiting);
  ASSERT_GE(full, 0);
  EXPECT_EQ(waiting[static_cast<std::size_t>(full)]->Read().status, 503u);
  auto stopped = std::async(std::launch::async, [&tree] { tree.Stop(); });
  // Answered while the running write still holds its worker.
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (static_cast<int>(i) == full) {
      continue;
    }
    const auto refused = waiting[i]->Read();
    EXPECT_EQ(refused.status, 503u) << i;
    EXPECT_EQ(refused.Header("retry-after"), "2");
    EXPECT_EQ(refused.Header("connection"), "close");
  }
  EXPECT_EQ(tree.gate.Entered(), 1);
  tree.gate.Open();
  const auto written = running.Read();
  EXPECT_EQ(written.status, 200u);
  const auto read = running.Read();
  EXPECT_EQ(read.status, 200u);
  EXPECT_NE(read.body.find("running"), std::string::npos) << read.body;
  EXPECT_EQ(read.Header("connection"), "close");
  EXPECT_TRUE(running.WaitClosed());
  ASSERT_EQ(stopped.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(tree.gate.Entered(), 1);
  EXPECT_EQ(tree.Mode(), "running");
}

// Connections that the system completed while the server's accepting I/O thread was busy,
// before the stop: each is answered 503 with Retry-After rather than reset, and the request in
// progress is answered.
TEST(StopTest, ConnectionsWaitingToBeAcceptedAreAnswered) {
  ServedTree tree(ConfigOf({{"ioThreads", 2}, {"stopGraceMs", 600000}}));
  // Connections go to the two I/O threads in turn, the first to the one that accepts.
  auto reading = tree.Connect("127.0.0.85");
  ASSERT_TRUE(reading.Send(tree.Get(tree.path)));
  ASSERT_EQ(reading.Read().status, 200u);
  auto idle = tree.Connect("127.0.0.85");
  ASSERT_TRUE(idle.Send(tree.Get(tree.path)));
  ASSERT_EQ(idle.Read().status, 200u);
  tree.readGate.Close();
  ASSERT_TRUE(reading.Send(tree.Get(tree.path2)));
  ASSERT_TRUE(tree.readGate.WaitEntered(1));  // the accepting thread is held
  std::vector<std::unique_ptr<RawClient>> waiting;
  for (int i = 0; i < 8; ++i) {
    waiting.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.86"));
    ASSERT_TRUE(waiting.back()->Send(tree.Get(tree.path)));
  }
  auto stopped = std::async(std::launch::async, [&tree] { tree.Stop(); });
  EXPECT_TRUE(idle.WaitClosed()) << "the stop has begun once the other thread closed its idle connection";
  tree.readGate.Open();
  EXPECT_EQ(reading.Read().status, 200u);
  for (auto& client : waiting) {
    const auto refused = client->Read();
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.Header("retry-after"), "1");
  }
  ASSERT_EQ(stopped.wait_for(kWait), std::future_status::ready);
}

// The process's stop signal comes before it stops its servers: from the signal on, no write
// that has not started starts (queued, or arriving later); each is answered 503, and the one
// that runs is answered, its connection ending with it although the server has not begun to
// stop. In a process of its own, as the signal is the process's.
void WritesRefusedFromTheStopSignalOn() {
  ServedTree tree(ConfigOf({{"maxQueuedUpdates", 2}}));
  tree.gate.Close();
  auto running = tree.Connect("127.0.0.87");
  std::vector<std::unique_ptr<RawClient>> waiting;
  const bool sent = running.Send(tree.Post(R"({"mode":"running"})")) && tree.gate.WaitEntered(1) && [&] {
    for (int i = 0; i < 3; ++i) {
      waiting.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.88"));
      if (!waiting.back()->Send(tree.Post(R"({"mode":"waiting"})"))) {
        return false;
      }
    }
    return true;
  }();
  const int full = sent ? FirstAnswered(waiting) : -1;  // the other two are queued
  rubo::Server::NoteStopSignal();
  RawClient later(kServerAddress, tree.Port(), "127.0.0.89");
  const bool laterRefused = later.Send(tree.Post(R"({"mode":"later"})", {}, tree.path2)) && later.Read().status == 503u;
  tree.gate.Open();
  const auto runningAnswer = running.Read();
  const bool runningAnswered = runningAnswer.status == 200u && runningAnswer.Header("connection") == "close";
  int refused = 0;
  for (auto& client : waiting) {
    const auto response = client->Read();
    refused += response.status == 503u && response.Header("retry-after") == "1" ? 1 : 0;
  }
  std::fprintf(stderr, "full %d, later refused %d, running answered %d, refused %d, hooks %d\n", full,
               laterRefused ? 1 : 0, runningAnswered ? 1 : 0, refused, tree.gate.Entered());
  std::_Exit(full >= 0 && laterRefused && runningAnswered && refused == 3 && tree.gate.Entered() == 1 ? 0 : 1);
}

TEST(StopSignalDeathTest, WritesNotStartedAreRefusedFromTheSignalOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WritesRefusedFromTheStopSignalOn(), ::testing::ExitedWithCode(0),
              "later refused 1, running answered 1, refused 3, hooks 1");
}

INSTANTIATE_TEST_SUITE_P(Writes, StopTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- descriptors

rlimit OpenFileLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit;
}

// Restores this process's open-file limit.
class OpenFileLimitGuard {
 public:
  OpenFileLimitGuard() : saved_(OpenFileLimit()) {}
  ~OpenFileLimitGuard() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  OpenFileLimitGuard(const OpenFileLimitGuard&) = delete;
  OpenFileLimitGuard& operator=(const OpenFileLimitGuard&) = delete;
  const rlimit& Saved() const { return saved_; }

 private:
  rlimit saved_;
};

// CPU time (user and system, in clock ticks) of the server's I/O threads.
long IoThreadTicks() {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "rubo-io") {
      continue;
    }
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the name's closing parenthesis: state, then fields 4.. of which utime and stime
    // are the 14th and 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int index = 3; fields >> field; ++index) {
      if (index == 14) {
        utime = std::stol(field);
      } else if (index == 15) {
        stime = std::stol(field);
        break;
      }
    }
    total += utime + stime;
  }
  return total;
}

// Out of descriptors, the server neither spins on the connection it cannot accept nor loses
// it: once descriptors are free again, the waiting client is served.
TEST(OpenFileTest, AcceptBacksOffWhileOutOfDescriptorsAndRecovers) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Its undefined-behaviour checks open descriptors of their own to look at memory, and report
  // an object they cannot look at as a fault.
  GTEST_SKIP() << "the sanitizer runtime needs descriptors while the process has none";
#endif
#endif
  OpenFileLimitGuard guard;
  ServedTree tree(ConfigOf({}));
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  rlimit few = guard.Saved();
  few.rlim_cur = std::min<rlim_t>(few.rlim_cur, 512);  // quick to use up
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  const long before = IoThreadTicks();
  std::vector<int> hoarded;
  for (int fd = 0; (fd = ::dup(STDERR_FILENO)) >= 0;) {
    hoarded.push_back(fd);
  }
  ASSERT_EQ(errno, EMFILE);
  // The kernel completes the connection; the server cannot accept it.
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(tree.Port());
  ::inet_pton(AF_INET, kServerAddress, &server.sin_addr);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&server), sizeof(server)), 0);
  const std::string request = tree.Get(tree.path);
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  pollfd answer{client, POLLIN, 0};
  const int early = ::poll(&answer, 1, 300);  // the server tries to accept meanwhile
  for (const int fd : hoarded) {
    ::close(fd);
  }
  const long spent = IoThreadTicks() - before;
  EXPECT_EQ(early, 0);
  // A spinning accept would take about the whole 300 ms of one thread.
  EXPECT_LT(spent * 1000 / ::sysconf(_SC_CLK_TCK), 100) << "ticks " << spent;
  ASSERT_EQ(::poll(&answer, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())), 1);
  char reply[64] = {};
  EXPECT_GT(::recv(client, reply, sizeof(reply) - 1, 0), 0);
  EXPECT_TRUE(std::string(reply).starts_with("HTTP/1.1 200 OK")) << reply;
  ::close(client);
}

// The server raises its soft open-file limit as far as its slots need, when the hard limit
// lets it.
TEST(OpenFileTest, SoftLimitRaisedForTheSlots) {
  OpenFileLimitGuard guard;
  if (guard.Saved().rlim_max < 2 * 300 + 64) {
    GTEST_SKIP() << "hard open-file limit too low here";
  }
  rlimit low = guard.Saved();
  low.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  ara::log::ScopedCapture capture;
  ServedTree tree(ConfigOf({{"maxConnections", 300}}));
  EXPECT_EQ(OpenFileLimit().rlim_cur, 2u * 300 + 64);
  EXPECT_EQ(capture->Count([](const ara::log::Record& r) { return r.level == ara::log::LogLevel::kWarn; }), 0u);
}

// Where the hard limit is too low, the server serves as many connections as fit and says so.
void ServeUnderALowHardLimit() {
  const rlimit low{200, 200};
  if (::setrlimit(RLIMIT_NOFILE, &low) != 0) {
    std::fprintf(stderr, "setrlimit failed\n");
    std::_Exit(2);
  }
  ara::log::ScopedCapture capture;
  ServedTree tree(ConfigOf({{"maxConnections", 256}}));
  const bool said = capture->Contains("RUBO", ara::log::LogLevel::kWarn,
                                      "[Rubo] The open-file limit of 200 descriptors leaves room for 68 connections, "
                                      "not the 256 configured: serving that many");
  std::vector<std::unique_ptr<RawClient>> clients;
  int served = 0;
  for (int i = 0; i < 40; ++i) {
    clients.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.72"));
    served += clients.back()->Send(tree.Get(tree.path)) && clients.back()->Read().status == 200u ? 1 : 0;
  }
  const auto failures = capture->Count([](const ara::log::Record& r) { return r.level == ara::log::LogLevel::kError; });
  std::fprintf(stderr, "said %d, served %d, errors %zu\n", said ? 1 : 0, served, failures);
  std::_Exit(said && served == 40 && failures == 0 ? 0 : 1);
}

TEST(OpenFileDeathTest, SlotsLoweredToTheHardLimitAndSaidOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ServeUnderALowHardLimit(), ::testing::ExitedWithCode(0), "said 1, served 40, errors 0");
}

// Where the hard limit leaves not even one connection's descriptors beside the process's own,
// the Warn says so rather than naming a connection that is never served.
void StartUnderATinyHardLimit() {
  const auto limit = static_cast<rlim_t>(OpenDescriptors() + 24);  // what the server itself opens fits
  const rlimit tiny{limit, limit};
  if (limit >= rubo::detail::kOwnDescriptors + 2 || ::setrlimit(RLIMIT_NOFILE, &tiny) != 0) {
    std::fprintf(stderr, "no tiny limit here\n");
    std::_Exit(2);
  }
  ara::log::ScopedCapture capture;
  ServedTree tree(ConfigOf({}));
  const auto warnings = capture->Count([](const ara::log::Record& r) { return r.level == ara::log::LogLevel::kWarn; });
  const bool said = capture->Contains(
      "RUBO", ara::log::LogLevel::kWarn,
      "[Rubo] The open-file limit of " + std::to_string(limit) +
          " descriptors leaves no room for connections beside the 64 the process keeps for itself: connections are "
          "served only while descriptors are free");
  std::fprintf(stderr, "said %d, warnings %zu\n", said ? 1 : 0, warnings);
  std::_Exit(said && warnings == 1 ? 0 : 1);
}

TEST(OpenFileDeathTest, NoRoomForAnyConnectionSaidAsSuch) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartUnderATinyHardLimit(), ::testing::ExitedWithCode(0), "said 1, warnings 1");
}

}  // namespace
