// At a stop, every request that has reached the server is answered, over real HTTP on loopback:
// from the process's stop signal on, requests a client pipelined are answered in turn and only
// the last answer ends the connection; when the server stops, a connection that waits for input
// answers what has arrived on it, and so does one just accepted or still waiting to be.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "rubo/server.h"
#include "seam/hold_points.h"
#include "tests/platform/rubo/raw_client.h"
#include "tests/platform/rubo/served_tree.h"
#include "tests/platform/rubo/swarm.h"

namespace {

using rubo::testing::ConfigOf;
using rubo::testing::HookGate;
using rubo::testing::kServerAddress;
using rubo::testing::kWait;
using rubo::testing::RawClient;
using rubo::testing::ServedTree;
using rubo::testing::WaitUntil;

// A GET of that target padded with a header field to exactly `size` bytes.
std::string GetOfSize(const std::string& target, std::size_t size) {
  const std::string head = "GET " + target + " HTTP/1.1\r\nHost: x\r\nX-Pad: ";
  const std::string end = "\r\n\r\n";
  return head + std::string(size - head.size() - end.size(), 'p') + end;
}

struct PipelineCase {
  const char* name;
  int gets;             // GETs pipelined in one write
  std::size_t getSize;  // bytes of each
  bool postLast;        // a POST after them
  bool signalled = true;
};

// 64 GETs of 128 bytes fill a read of 8 KiB exactly, so the connection's input holds no further
// request when the 64th is answered although more wait in its socket.
const PipelineCase kPipelines[] = {
    {"ReadsEndingOnARequest", 128, 128, false},
    {"ReadsEndingInsideARequest", 128, 127, false},
    {"APostLast", 64, 128, true},
    // Without the signal every answer keeps its connection, and the POST is written.
    {"NoSignal", 128, 128, true, false},
};

// Counts the connections whose every pipelined request is answered in order (the GETs 200, the
// POST 503 with Retry-After, as no write starts after the signal), only the last answer ending
// the connection; without the signal, none ending it and the POST written. In a process of its
// own, as the signal is the process's.
void PipelinedAfterTheSignal(const PipelineCase& pipeline) {
  ServedTree tree(ConfigOf({}));
  std::vector<std::unique_ptr<RawClient>> clients;
  bool ready = true;
  for (int i = 0; i < 4 && ready; ++i) {
    clients.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.101"));
    ready = clients.back()->Send(tree.Get(tree.path)) && clients.back()->Read().status == 200u;
  }
  if (pipeline.signalled) {
    rubo::Server::NoteStopSignal();
  }
  std::string batch;
  for (int i = 0; i < pipeline.gets; ++i) {
    batch += GetOfSize(tree.path, pipeline.getSize);
  }
  if (pipeline.postLast) {
    batch += tree.Post(R"({"mode":"late"})");
  }
  for (auto& client : clients) {
    ready = ready && client->Send(batch);
  }
  const int expected = pipeline.gets + (pipeline.postLast ? 1 : 0);
  int whole = 0;
  for (auto& client : clients) {
    bool ok = true;
    for (int i = 0; i < expected && ok; ++i) {
      const auto response = client->Read();
      const bool last = i == expected - 1 && pipeline.signalled;
      const bool refused = pipeline.postLast && last;
      ok = response.status == (refused ? 503u : 200u) && (response.Header("connection") == "close") == last &&
           (!refused || response.Header("retry-after") == "1");
      if (!ok) {
        std::fprintf(stderr, "answer %d of %d: %u, connection '%s'\n", i + 1, expected, response.status,
                     response.Header("connection").c_str());
      }
    }
    whole +=
        ok && (pipeline.signalled ? client->WaitClosed() : client->QuietFor(std::chrono::milliseconds(50))) ? 1 : 0;
  }
  const int writes = pipeline.postLast && !pipeline.signalled ? 4 : 0;
  std::fprintf(stderr, "ready %d, whole %d, writes as expected %d\n", ready ? 1 : 0, whole,
               tree.gate.Entered() == writes ? 1 : 0);
  std::_Exit(ready && whole == 4 && tree.gate.Entered() == writes ? 0 : 1);
}

class StopSignalPipelineDeathTest : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(StopSignalPipelineDeathTest, EveryRequestAlreadySentIsAnswered) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PipelinedAfterTheSignal(GetParam()), ::testing::ExitedWithCode(0),
              "ready 1, whole 4, writes as expected 1");
}

