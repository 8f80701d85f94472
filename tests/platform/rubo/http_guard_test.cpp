// The HTTP server against what an attacker on the loopback port would send: every case gets
// its expected answer or close, the server serves on afterwards, and the process's memory
// stays bounded. Timeouts and limits are made small through the configuration file; no case
// waits for a real timeout constant.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/capture_sink.h"
#include "ara/log/logging.h"
#include "ara/rest/allocator.h"
#include "rubo/detail/logger.h"
#include "rubo/server.h"
#include "tests/platform/rubo/raw_client.h"
#include "tests/platform/rubo/served_tree.h"
#include "tests/platform/rubo/swarm.h"

namespace {

namespace ogm = ara::rest::ogm;
using ara::rest::MakeSharedPointer;
using ara::rest::Uri;
using ara::rest::Uuid;
using rubo::testing::ConfigOf;
using rubo::testing::FreshlyServed;
using rubo::testing::kServerAddress;
using rubo::testing::kWait;
using rubo::testing::RawClient;
using rubo::testing::ServedTree;
using rubo::testing::Settings;
using rubo::testing::Swarm;
using rubo::testing::SwarmSources;
using rubo::testing::WaitUntil;
using namespace std::chrono_literals;

// Resident memory of this process, from /proc.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return 0;
}

struct AttackCase {
  const char* name;
  Settings settings;  // over kBaseSettings
  std::function<void(ServedTree&)> run;
};

// A chunked body of "{}" whose trailer brings the header and trailer bytes to `total`.
std::string ChunkedWithTrailerTotal(const ServedTree& tree, std::size_t total) {
  const std::string header = tree.ChunkedPostHeader();
  const std::string chunks = "2\r\n{}\r\n0\r\n";
  const std::string prefix = "X-T: ";
  const std::size_t fixed = header.size() + prefix.size() + 2 /*CRLF*/ + 2 /*final CRLF*/;
  return header + chunks + prefix + std::string(total - fixed, 't') + "\r\n\r\n";
}

// One chunk of "{}" whose size line, extension included, is `lineBytes` long.
std::string ChunkedWithLine(const ServedTree& tree, std::size_t lineBytes) {
  const std::string start = "2;e=";
  return tree.ChunkedPostHeader() + start + std::string(lineBytes - start.size() - 2, 'x') + "\r\n{}\r\n0\r\n\r\n";
}

void ExpectRefusedAndClosed(RawClient& client, unsigned status) {
  const auto response = client.Read();
  EXPECT_EQ(response.status, status);
  EXPECT_EQ(response.Header("connection"), "close");
  EXPECT_TRUE(client.WaitClosed());
}

