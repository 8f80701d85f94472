/*
 * Tests of VehicleSimulator. It is started with a parsed scenario, a ManualTimers in place of real
 * time, and transports that meet a Consumer playing the gateway, either on a LocalBus or over
 * SOME/IP on loopback. Consumer and Recorder gather messages, availability changes and the
 * simulator's reported events, and wait, up to kBound, for one that matches. Tests drive the
 * simulator in two ways, with HandleLine commands and with Get/Set calls from the consumer. They
 * then check replies, notifications, event order and stored values, moving time only through
 * Advance.
 */
#include "tools/vehicle_sim/simulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>

#include "ara/com/transport/local_bus.h"
#include "ara/com/transport/network_transport.h"
#include "tools/vehicle_sim/line_reader.h"
#include "tools/vehicle_sim/shared_transport.h"

namespace {

using namespace orik::vehicleSim;
using namespace std::chrono_literals;
using nlohmann::json;
namespace transport = ara::com::transport;

// The longest any wait for a message, event or pending timer lasts before it reports that nothing
// came.
constexpr auto kBound = 30s;

// Time moves only when the test says so.
class ManualTimers final : public Timers {
 public:
  // The fake clock starts at 0 and changes only in Advance.
  std::chrono::milliseconds Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  // Tasks are kept by due time in a multimap, so tasks due at the same time run in the order they
  // were added.
  void After(std::chrono::milliseconds delay, Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.emplace(now_ + delay, std::move(task));
    added_.notify_all();
  }
  // Tasks are handed over from receiving threads: wait until there are `count` of them.
  bool WaitForPending(std::size_t count) {
    // A delayed answer is scheduled on the transport's receiving thread, so a test must wait for
    // it here before Advance. Otherwise time could pass before the task exists and the task would
    // never fall due.
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, kBound, [&] { return tasks_.size() >= count; });
  }
  void Clear() override {
    std::lock_guard lock(mutex_);
    tasks_.clear();
  }
  // Runs every task due within `step`, in time order, on the calling thread.
  void Advance(std::chrono::milliseconds step) {
    // The lock is released while a task runs, so the task can call After or Now without a
    // deadlock. A task it adds that falls due by `end` runs within this same Advance, which is how
    // a timeline loop repeats.
    std::unique_lock lock(mutex_);
    const auto end = now_ + step;
    while (!tasks_.empty() && tasks_.begin()->first <= end) {
      // Now() inside a task reports the task's own due time, not the end of the step; the timeline
      // test reads these times back as t_ms.
      now_ = tasks_.begin()->first;
      Task task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
      lock.unlock();
      task();
      lock.lock();
    }
    // Time stops at the end of the step even when no task falls due then, so the next Advance
    // counts from there.
    now_ = end;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::chrono::milliseconds now_{0};
  // Due time to task; a multimap because several tasks may fall due at the same millisecond.
  std::multimap<std::chrono::milliseconds, Task> tasks_;
};

// Something that waits for a condition on a growing list of records.
template <typename Record>
class Recorder {
 public:
  void Add(Record record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
    changed_.notify_all();
  }
  // The first record (from `from` on) that matches, or nullopt after the bound.
  template <typename Predicate>
  std::optional<Record> WaitFor(Predicate predicate, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::optional<Record> found;
    // Each wake-up rescans every record from `from` on, so a record added before the wait began
    // also counts. A copy of the first match is returned.
    changed_.wait_for(lock, kBound, [&] {
      for (std::size_t i = from; i < records_.size(); ++i) {
        if (predicate(records_[i])) {
          found = records_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // All and Size take a snapshot under the lock, so they can be read while other threads keep
  // adding records.
  std::vector<Record> All() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::size_t Size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Record> records_;
};

// The gateway's side of the bus, reduced to messages.
class Consumer {
 public:
  explicit Consumer(const std::shared_ptr<transport::LocalBus>& bus) : Consumer(bus->CreateEndpoint()) {}
  // The handlers write into `messages` and `availability` from the transport's threads; only the
  // service id and the offered flag of an availability change are kept.
  explicit Consumer(std::unique_ptr<transport::Transport> transport) : transport_(std::move(transport)) {
    transport::TransportHandlers handlers;
    handlers.onMessage = [this](transport::Message message) { messages.Add(std::move(message)); };
    handlers.onAvailability = [this](std::uint16_t serviceId, std::uint16_t, bool offered) {
      availability.Add({serviceId, offered});
    };
    transport_->Start(std::move(handlers));
  }
  // Stop runs before any member is destroyed, so no handler writes into the recorders after they
  // are gone.
  ~Consumer() { transport_->Stop(); }

  transport::Transport& Transport() { return *transport_; }
  // The message type is left at its default, and each call is told apart only by its session;
  // tests pick a different session for each call so their replies can be matched.
  void Call(std::uint16_t serviceId, std::uint16_t methodId, std::uint16_t session,
            std::vector<std::uint8_t> payload = {}) {
    transport::Message request;
    request.serviceId = serviceId;
    request.instanceId = kInstanceId;
    request.methodId = methodId;
    request.sessionId = session;
    request.payload = std::move(payload);
    transport_->Send(std::move(request));
  }
  // Notifications are skipped, so a Get's reply is not mistaken for an event that carries the same
  // session number.
  std::optional<transport::Message> Reply(std::uint16_t session) {
    return messages.WaitFor([session](const transport::Message& m) {
      return m.type != transport::MessageType::kNotification && m.sessionId == session;
    });
  }

  Recorder<transport::Message> messages;
  Recorder<std::pair<std::uint16_t, bool>> availability;

 private:
  std::unique_ptr<transport::Transport> transport_;
};

class SimulatorTest : public ::testing::Test {
 protected:
  // The scenario text is parsed here, so a malformed scenario throws from Start. makeTransport
  // gives every service an endpoint on the shared bus, the same bus the consumer is on.
  void Start(const char* scenarioText = "{}") {
    VehicleSimulator::Options options;
    options.scenario = ParseScenario(json::parse(scenarioText));
    options.timers = timers;
    options.makeTransport = [this](const ara::com::ServiceDeployment&) { return bus->CreateEndpoint(); };
    // Each event as read back from the line the process writes for it.
    options.events = [this](const json& event) { events.Add(json::parse(EventLine(event))); };
    options.onQuit = [this] { ++quits; };
    simulator = std::make_unique<VehicleSimulator>(std::move(options));
    simulator->Start();
  }

  std::uint16_t ServiceId(Service service) const { return simulator->Deployment(service).serviceId; }
  // A Set needs setMethodIndex, which a read-only field does not have; callers ask for a Set only
  // on fields that have one.
  std::uint16_t Method(const char* field, Method method) const {
    const FieldInfo& info = *FindField(field);
    return simulator->Deployment(info.service)
        .MethodId(method == Method::kGet ? info.getMethodIndex : *info.setMethodIndex);
  }
  std::uint16_t CmcId() const { return ServiceId(Service::kChargingManagementCore); }
  // Sends a Get and returns its answer decoded.
  json Get(const char* field, std::uint16_t session) {
    // The reply is decoded with the field's own decoder. A missing reply adds a failure and
    // returns null, so the comparison that follows fails as well.
    const FieldInfo& info = *FindField(field);
    consumer.Call(ServiceId(info.service), Method(field, Method::kGet), session);
    const auto reply = consumer.Reply(session);
    if (!reply) {
      ADD_FAILURE() << "no answer to Get " << field;
      return nullptr;
    }
    return info.decode(reply->payload);
  }
  // True when the event has every key of `subset` with its value.
  static bool Matches(const json& event, const json& subset) {
    // Only the subset's keys are compared, so an event with more keys still matches.
    for (const auto& [key, value] : subset.items()) {
      if (!event.contains(key) || event[key] != value) {
        return false;
      }
    }
    return true;
  }
  std::optional<json> Event(const json& subset, std::size_t from = 0) {
    return events.WaitFor([&](const json& event) { return Matches(event, subset); }, from);
  }

  // Members are built in the order they are declared: the bus comes before the consumer that needs
  // it. The simulator comes last, so it is destroyed first, before the consumer and the bus.
  std::shared_ptr<transport::LocalBus> bus = std::make_shared<transport::LocalBus>();
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  Recorder<json> events;
  std::atomic<int> quits{0};
  Consumer consumer{bus};
  std::unique_ptr<VehicleSimulator> simulator;
};

// The stored value is given partly as numbers and is answered in words. A field the scenario
// leaves out answers with an empty array, and a Get reports both a request event and an answer
// event.
TEST_F(SimulatorTest, GetAnswersTheScenarioValueAndReportsTheRequest) {
  Start(R"({"fields": {"views": [{"type": "popup", "visibility": 1}]}})");
  EXPECT_EQ(Get("views", 1), json::parse(R"([{"type": "popup", "visibility": "requestedViewVisible"}])"));
  EXPECT_TRUE(Event({{"event", "request"}, {"field", "views"}, {"method", "Get"}}));
  EXPECT_TRUE(Event({{"event", "answer"}, {"field", "views"}, {"method", "Get"}, {"return_code", 0}}));
  EXPECT_EQ(Get("targetSocChargings", 2), json::array()) << "a field the scenario leaves out is empty";
}

TEST_F(SimulatorTest, SetReportsTheDecodedValuesAndUpdatesTheElementItNames) {
  Start(R"({"fields": {"switchControls": [{"type": "frontPlugLockState", "switchValue": "locked"},
                                           {"type": "immediateChargingOptionsAutounlockAc", "switchValue": "off"}]}})");
  const FieldInfo& switches = *FindField("switchControls");
  // The notify first replaces the stored element with one that has no switchValue, so the
  // "unlocked" answered afterwards can only come from the write. The other element, of a different
  // type, is kept.
  simulator->HandleLine(
      R"({"command": "notify", "field": "switchControls", "value": [{"type": "frontPlugLockState"}]})");
  consumer.Call(CmcId(), Method("switchControls", Method::kSet), 7,
                switches.encode(json::parse(R"([{"type": 18, "switchValue": 8}])")));
  const auto reply = consumer.Reply(7);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, transport::MessageType::kResponse);
  const auto request = Event({{"event", "request"}, {"method", "Set"}});
  ASSERT_TRUE(request);
  // The request event reports the written value decoded into words, not the numbers sent.
  EXPECT_EQ((*request)["value"], json::parse(R"([{"type": "frontPlugLockState", "switchValue": "unlocked"}])"));
  EXPECT_EQ(Get("switchControls", 8), json::parse(R"([{"type": "frontPlugLockState", "switchValue": "unlocked"},
                            {"type": "immediateChargingOptionsAutounlockAc", "switchValue": "off"}])"));
}

TEST_F(SimulatorTest, DelayedAnswerWaitsForItsTime) {
  Start(R"({"answers": [{"field": "valueControls", "method": "Set", "delay_ms": 1500}]})");
  const auto payload = FindField("valueControls")->encode(json::parse(R"([{"type": 0, "currentValue": 90}])"));
  consumer.Call(CmcId(), Method("valueControls", Method::kSet), 3, payload);
  // The delay makes the answer a timer task; one pending task means the write has been received
  // and scheduled.
  ASSERT_TRUE(timers->WaitForPending(1));
  // At 1499 ms of the 1500 ms delay, the Get, which has no delay, is still answered, while the
  // write is neither answered nor stored.
  timers->Advance(1499ms);
  EXPECT_EQ(Get("valueControls", 4), json::array()) << "not stored before it is answered";
  for (const auto& message : consumer.messages.All()) {
    EXPECT_NE(message.sessionId, 3) << "answered before its delay";
  }
  // The last millisecond brings the due time, so the task runs. Only then is the write answered,
  // with its payload echoed and its value stored.
  timers->Advance(1ms);
  const auto reply = consumer.Reply(3);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->returnCode, 0);
  EXPECT_EQ(reply->payload, payload);
  EXPECT_EQ(Get("valueControls", 5),
            json::parse(R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 90}])"));
}

