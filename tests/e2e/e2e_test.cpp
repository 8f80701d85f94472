// The gateway and the simulated vehicle as two real processes, each on its own loopback address,
// meeting over SOME/IP with service discovery; the test is the REST client. Every wait is on a
// condition (a log line, a simulator event, an HTTP result) with a bound, never a sleep.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/entry/gateway_process.h"
#include "tests/e2e/sim_process.h"
#include "tests/platform/rubo/http_test_client.h"
#include "tests/platform/rubo/raw_client.h"
#include "tests/platform/rubo/swarm.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using orik::e2e::SimProcess;
using orik::testing::GatewayProcess;
using orik::testing::LogLine;

// Generous for sanitizer builds on a loaded machine; only ever waited on, never slept through.
constexpr auto kBound = 60s;

constexpr const char* kInternalError = "Internal Server Error";
constexpr const char* kOutOfRange = "Bad Request: value not in allowed range";

// A folder of this test's files, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = "/tmp/orik-e2e-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Write(const std::string& name, const std::string& content) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file) << content;
    return file;
  }
  std::string Folder(const std::string& name) const {
    const std::string folder = path_ + "/" + name;
    std::filesystem::create_directory(folder);
    return folder;
  }

 private:
  std::string path_;
};

std::uint16_t FreeUdpPort() {
  boost::asio::io_context io;
  boost::asio::ip::udp::socket socket(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return socket.local_endpoint().port();
}

// Addresses and SD channel of one test: no other test, here or in another worktree, shares them.
struct Network {
  std::string vehicle;
  std::string gateway;
  std::string group;
  std::uint16_t sdPort;

  static Network Make() {
    std::random_device random;
    std::uniform_int_distribution<int> octet(1, 250);
    const std::string base = "127." + std::to_string(octet(random)) + "." + std::to_string(octet(random)) + ".";
    const int host = octet(random);
    return {base + std::to_string(host), base + std::to_string(host + 1),
            "239.255." + std::to_string(octet(random)) + "." + std::to_string(octet(random)), FreeUdpPort()};
  }

  // Fast discovery for tests: offers every 100 ms after a short repetition phase.
  std::string Deployment(const std::string& unicast) const {
    return json{{"network",
                 {{"unicast", unicast},
                  {"sd",
                   {{"multicast", group},
                    {"port", sdPort},
                    {"initial_delay_min_ms", 0},
                    {"initial_delay_max_ms", 10},
                    {"repetition_base_delay_ms", 10},
                    {"repetitions_max", 2},
                    {"cyclic_offer_delay_ms", 100}}}}},
                {"services", json::array()}}
        .dump();
  }
};

struct Reply {
  unsigned status = 0;
  std::string body;
  json Json() const { return json::parse(body, nullptr, false); }
};

class EndToEnd : public ::testing::Test {
 protected:
  // Starts the vehicle with `scenario` and the gateway, in this order unless `vehicleFirst` is
  // false, and waits until the gateway serves HTTP and has subscribed to the vehicle's fields.
  void Start(const json& scenario = json::object(), bool vehicleFirst = true) {
    net_ = Network::Make();
    for (const bool vehicle : {vehicleFirst, !vehicleFirst}) {
      if (vehicle) {
        StartVehicle(scenario);
      } else {
        StartGateway();
      }
      if (HasFatalFailure()) {
        return;
      }
    }
    // The route service is the last one the gateway subscribes to.
    ASSERT_TRUE(Event({{"event", "subscription"}, {"service", "RouteBasedEnergyContents"}, {"subscribed", true}}))
        << gateway_->Stderr();
    ASSERT_TRUE(Event({{"event", "subscription"}, {"fields", {"views"}}, {"subscribed", true}}));
  }

  void StartVehicle(const json& scenario) {
    const auto scenarioFile = scenarioFile_.empty() ? dir_.Write("scenario.json", scenario.dump()) : scenarioFile_;
    sim_ = std::make_unique<SimProcess>(
        ORIK_SIM_EXECUTABLE, std::vector<std::string>{"--scenario", scenarioFile},
        SimProcess::Environment{{"ORIK_COM_DEPLOYMENT", dir_.Write("vehicle.json", net_.Deployment(net_.vehicle))}});
    ASSERT_TRUE(sim_->WaitForEvent({{"event", "offer"}, {"service", "RouteBasedEnergyContents"}}, kBound))
        << sim_->Stderr();
  }

  void StartGateway() {
    GatewayProcess::Environment environment{
        {"ORIK_COM_DEPLOYMENT", dir_.Write("gateway.json", net_.Deployment(net_.gateway))},
        {"RUBO_SERVER_CONFIG", dir_.Write("rubo.json", RuboConfig().dump())},
        {"TZ", "UTC"}};
    environment.insert(environment.end(), testSwitches_.begin(), testSwitches_.end());
    gateway_ = std::make_unique<GatewayProcess>(
        testSwitches_.empty() ? ORIK_GATEWAY_EXECUTABLE : ORIK_GATEWAY_TEST_VARIANT, environment);
    const std::string serving = "Serving HTTP on " + net_.gateway + " port ";
    ASSERT_TRUE(gateway_->WaitForLog(
        [&](const LogLine& line) {
          if (line.contextId == "RUBO" && line.text.starts_with(serving)) {
            port_ = static_cast<std::uint16_t>(std::stoi(line.text.substr(serving.size())));
            return true;
          }
          return false;
        },
        kBound))
        << gateway_->Stderr();
  }

  // The gateway's server configuration: its address, an ephemeral port and the case's own keys.
  json RuboConfig() const {
    json config = ruboSettings_;
    config["address"] = net_.gateway;
    config["port"] = 0;
    return config;
  }

  void TearDown() override {
    // The two processes run the sanitized builds too; a report of theirs fails the case that
    // provoked it rather than passing unseen.
    for (const auto& [name, text] : {std::pair{"gateway", gateway_ ? gateway_->Stderr() : std::string()},
                                     std::pair{"vehicle", sim_ ? sim_->Stderr() : std::string()}}) {
      for (const char* marker : {"ERROR: AddressSanitizer", "WARNING: ThreadSanitizer", "runtime error: "}) {
        EXPECT_EQ(text.find(marker), std::string::npos) << name << " reported \"" << marker << "\":\n" << text;
      }
    }
    if (HasFailure() && gateway_) {
      std::fprintf(stderr, "---- gateway\n%s\n", gateway_->Stderr().c_str());
    }
    if (HasFailure() && sim_) {
      for (const auto& event : sim_->Events()) {
        std::fprintf(stderr, "sim: %s\n", event.dump().c_str());
      }
    }
  }

  // contentType over application/json ("" sends none).
  Reply Request(boost::beast::http::verb method, const std::string& target, const std::string& body = {},
                const char* contentType = nullptr) {
    try {
      rubo::testing::HttpTestClient client(port_, net_.gateway.c_str(), std::chrono::seconds(30));
      const auto result = contentType == nullptr ? client.Request(method, target, body)
                                                 : client.Request(method, target, body, "Content-Type", contentType);
      return {result.status, result.body};
    } catch (const std::exception& e) {
      ADD_FAILURE() << method << " " << target << ": " << e.what();
      return {};
    }
  }
  Reply Get(const std::string& target) { return Request(boost::beast::http::verb::get, target); }
  Reply Post(const std::string& target, const json& body) {
    return Request(boost::beast::http::verb::post, target, body.dump());
  }

  json Elements(const std::string& collection) {
    const auto reply = Get(collection);
    EXPECT_EQ(reply.status, 200u) << collection;
    const auto body = reply.Json();
    return body.is_object() && body.contains("elements") ? body["elements"] : json::array();
  }
  // The element of `collection` whose "type" is `type`, or null.
  json Element(const std::string& collection, const std::string& type) {
    for (const auto& element : Elements(collection)) {
      if (element.value("type", "") == type) {
        return Get(element["uri"].get<std::string>()).Json();
      }
    }
    return nullptr;
  }
  std::string PathOf(const std::string& collection, const std::string& type) {
    const json element = Element(collection, type);
    return element.is_object() ? element.value("uri", "") : "";
  }
  // Waits until `check` holds for the element of that type, polling the HTTP side; bounded.
  bool WaitForElement(const std::string& collection, const std::string& type,
                      const std::function<bool(const json&)>& check) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
      const json element = Element(collection, type);
      if (!element.is_null() && check(element)) {
        return true;
      }
      // The change travels asynchronously; wait for the next simulator event or a short while.
      sim_->WaitForEvent({{"event", "never"}}, 50ms);
    }
    return false;
  }

  std::optional<json> Event(const json& subset, std::size_t from = 0) {
    return sim_->WaitForEvent(subset, kBound, from);
  }
  // Ten writes to the switch control at `path`, each answered by the vehicle.
  void ExpectWritesAnswered(const std::string& path) {
    for (int i = 0; i < 10; ++i) {
      const auto reply = Post(path, {{"switchValue", i % 2 == 0 ? "permanent" : "off"}});
      EXPECT_EQ(reply.status, 200u) << "write " << i << ": " << reply.body;
    }
  }
  // The index of the first gateway log line from `from` on whose text matches, waited for
  // (bounded); empty when none came.
  std::optional<std::size_t> Logged(std::size_t from, const std::function<bool(const std::string&)>& text) {
    return gateway_->WaitForLogLine([&](const LogLine& line) { return text(line.text); }, kBound, from);
  }
  bool Send(const json& command) { return sim_->Send(command); }
  // Sends a notify and waits until the simulator has sent it.
  void Notify(const std::string& field, const json& value) {
    const auto from = sim_->EventCount();
    ASSERT_TRUE(Send({{"command", "notify"}, {"field", field}, {"value", value}}));
    ASSERT_TRUE(Event({{"event", "notify"}, {"field", field}}, from));
  }
  void Answer(const std::string& field, const json& mode) {
    json command = mode;
    command["command"] = "answer";
    command["field"] = field;
    command["method"] = "Set";
    const auto from = sim_->EventCount();
    ASSERT_TRUE(Send(command));
    // Commands run in order: a notify after it is the sign that the answer mode is in place.
    ASSERT_TRUE(Send({{"command", "notify"}, {"field", "rwmStatus"}, {"value", json::array()}}));
    ASSERT_TRUE(Event({{"event", "notify"}, {"field", "rwmStatus"}}, from));
  }
  std::vector<json> SetRequests(const std::string& field, std::size_t from = 0) {
    std::vector<json> found;
    const auto events = sim_->Events();
    for (std::size_t i = from; i < events.size(); ++i) {
      if (events[i].value("event", "") == "request" && events[i].value("method", "") == "Set" &&
          events[i].value("field", "") == field) {
        found.push_back(events[i]["value"]);
      }
    }
    return found;
  }

  // The first Set of `field` from index `from` on that writes an element of `type`; its index.
  // Waits for it up to `timeout`; 0 only looks at the events so far.
  std::optional<std::size_t> SetOf(const std::string& field, const std::function<bool(const std::string&)>& type,
                                   std::size_t from, std::chrono::milliseconds timeout = kBound) {
    return sim_->WaitForEventWhere(
        [&](const json& event) {
          return event.value("event", "") == "request" && event.value("method", "") == "Set" &&
                 event.value("field", "") == field && event.contains("value") && event["value"].is_array() &&
                 !event["value"].empty() && type(event["value"][0].value("type", ""));
        },
        timeout, from);
  }
  // The value controls the gateway itself never writes (it writes the navigation target), as
  // type and address.
  std::vector<std::pair<std::string, std::string>> ValueControlsOfTheClients(std::size_t count) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& element : Elements("/ChargingManagementCore/valueControls")) {
      if (found.size() < count && element.value("type", "") != "immediateChargingOptionsNavTargetSoc") {
        found.emplace_back(element.value("type", ""), element.value("uri", ""));
      }
    }
    return found;
  }

  // After a stop signal: each client's write was refused (503 with Retry-After, and its type never
  // reached the vehicle) or ended with an outcome `ended` accepts and was written to the vehicle.
  void ExpectRefusedOrBackedByItsWrite(const std::vector<std::pair<std::string, std::string>>& controls,
                                       const std::vector<rubo::testing::RawClient::Response>& replies,
                                       const std::function<bool(const rubo::testing::RawClient::Response&)>& ended) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const std::string& type = controls[i].first;
      const auto ofType = [&](const std::string& written) { return written == type; };
      if (replies[i].status == 503u) {
        EXPECT_EQ(replies[i].Header("retry-after"), "1") << type;
        EXPECT_FALSE(SetOf("valueControls", ofType, 0, 0ms)) << type << " was refused but reached the vehicle";
      } else {
        EXPECT_TRUE(ended(replies[i])) << type << ": " << replies[i].status << " " << replies[i].body;
        EXPECT_TRUE(SetOf("valueControls", ofType, 0)) << type << " was answered but never reached the vehicle";
      }
    }
  }
  // Waits until the gateway has taken in a client's write to each of these value controls: it
  // has checked it and is about to queue for the vehicle.
  void WaitUntilWaitingInside(const std::vector<std::pair<std::string, std::string>>& controls) {
    for (const auto& control : controls) {
      const std::string checked = "[Rubo][Rubo -> SomeIp] {Type - Value - SpecialState} : {" + control.first + " - ";
      ASSERT_TRUE(gateway_->WaitForLog([&](const LogLine& line) { return line.text.starts_with(checked); }, kBound))
          << control.first;
    }
  }

  TempDir dir_;
  json ruboSettings_ = json::object();  // set before Start
  // Set before Start: the vehicle reads this scenario file instead of the case's scenario.
  std::string scenarioFile_;
  // Set before Start: the gateway then runs as its test variant with these switches.
  GatewayProcess::Environment testSwitches_;
  Network net_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<GatewayProcess> gateway_;
  std::uint16_t port_ = 0;
};