const AttackCase kAttacks[] = {
    {"TrailerAtLimit",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(ChunkedWithTrailerTotal(tree, 4096)));
       EXPECT_EQ(client.Read().status, 200u);
     }},
    {"TrailerOverLimit",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       client.Send(ChunkedWithTrailerTotal(tree, 4097));
       ExpectRefusedAndClosed(client, 431);
     }},
    {"TrailerOf64KiB",
     {{"maxHeaderBytes", 65536}},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       client.Send(tree.ChunkedPostHeader() + "2\r\n{}\r\n0\r\nX-T: " + std::string(64 * 1024, 't') + "\r\n\r\n");
       ExpectRefusedAndClosed(client, 431);
     }},
    {"ChunkExtensionAtLimit",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(ChunkedWithLine(tree, 64)));
       EXPECT_EQ(client.Read().status, 200u);
     }},
    {"ChunkExtensionOverLimit",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       client.Send(ChunkedWithLine(tree, 65));
       ExpectRefusedAndClosed(client, 413);
     }},
    {"NeverEndingChunkMetadata",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(tree.ChunkedPostHeader() + "2;"));
       // Up to 64 MiB of extension, 64 KiB at a time, until the server answers and closes.
       const std::string block(64 * 1024, 'e');
       for (int i = 0; i < 1024 && client.Send(block) && client.QuietFor(0ms); ++i) {
       }
       ExpectRefusedAndClosed(client, 413);
     }},
    {"ManySmallChunksWithExtensions",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(tree.ChunkedPostHeader()));
       const std::string chunk = "1;" + std::string(50, 'e') + "\r\n \r\n";
       for (int i = 0; i < 4096 && client.Send(chunk) && client.QuietFor(0ms); ++i) {
       }
       ExpectRefusedAndClosed(client, 413);
     }},
    {"SlowHeader",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       const auto start = std::chrono::steady_clock::now();
       ASSERT_TRUE(client.Send("GET " + tree.path + " HTTP/1.1\r\nHost: x\r\nX-Slow: "));
       // One byte whenever the server stayed quiet for 50 ms: the header deadline does not move.
       for (int i = 0; i < 400 && client.QuietFor(50ms); ++i) {
         client.Send("s");
       }
       EXPECT_TRUE(client.WaitClosed());
       EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
     }},
    {"IdleConnectionTimesOut",
     {{"idleTimeoutMs", 200}},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(tree.Get(tree.path)));
       EXPECT_EQ(client.Read().status, 200u);
       EXPECT_TRUE(client.WaitClosed());
     }},
    {"SlowBody",
     {{"bodyTimeoutMs", 300}},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(tree.Post(R"({"mode":"on"})").substr(0, tree.Post("").size() + 3)));
       EXPECT_TRUE(client.WaitClosed());
       EXPECT_EQ(tree.Mode(), "off");
     }},
    {"IdleKeepAliveAtLimit",
     {{"maxConnections", 3}},
     [](ServedTree& tree) {
       std::vector<std::unique_ptr<RawClient>> idle;
       for (int i = 0; i < 3; ++i) {
         idle.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port()));
         ASSERT_TRUE(idle.back()->Send(tree.Get(tree.path)));
         ASSERT_EQ(idle.back()->Read().status, 200u);
       }
       // A fourth connection takes the slot of the one idle the longest.
       auto fresh = tree.Connect();
       ASSERT_TRUE(fresh.Send(tree.Get(tree.path)));
       EXPECT_EQ(fresh.Read().status, 200u);
       EXPECT_TRUE(idle[0]->WaitClosed());
       ASSERT_TRUE(idle[1]->Send(tree.Get(tree.path)));
       EXPECT_EQ(idle[1]->Read().status, 200u);
     }},
    {"ConnectionsOverLimit",
     {{"maxConnections", 2}, {"retryAfterSeconds", 3}},
     [](ServedTree& tree) {
       tree.gate.Close();
       // Two POSTs held in their hooks: both connections are busy, none can be closed for a third.
       RawClient first = tree.Connect();
       RawClient second = tree.Connect();
       ASSERT_TRUE(first.Send(tree.Post(R"({"mode":"on"})")));
       ASSERT_TRUE(second.Send(tree.Post(R"({"mode":"on"})", {}, tree.path2)));
       ASSERT_TRUE(tree.gate.WaitEntered(2));
       auto third = tree.Connect();
       const auto response = third.Read();
       EXPECT_EQ(response.status, 503u);
       EXPECT_EQ(response.Header("retry-after"), "3");
       EXPECT_EQ(response.Header("connection"), "close");
       EXPECT_TRUE(third.WaitClosed());
       tree.gate.Open();
       EXPECT_EQ(first.Read().status, 200u);
       EXPECT_EQ(second.Read().status, 200u);
     }},
    {"PeerShare",
     {{"maxConnections", 8}, {"maxConnectionsPerPeer", 2}},
     [](ServedTree& tree) {
       tree.gate.Close();
       RawClient first = tree.Connect("127.0.0.2");
       RawClient second = tree.Connect("127.0.0.2");
       ASSERT_TRUE(first.Send(tree.Post(R"({"mode":"on"})")));
       ASSERT_TRUE(second.Send(tree.Post(R"({"mode":"on"})", {}, tree.path2)));
       ASSERT_TRUE(tree.gate.WaitEntered(2));
       RawClient third = tree.Connect("127.0.0.2");
       EXPECT_EQ(third.Read().status, 503u);
       RawClient other = tree.Connect("127.0.0.3");
       ASSERT_TRUE(other.Send(tree.Get(tree.path)));
       EXPECT_EQ(other.Read().status, 200u);
       tree.gate.Open();
       EXPECT_EQ(first.Read().status, 200u);
     }},
    {"MissingHost",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send("GET " + tree.path + " HTTP/1.1\r\n\r\n"));
       ExpectRefusedAndClosed(client, 400);
     }},
    {"DuplicatedHost",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send("GET " + tree.path + " HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"));
       ExpectRefusedAndClosed(client, 400);
     }},
    {"Http10WithoutHost",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send("GET " + tree.path + " HTTP/1.0\r\n\r\n"));
       EXPECT_EQ(client.Read().status, 200u);
       EXPECT_TRUE(client.WaitClosed());
     }},
    {"ExpectContinue",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       const std::string body = R"({"mode":"on"})";
       const auto request = tree.Post(body, "Expect: 100-continue\r\n");
       ASSERT_TRUE(client.Send(request.substr(0, request.size() - body.size())));
       EXPECT_EQ(client.Read().status, 100u);
       ASSERT_TRUE(client.Send(body));
       EXPECT_EQ(client.Read().status, 200u);
       EXPECT_EQ(tree.Mode(), "on");
     }},
    {"ExpectContinueTooLarge",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send("POST " + tree.path +
                               " HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n"));
       ExpectRefusedAndClosed(client, 413);
     }},
    {"ExpectContinueUnknownPath",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(
           client.Send("POST /Svc/nothing HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
       ExpectRefusedAndClosed(client, 404);
     }},
    {"Head",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send("HEAD " + tree.path + " HTTP/1.1\r\nHost: x\r\n\r\n" + tree.Get(tree.path)));
       const auto head = client.Read(kWait, true);
       const auto get = client.Read();
       EXPECT_EQ(head.status, 200u);
       EXPECT_EQ(get.status, 200u);
       EXPECT_EQ(head.Header("content-length"), std::to_string(get.body.size()));
       EXPECT_EQ(head.Header("content-type"), "application/json");
       EXPECT_NE(get.body.find(R"("mode":"off")"), std::string::npos);
     }},
    {"HeaderOverLimit",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       client.Send("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(5000, 'h') + "\r\n\r\n");
       ExpectRefusedAndClosed(client, 431);
     }},
    {"BodyOverLimit",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       client.Send(tree.Post(R"({"mode":")" + std::string(5000, 'b') + R"("})"));
       ExpectRefusedAndClosed(client, 413);
       EXPECT_EQ(tree.Mode(), "off");
     }},
    {"RefusedBodyStillArriving",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       // The whole body goes out although the server refuses it after the header: the answer
       // still arrives, followed by an orderly end of the stream.
       ASSERT_TRUE(client.Send(tree.Post(std::string(6000, 'b'))));
       ExpectRefusedAndClosed(client, 413);
       EXPECT_FALSE(client.WasReset());
     }},
    {"SmugglingFraming",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(
           client.Send("POST " + tree.path +
                       " HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"));
       ExpectRefusedAndClosed(client, 400);
     }},
    {"PipelinedRequests",
     {},
     [](ServedTree& tree) {
       auto client = tree.Connect();
       ASSERT_TRUE(client.Send(tree.Post(R"({"mode":"on"})") + tree.Get(tree.path) + tree.Get("/nothing")));
       EXPECT_EQ(client.Read().status, 200u);
       EXPECT_NE(client.Read().body.find(R"("mode":"on")"), std::string::npos);
       EXPECT_EQ(client.Read().status, 404u);
     }},
};