TEST_F(SimulatorTest, NeverAnswersAndAnErrorCodeLeaveTheValueAlone) {
  Start(R"({"fields": {"views": [{"type": "popup", "visibility": 0}]}})");
  const auto payload = FindField("views")->encode(json::parse(R"([{"type": 0, "visibility": 3}])"));
  simulator->HandleLine(R"({"command": "answer", "field": "views", "method": "Set", "never": true})");
  consumer.Call(CmcId(), Method("views", Method::kSet), 10, payload);
  ASSERT_TRUE(Event({{"event", "request"}, {"method", "Set"}}));
  // An hour of fake time passes and no task runs, since a never-answered write schedules no
  // answer.
  timers->Advance(1h);
  // A later Get overtakes nothing: its answer arriving first shows the write was never answered.
  EXPECT_EQ(Get("views", 11), json::parse(R"([{"type": "popup", "visibility": "noView"}])"));
  for (const auto& message : consumer.messages.All()) {
    EXPECT_NE(message.sessionId, 10) << "a write set to never was answered";
  }

  // This answer command replaces the never mode, so session 12 gets a reply. A non-zero code comes
  // back as an error message and the stored value stays as it was.
  simulator->HandleLine(R"({"command": "answer", "field": "views", "method": "Set", "return_code": 1})");
  consumer.Call(CmcId(), Method("views", Method::kSet), 12, payload);
  const auto reply = consumer.Reply(12);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, transport::MessageType::kError);
  EXPECT_EQ(reply->returnCode, 1);
  EXPECT_TRUE(Event({{"event", "answer"}, {"method", "Set"}, {"return_code", 1}}));
  EXPECT_EQ(Get("views", 13), json::parse(R"([{"type": "popup", "visibility": "noView"}])"));
}