// ---- start order

class StartOrders : public EndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(StartOrders, GatewayAndVehicleMeetWhicheverStartsFirst) {
  Start(json::object(), GetParam());
  if (HasFatalFailure()) {
    return;
  }
  Notify("valueIndications", json::parse(R"([{"type": "chargingProcessInformationCurrentSoc", "currentValue": 61}])"));
  EXPECT_TRUE(WaitForElement("/ChargingManagementCore/valueIndications", "chargingProcessInformationCurrentSoc",
                             [](const json& e) { return e.value("currentValue", 0.0) == 61.0; }));
  const std::string path = PathOf("/ChargingManagementCore/switchControls", "immediateChargingOptionsAutounlockAc");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(Post(path, {{"switchValue", "permanent"}}).status, 200u);
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, StartOrders, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "VehicleFirst" : "GatewayFirst"; });

// ---- the simulated vehicle's command line

TEST(VehicleSimulatorProcess, HelpListsTheCommandsOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    SimProcess sim(ORIK_SIM_EXECUTABLE, {option}, {});
    EXPECT_EQ(sim.WaitForExit(kBound), 0) << option;
    // Waits for the end of standard output.
    EXPECT_FALSE(sim.WaitForEventWhere([](const json&) { return false; }, kBound));
    const std::string text = sim.Stdout();
    EXPECT_THAT(text, ::testing::StartsWith("usage: vehicle_sim [--scenario FILE]\n")) << option;
    for (const char* command : {"notify", "answer", "offer", "stop_offer", "quit"}) {
      EXPECT_THAT(text, ::testing::HasSubstr("{\"command\": \"" + std::string(command) + "\"")) << option;
    }
    EXPECT_FALSE(sim.WaitForStderr("usage", kBound)) << option;  // waits for its end
  }
}

TEST(VehicleSimulatorProcess, ABadArgumentGetsTheUsageOnStandardErrorAndStatus2) {
  SimProcess sim(ORIK_SIM_EXECUTABLE, {"--scenarios"}, {});
  EXPECT_EQ(sim.WaitForExit(kBound), 2);
  EXPECT_TRUE(sim.WaitForStderr("usage: vehicle_sim [--scenario FILE]", kBound)) << sim.Stderr();
  EXPECT_TRUE(sim.WaitForStderr("{\"command\": \"stop_offer\"", kBound)) << sim.Stderr();
  EXPECT_FALSE(sim.WaitForEventWhere([](const json&) { return false; }, kBound));
  EXPECT_EQ(sim.Stdout(), "");
}

TEST_F(EndToEnd, TheVehicleGoesOnAfterATooLongLineAndATooLongList) {
  // A vehicle that ended would make the writes below fail, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  net_ = Network::Make();
  StartVehicle(json::object());
  ASSERT_FALSE(HasFatalFailure());
  const auto from = sim_->EventCount();
  // A notify that would be good but for its length: 5 MiB of one text, beyond the 4 MiB a line
  // may have.
  const std::string overlong =
      json{{"command", "notify"},
           {"field", "chargingProcessInformation"},
           {"value", {{{"type", "chargingProcessInformation"}, {"evseid", std::string(std::size_t{5} << 20, 'x')}}}}}
          .dump() +
      "\n";
  ASSERT_TRUE(sim_->Write(overlong));
  ASSERT_TRUE(Send({{"command", "notify"}, {"field", "views"}, {"value", json(1025, {{"type", "popup"}})}}));
  ASSERT_TRUE(Send(
      {{"command", "notify"}, {"field", "views"}, {"value", {{{"type", "popup"}, {"visibility", "newRequest"}}}}}));
  const auto notified = Event({{"event", "notify"}, {"field", "views"}}, from);
  ASSERT_TRUE(notified) << sim_->Stderr();
  EXPECT_EQ((*notified)["value"], json::parse(R"([{"type": "popup", "visibility": "newRequest"}])"));
  std::vector<std::string> errors;
  for (const auto& event : sim_->Events()) {
    EXPECT_NE(event.value("field", ""), "chargingProcessInformation") << "the long line was read";
    if (event.value("event", "") == "error") {
      errors.push_back(event.value("message", ""));
    }
  }
  EXPECT_THAT(errors, ::testing::ElementsAre(
                          "command: line longer than 4194304 bytes refused; the rest of it, up to its newline, "
                          "is skipped",
                          "command: views: expected at most 1024 elements, got 1025"));
  ASSERT_TRUE(Send({{"command", "quit"}}));
  EXPECT_EQ(sim_->WaitForExit(kBound), 0) << sim_->Stderr();
}