INSTANTIATE_TEST_SUITE_P(Http, StopSignalPipelineDeathTest, ::testing::ValuesIn(kPipelines),
                         [](const ::testing::TestParamInfo<PipelineCase>& info) {
                           return std::string(info.param.name);
                         });

// Connections made one after another go to the two I/O threads in turn, the first to the one
// that accepts; each is answered once, so it is served when the test goes on.
std::vector<std::unique_ptr<RawClient>> ServedConnections(const ServedTree& tree, int count,
                                                          const std::string& source) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), source));
    if (!clients.back()->Send(tree.Get(tree.path)) || clients.back()->Read().status != 200u) {
      ADD_FAILURE() << "connection " << i << " not served";
    }
  }
  return clients;
}

// While it lives, every thread that reaches `point` waits at `gate`, closed at first.
class HoldAt {
 public:
  explicit HoldAt(platform::seam::HoldPoint point) {
    gate.Close();
    platform::seam::SetHoldHook([this, point](platform::seam::HoldPoint reached) {
      if (reached == point) {
        gate.Pass();
      }
    });
  }
  ~HoldAt() { platform::seam::SetHoldHook({}); }
  HoldAt(const HoldAt&) = delete;
  HoldAt& operator=(const HoldAt&) = delete;

  HookGate gate;
};

bool ArrivedUnread(const RawClient& client, std::uint16_t port, std::size_t bytes) {
  return WaitUntil([&] { return client.UnreadAtServer(port) == bytes; }, kWait);
}

bool ArrivedUnread(const RawClient& client, const ServedTree& tree, std::size_t bytes) {
  return ArrivedUnread(client, tree.Port(), bytes);
}

// When the server stops, a connection that waits for input answers every request that has
// arrived on it (a GET with its outcome, a POST 503 as no write starts from then on, a request
// that has only partly arrived 503) and then ends. The requests arrive while the connection's
// I/O thread is held, so the stop finds them unread.
TEST(StopTest, AConnectionWaitingForInputAnswersWhatHasArrived) {
  ServedTree tree(ConfigOf({{"ioThreads", 2}, {"stopGraceMs", 600000}}));
  // The even ones on the accepting thread, the odd ones on the other.
  auto clients = ServedConnections(tree, 6, "127.0.0.102");
  auto& probe = *clients[0];
  auto& holder = *clients[1];
  auto& kept = *clients[3];
  auto& partial = *clients[5];
  tree.readGate.Close();
  ASSERT_TRUE(holder.Send(tree.Get(tree.path2)));
  ASSERT_TRUE(tree.readGate.WaitEntered(1));
  const std::string pipelined = tree.Get(tree.path) + tree.Post(R"({"mode":"late"})");
  const std::string part = tree.Get(tree.path).substr(0, 20);
  ASSERT_TRUE(kept.Send(pipelined));
  ASSERT_TRUE(partial.Send(part));
  ASSERT_TRUE(ArrivedUnread(kept, tree, pipelined.size()));
  ASSERT_TRUE(ArrivedUnread(partial, tree, part.size()));
  auto stopped = std::async(std::launch::async, [&tree] { tree.Stop(); });
  EXPECT_TRUE(probe.WaitClosed()) << "the stop has begun once the other thread closed its idle connection";
  tree.readGate.Open();
  const auto held = holder.Read();
  EXPECT_EQ(held.status, 200u);
  EXPECT_EQ(held.Header("connection"), "close");
  const auto read = kept.Read();
  EXPECT_EQ(read.status, 200u);
  EXPECT_EQ(read.Header("connection"), "") << "not the last answer";
  const auto refused = kept.Read();
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.Header("retry-after"), "1");
  EXPECT_EQ(refused.Header("connection"), "close");
  EXPECT_TRUE(kept.WaitClosed());
  EXPECT_EQ(partial.Read().status, 503u);
  EXPECT_TRUE(partial.WaitClosed());
  for (auto& client : clients) {
    client->CloseNow();  // ends their lingering: the stop waits for nothing else
  }
  ASSERT_EQ(stopped.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(tree.gate.Entered(), 0);
}