TEST_F(SimulatorTest, AnUnreadableWriteIsAnsweredAsMalformed) {
  Start();
  // Two zero bytes cannot be decoded as the field's value. The answer carries code 0x09, and the
  // request event holds an "error" key in place of a decoded value.
  consumer.Call(CmcId(), Method("views", Method::kSet), 20, {0x00, 0x00});
  const auto reply = consumer.Reply(20);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->returnCode, 0x09);
  const auto request = Event({{"event", "request"}, {"method", "Set"}});
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->contains("error"));
}

TEST_F(SimulatorTest, NotifyReachesSubscribersAndUpdatesTheElement) {
  Start(R"({"fields": {"chargingPlugs": [{"type": "front", "plugConnectionState": "disconnected"}]}})");
  const FieldInfo& plugs = *FindField("chargingPlugs");
  const auto& event = simulator->Deployment(Service::kChargingManagementCore).Event(plugs.eventIndex);
  // Subscribing to the field's eventgroup is reported as a subscription event that lists the
  // fields of that eventgroup.
  consumer.Transport().Subscribe(CmcId(), kInstanceId, event.eventgroupId);
  const auto subscription = Event({{"event", "subscription"}, {"subscribed", true}});
  ASSERT_TRUE(subscription);
  EXPECT_EQ((*subscription)["fields"], json::array({"chargingPlugs"}));

  // The first notification is the value at the time of subscribing. `seen` is taken after it, so
  // the later wait skips it.
  const auto initial = consumer.messages.WaitFor(
      [&](const transport::Message& m) { return m.type == transport::MessageType::kNotification; });
  ASSERT_TRUE(initial) << "a new subscriber gets the current value";
  EXPECT_EQ(plugs.decode(initial->payload),
            json::parse(R"([{"type": "front", "plugConnectionState": "disconnected"}])"));
  const std::size_t seen = consumer.messages.Size();

  // The second element has only a type. The notification, the notify event and a later Get must
  // all show the same two elements.
  simulator->HandleLine(
      R"({"command": "notify", "field": "chargingPlugs", "value": [{"type": "front", "plugConnectionState": "connected"}, {"type": "rearLeft1"}]})");
  const auto notification = consumer.messages.WaitFor(
      [&](const transport::Message& m) { return m.type == transport::MessageType::kNotification; }, seen);
  ASSERT_TRUE(notification);
  EXPECT_EQ(notification->methodId, event.eventId);
  EXPECT_EQ(plugs.decode(notification->payload),
            json::parse(R"([{"type": "front", "plugConnectionState": "connected"}, {"type": "rearLeft1"}])"));
  EXPECT_TRUE(Event({{"event", "notify"}, {"field", "chargingPlugs"}}));
  EXPECT_EQ(Get("chargingPlugs", 30),
            json::parse(R"([{"type": "front", "plugConnectionState": "connected"}, {"type": "rearLeft1"}])"));
}

// After a notification and an accepted Set, a new subscriber gets the field's value as the Set
// left it, and nothing older, before the next notification.
constexpr const char* kSwitchScenario =
    R"({"fields": {"switchControls": [{"type": "frontPlugLockState", "switchValue": "locked"}]}})";