// Bytes that are not UTF-8 and nesting far deeper than any command are refused as any bad line
// is, each with an error event that is itself a JSON line; a script's last line counts without
// its newline.
TEST_F(EndToEnd, TheVehicleGoesOnAfterBadBytesAndDeepNestingAndTakesAnUnendedLastLine) {
  ::signal(SIGPIPE, SIG_IGN);
  net_ = Network::Make();
  StartVehicle(json::object());
  ASSERT_FALSE(HasFatalFailure());
  const std::string deep(50000, '[');
  ASSERT_TRUE(
      sim_->Write("{\"command\": \"notify\", \"field\": \"chargingProcessInformation\", \"value\": [{\"type\": "
                  "\"chargingProcessInformation\", \"evseid\": \"K\xF6ln\"}]}\n"
                  "\xFF\n"
                  "{\"command\": \"notify\", \"field\": \"views\", \"value\": " +
                  deep + std::string(deep.size(), ']') + "}\n{\"command\": \"quit\"}"));
  sim_->CloseInput();
  EXPECT_EQ(sim_->WaitForExit(kBound), 0) << sim_->Stderr();
  ASSERT_FALSE(sim_->WaitForEventWhere([](const json&) { return false; }, kBound));  // the end of its output
  std::vector<std::string> errors;
  for (const auto& event : sim_->Events()) {
    EXPECT_NE(event["event"], "unreadable") << event;
    if (event["event"] == "error") {
      errors.push_back(event.value("message", ""));
    }
  }
  EXPECT_THAT(errors,
              ::testing::ElementsAre(::testing::HasSubstr("ill-formed UTF-8 byte; last read: '\"K\xEF\xBF\xBD'"),
                                     ::testing::StartsWith("command: not valid JSON"),
                                     "command: nested deeper than 64 arrays and objects"));
  EXPECT_EQ(sim_->Events().back()["event"], "quit");
}

struct BadScenario {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // the path given to --scenario
  const char* message;                              // after the path in what standard error says
  friend void PrintTo(const BadScenario& c, std::ostream* out) { *out << c.name; }
};

class BadScenarios : public ::testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarios, EndTheVehicleWithStatus2AndAMessageNamingTheFile) {
  TempDir dir;
  const std::string path = GetParam().make(dir);
  const Network net = Network::Make();
  SimProcess sim(ORIK_SIM_EXECUTABLE, {"--scenario", path},
                 {{"ORIK_COM_DEPLOYMENT", dir.Write("vehicle.json", net.Deployment(net.vehicle))}});
  EXPECT_EQ(sim.WaitForExit(kBound), 2) << sim.Stderr();
  const std::string expected = "vehicle_sim: scenario " + path + ": " + GetParam().message;
  EXPECT_TRUE(sim.WaitForStderr(expected, kBound)) << sim.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadScenarios,
    ::testing::Values(BadScenario{"NestedFiftyThousandDeep",
                                  [](const TempDir& dir) {
                                    return dir.Write("deep.json", R"({"fields": {"views": )" + std::string(50000, '[') +
                                                                      std::string(50000, ']') + "}}");
                                  },
                                  "nested deeper than 64 arrays and objects"},
                      BadScenario{"AFolder", [](const TempDir& dir) { return dir.Folder("scenario.json"); },
                                  "is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- start-up state

TEST_F(EndToEnd, StartUpStateOfEveryCollection) {
  Start();
  const std::vector<std::pair<std::string, std::size_t>> counts{{"valueControls", 14},
                                                                {"valueIndications", 21},
                                                                {"switchControls", 8},
                                                                {"notificationMarkers", 3},
                                                                {"notifications", 6},
                                                                {"pastErrorInformation", 3},
                                                                {"chargingProcessInformation", 1},
                                                                {"immediateChargingOptions", 1},
                                                                {"immediateActions", 1},
                                                                {"batteryCareModes", 1},
                                                                {"batteryPreconditionings", 1},
                                                                {"bidirectionalChargingModes", 1},
                                                                {"batteryPreconditioningEnergies", 1},
                                                                {"oruUpdateApprovals", 1},
                                                                {"views", 0},
                                                                {"chargingPlugs", 0},
                                                                {"chargeModes", 0},
                                                                {"statistics", 0}};
  for (const auto& [collection, count] : counts) {
    EXPECT_EQ(Elements("/ChargingManagementCore/" + collection).size(), count) << collection;
  }
  EXPECT_EQ(Get("/ChargingManagementCore/resetToFactoryData").status, 404u);
  const json resets = Elements("/FactoryReset/resets");
  ASSERT_EQ(resets.size(), 1u);
  const json reset = Get(resets[0]["uri"].get<std::string>()).Json();
  EXPECT_EQ(reset.value("category", ""), "eCharging");
  EXPECT_EQ(reset.value("name", ""), "ChargingManagementCore");
  EXPECT_FALSE(reset.contains("type"));
}

// ---- notifications reach their elements

TEST_F(EndToEnd, ValueIndicationNotificationReachesItsElement) {
  Start();
  Notify("valueIndications", json::parse(R"([{"type": "chargingProcessInformationCurrentSoc", "currentValue": 57.5,
                                               "minValue": 0, "maxValue": 100, "unitPercent": "percent"}])"));
  EXPECT_TRUE(WaitForElement("/ChargingManagementCore/valueIndications", "chargingProcessInformationCurrentSoc",
                             [](const json& e) { return e.value("currentValue", 0.0) == 57.5; }));
}

struct Kind {
  const char* name;
  const char* field;
  const char* value;       // the notified elements
  const char* collection;  // where the element lives
  const char* type;
  const char* expected;  // properties the element then shows
  friend void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
};

class NotificationKinds : public EndToEnd, public ::testing::WithParamInterface<Kind> {};

TEST_P(NotificationKinds, ReachTheirElement) {
  Start();
  Notify(GetParam().field, json::parse(GetParam().value));
  const json expected = json::parse(GetParam().expected);
  EXPECT_TRUE(WaitForElement(std::string("/ChargingManagementCore/") + GetParam().collection, GetParam().type,
                             [&](const json& element) {
                               for (const auto& [key, value] : expected.items()) {
                                 if (!element.contains(key) || element[key] != value) {
                                   return false;
                                 }
                               }
                               return true;
                             }))
      << Element(std::string("/ChargingManagementCore/") + GetParam().collection, GetParam().type).dump();
}

INSTANTIATE_TEST_SUITE_P(
    Each, NotificationKinds,
    ::testing::Values(
        Kind{"ValueControl", "valueControls",
             R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 70, "minValue": 50, "maxValue": 100,
                  "resolution": 5, "unitPercent": "percent"}])",
             "valueControls", "immediateChargingOptionsTargetSoc",
             R"({"currentValue": 70, "minValue": 50, "maxValue": 100, "resolution": 5, "unitPercent": "percent"})"},
        Kind{"SwitchControl", "switchControls",
             R"([{"type": "immediateChargingOptionsAutounlockAc", "switchValue": "once",
                  "switchValueConfiguration": ["off", "once"]}])",
             "switchControls", "immediateChargingOptionsAutounlockAc",
             R"({"switchValue": "once", "switchValueConfiguration": ["off", "once"]})"},
        Kind{
            "Notification", "notifications",
            R"([{"type": "chargingNotification2", "value": "failedChargePlug", "additionalInformation": "abortedStart"}])",
            "notifications", "chargingNotification2",
            R"({"value": "failedChargePlug", "additionalInformation": "abortedStart"})"},
        Kind{"PastError", "pastErrorInformation",
             R"([{"type": "pastErrorInformation1", "value": "generalError", "confirmedByUser": false}])",
             "pastErrorInformation", "pastErrorInformation1", R"({"value": "generalError", "confirmedByUser": false})"},
        Kind{"OruApproval", "oruUpdateApprovals", R"([{"type": "oruUpdateApproval", "updateApproval": true}])",
             "oruUpdateApprovals", "oruUpdateApproval", R"({"updateApproval": true})"},
        Kind{"Marker", "notificationMarkers", R"([{"type": "notificationMarker2", "isToBeNotified": true}])",
             "notificationMarkers", "notificationMarker2", R"({"isToBeNotified": true})"},
        Kind{
            "ChargingProcess", "chargingProcessInformation",
            R"([{"type": "chargingProcessInformation", "currentChargeState": "chargingHvBattery", "chargeType": "dc"}])",
            "chargingProcessInformation", "chargingProcessInformation",
            R"({"currentChargeState": "chargingHvBattery", "chargeType": "dc"})"},
        Kind{"PreconditioningEnergy", "batteryPreconditioningEnergies",
             R"([{"type": "batteryPreconditioningEnergy1", "firstStop": 1200, "nextStops": 800}])",
             "batteryPreconditioningEnergies", "batteryPreconditioningEnergy1",
             R"({"firstStop": 1200, "nextStops": 800})"},
        Kind{"Preconditioning", "batteryPreconditionings",
             R"([{"type": "batteryPreconditioning", "preconditioningState": "running"}])", "batteryPreconditionings",
             "batteryPreconditioning", R"({"preconditioningState": "running"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, NewChargingPlugComesWithItsLockStateSwitchControls) {
  Start();
  Notify("chargingPlugs", json::parse(R"([{"type": "rearLeft1", "plugType": "Typ2Ac",
                                            "plugConnectionState": "connected", "infrastructureState": "ready"}])"));
  ASSERT_TRUE(WaitForElement("/ChargingManagementCore/chargingPlugs", "rearLeft1",
                             [](const json& e) { return e.value("plugConnectionState", "") == "connected"; }));
  const json plug = Element("/ChargingManagementCore/chargingPlugs", "rearLeft1");
  EXPECT_EQ(plug.value("plugType", ""), "Typ2Ac");
  EXPECT_EQ(plug.value("infrastructureState", ""), "ready");
  EXPECT_EQ(plug["flapLockState"].value("type", ""), "rearLeft1FlapLockState");
  EXPECT_EQ(plug["plugLockState"].value("type", ""), "rearLeft1PlugLockState");
  EXPECT_EQ(Elements("/ChargingManagementCore/switchControls").size(), 10u);
  EXPECT_FALSE(PathOf("/ChargingManagementCore/switchControls", "rearLeft1PlugLockState").empty());
}