class AttackTest : public ::testing::TestWithParam<AttackCase> {};

TEST_P(AttackTest, AnsweredOrClosedAndServingGoesOn) {
  const auto& attack = GetParam();
  const long before = ResidentKiB();
  {
    ServedTree tree(ConfigOf(attack.settings));
    attack.run(tree);
    tree.gate.Open();
    // Serving goes on, for a client that arrives afterwards.
    RawClient after(kServerAddress, tree.Port(), "127.0.0.4");
    ASSERT_TRUE(after.Send(tree.Get(tree.path)));
    EXPECT_EQ(after.Read().status, 200u);
  }
  // Generous: what the attack made the server hold is bounded by the limits, far below this.
  EXPECT_LT(ResidentKiB() - before, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Attacks, AttackTest, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<AttackCase>& info) { return std::string(info.param.name); });

// The HMI connects while another client holds 300 connections that never finish their
// request: the attacker gets its share of the slots, the HMI is served.
TEST(FreshClientTest, ServedWhileAnotherPeerHoldsSlowConnections) {
  ServedTree tree(R"("headerTimeoutMs":60000)");
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0.2"));
    slow.back()->Send("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
  }
  const auto start = std::chrono::steady_clock::now();
  RawClient hmi(kServerAddress, tree.Port(), "127.0.0.3");
  ASSERT_TRUE(hmi.Send(tree.Get(tree.path)));
  EXPECT_EQ(hmi.Read().status, 200u);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ::testing::Test::RecordProperty("fresh_client_ms", static_cast<int>(elapsed.count()));
  // The attacker holds at most its share: the others were answered 503 or closed to make
  // room. Looked at until enough have been seen, within a bound.
  std::vector<bool> ended(slow.size(), false);
  std::size_t endedCount = 0;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (endedCount < slow.size() - 64 && std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < slow.size(); ++i) {
      if (!ended[i] && !slow[i]->QuietFor(i == 0 ? 10ms : 0ms)) {
        ended[i] = true;
        ++endedCount;
      }
    }
  }
  EXPECT_GE(endedCount, slow.size() - 64);
}

