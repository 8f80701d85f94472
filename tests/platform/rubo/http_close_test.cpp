// The end of a connection never destroys the answers the server made on it, over real HTTP on
// loopback: a client that pipelines requests with a closing one last (or whose connection the
// server's stop ends) and writes on before it reads gets every answer, however much it wrote
// after them; one that never reads is still cut off within the linger timeout.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/platform/rubo/raw_client.h"
#include "tests/platform/rubo/served_tree.h"
#include "tests/platform/rubo/swarm.h"

namespace {

using rubo::testing::ConfigOf;
using rubo::testing::kServerAddress;
using rubo::testing::kWait;
using rubo::testing::RawClient;
using rubo::testing::ServedTree;
using rubo::testing::WaitUntil;

constexpr int kGets = 500;
constexpr long kLingerBytes = 64 * 1024;
// The client's receive buffer (doubled by the kernel): far less than the answers, so that most
// of them wait in the server's send queue until the client reads.
constexpr int kReceiveBuffer = 4096;
// Longer than any loopback socket buffers (a few MiB): that answer is still being written while
// the client writes on.
constexpr std::size_t kLongMode = 8 * 1024 * 1024;
// What the client writes on before it reads: beyond the linger bytes, and beyond what the
// server's end of the connection buffers unread (a few MiB), so that the client's write completes
// only if the server reads it.
constexpr std::size_t kMore = 8 * 1024 * 1024;
constexpr unsigned kFinWait1 = 4;

// GETs, a POST and, unless `last` is empty, a GET of it that ends the connection, in one write.
std::string Batch(const ServedTree& tree, const std::string& last) {
  std::string batch;
  for (int i = 0; i < kGets; ++i) {
    batch += tree.Get(tree.path);
  }
  batch += tree.Post(R"({"mode":"on"})");
  if (!last.empty()) {
    batch += "GET " + last + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  }
  return batch;
}

struct CloseCase {
  const char* name;
  bool longLastAnswer;  // the closing GET's answer is still being written when the client writes on
  // No closing GET: the server's stop ends the connection once the POST has been written.
  bool byTheStop = false;
};

class WritingOnBeforeReading : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WritingOnBeforeReading, GetsEveryAnswerAndAnOrderlyEnd) {
  const auto& c = GetParam();
  ServedTree tree(ConfigOf({{"maxLingerBytes", kLingerBytes}, {"lingerTimeoutMs", 60000}}));
  if (c.longLastAnswer) {
    tree.SetSecondMode(std::string(kLongMode, 'm'));
  }
  const auto port = tree.Port();  // a stopping server no longer tells it
  RawClient client(kServerAddress, port, "127.0.0.111", kReceiveBuffer);
  ASSERT_TRUE(client.Send(Batch(tree, c.byTheStop ? "" : c.longLastAnswer ? tree.path2 : tree.path)));
  if (c.byTheStop) {
    ASSERT_TRUE(WaitUntil([&] { return tree.Mode() == "on"; }, kWait));
    tree.BeginStop();
  }
  // Every answer is in the server's socket and it lingers, or it writes the last one.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto end = client.AtServer(port);
        return c.longLastAnswer ? end.unacknowledged > 1024 * 1024 : end.state == kFinWait1;
      },
      kWait));
  ASSERT_EQ(tree.Mode(), "on") << "the POST was written";
  // A client that has not seen the end yet writes on, beyond what the server drops while it
  // lingers, and only then reads.
  EXPECT_TRUE(client.Send(std::string(kMore, 'x')));
  for (int i = 0; i < kGets; ++i) {
    const auto answer = client.Read();
    ASSERT_EQ(answer.status, 200u) << "GET " << i + 1;
    ASSERT_EQ(answer.Header("connection"), "");
  }
  const auto posted = client.Read();
  EXPECT_EQ(posted.status, 200u);
  EXPECT_NE(posted.body.find(R"("mode":"on")"), std::string::npos) << posted.body;
  if (!c.byTheStop) {
    const auto last = client.Read();
    EXPECT_EQ(last.status, 200u);
    EXPECT_EQ(last.Header("connection"), "close");
    EXPECT_EQ(last.body.size() > kLongMode, c.longLastAnswer);
  }
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_FALSE(client.WasReset());
}

INSTANTIATE_TEST_SUITE_P(Http, WritingOnBeforeReading,
                         ::testing::Values(CloseCase{"AfterTheLastAnswerWentOut", false},
                                           CloseCase{"WhileTheLastAnswerIsWritten", true},
                                           CloseCase{"EndedByTheStop", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The answers never leave, so only the linger timeout ends the connection: the client that
// writes on is reset once it has passed.
TEST(LingerTest, ANeverReadingClientIsCutOffByTheTimeout) {
  ServedTree tree(ConfigOf({{"maxLingerBytes", kLingerBytes}, {"lingerTimeoutMs", 100}}));
  RawClient client(kServerAddress, tree.Port(), "127.0.0.112", kReceiveBuffer);
  ASSERT_TRUE(client.Send(Batch(tree, tree.path)));
  ASSERT_TRUE(WaitUntil([&] { return client.AtServer(tree.Port()).state == kFinWait1; }, kWait));
  const std::string more(16 * 1024, 'x');
  bool cutOff = false;
  int sends = 0;
  WaitUntil([&] { return (cutOff = !client.Send(more)) || ++sends == 1 << 20; }, kWait);
  EXPECT_TRUE(cutOff) << "still connected after " << sends << " writes";
}

}  // namespace