// As the README shows it: the demo's vehicle reports its plug and both of its lock-state
// switch controls, which the plug's GET shows expanded.
TEST_F(EndToEnd, TheDemosPlugShowsBothLockStateControlsExpanded) {
  scenarioFile_ = std::string(ORIK_SIM_SCENARIO_DIR) + "/default.json";
  Start();
  // The plug of the collection, or null.
  const auto plugOf = [](const json& plugs) {
    return plugs.is_object() && plugs.value("elements", json()).size() == 1 ? plugs["elements"][0] : json();
  };
  const auto expanded = [](const json& plug, const char* link, const char* type) {
    const json control = plug.value(link, json());
    return control.is_object() && control.value("type", "") == type && control.value("switchValue", "") == "locked" &&
           control.value("switchValueConfiguration", json()) == json{"locked", "unlocked"};
  };
  const auto bothExpanded = [&](const json& plug) {
    return plug.is_object() && expanded(plug, "flapLockState", "frontFlapLockState") &&
           expanded(plug, "plugLockState", "frontPlugLockState");
  };
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  json plugs = Get("/ChargingManagementCore/chargingPlugs").Json();
  while (!bothExpanded(plugOf(plugs)) && std::chrono::steady_clock::now() < deadline) {
    sim_->WaitForEvent({{"event", "never"}}, 50ms);  // the values travel asynchronously
    plugs = Get("/ChargingManagementCore/chargingPlugs").Json();
  }
  const json plug = plugOf(plugs);
  ASSERT_TRUE(plug.is_object()) << plugs.dump();
  EXPECT_TRUE(expanded(plug, "flapLockState", "frontFlapLockState")) << plug.dump();
  EXPECT_TRUE(expanded(plug, "plugLockState", "frontPlugLockState")) << plug.dump();
  const json properties = json::parse(R"({"name": "ChargingPlugObject", "type": "front",
      "plugConnectionState": "connected", "infrastructureState": "active", "plugType": "DcCombo2OrTyp2Ac"})");
  for (const auto& [key, value] : properties.items()) {
    EXPECT_EQ(plug.value(key, json()), value) << key;
  }
  EXPECT_EQ(plugs.value("name", ""), "chargingPlugs");
}

TEST_F(EndToEnd, ViewsShownHiddenAndShownAgainAtANewAddress) {
  Start();
  const std::string views = "/ChargingManagementCore/views";
  Notify("views", json::parse(R"([{"type": "popup", "content": "chargingInformationScreen",
                                    "visibility": "requestedViewVisible"}])"));
  ASSERT_TRUE(WaitForElement(views, "popup",
                             [](const json& e) { return e.value("visibility", "") == "requestedViewVisible"; }));
  const std::string first = PathOf(views, "popup");

  Notify("views", json::parse(R"([{"type": "popup", "content": "nothing"}])"));
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!Elements(views).empty() && std::chrono::steady_clock::now() < deadline) {
    sim_->WaitForEvent({{"event", "never"}}, 50ms);
  }
  EXPECT_TRUE(Elements(views).empty());
  EXPECT_EQ(Get(first).status, 404u);

  Notify("views", json::parse(R"([{"type": "popup", "content": "chargingInformationScreen",
                                    "visibility": "newRequest"}])"));
  ASSERT_TRUE(WaitForElement(views, "popup", [](const json& e) { return e.value("visibility", "") == "newRequest"; }));
  const std::string second = PathOf(views, "popup");
  EXPECT_NE(second, first);
  EXPECT_TRUE(second.starts_with(views + "/"));
}

// ---- POSTs

TEST_F(EndToEnd, PostAnsweredInTimeIsAppliedAndTheVehicleGetsTheTranslatedValues) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/switchControls", "immediateChargingOptionsAutounlockAc");
  ASSERT_FALSE(path.empty());
  const auto from = sim_->EventCount();
  const auto reply = Post(path, {{"switchValue", "permanent"}});
  EXPECT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(reply.Json().value("switchValue", ""), "permanent");
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "switchControls"}, {"method", "Set"}}, from));
  EXPECT_EQ(SetRequests("switchControls", from),
            std::vector<json>{
                json::parse(R"([{"type": "immediateChargingOptionsAutounlockAc", "switchValue": "permanent"}])")});
  EXPECT_EQ(Get(path).Json().value("switchValue", ""), "permanent");
}

struct LateWrite {
  const char* name;
  const char* mode;  // the simulator's answer mode for the value-control write
  friend void PrintTo(const LateWrite& write, std::ostream* out) { *out << write.name; }
};

class LateOrRefusedWrites : public EndToEnd, public ::testing::WithParamInterface<LateWrite> {};

TEST_P(LateOrRefusedWrites, AnswerTheInternalErrorAndLeaveTheElement) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", "immediateChargingOptionsTargetSoc");
  ASSERT_FALSE(path.empty());
  Answer("valueControls", json::parse(GetParam().mode));
  const auto from = sim_->EventCount();
  const auto started = std::chrono::steady_clock::now();
  const auto reply = Post(path, {{"currentValue", 50}});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(reply.status, 500u);
  EXPECT_EQ(reply.body, kInternalError);
  // The simulator reports the request on its own pipe: a refusal can reach us before that.
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}, from));
  EXPECT_EQ(SetRequests("valueControls", from).size(), 1u) << "the vehicle was asked once";
  EXPECT_FALSE(Get(path).Json().contains("currentValue"));
  if (std::string(GetParam().name) != "Refused") {
    EXPECT_GE(took, 900ms) << "the gateway waits about a second for the answer";
  }
}

INSTANTIATE_TEST_SUITE_P(Vehicle, LateOrRefusedWrites,
                         ::testing::Values(LateWrite{"Late", R"({"delay_ms": 3000})"},
                                           LateWrite{"Never", R"({"never": true})"},
                                           LateWrite{"Refused", R"({"return_code": 1})"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Invalid {
  const char* name;
  std::string body;
  unsigned status;
  const char* text;
  const char* contentType = "application/json";
  friend void PrintTo(const Invalid& post, std::ostream* out) { *out << post.name; }
};

class InvalidPosts : public EndToEnd, public ::testing::WithParamInterface<Invalid> {};

TEST_P(InvalidPosts, AreRefusedWithoutAskingTheVehicle) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", "immediateChargingOptionsTargetSoc");
  ASSERT_FALSE(path.empty());
  const auto from = sim_->EventCount();
  const auto reply = Request(boost::beast::http::verb::post, path, GetParam().body, GetParam().contentType);
  EXPECT_EQ(reply.status, GetParam().status);
  EXPECT_EQ(reply.body, GetParam().text);
  // A valid write afterwards is the first the vehicle sees.
  EXPECT_EQ(Post(path, {{"currentValue", 60}}).status, 200u);
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}, from));
  const auto writes = SetRequests("valueControls", from);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0][0].value("currentValue", 0), 60);
}