// Shared by the local-bus and network tests: notify with no subscriber, accept a Set, subscribe,
// then notify another type. The subscriber must see exactly two notifications: the value as the
// Set left it, then both elements.
void ExpectOnlyTheCurrentValueAfterASet(VehicleSimulator& simulator, Consumer& consumer, Recorder<json>& events) {
  const auto& deployment = simulator.Deployment(Service::kChargingManagementCore);
  const FieldInfo& switches = *FindField("switchControls");
  simulator.HandleLine(
      R"({"command": "notify", "field": "switchControls", "value": [{"type": "frontPlugLockState"}]})");
  consumer.Call(deployment.serviceId, deployment.MethodId(*switches.setMethodIndex), 7,
                switches.encode(json::parse(R"([{"type": 18, "switchValue": 8}])")));
  ASSERT_TRUE(consumer.Reply(7));
  consumer.Transport().Subscribe(deployment.serviceId, kInstanceId, deployment.Event(switches.eventIndex).eventgroupId);
  ASSERT_TRUE(events.WaitFor([](const json& e) { return e["event"] == "subscription" && e["subscribed"] == true; }));
  // This notify's element is of a different type, so it is added beside the written element
  // instead of replacing it.
  simulator.HandleLine(
      R"({"command": "notify", "field": "switchControls", "value": [{"type": "immediateChargingOptionsAutounlockAc"}]})");
  const auto isNotification = [](const transport::Message& m) {
    return m.type == transport::MessageType::kNotification;
  };
  // Waiting for the two-element notification means every earlier notification has already arrived
  // before they are counted.
  ASSERT_TRUE(consumer.messages.WaitFor(
      [&](const transport::Message& m) { return isNotification(m) && switches.decode(m.payload).size() == 2; }));
  std::vector<json> values;
  for (const auto& message : consumer.messages.All()) {
    if (isNotification(message)) {
      values.push_back(switches.decode(message.payload));
    }
  }
  EXPECT_EQ(values, (std::vector<json>{json::parse(R"([{"type": "frontPlugLockState", "switchValue": "unlocked"}])"),
                                       json::parse(R"([{"type": "frontPlugLockState", "switchValue": "unlocked"},
                                        {"type": "immediateChargingOptionsAutounlockAc"}])")}));
}

TEST_F(SimulatorTest, AfterASetANewSubscriberGetsOnlyTheCurrentValue) {
  Start(kSwitchScenario);
  ExpectOnlyTheCurrentValueAfterASet(*simulator, consumer, events);
}

// A free UDP port of the loopback interface: bound, read back and released.
std::uint16_t FreeUdpPort() {
  // Binding to port 0 lets the system pick a free port, and getsockname reads it back. The socket
  // is closed before the port is used for service discovery.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Over SOME/IP on loopback, as the gateway meets the simulator: the transport once kept a value
// of its own, and a new subscriber got that stale one before the simulator's.
TEST(SimulatorOverNetwork, AfterASetANewSubscriberGetsOnlyTheCurrentValue) {
  std::random_device random;
  std::uniform_int_distribution<int> octet(1, 250);
  // Random 127.x.y addresses and a random SD multicast group make it unlikely that runs of this
  // test at the same time meet each other. The octets run from 1 to 250, so host + 1 stays a valid
  // octet.
  const std::string base = "127." + std::to_string(octet(random)) + "." + std::to_string(octet(random)) + ".";
  const std::string group = "239.255." + std::to_string(octet(random)) + "." + std::to_string(octet(random));
  const std::uint16_t sdPort = FreeUdpPort();
  const auto config = [&](const std::string& unicast) {
    ara::com::NetworkConfig network;
    network.unicast = unicast;
    network.sdMulticast = group;
    network.sdPort = sdPort;
    // Short discovery timings let the offer reach the consumer within a few tens of milliseconds.
    network.timings.initialDelayMax = 5ms;
    network.timings.repetitionBaseDelay = 5ms;
    network.timings.cyclicOfferDelay = 20ms;
    return network;
  };
  const int host = octet(random);
  // One network transport serves both services; For gives each deployment its own view of it. Here
  // events are recorded as they are, without the EventLine round trip.
  auto vehicle =
      std::make_shared<SharedTransport>(transport::CreateNetworkTransport({config(base + std::to_string(host))}));
  Recorder<json> events;
  VehicleSimulator::Options options;
  options.scenario = ParseScenario(json::parse(kSwitchScenario));
  options.timers = std::make_shared<ManualTimers>();
  options.makeTransport = [vehicle](const ara::com::ServiceDeployment& d) { return vehicle->For(d.serviceId); };
  options.events = [&events](const json& event) { events.Add(event); };
  VehicleSimulator simulator(std::move(options));
  simulator.Start();

  Consumer consumer(transport::CreateNetworkTransport({config(base + std::to_string(host + 1))}));
  const auto& deployment = simulator.Deployment(Service::kChargingManagementCore);
  // The consumer must be told about the deployment before FindService, and the check waits until
  // the service is seen as offered.
  consumer.Transport().Describe(deployment);
  consumer.Transport().FindService(deployment.serviceId);
  ASSERT_TRUE(
      consumer.availability.WaitFor([&](const auto& a) { return a.first == deployment.serviceId && a.second; }));
  ExpectOnlyTheCurrentValueAfterASet(simulator, consumer, events);
}

// Elements of one type (element id for the reset-to-factory data) are one entity: a write or
// notification takes the place of the stored elements of its type. An element without one, as
// the gateway writes the reset data, takes the place of all of the field's elements.
struct MergeCase {
  // One merge case: the field, its value in the scenario, a notify value or a Set value, and the
  // Get result expected afterwards.
  const char* name;
  const char* field;
  const char* stored;
  const char* command;  // a notify command's value, or a Set's value when `write`
  bool write;
  const char* expected;
  friend void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }
};

class SimulatorMerge : public SimulatorTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(SimulatorMerge, ChangesTheFieldsValue) {
  const MergeCase& c = GetParam();
  Start(json{{"fields", {{c.field, json::parse(c.stored)}}}}.dump().c_str());
  const FieldInfo& field = *FindField(c.field);
  // A write goes through the consumer and must be accepted with code 0. A notification goes in as
  // a notify command line.
  if (c.write) {
    consumer.Call(CmcId(), Method(c.field, Method::kSet), 40, field.encode(json::parse(c.command)));
    const auto reply = consumer.Reply(40);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->returnCode, 0);
  } else {
    simulator->HandleLine(json{{"command", "notify"}, {"field", c.field}, {"value", json::parse(c.command)}}.dump());
  }
  EXPECT_EQ(Get(c.field, 41), json::parse(c.expected));
}

// A write merges its members into the stored element of its type, while a notification replaces
// the whole element. In WriteCollapsesElementsOfOneType, two stored popups become one: the first
// one's visibility (noView) is kept and the written content is added. A reset write without
// elementId merges into the first element and drops the second, while a reset notification without
// one replaces everything.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorMerge,
    ::testing::Values(
        MergeCase{"WriteOverTheMembersItCarries", "valueControls",
                  R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 80, "minValue": 50}])",
                  R"([{"type": 0, "currentValue": 90}])", true,
                  R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 90, "minValue": 50}])"},
        MergeCase{"WriteOfANewTypeIsAdded", "switchControls", R"([{"type": "immediateChargingOptionsAutounlockAc"}])",
                  R"([{"type": 18, "switchValue": 8}])", true,
                  R"([{"type": "immediateChargingOptionsAutounlockAc"},
                      {"type": "frontPlugLockState", "switchValue": "unlocked"}])"},
        MergeCase{"WriteCollapsesElementsOfOneType", "views",
                  R"([{"type": "popup", "visibility": 0}, {"type": "popup", "visibility": 1}])",
                  R"([{"type": 0, "content": 1}])", true,
                  R"([{"type": "popup", "visibility": "noView", "content": "chargingInformationScreen"}])"},
        MergeCase{"ResetWriteWithoutElementIdIsTheWholeValue", "resetToFactoryData",
                  R"([{"elementId": 0, "resetToFactoryData": "notOrigin", "lastReset": 5}, {"elementId": 1}])",
                  R"([{"resetToFactoryData": 0}])", true,
                  R"([{"elementId": 0, "resetToFactoryData": "origin", "lastReset": 5}])"},
        MergeCase{"ResetNotificationWithoutElementIdIsTheWholeValue", "resetToFactoryData",
                  R"([{"elementId": 0, "resetToFactoryData": "notOrigin", "lastReset": 5}])",
                  R"([{"resetToFactoryData": "origin"}])", false, R"([{"resetToFactoryData": "origin"}])"},
        MergeCase{"ResetNotificationOfAnElementIdReplacesThatElement", "resetToFactoryData",
                  R"([{"elementId": 0, "resetToFactoryData": "notOrigin"}, {"elementId": 1}])",
                  R"([{"elementId": 1, "resetToFactoryData": "origin"}])", false,
                  R"([{"elementId": 0, "resetToFactoryData": "notOrigin"},
                      {"elementId": 1, "resetToFactoryData": "origin"}])"},
        MergeCase{"NotificationReplacesTheWholeElement", "valueControls",
                  R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 80, "minValue": 50}])",
                  R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 70}])", false,
                  R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 70}])"}),
    [](const auto& info) { return std::string(info.param.name); });