// Idle connections from several peers fill every slot: a new client still gets one.
TEST(FreshClientTest, ServedWhileIdleConnectionsFillEverySlot) {
  ServedTree tree("");
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.0." + std::to_string(10 + i / 60)));
  }
  RawClient hmi(kServerAddress, tree.Port(), "127.0.0.3");
  ASSERT_TRUE(hmi.Send(tree.Get(tree.path)));
  EXPECT_EQ(hmi.Read().status, 200u);
}

}  // namespace

namespace {

// A client can make the server refuse requests at will: the lines about it stay bounded.
TEST(RequestLogTest, RefusalsAreLoggedAtABoundedRate) {
  ara::log::ScopedCapture capture;
  ServedTree tree("");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    auto client = tree.Connect();
    ASSERT_TRUE(client.Send("NOT HTTP\r\n\r\n"));
    EXPECT_EQ(client.Read().status, 400u);
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  const auto lines = capture->Count([](const ara::log::Record& record) {
    return record.contextId == "RUBO" && record.text.find("[Rubo] Refused a request from 127.0.0.1: 400") == 0;
  });
  EXPECT_LE(lines, rubo::detail::RequestLog::kBurst + static_cast<std::size_t>(seconds.count()) + 1);
}

}  // namespace

namespace {

// What a request must be like before its body is used: JSON by its media type, JSON to its
// end, its target in origin or absolute form. Each case: the request, the answer, and whether
// the element's hook ran.
struct FormCase {
  const char* name;
  std::function<std::string(const ServedTree&)> request;
  unsigned status;
  bool hookRuns;
  std::string body = {};  // expected, when not empty
};

std::string PostTyped(const ServedTree& tree, const std::string& contentTypeLine, const std::string& body) {
  return "POST " + tree.path + " HTTP/1.1\r\nHost: x\r\n" + contentTypeLine +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Typed(const ServedTree& tree, const std::string& type) {
  return PostTyped(tree, "Content-Type: " + type + "\r\n", R"({"mode":"on"})");
}

std::string EncodeSlashes(std::string path) {
  for (std::size_t at = 0; (at = path.find('/', at)) != std::string::npos;) {
    path.replace(at, 1, "%2F");
  }
  return path;
}

const std::string kNulBody = std::string(R"({"mode":"on"})") + std::string(1, '\0') + R"({"bogus":1 ]])";

const FormCase kForms[] = {
    {"Json", [](const ServedTree& t) { return Typed(t, "application/json"); }, 200, true},
    {"JsonWithCharset", [](const ServedTree& t) { return Typed(t, "application/json; charset=utf-8"); }, 200, true},
    {"JsonAnyCase", [](const ServedTree& t) { return Typed(t, "Application/JSON"); }, 200, true},
    {"JsonSuffix", [](const ServedTree& t) { return Typed(t, "application/merge-patch+json"); }, 200, true},
    {"TextPlain", [](const ServedTree& t) { return Typed(t, "text/plain"); }, 415, false, "Unsupported Media Type"},
    {"Form", [](const ServedTree& t) { return Typed(t, "application/x-www-form-urlencoded"); }, 415, false},
    {"Multipart", [](const ServedTree& t) { return Typed(t, "multipart/form-data; boundary=x"); }, 415, false},
    {"JsonLookalike", [](const ServedTree& t) { return Typed(t, "application/jsonp"); }, 415, false},
    {"SuffixAlone", [](const ServedTree& t) { return Typed(t, "application/+json"); }, 415, false},
    {"NoContentType", [](const ServedTree& t) { return PostTyped(t, "", R"({"mode":"on"})"); }, 415, false},
    {"TwoContentTypes",
     [](const ServedTree& t) {
       return PostTyped(t, "Content-Type: application/json\r\nContent-Type: text/plain\r\n", R"({"mode":"on"})");
     },
     400, false},
    {"TextPlainAwaitingContinue",
     [](const ServedTree& t) {
       return "POST " + t.path +
              " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nExpect: 100-continue\r\nContent-Length: 13\r\n\r\n";
     },
     415, false},
    {"NulThenGarbage", [](const ServedTree& t) { return t.Post(kNulBody); }, 400, false, "Bad Message"},
    {"NulAtEnd", [](const ServedTree& t) { return t.Post(std::string(R"({"mode":"on"})") + '\0'); }, 400, false},
    {"GarbageAfterObject", [](const ServedTree& t) { return t.Post(R"({"mode":"on"} {"bogus":1 ]])"); }, 400, false},
    {"AbsoluteFormGet",
     [](const ServedTree& t) {
       return "GET http://127.0.0.1:" + std::to_string(t.Port()) + t.path + " HTTP/1.1\r\nHost: x\r\n\r\n";
     },
     200, false},
    {"AbsoluteFormPost",
     [](const ServedTree& t) {
       return "POST HTTP://[::1]" + t.path +
              "?a=b HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
              "Content-Length: 13\r\n\r\n{\"mode\":\"on\"}";
     },
     200, true},
    {"AbsoluteFormRoot", [](const ServedTree&) { return std::string("GET http://gw HTTP/1.1\r\nHost: gw\r\n\r\n"); },
     200, false},
    {"AbsoluteFormUserInfo",
     [](const ServedTree& t) { return "GET http://user@gw" + t.path + " HTTP/1.1\r\nHost: gw\r\n\r\n"; }, 400, false},
    {"AbsoluteFormNoAuthority",
     [](const ServedTree& t) { return "GET http://" + t.path + " HTTP/1.1\r\nHost: gw\r\n\r\n"; }, 400, false},
    {"AbsoluteFormBadPort",
     [](const ServedTree& t) { return "GET http://gw:8o" + t.path + " HTTP/1.1\r\nHost: gw\r\n\r\n"; }, 400, false},
    {"AbsoluteFormOtherScheme",
     [](const ServedTree& t) { return "GET ftp://gw" + t.path + " HTTP/1.1\r\nHost: gw\r\n\r\n"; }, 400, false},
    {"HostWithUserInfo", [](const ServedTree& t) { return "GET " + t.path + " HTTP/1.1\r\nHost: user@gw\r\n\r\n"; },
     400, false},
    {"HostIpv6", [](const ServedTree& t) { return "GET " + t.path + " HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n"; }, 200,
     false},
    // A target must begin with "/" before anything in it is decoded.
    {"EncodedRoot", [](const ServedTree&) { return std::string("GET %2F HTTP/1.1\r\nHost: x\r\n\r\n"); }, 400, false},
    {"EncodedElementPath",
     [](const ServedTree& t) { return "GET " + EncodeSlashes(t.path) + " HTTP/1.1\r\nHost: x\r\n\r\n"; }, 400, false},
    {"EncodedElementPathPost",
     [](const ServedTree& t) { return t.Post(R"({"mode":"on"})", {}, EncodeSlashes(t.path)); }, 400, false},
    {"Asterisk", [](const ServedTree&) { return std::string("GET * HTTP/1.1\r\nHost: x\r\n\r\n"); }, 400, false},
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, AnsweredBeforeTheHookUnlessUsable) {
  const auto& form = GetParam();
  ServedTree tree(ConfigOf({}));
  auto client = tree.Connect();
  ASSERT_TRUE(client.Send(form.request(tree)));
  const auto response = client.Read();
  EXPECT_EQ(response.status, form.status);
  if (!form.body.empty()) {
    EXPECT_EQ(response.body, form.body);
  }
  EXPECT_EQ(response.Header("accept-post"), form.status == 415 ? "application/json" : "");
  EXPECT_EQ(tree.gate.Entered(), form.hookRuns ? 1 : 0);
  EXPECT_EQ(tree.Mode(), form.hookRuns ? "on" : "off");
}

INSTANTIATE_TEST_SUITE_P(Forms, FormTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct TrickleCase {
  const char* name;
  std::function<std::string(const ServedTree&)> start;  // then one byte at a time
  rubo::testing::Settings own = {};                     // over the test's settings
};

std::string SlowHeader(const ServedTree&) {
  return "GET /Svc HTTP/1.1\r\nHost: x\r\nX-Slow: ";
}

const TrickleCase kTrickles[] = {
    {"Headers", SlowHeader},
    {"Bodies",
     [](const ServedTree& tree) {
       return "POST " + tree.path +
              " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n";
     }},
    // Few slots, so that the connections refused for them, lingering a whole second while their
    // clients go on sending, reach the bound on open connections.
    {"HeadersWhileRefusedOnesLinger", SlowHeader, {{"maxConnections", 8}, {"lingerTimeoutMs", 1000}}},
};

class TrickleTest : public ::testing::TestWithParam<TrickleCase> {};

// 8 addresses x 40 connections trickle requests and reconnect; slots are few. A fresh client
// from a ninth address, one connection per request, is served nearly always.
TEST_P(TrickleTest, FreshClientIsServedWhileManyAddressesTrickle) {
  ara::log::ScopedCapture capture;
  auto settings = GetParam().own;
  settings.insert({{"maxConnections", 64},
                   {"maxConnectionsPerPeer", 16},
                   {"headerTimeoutMs", 30000},
                   {"bodyTimeoutMs", 30000},
                   {"lingerTimeoutMs", 50}});
  ServedTree tree(ConfigOf(settings));
  Swarm trickler(tree.Port(), SwarmSources("127.0.41.", 8), 40, GetParam().start(tree), Swarm::Mode::kTrickle);
  // Every slot is taken and the trickler is being turned away before the fresh client starts.
  ASSERT_TRUE(WaitUntil([&] { return trickler.Ended() >= 100; }, kWait));
  constexpr int kRequests = 40;
  const int served = FreshlyServed(kServerAddress, tree.Port(), "127.0.41.30", tree.Get(tree.path), kRequests);
  ::testing::Test::RecordProperty("fresh_served", served);
  EXPECT_GE(served, kRequests * 8 / 10);
  EXPECT_EQ(capture->Count([](const ara::log::Record& r) { return r.level == ara::log::LogLevel::kError; }), 0u);
}

INSTANTIATE_TEST_SUITE_P(Trickles, TrickleTest, ::testing::ValuesIn(kTrickles),
                         [](const ::testing::TestParamInfo<TrickleCase>& info) {
                           return std::string(info.param.name);
                         });

// A flood of complete requests from one address, far over its share of the slots: each one
// gets an answer (200, or 503 when no slot could be freed), none a bare close.
TEST(FloodTest, EveryRequestThatArrivedIsAnswered) {
  ServedTree tree(ConfigOf({{"maxConnections", 16}, {"maxConnectionsPerPeer", 8}}));
  constexpr int kClients = 200;
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(kServerAddress, tree.Port(), "127.0.42.10"));
    ASSERT_TRUE(clients.back()->Send(tree.Get(tree.path)));
  }
  int unanswered = 0;
  int ok = 0;
  for (auto& client : clients) {
    const auto status = client->Read(kWait).status;
    unanswered += status == 0 ? 1 : 0;
    ok += status == 200 ? 1 : 0;
  }
  ::testing::Test::RecordProperty("flood_ok", ok);
  EXPECT_EQ(unanswered, 0);
}

// The I/O threads (named "rubo-io") block while no connection is open: no timer wakes them.
std::uint64_t IoThreadSwitches() {
  std::uint64_t total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "rubo-io") {
      continue;
    }
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        total += std::stoull(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// True once the I/O threads stayed asleep for a whole window (looked at within a bound).
bool QuietWindowWithin(std::chrono::milliseconds window, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    const auto before = IoThreadSwitches();
    std::this_thread::sleep_for(window);
    if (IoThreadSwitches() == before) {
      return true;
    }
  }
  return false;
}

TEST(IdleTest, NoWakeUpWhileNoConnectionIsOpen) {
  // A 20 ms header timeout makes the sweep run every 5 ms while a connection is open.
  ServedTree tree(ConfigOf({{"headerTimeoutMs", 20}}));
  {
    auto client = tree.Connect();
    ASSERT_TRUE(client.Send(tree.Get(tree.path)));
    ASSERT_EQ(client.Read().status, 200u);
    // While it is open, the sweep wakes a thread: the measure sees wake-ups.
    EXPECT_FALSE(QuietWindowWithin(100ms, 100ms));
  }
  // Closed: after the last sweep, 40 sweep periods without one wake-up.
  EXPECT_TRUE(QuietWindowWithin(200ms, kWait));
}

}  // namespace