INSTANTIATE_TEST_SUITE_P(
    Validation, InvalidPosts,
    ::testing::Values(Invalid{"WrongKind", R"({"currentValue": "5"})", 400, "Bad Message"},
                      Invalid{"OutOfRange", R"({"currentValue": 3001})", 400, kOutOfRange},
                      Invalid{"NotWritable", R"({"minValue": 1})", 409, "Conflict: not allowed parameter(s) included"},
                      // What a web page may send cross-origin without asking first.
                      Invalid{"TextPlain", R"({"currentValue": 85})", 415, "Unsupported Media Type", "text/plain"},
                      Invalid{"FormEncoded", R"({"currentValue": 85})", 415, "Unsupported Media Type",
                              "application/x-www-form-urlencoded"},
                      Invalid{"NoContentType", R"({"currentValue": 85})", 415, "Unsupported Media Type", ""},
                      Invalid{"TextAfterNul",
                              std::string(R"({"currentValue": 85})") + std::string(1, '\0') + R"({"bogus":1 ]])", 400,
                              "Bad Message"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- writes that queue

std::string RawPost(const std::string& path, const json& body) {
  const auto text = body.dump();
  return "POST " + path +
         " HTTP/1.1\r\nHost: gw\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
         "\r\n\r\n" + text;
}

// Each client's response, once the gateway has ended: one, complete, and nothing after it.
std::vector<rubo::testing::RawClient::Response> OneResponseEach(
    const std::vector<std::unique_ptr<rubo::testing::RawClient>>& clients, const GatewayProcess& gateway) {
  std::vector<rubo::testing::RawClient::Response> replies;
  for (const auto& client : clients) {
    replies.push_back(client->Read(kBound));
    EXPECT_NE(replies.back().status, 0u) << "client " << replies.size() - 1 << " got no response";
  }
  EXPECT_EQ(gateway.WaitForExit(kBound), 0) << gateway.Stderr();
  for (std::size_t i = 0; i < clients.size(); ++i) {
    EXPECT_TRUE(clients[i]->WaitClosed(kBound)) << "client " << i;
    EXPECT_EQ(clients[i]->Read(0ms).status, 0u) << "client " << i << " got a second response";
  }
  return replies;
}

// Clients that queue a write behind one the vehicle answers late, send a pipelined request after
// it and go: the vehicle never hears of their writes, and the next client's write is its second.
TEST_F(EndToEnd, PipelinedPostsOfClientsThatLeftNeverReachTheVehicle) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", "immediateChargingOptionsTargetSoc");
  ASSERT_FALSE(path.empty());
  Answer("valueControls", {{"delay_ms", 3000}});
  const auto from = sim_->EventCount();
  rubo::testing::RawClient first(net_.gateway, port_);
  ASSERT_TRUE(first.Send(RawPost(path, {{"currentValue", 60}})));
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}, from));
  constexpr std::size_t kGivenUp = 8;
  std::vector<std::unique_ptr<rubo::testing::RawClient>> clients;
  for (std::size_t i = 0; i < kGivenUp; ++i) {
    clients.push_back(std::make_unique<rubo::testing::RawClient>(net_.gateway, port_));
    ASSERT_TRUE(clients.back()->Send(RawPost(path, {{"currentValue", 70}})));
  }
  for (auto& client : clients) {
    ASSERT_TRUE(client->Send("GET / HTTP/1.1\r\nHost: gw\r\n\r\n"));
    client->CloseNow();
  }
  const auto dropped = [&] {
    std::size_t count = 0;
    for (const auto& line : gateway_->Logs()) {
      count += line.contextId == "RUBO" && line.text.starts_with("[Rubo] Dropped a POST to " + path + " from ") ? 1 : 0;
    }
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (dropped() < kGivenUp && std::chrono::steady_clock::now() < deadline) {
    gateway_->WaitForLog([](const LogLine&) { return false; }, 50ms);  // the next lines, or a short while
  }
  EXPECT_EQ(dropped(), kGivenUp);
  EXPECT_EQ(first.Read().status, 500u) << "the vehicle answered late";
  EXPECT_EQ(Post(path, {{"currentValue", 80}}).status, 500u);
  std::vector<int> written;
  for (const auto& value : SetRequests("valueControls", from)) {
    if (value[0].value("type", "") == "immediateChargingOptionsTargetSoc") {
      written.push_back(value[0].value("currentValue", 0));
    }
  }
  EXPECT_EQ(written, (std::vector<int>{60, 80}));
}

// 8 addresses keep 256 writes outstanding on one value control that the vehicle answers late,
// each sent again as soon as it is answered: the HMI, from another address, is served nearly
// always.
TEST_F(EndToEnd, TheHmiIsServedWhileWritesQueueOnOneValueControl) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", "immediateChargingOptionsTargetSoc");
  ASSERT_FALSE(path.empty());
  Answer("valueControls", {{"delay_ms", 3000}});
  rubo::testing::Swarm writers(port_, rubo::testing::SwarmSources("127.0.44.", 8), 32,
                               RawPost(path, {{"currentValue", 55}}), rubo::testing::Swarm::Mode::kRepeat,
                               net_.gateway.c_str());
  ASSERT_TRUE(rubo::testing::WaitUntil([&] { return writers.Busy() >= 256; }, kBound))
      << "the writers were not turned away";
  constexpr int kRequests = 40;
  const int served = rubo::testing::FreshlyServed(net_.gateway, port_, "127.0.44.30",
                                                  "GET " + path + " HTTP/1.1\r\nHost: gw\r\n\r\n", kRequests);
  ::testing::Test::RecordProperty("hmi_served", served);
  EXPECT_GE(served, kRequests * 8 / 10);
}

// 8 addresses keep 12 writes outstanding on each of 8 value controls whose Sets the vehicle
// answers late (they also wait for one another on the mediator's one lock for value-control
// writes), each sent again as soon as it is answered: a write to a switch control that no one
// else writes is answered within twice the vehicle's delay, however few the workers.
class WritesOutsideTheBusyLock : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(WritesOutsideTheBusyLock, AreAnsweredWhileValueControlsKeepTheVehicleBusy) {
  constexpr auto kDelay = 700ms;
  constexpr std::size_t kBusy = 8;
  if (GetParam() != 0) {
    ruboSettings_["maxWorkerThreads"] = GetParam();
  }
  Start();
  const json controls = Elements("/ChargingManagementCore/valueControls");
  ASSERT_GE(controls.size(), kBusy);
  const std::string target = PathOf("/ChargingManagementCore/switchControls", "immediateChargingOptionsAutounlockAc");
  ASSERT_FALSE(target.empty());
  Answer("valueControls", {{"delay_ms", kDelay.count()}});
  const auto from = sim_->EventCount();
  std::vector<std::unique_ptr<rubo::testing::Swarm>> writers;
  for (std::size_t i = 0; i < kBusy; ++i) {
    writers.push_back(std::make_unique<rubo::testing::Swarm>(
        port_, std::vector<std::string>{"127.0.45." + std::to_string(10 + i)}, 12,
        RawPost(controls[i]["uri"].get<std::string>(), {{"currentValue", 50}}), rubo::testing::Swarm::Mode::kRepeat,
        net_.gateway.c_str()));
  }
  // Every busy value control has had a write reach the vehicle, and one more write has followed
  // the last of those first ones: each is back for its next, and none is new any more.
  const auto sinceAllStarted = [&] {
    std::set<std::string> types;
    const auto values = SetRequests("valueControls", from);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (types.insert(values[i][0].value("type", "")).second && types.size() == kBusy) {
        return values.size() - i - 1;  // the writes since the last first one
      }
    }
    return std::size_t{0};
  };
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (sinceAllStarted() < 1 && std::chrono::steady_clock::now() < deadline) {
    sim_->WaitForEvent({{"event", "never"}}, 50ms);  // the next events, or a short while
  }
  ASSERT_GE(sinceAllStarted(), 1u) << "the value controls were not kept busy";
  for (int i = 0; i < 3; ++i) {
    const auto started = std::chrono::steady_clock::now();
    const auto reply = Post(target, {{"switchValue", "permanent"}});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ::testing::Test::RecordProperty("took_ms_" + std::to_string(i), static_cast<int>(took.count()));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    EXPECT_LT(took, 2 * kDelay);
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, WritesOutsideTheBusyLock, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param == 0 ? std::string("Default") : "Two"; });

// ---- the reset