// A write the vehicle accepts may bring a notification of the field's new value on either side of
// its answer, and changes of the vehicle's own besides the written members ("with").
struct AroundCase {
  // One case of a write whose answer notifies, with the answer command's extra keys, the delay
  // they set, and whether the notification comes before the answer.
  const char* name;
  const char* keys;                 // the answer command's keys besides command, field and method
  std::chrono::milliseconds delay;  // as `keys` has it
  bool notifiedBefore;
  const char* expected;  // the value notified, and answered by a later Get
  friend void PrintTo(const AroundCase& c, std::ostream* out) { *out << c.name; }
};

class SimulatorAroundAnswer : public SimulatorTest, public ::testing::WithParamInterface<AroundCase> {
 protected:
  // The vehicle holds the target charge level with its limits; the write changes its current value.
  void StartAndSubscribe() {
    // The stored element has all three values, so each case shows which of them the write or
    // "with" changed.
    Start(R"({"fields": {"valueControls": [{"type": "immediateChargingOptionsTargetSoc",
                                             "currentValue": 80, "minValue": 50, "maxValue": 100}]}})");
    const auto& event = simulator->Deployment(Service::kChargingManagementCore).Event(field.eventIndex);
    eventId = event.eventId;
    consumer.Transport().Subscribe(CmcId(), kInstanceId, event.eventgroupId);
    // The notification sent on subscribing is awaited here, so each test's later count of
    // notifications starts after it.
    ASSERT_TRUE(consumer.messages.WaitFor([&](const transport::Message& m) { return IsNotification(m); }))
        << "a new subscriber gets the current value";
  }
  // Only notifications of valueControls' own event count.
  bool IsNotification(const transport::Message& m) const {
    return m.type == transport::MessageType::kNotification && m.methodId == eventId;
  }
  void Write(std::uint16_t session) {
    consumer.Call(CmcId(), Method("valueControls", Method::kSet), session,
                  field.encode(json::parse(R"([{"type": 0, "currentValue": 90}])")));
  }
  void Answer(const char* keys) {
    json command = json::parse(std::string("{") + keys + "}");
    // update sets command, field and method last, so these three always win over the same keys in
    // `keys`.
    command.update(json{{"command", "answer"}, {"field", "valueControls"}, {"method", "Set"}});
    simulator->HandleLine(command.dump());
  }
  // Positions, from `from` on, of the first event with each of the given subsets.
  std::vector<std::ptrdiff_t> EventPositions(const std::vector<json>& subsets, std::size_t from) const {
    // An event that is not found gives -1; positions count from the start of all events, so two
    // positions can be compared directly.
    const auto all = events.All();
    std::vector<std::ptrdiff_t> positions;
    for (const json& subset : subsets) {
      const auto it = std::find_if(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(),
                                   [&](const json& e) { return Matches(e, subset); });
      positions.push_back(it == all.end() ? -1 : it - all.begin());
    }
    return positions;
  }

  const FieldInfo& field = *FindField("valueControls");
  std::uint16_t eventId = 0;
};