// A connection just accepted, with a request that arrived on it, is answered however the stop
// falls before its start on its I/O thread. Here the accepting thread, which also serves it, is
// held right after the admission while the stop is posted, so the stop comes first.
TEST(StopTest, AConnectionJustAcceptedAnswersTheRequestThatArrivedOnIt) {
  ServedTree tree(ConfigOf({{"ioThreads", 1}, {"stopGraceMs", 600000}}));
  HoldAt admitted(platform::seam::HoldPoint::kAfterAdmittingAConnection);
  RawClient fresh(kServerAddress, tree.Port(), "127.0.0.103");
  ASSERT_TRUE(admitted.gate.WaitEntered(1));
  const std::string post = tree.Post(R"({"mode":"fresh"})");
  ASSERT_TRUE(fresh.Send(post));
  ASSERT_TRUE(ArrivedUnread(fresh, tree, post.size()));
  tree.BeginStop();
  admitted.gate.Open();
  const auto refused = fresh.Read();
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.Header("retry-after"), "1");
  EXPECT_EQ(refused.Header("connection"), "close");
  EXPECT_TRUE(fresh.WaitClosed());
  fresh.CloseNow();
  auto stopped = std::async(std::launch::async, [&tree] { tree.Stop(); });
  ASSERT_EQ(stopped.wait_for(kWait), std::future_status::ready);
  EXPECT_EQ(tree.gate.Entered(), 0);
}

// From the stop on, a connection that answers a request with nothing further in its input looks
// into its socket, here from the handler that wrote the answer before. It finds half a request
// there; the rest arrives while that look holds the I/O thread, and the lane takes its event
// while the next answer is being written, with no read waiting. The read that follows that answer
// still tries the socket at once: the rest is read and the request answered, not left waiting
// for an event already taken.
TEST(StopTest, ARequestWhoseRestArrivedAfterTheLookIsAnsweredAtOnce) {
  ServedTree tree(ConfigOf({{"ioThreads", 1}, {"headerTimeoutMs", 600000}}));
  // Answers longer than the socket buffers, so that each is still being written when its handler
  // returns.
  tree.SetSecondMode(std::string(8 * 1024 * 1024, 'm'));
  HoldAt looked(platform::seam::HoldPoint::kAfterLookingIntoTheSocket);
  const auto port = tree.Port();  // the server's own says 0 once it stops
  RawClient client(kServerAddress, port, "127.0.0.104", 4096);
  const std::string two = tree.Get(tree.path2) + tree.Get(tree.path2);
  ASSERT_TRUE(client.Send(two));
  ASSERT_TRUE(WaitUntil([&] { return client.AtServer(port).unacknowledged > 1024 * 1024; }, kWait))
      << "the first answer is being written";
  const std::string third = tree.Get(tree.path);
  const std::size_t half = third.size() / 2;
  ASSERT_TRUE(client.Send(third.substr(0, half)));
  ASSERT_TRUE(ArrivedUnread(client, port, half));
  tree.BeginStop();
  const auto first = client.Read();
  EXPECT_EQ(first.status, 200u);
  ASSERT_TRUE(looked.gate.WaitEntered(1)) << "the second request is answered after a look into the socket";
  ASSERT_TRUE(client.Send(third.substr(half)));
  ASSERT_TRUE(ArrivedUnread(client, port, third.size() - half));
  looked.gate.Open();
  const auto second = client.Read();
  EXPECT_EQ(second.status, 200u);
  EXPECT_EQ(second.Header("connection"), "");
  const auto answer = client.Read();
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.Header("connection"), "close");
  EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