TEST_F(EndToEnd, ResetIsAcceptedAndShownOnlyWhenTheVehicleReportsIt) {
  Start();
  const json resets = Elements("/FactoryReset/resets");
  ASSERT_EQ(resets.size(), 1u);
  const std::string path = resets[0]["uri"];
  const auto from = sim_->EventCount();
  const auto reply = Post(path, {{"isFactoryDefault", true}});
  EXPECT_EQ(reply.status, 202u);
  EXPECT_EQ(reply.body, "Accepted");
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "resetToFactoryData"}, {"method", "Set"}}, from));
  EXPECT_EQ(SetRequests("resetToFactoryData", from)[0][0].value("resetToFactoryData", ""), "origin");
  EXPECT_FALSE(Get(path).Json().contains("isFactoryDefault")) << "unchanged until the vehicle reports back";

  Notify("resetToFactoryData", json::parse(R"([{"elementId": 0, "resetToFactoryData": "origin",
                                                 "lastReset": 1765350000}])"));
  ASSERT_TRUE(WaitForElement("/FactoryReset/resets", "", [](const json& e) { return e.contains("lastReset"); }));
  const json reset = Get(path).Json();
  EXPECT_EQ(reset.value("isFactoryDefault", false), true);
  EXPECT_THAT(reset.value("lastReset", ""), ::testing::StartsWith("2025-12-10T07:00:00"));
}

// ---- the navigation target

TEST_F(EndToEnd, RouteTargetSetsTheNavigationValueControlAndIsWrittenAsType19) {
  Start();
  const auto from = sim_->EventCount();
  Notify("targetSocChargings", json::parse(R"([{"type": "targetSocCharging", "targetSoc": 77}])"));
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}, from));
  EXPECT_EQ(SetRequests("valueControls", from)[0],
            json::parse(R"([{"type": "immediateChargingOptionsNavTargetSoc", "currentValue": 77}])"));
  EXPECT_TRUE(WaitForElement("/ChargingManagementCore/valueControls", "immediateChargingOptionsNavTargetSoc",
                             [](const json& e) { return e.value("currentValue", 0) == 77; }));
}

// ---- the vehicle service lost and back

TEST_F(EndToEnd, ServiceLostAndBackDeregistersRegistersAndValuesFlowAgain) {
  Start();
  const auto logged = [&](const std::string& text) {
    return gateway_->WaitForLog([&](const LogLine& line) { return line.text == text; }, kBound);
  };
  ASSERT_TRUE(Send({{"command", "stop_offer"}, {"service", "ChargingManagementCore"}}));
  EXPECT_TRUE(logged("[Rubo] Will Unregister services"));
  const auto from = sim_->EventCount();
  ASSERT_TRUE(Send({{"command", "offer"}, {"service", "ChargingManagementCore"}}));
  EXPECT_TRUE(logged("[Rubo] Will Register services"));
  ASSERT_TRUE(Event({{"event", "subscription"}, {"fields", {"valueIndications"}}, {"subscribed", true}}, from));
  Notify("valueIndications",
         json::parse(R"([{"type": "chargingProcessInformationChargePower", "currentValue": 7.5}])"));
  EXPECT_TRUE(WaitForElement("/ChargingManagementCore/valueIndications", "chargingProcessInformationChargePower",
                             [](const json& e) { return e.value("currentValue", 0.0) == 7.5; }));
}

// The vehicle stops cleanly (withdrawing its offers) or is killed, and starts again at the same
// address from its first session: the gateway finds it once, writes are answered from the offer
// on and its values flow again. A killed vehicle is seen to have restarted by its sessions.
class VehicleRestarts : public EndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(VehicleRestarts, AreOneLossAndWritesAreAnsweredFromTheNewOffer) {
  const bool clean = GetParam();
  Start();
  const std::string path = PathOf("/ChargingManagementCore/switchControls", "immediateChargingOptionsAutounlockAc");
  ASSERT_FALSE(path.empty());
  if (clean) {
    ASSERT_TRUE(Send({{"command", "quit"}}));
    ASSERT_TRUE(sim_->WaitForExit(kBound).has_value());
    for (const char* service : {"ChargingManagementCore", "RouteBasedEnergyContents"}) {
      ASSERT_TRUE(gateway_->WaitForLog(
          [&](const LogLine& line) {
            return line.text.find(service) != std::string::npos && line.text.ends_with(" no longer offered");
          },
          kBound));
    }
    ASSERT_TRUE(gateway_->WaitForLog([](const LogLine& line) { return line.text == "[Rubo] Will Unregister services"; },
                                     kBound));
  } else {
    ASSERT_TRUE(sim_->Signal(SIGKILL));
    ASSERT_TRUE(sim_->WaitForExit(kBound).has_value());
  }
  const std::size_t restarted = gateway_->Logs().size();
  StartVehicle(json::object());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Logged(restarted, [](const std::string& text) { return text == "[Rubo] Will Register services"; }));
  ExpectWritesAnswered(path);
  ASSERT_TRUE(Event({{"event", "subscription"}, {"fields", {"views"}}, {"subscribed", true}}));
  Notify("valueIndications", json::parse(R"([{"type": "chargingProcessInformationCurrentSoc", "currentValue": 33}])"));
  EXPECT_TRUE(WaitForElement("/ChargingManagementCore/valueIndications", "chargingProcessInformationCurrentSoc",
                             [](const json& e) { return e.value("currentValue", 0.0) == 33.0; }));
  // What the gateway said of the vehicle's availability since it was gone.
  std::vector<std::string> since;
  const auto logs = gateway_->Logs();
  for (std::size_t i = restarted; i < logs.size(); ++i) {
    const auto& text = logs[i].text;
    if (text.starts_with("[Rubo] Will ") || text.find("has restarted") != std::string::npos ||
        text.find("no longer offered") != std::string::npos) {
      since.push_back(text.find("has restarted") != std::string::npos ? "has restarted" : text);
    }
  }
  if (clean) {
    EXPECT_EQ(since, std::vector<std::string>{"[Rubo] Will Register services"});
  } else {
    // Found again once: the loss (by its sessions, or by its offer's expiry), then the offer.
    ASSERT_FALSE(since.empty());
    EXPECT_EQ(since.back(), "[Rubo] Will Register services");
    EXPECT_EQ(std::count(since.begin(), since.end(), "[Rubo] Will Register services"), 1);
    EXPECT_EQ(std::count(since.begin(), since.end(), "[Rubo] Will Unregister services"), 1);
    EXPECT_LE(std::count(since.begin(), since.end(), "has restarted"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Vehicle, VehicleRestarts, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "StoppedCleanly" : "Killed"; });

// The vehicle stops offering its charging service only, still offering the route service, and is
// killed and started again at once at the same address: its sessions starting over show the
// restart, and the route service, never withdrawn, is found and subscribed to again.
TEST_F(EndToEnd, AVehicleRestartedAfterWithdrawingOneServiceIsSeenAndItsOtherServiceFoundAgain) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/switchControls", "immediateChargingOptionsAutounlockAc");
  ASSERT_FALSE(path.empty());
  // The middleware's line on an instance of `service` coming (true) or going.
  const auto offered = [](const char* service, bool on) {
    return [=](const std::string& text) {
      const bool gone = text.ends_with(" no longer offered");
      return text.starts_with("Service ") && text.find(service) != std::string::npos && text.ends_with(" offered") &&
             gone != on;
    };
  };
  // Killed as soon as the gateway has seen the withdrawal: the new vehicle's messages, rather
  // than the old one's next offer of the route service, are then what the gateway hears next.
  ASSERT_TRUE(Send({{"command", "stop_offer"}, {"service", "ChargingManagementCore"}}));
  ASSERT_TRUE(gateway_->WaitForLog(
      [&](const LogLine& line) { return offered("ChargingManagementCore", false)(line.text); }, kBound));
  const std::size_t killed = gateway_->Logs().size();
  ASSERT_TRUE(sim_->Signal(SIGKILL));
  ASSERT_TRUE(sim_->WaitForExit(kBound).has_value());
  StartVehicle(json::object());
  ASSERT_FALSE(HasFatalFailure());
  // The route service was lost with the old vehicle and is found with the new one.
  const auto lost = Logged(killed, offered("RouteBasedEnergyContents", false));
  ASSERT_TRUE(lost);
  EXPECT_TRUE(Logged(*lost + 1, offered("RouteBasedEnergyContents", true)));
  ASSERT_TRUE(Event({{"event", "subscription"}, {"service", "RouteBasedEnergyContents"}, {"subscribed", true}}));
  ASSERT_TRUE(Logged(killed, [](const std::string& text) { return text == "[Rubo] Will Register services"; }));
  ExpectWritesAnswered(path);
  Notify("targetSocChargings", json::parse(R"([{"type": "targetSocCharging", "targetSoc": 77}])"));
  EXPECT_TRUE(WaitForElement("/ChargingManagementCore/valueControls", "immediateChargingOptionsNavTargetSoc",
                             [](const json& e) { return e.value("currentValue", 0) == 77; }));
  // Seen once, by the middleware, as the vehicle's restart.
  std::vector<std::string> restarts;
  const auto logs = gateway_->Logs();
  for (std::size_t i = killed; i < logs.size(); ++i) {
    if (logs[i].text.find("has restarted") != std::string::npos) {
      restarts.push_back(logs[i].contextId + " " + logs[i].text);
    }
  }
  ASSERT_EQ(restarts.size(), 1u) << ::testing::PrintToString(restarts);
  EXPECT_THAT(restarts[0], ::testing::AllOf(::testing::StartsWith("ACOM SOME/IP-SD peer " + net_.vehicle + ":"),
                                            ::testing::EndsWith(" has restarted")));
}