TEST_P(SimulatorAroundAnswer, NotifiesTheNewValueOnItsSideOfTheAnswer) {
  const AroundCase& c = GetParam();
  StartAndSubscribe();
  const std::size_t seenMessages = consumer.messages.Size();
  Answer(c.keys);
  // Events are counted after Answer, so the answer command's own events do not count toward what
  // the write brought.
  const std::size_t seenEvents = events.Size();
  Write(50);
  if (c.delay.count() > 0) {
    ASSERT_TRUE(timers->WaitForPending(1));
    // One millisecond short of the delay, no notify may have happened, whether the case notifies
    // before or after the answer.
    timers->Advance(c.delay - 1ms);
    EXPECT_EQ(EventPositions({{{"event", "notify"}}}, seenEvents), std::vector<std::ptrdiff_t>{-1})
        << "notified before the answer's time";
    timers->Advance(1ms);
  }
  const auto reply = consumer.Reply(50);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->returnCode, 0);
  const auto notification =
      consumer.messages.WaitFor([&](const transport::Message& m) { return IsNotification(m); }, seenMessages);
  ASSERT_TRUE(notification);
  const json expected = json::parse(c.expected);
  EXPECT_EQ(field.decode(notification->payload), expected);

  // As the gateway meets them: the notification and the answer in this order on the wire.
  const auto messages = consumer.messages.All();
  // The reply is searched from the start, but the notification only from seenMessages on, which
  // skips the one sent on subscribing.
  const auto answerAt = std::find_if(messages.begin(), messages.end(), [](const transport::Message& m) {
    return m.type != transport::MessageType::kNotification && m.sessionId == 50;
  });
  const auto notifiedAt = std::find_if(messages.begin() + static_cast<std::ptrdiff_t>(seenMessages), messages.end(),
                                       [&](const transport::Message& m) { return IsNotification(m); });
  // The order on the wire must match the case, and the count that follows shows the write brought
  // exactly one notification.
  EXPECT_EQ(notifiedAt < answerAt, c.notifiedBefore);
  EXPECT_EQ(std::count_if(messages.begin() + static_cast<std::ptrdiff_t>(seenMessages), messages.end(),
                          [&](const transport::Message& m) { return IsNotification(m); }),
            1);

  // And as the events report them.
  const auto notifyEvent = Event({{"event", "notify"}, {"field", "valueControls"}}, seenEvents);
  ASSERT_TRUE(notifyEvent);
  EXPECT_EQ((*notifyEvent)["value"], expected);
  EXPECT_EQ((*notifyEvent)["service"], "ChargingManagementCore");
  ASSERT_TRUE(Event({{"event", "answer"}, {"method", "Set"}}, seenEvents));
  // The event log must show the same order as the wire: notify before or after the Set's answer
  // event.
  const auto positions = EventPositions({{{"event", "notify"}}, {{"event", "answer"}, {"method", "Set"}}}, seenEvents);
  EXPECT_EQ(positions[0] < positions[1], c.notifiedBefore);

  EXPECT_EQ(Get("valueControls", 51), expected);
}

// "with" is applied over the written members. In AfterWithAValueOfItsOwn, the write's currentValue
// 90 is replaced by 85. The other cases keep 90 and lower maxValue to 95 or minValue to 10, or
// change nothing more.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulatorAroundAnswer,
    ::testing::Values(
        AroundCase{"BeforeWithTheLimitLowered",
                   R"("notify": "before", "with": [{"type": "immediateChargingOptionsTargetSoc", "maxValue": 95}])",
                   0ms, true,
                   R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 90, "minValue": 50,
                        "maxValue": 95}])"},
        AroundCase{"AfterWithAValueOfItsOwn", R"("notify": "after", "with": [{"type": 0, "currentValue": 85}])", 0ms,
                   false,
                   R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 85, "minValue": 50,
                        "maxValue": 100}])"},
        AroundCase{"BeforeADelayedAnswerWithNothingMore", R"("notify": "before", "delay_ms": 500)", 500ms, true,
                   R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 90, "minValue": 50,
                        "maxValue": 100}])"},
        AroundCase{"AfterADelayedAnswer",
                   R"("notify": "after", "delay_ms": 500, "return_code": 0, "with": [{"type": 0, "minValue": 10}])",
                   500ms, false,
                   R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 90, "minValue": 10,
                        "maxValue": 100}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorAroundAnswer, ARefusedOrUnansweredWriteChangesAndNotifiesNothing) {
  StartAndSubscribe();
  const json stored = json::parse(
      R"([{"type": "immediateChargingOptionsTargetSoc", "currentValue": 80, "minValue": 50, "maxValue": 100}])");
  std::uint16_t session = 60;
  // Each answer mode refuses or never answers, while still asking for a notification and a "with".
  // None of them may change the value or notify.
  for (const char* keys : {R"("return_code": 1, "notify": "before", "with": [{"type": 0, "maxValue": 95}])",
                           R"("return_code": 1, "notify": "after", "with": [{"type": 0, "maxValue": 95}])",
                           R"("never": true, "notify": "before", "with": [{"type": 0, "maxValue": 95}])",
                           R"("never": true, "notify": "after", "with": [{"type": 0, "maxValue": 95}])"}) {
    SCOPED_TRACE(keys);
    const std::size_t seenMessages = consumer.messages.Size();
    const std::size_t seenEvents = events.Size();
    Answer(keys);
    Write(session);
    // The request event shows the write has arrived before the Get that follows is sent.
    ASSERT_TRUE(Event({{"event", "request"}, {"method", "Set"}}, seenEvents));
    // Requests are handled in order, and all that comes of the write reaches the consumer before
    // the answer to a later Get.
    EXPECT_EQ(Get("valueControls", static_cast<std::uint16_t>(session + 1)), stored);
    EXPECT_EQ(EventPositions({{{"event", "notify"}}}, seenEvents), std::vector<std::ptrdiff_t>{-1});
    const auto messages = consumer.messages.All();
    EXPECT_EQ(std::count_if(messages.begin() + static_cast<std::ptrdiff_t>(seenMessages), messages.end(),
                            [&](const transport::Message& m) { return IsNotification(m); }),
              0);
    // Sessions advance by two because each pass uses one for the write and the next one for the
    // Get.
    session = static_cast<std::uint16_t>(session + 2);
  }
}