// ---- a late poll answer and newer values

// The first poll starts 5 s after the gateway: every field read before the one of the case stays
// unanswered, so that the poll reaches it only 2 s per such field later, while the case's newer
// value arrives and is shown.
json PollReachingLate(const std::vector<std::string>& silentFields, const json& fields) {
  json answers = json::array();
  for (const auto& field : silentFields) {
    answers.push_back({{"field", field}, {"method", "Get"}, {"never", true}});
  }
  return {{"fields", fields}, {"answers", answers}};
}

const std::vector<std::string> kReadBeforeValueIndications{
    "chargingPlugs",      "chargingProcessInformation", "notificationMarkers", "notifications",
    "oruUpdateApprovals", "pastErrorInformation",       "switchControls"};

TEST_F(EndToEnd, APollAnswerCollectedLateNeverReplacesANewerNotification) {
  const std::string soc = "chargingProcessInformationCurrentSoc";
  Start(PollReachingLate(kReadBeforeValueIndications, {{"valueIndications", {{{"type", soc}, {"currentValue", 42}}}}}));
  const std::string collection = "/ChargingManagementCore/valueIndications";
  ASSERT_TRUE(Event({{"event", "answer"}, {"field", "valueIndications"}, {"method", "Get"}}));
  Notify("valueIndications", {{{"type", soc}, {"currentValue", 77}}});
  ASSERT_TRUE(WaitForElement(collection, soc, [](const json& e) { return e.value("currentValue", 0.0) == 77.0; }));
  // The poll has collected the answer (42, older than the notification) and gone on.
  ASSERT_TRUE(gateway_->WaitForLog(
      [](const LogLine& line) {
        return line.text.find(" elements in the views Get vector...") != std::string::npos ||
               line.text.find("Get failed for views") != std::string::npos;
      },
      kBound));
  EXPECT_EQ(Element(collection, soc).value("currentValue", 0.0), 77.0);
}

TEST_F(EndToEnd, APollAnswerCollectedLateNeverReplacesAnAcceptedWrite) {
  const std::string target = "immediateChargingOptionsTargetSoc";
  auto silent = kReadBeforeValueIndications;
  silent.insert(silent.end(), {"valueIndications", "views", "resetToFactoryData"});
  Start(PollReachingLate(
      silent, {{"valueControls", {{{"type", target}, {"currentValue", 80}, {"minValue", 50}, {"maxValue", 100}}}}}));
  const std::string path = PathOf("/ChargingManagementCore/valueControls", target);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(Event({{"event", "answer"}, {"field", "valueControls"}, {"method", "Get"}}));
  const auto reply = Post(path, {{"currentValue", 70}});
  ASSERT_EQ(reply.status, 200u) << reply.body;
  EXPECT_EQ(Get(path).Json().value("currentValue", 0), 70);
  // The poll has collected the answer (80, older than the write's) and gone on.
  ASSERT_TRUE(gateway_->WaitForLog(
      [](const LogLine& line) {
        return line.text.find("BidirectionalChargingModes Get vector...") != std::string::npos ||
               line.text.find("Get failed for BidirectionalChargingModes") != std::string::npos;
      },
      kBound));
  EXPECT_EQ(Get(path).Json().value("currentValue", 0), 70);
}

// ---- a write and the vehicle's notification around its answer

// The target state of charge as the vehicle starts with it: its limits are read off the element.
json TargetSocScenario() {
  return {{"fields",
           {{"valueControls",
             {{{"type", "immediateChargingOptionsTargetSoc"},
               {"currentValue", 80},
               {"minValue", 50},
               {"maxValue", 100},
               {"resolution", 5},
               {"unitPercent", "percent"}}}}}}};
}

// The vehicle changes the maximum along with every write and notifies the field just before it
// answers: that notification reached the gateway first, so it still brings the maximum, while
// the written value stays.
TEST_F(EndToEnd, ANotificationBeforeTheWritesAnswerBringsWhatTheWriteDidNotCarry) {
  const std::string collection = "/ChargingManagementCore/valueControls";
  const std::string target = "immediateChargingOptionsTargetSoc";
  Start(TargetSocScenario());
  // The element is there from the start; the vehicle's value of it comes with the subscription.
  ASSERT_TRUE(WaitForElement(collection, target, [](const json& e) { return e.contains("resolution"); }));
  const json element = Element(collection, target);
  const std::string path = element.value("uri", "");
  const int lowest = element.value("minValue", 0);
  const int step = element.value("resolution", 0);
  ASSERT_GT(step, 0) << element.dump();
  // Values allowed under either maximum the vehicle switches between.
  constexpr int kLowerMax = 95;
  std::vector<int> values;
  for (int value = lowest; value <= kLowerMax; value += step) {
    values.push_back(value);
  }
  ASSERT_GE(values.size(), 2u) << element.dump();
  for (std::size_t i = 0; i < 40; ++i) {
    const int maxValue = i % 2 == 0 ? kLowerMax : 100;
    const int value = values[i % values.size()];
    Answer("valueControls", {{"notify", "before"}, {"with", {{{"type", target}, {"maxValue", maxValue}}}}});
    ASSERT_FALSE(HasFatalFailure());
    const auto reply = Post(path, {{"currentValue", value}});
    ASSERT_EQ(reply.status, 200u) << "write " << i << ": " << reply.body;
    ASSERT_TRUE(WaitForElement(
        collection, target,
        [&](const json& e) { return e.value("maxValue", 0) == maxValue && e.value("currentValue", 0) == value; }))
        << "write " << i << " of " << value << " with maximum " << maxValue << ": "
        << Element(collection, target).dump();
  }
}

// The vehicle changes the written value again and notifies that just after its answer, while the
// gateway holds the write between the answer and its application: the notification reached the
// gateway later, so the written value never takes its place.
TEST_F(EndToEnd, ANotificationAfterTheWritesAnswerIsNeverReplacedByTheWrittenValue) {
  const std::string collection = "/ChargingManagementCore/valueControls";
  const std::string target = "immediateChargingOptionsTargetSoc";
  testSwitches_ = {{"ORIK_TEST_HOLD_BEFORE_APPLY_MS", "300"}};
  Start(TargetSocScenario());
  const std::string path = PathOf(collection, target);
  ASSERT_FALSE(path.empty());
  for (int i = 0; i < 10; ++i) {
    const int written = 50 + 5 * (i % 5);
    const int notified = written + 25;
    Answer("valueControls",
           {{"delay_ms", 50}, {"notify", "after"}, {"with", {{{"type", target}, {"currentValue", notified}}}}});
    ASSERT_FALSE(HasFatalFailure());
    const auto reply = Post(path, {{"currentValue", written}});
    ASSERT_EQ(reply.status, 200u) << "write " << i << ": " << reply.body;
    ASSERT_TRUE(
        WaitForElement(collection, target, [&](const json& e) { return e.value("currentValue", 0) == notified; }))
        << "write " << i << " of " << written << ", notified " << notified << ": " << Get(path).body;
    EXPECT_EQ(Get(path).Json().value("currentValue", 0), notified) << "write " << i;
  }
}

// The vehicle answers a client's visibility of the bcam screen shown and switches to the other
// screen with a visibility of its own, notifying that just before or just after its answer. The
// answer reached the gateway after a notification sent before it and before one sent after it:
// the screen shown then shows the posted visibility in the first case and the vehicle's in the
// second, while each reply shows the screen the client wrote. The gateway holds each write
// between its answer and its application, so that the notification after the answer mostly
// lands in between.
struct AroundTheAnswer {
  const char* notify;
  bool postedShows;
  friend void PrintTo(const AroundTheAnswer& around, std::ostream* out) { *out << around.notify << " the answer"; }
};

class BcamSwitchAroundTheAnswer : public EndToEnd, public ::testing::WithParamInterface<AroundTheAnswer> {};