TEST_F(SimulatorTest, TimelineRunsAtItsTimesAndLoops) {
  Start(R"({"timeline": [{"at_ms": 1000, "command": "notify", "field": "targetSocChargings",
                          "value": [{"type": 0, "targetSoc": 70}]},
                         {"at_ms": 2000, "command": "notify", "field": "targetSocChargings",
                          "value": [{"type": 0, "targetSoc": 80}]}],
            "loop_ms": 3000})");
  // Each notify event gives its t_ms, taken from the fake clock, and the targetSoc of the first
  // element.
  const auto notifies = [&] {
    std::vector<std::pair<long long, json>> seen;
    for (const auto& e : events.All()) {
      if (e["event"] == "notify") {
        seen.emplace_back(e["t_ms"].get<long long>(), e["value"][0]["targetSoc"]);
      }
    }
    return seen;
  };
  // At 999 ms the first entry, at 1000 ms, has not run.
  timers->Advance(999ms);
  EXPECT_TRUE(notifies().empty());
  timers->Advance(6001ms);
  // Advancing 6001 ms more ends at 7000. With a 3000 ms loop the entries run at 1000 and 2000,
  // again at 4000 and 5000, and at 7000; the entry at 8000 is past the end. 7000 is included
  // because a task due exactly at the end of the step runs.
  const std::vector<std::pair<long long, json>> expected{{1000, 70}, {2000, 80}, {4000, 70}, {5000, 80}, {7000, 70}};
  EXPECT_EQ(notifies(), expected);
}

TEST_F(SimulatorTest, StopAndResumeOfferingOneService) {
  // FindService is called before Start, so the first offer is already recorded as an availability
  // change.
  consumer.Transport().FindService(0x4101);
  Start();
  ASSERT_TRUE(consumer.availability.WaitFor([](const auto& a) { return a.second; }));
  const std::size_t before = consumer.availability.Size();
  simulator->HandleLine(R"({"command": "stop_offer", "service": "ChargingManagementCore"})");
  // Searching from `before` skips the first offer. The offer that follows is searched from one
  // past that, so it must be a new change and not the first offer found again.
  EXPECT_TRUE(consumer.availability.WaitFor([](const auto& a) { return !a.second; }, before));
  simulator->HandleLine(R"({"command": "offer", "service": "ChargingManagementCore"})");
  EXPECT_TRUE(consumer.availability.WaitFor([](const auto& a) { return a.second; }, before + 1));
  EXPECT_TRUE(Event({{"event", "stop_offer"}, {"service", "ChargingManagementCore"}}));
  EXPECT_EQ(Get("views", 40), json::array()) << "answers again once offered";
}

// The second quit reaches neither the onQuit callback nor a second quit event.
TEST_F(SimulatorTest, QuitIsReportedOnce) {
  Start();
  simulator->HandleLine(R"({"command": "quit"})");
  simulator->HandleLine(R"({"command": "quit"})");
  EXPECT_EQ(quits, 1);
  const auto all = events.All();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const json& e) { return e["event"] == "quit"; }), 1);
}

struct BadLine {
  const char* name;
  std::string line;
  // A null message means the line is skipped with no error event; this is the case for a blank
  // line.
  const char* message;  // what the error event's message holds; nullptr: no error event
  friend void PrintTo(const BadLine& c, std::ostream* out) { *out << c.name; }
};

class BadLines : public SimulatorTest, public ::testing::WithParamInterface<BadLine> {};

// After each bad line, a valid notify must still run and be stored, which shows that one bad line
// does not stop the commands that follow.
TEST_P(BadLines, GetAnErrorEventAndTheNextLineRuns) {
  Start();
  simulator->HandleLine(GetParam().line);
  simulator->HandleLine(R"({"command": "notify", "field": "views", "value": [{"type": "popup", "visibility": 1}]})");
  const auto notified = Event({{"event", "notify"}, {"field", "views"}});
  ASSERT_TRUE(notified);
  EXPECT_EQ((*notified)["value"], json::parse(R"([{"type": "popup", "visibility": "requestedViewVisible"}])"));
  std::vector<std::string> messages;
  for (const auto& e : events.All()) {
    if (e["event"] == "error") {
      messages.push_back(e["message"]);
    }
  }
  if (GetParam().message == nullptr) {
    EXPECT_THAT(messages, ::testing::IsEmpty());
  } else {
    EXPECT_THAT(messages, ::testing::ElementsAre(::testing::HasSubstr(GetParam().message)));
  }
}

// A notify whose value is `depth` arrays, one inside the other.
std::string NotifyNested(std::size_t depth) {
  // The value is depth '[' followed by depth ']', inside the command's object.
  return R"({"command": "notify", "field": "views", "value": )" + std::string(depth, '[') + std::string(depth, ']') +
         "}";
}