TEST_P(BcamSwitchAroundTheAnswer, TheScreenShownShowsTheVisibilityThatReachedTheGatewayLast) {
  const std::string views = "/ChargingManagementCore/views";
  const std::string information = "bcamInformationScreen";
  const std::string initial = "bcamInitialInformationScreen";
  testSwitches_ = {{"ORIK_TEST_HOLD_BEFORE_APPLY_MS", "300"}};
  Start();
  Notify("views", {{{"type", "bcamScreen"}, {"content", information}, {"visibility", "requestedViewVisible"}}});
  ASSERT_TRUE(
      WaitForElement(views, "bcamScreen", [&](const json& e) { return e.value("content", "") == information; }));
  std::string screen = information;
  for (int i = 0; i < 10; ++i) {
    const std::string other = screen == information ? initial : information;
    const std::string posted = i % 2 == 0 ? "newRequest" : "requestedViewVisible";
    Answer("views",
           {{"notify", GetParam().notify},
            {"with", {{{"type", "bcamScreen"}, {"content", other}, {"visibility", "requestedViewObstructed"}}}}});
    ASSERT_FALSE(HasFatalFailure());
    const auto reply = Post(PathOf(views, "bcamScreen"), {{"visibility", posted}});
    ASSERT_EQ(reply.status, 200u) << "write " << i << ": " << reply.body;
    EXPECT_EQ(reply.Json().value("content", ""), screen) << "write " << i;
    // The switch comes with the notification; the visibility it shows is settled by then.
    ASSERT_TRUE(WaitForElement(views, "bcamScreen", [&](const json& e) { return e.value("content", "") == other; }))
        << "write " << i;
    const auto shown = Elements(views);
    ASSERT_EQ(shown.size(), 1u) << shown.dump();
    EXPECT_EQ(shown[0].value("visibility", ""), GetParam().postedShows ? posted : "requestedViewObstructed")
        << "write " << i << " of " << posted << " on " << screen << ": " << shown.dump();
    screen = other;
  }
}

INSTANTIATE_TEST_SUITE_P(Vehicle, BcamSwitchAroundTheAnswer,
                         ::testing::Values(AroundTheAnswer{"before", true}, AroundTheAnswer{"after", false}),
                         [](const auto& info) { return std::string(info.param.notify) + "TheAnswer"; });

// ---- stopping under traffic

TEST_F(EndToEnd, SigtermUnderTrafficStopsCleanly) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", "immediateChargingOptionsTargetSoc");
  ASSERT_FALSE(path.empty());
  Answer("valueControls", {{"delay_ms", 300}});
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([&, i] {
      for (int n = 0; n < 50 && !stop; ++n) {
        try {
          rubo::testing::HttpTestClient client(port_, net_.gateway.c_str(), std::chrono::seconds(10));
          client.Post(path, json{{"currentValue", 10 * (i + 1)}}.dump());
        } catch (const std::exception&) {
          // The server going away mid-request is what this case provokes.
        }
      }
    });
  }
  for (int n = 0; n < 20; ++n) {
    Send({{"command", "notify"},
          {"field", "valueIndications"},
          {"value", {{{"type", "chargingProcessInformationCurrentSoc"}, {"currentValue", n}}}}});
  }
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}));
  ASSERT_TRUE(gateway_->Signal(SIGTERM));
  const auto status = gateway_->WaitForExit(kBound);
  stop = true;
  for (auto& client : clients) {
    client.join();
  }
  EXPECT_EQ(status, 0) << gateway_->Stderr();
  EXPECT_EQ(gateway_->Stdout(), "sig_handler -> SIGABRT || SIGINT || SIGTERM ");
  EXPECT_EQ(gateway_->Stdout().size(), 44u);
}

// Nine writes to one value control, the vehicle answering each Set 700 ms later, and a stop
// signal once the first has reached it: the vehicle hears of no other, every other client is
// answered 503 with Retry-After, and the first is answered with its outcome.
TEST_F(EndToEnd, StopSignalAnswersEveryQueuedWriteAndStartsNoMore) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", "immediateChargingOptionsTargetSoc");
  ASSERT_FALSE(path.empty());
  Answer("valueControls", {{"delay_ms", 700}});
  const auto from = sim_->EventCount();
  std::vector<std::unique_ptr<rubo::testing::RawClient>> clients;
  for (int i = 0; i < 9; ++i) {
    clients.push_back(std::make_unique<rubo::testing::RawClient>(net_.gateway, port_));
    ASSERT_TRUE(clients.back()->Send(RawPost(path, {{"currentValue", 50 + 5 * i}})));
  }
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}, from));
  ASSERT_TRUE(gateway_->Signal(SIGTERM));
  std::size_t refused = 0;
  for (auto& client : clients) {
    const auto reply = client->Read(kBound);
    if (reply.status == 503u) {
      EXPECT_EQ(reply.Header("retry-after"), "1");
      ++refused;
    } else {
      EXPECT_EQ(reply.status, 200u) << reply.body;
    }
  }
  EXPECT_EQ(gateway_->WaitForExit(kBound), 0) << gateway_->Stderr();
  EXPECT_EQ(refused, clients.size() - 1);
  std::size_t received = 0;
  for (const auto& value : SetRequests("valueControls", from)) {
    received += value[0].value("type", "") == "immediateChargingOptionsTargetSoc" ? 1 : 0;
  }
  EXPECT_EQ(received, 1u) << "no write started after the signal";
}

// Eight writes to eight value controls, waiting for one another on the one lock of the
// value-control writes, the vehicle answering each Set 900 ms later, and a stop signal once the
// first has reached it: the write on its way ends with its outcome, every other one is answered
// 503 with Retry-After without reaching the vehicle, and each client is answered once.
TEST_F(EndToEnd, StopSignalAnswersTheWritesQueuedOnTheValueControlLockOnceEach) {
  Start();
  const auto controls = ValueControlsOfTheClients(8);
  ASSERT_EQ(controls.size(), 8u);
  Answer("valueControls", {{"delay_ms", 900}});
  const auto from = sim_->EventCount();
  std::vector<std::unique_ptr<rubo::testing::RawClient>> clients;
  for (const auto& [type, path] : controls) {
    clients.push_back(std::make_unique<rubo::testing::RawClient>(net_.gateway, port_));
    ASSERT_TRUE(clients.back()->Send(RawPost(path, {{"currentValue", 50}})));
  }
  ASSERT_TRUE(Event({{"event", "request"}, {"field", "valueControls"}, {"method", "Set"}}, from));
  ASSERT_NO_FATAL_FAILURE(WaitUntilWaitingInside(controls));
  const auto signalled = sim_->EventCount();
  ASSERT_TRUE(gateway_->Signal(SIGTERM));
  // The vehicle answers 100 ms before the gateway stops waiting: a loaded machine may make that
  // late, and the write then ends as a late one.
  ExpectRefusedOrBackedByItsWrite(controls, OneResponseEach(clients, *gateway_), [](const auto& reply) {
    return reply.status == 200u || (reply.status == 500u && reply.body == kInternalError);
  });
  EXPECT_LE(SetRequests("valueControls", signalled).size(), 1u) << "writes started after the signal";
}

// The route service notifies a new navigation target every 100 ms, which the gateway writes to
// the vehicle behind the same lock as the clients' value-control writes, and the vehicle answers
// no value-control write. A stop signal while one of these writes is on its way: a client's write
// on its way ends as a late one, every other client is answered 503 with Retry-After, and no
// write, the clients' or the gateway's own, starts any more.
TEST_F(EndToEnd, StopSignalStartsNoWriteOfTheClientsNorANavigationTargetOfItsOwn) {
  const std::string navigation = "immediateChargingOptionsNavTargetSoc";
  Start({{"answers", {{{"field", "valueControls"}, {"method", "Set"}, {"never", true}}}},
         {"timeline",
          {{{"at_ms", 0},
            {"command", "notify"},
            {"field", "targetSocChargings"},
            {"value", {{{"type", "targetSocCharging"}, {"targetSoc", 70}}}}}}},
         {"loop_ms", 100}});
  const auto controls = ValueControlsOfTheClients(5);
  ASSERT_EQ(controls.size(), 5u);
  // The clients' writes queue behind the gateway's own.
  ASSERT_TRUE(SetOf(
      "valueControls", [&](const std::string& type) { return type == navigation; }, 0));
  const auto from = sim_->EventCount();
  std::vector<std::unique_ptr<rubo::testing::RawClient>> clients;
  for (const auto& [type, path] : controls) {
    clients.push_back(std::make_unique<rubo::testing::RawClient>(net_.gateway, port_));
    ASSERT_TRUE(clients.back()->Send(RawPost(path, {{"currentValue", 50}})));
  }
  ASSERT_NO_FATAL_FAILURE(WaitUntilWaitingInside(controls));
  // The lock is not fair: the gateway's own writes may win it again and again. The clients get a
  // few turns to have one of theirs on its way at the signal, which comes with a write either way.
  std::string onItsWay = navigation;
  for (std::size_t turn = 0, next = from; turn < 4 && onItsWay == navigation; ++turn) {
    const auto written = SetOf(
        "valueControls", [](const std::string&) { return true; }, next);
    ASSERT_TRUE(written) << "no value-control write reached the vehicle";
    onItsWay = sim_->Events()[*written]["value"][0].value("type", "");
    next = *written + 1;
  }
  ::testing::Test::RecordProperty("on_its_way_at_the_signal", onItsWay);
  const auto signalled = sim_->EventCount();
  ASSERT_TRUE(gateway_->Signal(SIGTERM));
  ExpectRefusedOrBackedByItsWrite(controls, OneResponseEach(clients, *gateway_), [](const auto& reply) {
    return reply.status == 500u && reply.body == kInternalError;
  });
  EXPECT_LE(SetRequests("valueControls", signalled).size(), 1u) << "writes started after the signal";
}

}  // namespace