// Nesting is limited before the value is read: kMaxNesting - 1 arrays is still within the bound
// and is refused only for the element's shape, while one more array trips the bound. Each level
// costs two bytes, so kMaxCommandLine / 2 - 64 levels is about as deep as a line within the bound
// can be.
INSTANTIATE_TEST_SUITE_P(
    Table, BadLines,
    ::testing::Values(
        BadLine{"Blank", " \t", nullptr}, BadLine{"NotJson", "{not json", "command: not valid JSON"},
        BadLine{"UnknownMember", R"({"command": "notify", "field": "views", "value": [{"kind": 1}]})",
                "command: views[0]: unknown member \"kind\""},
        // Latin-1 "Köln": the error quotes the byte that is not UTF-8, written as U+FFFD.
        BadLine{"ANonUtf8ByteInAString",
                "{\"command\": \"notify\", \"field\": \"chargingProcessInformation\", \"value\": [{\"type\": "
                "\"chargingProcessInformation\", \"evseid\": \"K\xF6ln\"}]}",
                "ill-formed UTF-8 byte; last read: '\"K\xEF\xBF\xBD'"},
        BadLine{"AByteFF", "\xFF", "command: not valid JSON"},
        BadLine{"NestedAtTheBound", NotifyNested(kMaxNesting - 1),
                "command: views[0]: expected an object of member names"},
        BadLine{"NestedDeeper", NotifyNested(kMaxNesting), "command: nested deeper than 64 arrays and objects"},
        BadLine{"NestedFiftyThousandDeep", NotifyNested(50000), "command: nested deeper than 64 arrays and objects"},
        BadLine{"NestedAsDeepAsALineMayBe", NotifyNested(kMaxCommandLine / 2 - 64),
                "command: nested deeper than 64 arrays and objects"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorTest, TooLongListsAndLinesBecomeErrorEventsAndTheNextCommandRuns) {
  Start();
  // 1025 elements is one more than a list may hold. Used as a notify's value and as an answer's
  // "with", each gives an error event of its own.
  const std::string views = json(1025, json{{"type", "popup"}}).dump();
  simulator->HandleLine(R"({"command": "notify", "field": "views", "value": )" + views + "}");
  simulator->HandleLine(R"({"command": "answer", "field": "views", "method": "Set", "with": )" + views + "}");
  // This stands for the reader refusing a line longer than the bound; the simulator reports it as
  // an error event and skips to the next newline.
  simulator->RefuseOverlongLine(kMaxCommandLine);
  simulator->HandleLine(R"({"command": "notify", "field": "views", "value": [{"type": "popup", "visibility": 1}]})");
  const json shown = json::parse(R"([{"type": "popup", "visibility": "requestedViewVisible"}])");
  const auto notified = Event({{"event", "notify"}, {"field", "views"}});
  ASSERT_TRUE(notified);
  EXPECT_EQ((*notified)["value"], shown);
  std::vector<std::string> messages;
  for (const auto& e : events.All()) {
    if (e["event"] == "error") {
      messages.push_back(e["message"]);
    }
  }
  // The three error messages arrive in the order of the commands, and the Get shows that only the
  // last notify changed the value.
  EXPECT_THAT(messages, ::testing::ElementsAre("command: views: expected at most 1024 elements, got 1025",
                                               "command: \"with\": views: expected at most 1024 elements, got 1025",
                                               "command: line longer than " + std::to_string(kMaxCommandLine) +
                                                   " bytes refused; the rest of it, up to its newline, is skipped"));
  EXPECT_EQ(Get("views", 60), shown);
}

// Elements of types outside the vocabulary are entities of their own, so a field can grow by
// commands that are each short enough; a change that would leave it more elements than its coding
// reads back is refused, and the field keeps its value.
TEST_F(SimulatorTest, AChangeThatWouldOverfillTheFieldIsRefusedAndTheValueKept) {
  // Types from `first` up to first + count - 1, each one element with currentValue 1; these types
  // are outside the vocabulary, so every one is an element of its own.
  const auto ofTypes = [](std::uint32_t first, std::uint32_t count) {
    json elements = json::array();
    for (std::uint32_t type = first; type < first + count; ++type) {
      elements.push_back({{"type", type}, {"currentValue", 1}});
    }
    return elements;
  };
  Start(json{{"fields", {{"valueControls", ofTypes(1000, 600)}}}}.dump().c_str());
  const json stored = Get("valueControls", 61);
  ASSERT_EQ(stored.size(), 600u);

  // 600 stored types plus 500 new ones would make 1100 elements, more than 1024, so the whole
  // notify is refused and the value is kept.
  simulator->HandleLine(json{{"command", "notify"}, {"field", "valueControls"}, {"value", ofTypes(2000, 500)}}.dump());
  ASSERT_TRUE(Event(
      {{"event", "error"},
       {"message", "command: notify of valueControls refused: the field would hold 1100 elements, more than 1024"}}));
  EXPECT_EQ(Get("valueControls", 62), stored);

  // On the next Set, the 500 types in "with" plus the written type 0, which is not yet stored,
  // bring the total to 600 + 500 + 1 = 1101.
  simulator->HandleLine(
      json{{"command", "answer"}, {"field", "valueControls"}, {"method", "Set"}, {"with", ofTypes(3000, 500)}}.dump());
  consumer.Call(CmcId(), Method("valueControls", Method::kSet), 63,
                FindField("valueControls")->encode(json::parse(R"([{"type": 0, "currentValue": 90}])")));
  const auto reply = consumer.Reply(63);
  ASSERT_TRUE(reply);
  // The refused write is answered with code 1, and the value and the answer event both show
  // nothing was stored.
  EXPECT_EQ(reply->returnCode, 1) << "refused as not done";
  EXPECT_TRUE(Event({{"event", "error"},
                     {"message", "Set of valueControls refused: the field would hold 1101 elements, more than 1024"}}));
  EXPECT_TRUE(Event({{"event", "answer"}, {"method", "Set"}, {"return_code", 1}}));
  EXPECT_EQ(Get("valueControls", 64), stored);

  simulator->HandleLine(
      R"({"command": "notify", "field": "valueControls", "value": [{"type": 1000, "currentValue": 2}]})");
  const auto notified = Event({{"event", "notify"}, {"field", "valueControls"}});
  ASSERT_TRUE(notified) << "the commands after the refusals run";
  // Type 1000 is already stored, so the notify replaces that element in its place. The field stays
  // at 600 elements, with the first now holding currentValue 2.
  EXPECT_EQ((*notified)["value"].size(), 600u);
  EXPECT_EQ((*notified)["value"][0]["currentValue"], 2);
}

}  // namespace
