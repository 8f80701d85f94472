// Service discovery without sockets: messages in, messages and events out, time passed in.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ara/com/transport/service_discovery.h"

namespace comtest {
namespace {

namespace sd = ara::com::transport::sd;
namespace sip = ara::com::transport::someip;
using namespace std::chrono_literals;
using Kind = sd::SdEvent::Kind;
using Ms = std::chrono::milliseconds;

// Tests a service discovery state machine that is driven only through calls: decoded SD messages
// go in through OnMessage, the clock is passed in and advanced to each NextDue through Tick, and
// the machine answers with a list of actions. Take splits those actions into messages sent,
// re-decoded from their datagram bytes so that session numbers, sizes and entries can be checked,
// and events reported. FakeHost answers the machine's questions about which services and event
// groups this side uses. Table tests mostly build a fresh ServiceDiscovery and reset `now` for
// each case so that cases share no peer state. Fixed short timings make every expected send time
// exact.
constexpr std::uint16_t kService = 0x7001;
constexpr std::uint16_t kInstance = 1;
constexpr std::uint16_t kGroup = 1;
// The (service, instance) pair that tests use to look up offers and subscribers.
constexpr sd::InstanceKey kKey{kService, kInstance};
// A second service this side uses, offered by the same peer in the stories of two services.
constexpr std::uint16_t kSecondService = 0x7003;

// make_address_v4 in this overload throws on text that does not parse, so a bad literal fails the
// test at fixture setup.
boost::asio::ip::address_v4 Address(const char* text) {
  return boost::asio::ip::make_address_v4(text);
}
// Owner and stranger share the SD port and differ only in address, so the ownership tests turn on
// the address alone.
const sd::UdpEndpoint kOwner{Address("127.9.0.2"), 30490};
const sd::UdpEndpoint kStranger{Address("127.9.0.3"), 30490};

// Uses services kService and kSecondService, event group kGroup; events to UDP 127.9.0.1:40000.
class FakeHost : public sd::SdHost {
 public:
  // Only the two used services get a network; any other id yields nullopt, which
  // OffersOfServicesThisSideDoesNotUseLeaveNoTrace relies on to have such offers dropped.
  std::optional<ara::com::ServiceNetwork> UsedNetwork(std::uint16_t serviceId) const override {
    if (serviceId != kService && serviceId != kSecondService) {
      return std::nullopt;
    }
    return ara::com::ServiceNetwork{};
  }
  // Any service knows kGroup and nothing else, so a subscription to group 9 is answered with a TTL
  // 0 ack in the subscription test.
  bool EventgroupKnown(std::uint16_t, std::uint16_t group) const override { return group == kGroup; }
  // Ignores its arguments and returns the same UDP endpoint for every subscription.
  std::optional<sip::EndpointOption> EventEndpoint(const sd::InstanceKey&, const sd::RemoteOffer&,
                                                   const std::vector<std::uint16_t>&, bool) override {
    return sip::Ipv4Endpoint({127, 9, 0, 1}, sip::kProtocolUdp, 40000);
  }
};

// One outgoing message after decoding: an empty `to` means the multicast group, `session` comes
// from the SOME/IP header, and `size` is the whole datagram in bytes.
struct Sent {
  std::optional<sd::UdpEndpoint> to;
  std::uint16_t session;
  sip::SdMessage message;
  std::size_t size;
};

class ServiceDiscoveryTest : public ::testing::Test {
 protected:
  // host is declared before machine, so it is constructed first and already exists when machine
  // receives it.
  ServiceDiscoveryTest() : machine(host, Options()) {}

  // Initial delay min equals max, so the first send always comes at 10 ms. Two repetitions double
  // from the 5 ms base: 10, then 10+5=15, then 15+10=25; cyclic sends follow every 100 ms: 125,
  // 225, 325. A TTL of 3 in 1 s units gives offers and subscriptions a 3 s life.
  static sd::SdOptions Options() {
    sd::SdOptions options;
    options.unicast = Address("127.9.0.1");
    options.timings.initialDelayMin = 10ms;
    options.timings.initialDelayMax = 10ms;
    options.timings.repetitionBaseDelay = 5ms;
    options.timings.repetitionsMax = 2;
    options.timings.cyclicOfferDelay = 100ms;
    options.timings.ttl = 3;
    options.ttlUnit = 1s;
    return options;
  }

  // Splits what the machine answered into the messages sent and the events reported.
  void Take(sd::SdActions& actions) {
    // Every action is an SdSend or an SdEvent; the else branch takes the event with std::get,
    // which throws if the variant held anything else.
    for (auto& action : actions) {
      if (auto* send = std::get_if<sd::SdSend>(&action)) {
        sip::HeaderError error;
        // Each send must hold exactly one SOME/IP message; an ASSERT failure here returns from
        // Take only, not from the test.
        const auto views = sip::SplitDatagram(send->bytes, error);
        ASSERT_EQ(views.size(), 1u);
        auto message = sip::DecodeSd(views[0].payload);
        ASSERT_TRUE(message.has_value());
        sent.push_back({send->to, views[0].header.sessionId, *message, send->bytes.size()});
      } else {
        events.push_back(std::get<sd::SdEvent>(action));
      }
    }
    // Cleared so that callers can reuse the same actions vector.
    actions.clear();
  }

  // Unicast unless asked otherwise; the message is stamped with the fixture's current clock.
  void Receive(const sip::SdMessage& message, std::uint16_t session, const sd::UdpEndpoint& from,
               bool multicast = false) {
    sd::SdActions actions;
    machine.OnMessage(message, session, from, multicast, now, actions);
    Take(actions);
  }

  // Moves the clock on to `until`, ticking at every moment the machine asks for.
  std::vector<Ms> RunUntil(sd::TimePoint until) {
    // At most 1000 ticks guard against a machine whose NextDue never moves past until. When
    // nothing is scheduled NextDue is TimePoint::max and the loop does not run.
    std::vector<Ms> ticks;
    for (int i = 0; i < 1000 && machine.NextDue() <= until; ++i) {
      // max keeps the clock from going back if NextDue is earlier than now.
      now = std::max(now, machine.NextDue());
      const auto before = sent.size();
      sd::SdActions actions;
      machine.Tick(now, actions);
      Take(actions);
      // Only ticks that sent something are recorded, so the result lists send times in ms since
      // start.
      if (sent.size() > before) {
        ticks.push_back(std::chrono::duration_cast<Ms>(now - start));
      }
    }
    // The clock ends at until even when the last due moment was earlier.
    now = std::max(now, until);
    return ticks;
  }

  // The endpoint option uses kOwner's address; passing a different udpPort, such as 30999, models
  // the owner moving its endpoint.
  static sip::SdEntry OfferEntry(std::uint32_t ttl, std::uint16_t service = kService, std::uint16_t udpPort = 30501) {
    auto entry = sip::MakeEntry(sip::EntryType::kOfferService, service, kInstance, 1, ttl);
    entry.options.push_back(sip::Ipv4Endpoint({127, 9, 0, 2}, sip::kProtocolUdp, udpPort));
    return entry;
  }
  static sip::SdMessage With(std::vector<sip::SdEntry> entries, bool reboot = true) {
    sip::SdMessage message;
    // The unicast flag is always set; reboot=false models a peer whose session counter has wrapped
    // and cleared its flag.
    message.flags = static_cast<std::uint8_t>(sip::kSdFlagUnicast | (reboot ? sip::kSdFlagReboot : 0));
    message.entries = std::move(entries);
    return message;
  }
  // Each distinct port counts as a distinct subscriber, which the split-answer test uses to make
  // 150 subscriptions.
  static sip::SdEntry SubscribeEntry(std::uint32_t ttl, std::uint16_t group = kGroup, std::uint16_t port = 41000) {
    auto entry = sip::MakeEntry(sip::EntryType::kSubscribeEventgroup, kService, kInstance, 1, ttl);
    entry.eventgroupId = group;
    entry.options.push_back(sip::Ipv4Endpoint({127, 9, 0, 2}, sip::kProtocolUdp, port));
    return entry;
  }
  // 0xFFFF in both ids is the find for any service and instance.
  static sip::SdEntry FindEntry() { return sip::FindServiceEntry(0xFFFF, 0xFFFF, 3); }
  void OfferHere(std::uint16_t service = kService) {
    ara::com::ServiceNetwork network;
    // Schedules the offer from `now`, so the timing test's send times count from start.
    machine.Offer({{service, kInstance}, network, 30501, 30502}, now);
  }

  std::vector<Kind> Kinds() const {
    std::vector<Kind> kinds;
    for (const auto& event : events) {
      kinds.push_back(event.kind);
    }
    return kinds;
  }

  FakeHost host;
  sd::ServiceDiscovery machine;
  // Ticks are reported relative to start, not to the clock's epoch.
  const sd::TimePoint start = sd::TimePoint{} + 1000h;
  sd::TimePoint now = start;
  std::vector<Sent> sent;
  std::vector<sd::SdEvent> events;
};

TEST_F(ServiceDiscoveryTest, AnOfferWaitsItsInitialDelayThenRepeatsWithDoublingDelaysThenGoesCyclic) {
  // Expected times follow Options: 10 ms initial, 15 and 25 ms repetitions, then cyclic every 100
  // ms up to 400 ms.
  OfferHere();
  EXPECT_EQ(RunUntil(start + 400ms), (std::vector<Ms>{10ms, 15ms, 25ms, 125ms, 225ms, 325ms}));
  for (const auto& s : sent) {
    EXPECT_FALSE(s.to.has_value());  // to the group
    ASSERT_EQ(s.message.entries.size(), 1u);
    EXPECT_EQ(s.message.entries[0].type, sip::EntryType::kOfferService);
    // Two endpoint options per offer, one for each port given in OfferHere.
    EXPECT_EQ(s.message.entries[0].options.size(), 2u);
  }
  // One multicast session counter from 1, the reboot flag set until it wraps.
  EXPECT_EQ(sent.front().session, 1);
  // Six messages in the group session, numbered 1 through 6.
  EXPECT_EQ(sent.back().session, 6);
  EXPECT_NE(sent.back().message.flags & sip::kSdFlagReboot, 0);
  sd::SdActions actions;
  // A stop sends a single entry with TTL 0 and leaves nothing scheduled.
  machine.StopOffer(kKey, true, actions);
  Take(actions);
  ASSERT_EQ(sent.back().message.entries.size(), 1u);
  EXPECT_EQ(sent.back().message.entries[0].ttl, 0u);
  EXPECT_EQ(machine.NextDue(), sd::TimePoint::max());
}

TEST_F(ServiceDiscoveryTest, AFindRepeatsThroughTheRepetitionPhaseAndNotOnceAnOfferIsKnown) {
  struct Case {
    const char* name;
    bool offerKnown;
    std::vector<Ms> finds;
  };
  // Finds go out at the initial delay and through the two repetitions, never cyclically; a find
  // for a service with a known offer is never sent.
  for (const Case& c : {Case{"nothing offered", false, {10ms, 15ms, 25ms}}, Case{"offer known", true, {}}}) {
    SCOPED_TRACE(c.name);
    sd::ServiceDiscovery fresh(host, Options());
    sent.clear();
    now = start;
    if (c.offerKnown) {
      sd::SdActions actions;
      fresh.OnMessage(With({OfferEntry(3)}), 1, kOwner, true, now, actions);
    }
    fresh.StartFind(kService, now);
    std::vector<Ms> finds;
    // At most 10 ticks, bounded by one second after start.
    for (int i = 0; i < 10 && fresh.NextDue() <= start + 1s; ++i) {
      now = fresh.NextDue();
      sd::SdActions actions;
      fresh.Tick(now, actions);
      for (const auto& action : actions) {
        if (const auto* send = std::get_if<sd::SdSend>(&action)) {
          finds.push_back(std::chrono::duration_cast<Ms>(now - start));
          EXPECT_FALSE(send->to.has_value());
        }
      }
    }
    EXPECT_EQ(finds, c.finds);
  }
}

TEST_F(ServiceDiscoveryTest, APeersOfferLivesItsTtlAndIsRenewedByEachRepetition) {
  // Offer at start with TTL 3 s: it would expire at 3 s, but the repetition at 2 s moves expiry to
  // 5 s.
  Receive(With({OfferEntry(3)}), 1, kOwner, true);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kOffered}));
  ASSERT_NE(machine.OfferOf(kKey), nullptr);
  // An instance is found by the address and port in the offer's endpoint option; the same port at
  // another address matches nothing.
  EXPECT_EQ(machine.InstanceAt(kService, sd::UdpEndpoint(Address("127.9.0.2"), 30501), std::nullopt), kInstance);
  EXPECT_EQ(machine.InstanceAt(kService, sd::UdpEndpoint(Address("127.9.0.3"), 30501), std::nullopt), std::nullopt);
  RunUntil(start + 2s);
  Receive(With({OfferEntry(3)}), 2, kOwner, true);  // renews: expires 3 s from now
  RunUntil(start + 4900ms);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kOffered}));
  // At 4.9 s the renewed offer still lives; at 5 s it expires and kGone is reported.
  RunUntil(start + 5s);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kOffered, Kind::kGone}));
  EXPECT_EQ(machine.OfferOf(kKey), nullptr);
}

TEST_F(ServiceDiscoveryTest, APeerHasRestartedWhenItsRebootFlagComesBackOrItsSessionsGoBack) {
  struct Step {
    std::uint16_t session;
    bool reboot;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool restarted;
  };
  // A restart shows as kGone then kOffered. Session 5 followed by 3 with the flag still set is a
  // restart; the flag set again after it was cleared is a restart; 0xFFFF followed by 1 with the
  // flag cleared is an ordinary wrap.
  const std::vector<Case> cases{
      {"sessions counting up", {{1, true}, {2, true}, {3, true}}, false},
      {"session goes back with the flag", {{5, true}, {3, true}}, true},
      {"flag set again after the wrap", {{10, false}, {1, true}}, true},
      {"wrap without the flag", {{0xFFFF, true}, {1, false}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sd::ServiceDiscovery fresh(host, Options());
    std::vector<Kind> kinds;
    for (const auto& step : c.steps) {
      sd::SdActions actions;
      fresh.OnMessage(With({OfferEntry(3)}, step.reboot), step.session, kOwner, true, now, actions);
      for (const auto& action : actions) {
        if (const auto* event = std::get_if<sd::SdEvent>(&action)) {
          kinds.push_back(event->kind);
        }
      }
    }
    const std::vector<Kind> expected = c.restarted ? std::vector<Kind>{Kind::kOffered, Kind::kGone, Kind::kOffered}
                                                   : std::vector<Kind>{Kind::kOffered};
    EXPECT_EQ(kinds, expected);
  }
}

// A peer's life told as the SD messages it sends, on the multicast or the unicast channel, with
// the clock moving between them: a clean restart (stop offer, then offers and acks from session 1
// again) is one loss of the instance; a restart without a stop offer is still seen on either
// channel.
TEST_F(ServiceDiscoveryTest, APeerThatStopsAndStartsAgainIsOneRestartAndARebootIsSeenOnEitherChannel) {
  enum class What : std::uint8_t { kOffer, kStop, kAck };
  struct Step {
    What what;
    bool multicast;
    std::uint16_t session;
    bool reboot = true;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Kind> events;
  };
  // Offers and stops go multicast, acks unicast, so each channel's session sequence is tracked on
  // its own.
  const auto offer = [](std::uint16_t session, bool reboot = true) {
    return Step{What::kOffer, true, session, reboot};
  };
  const auto ack = [](std::uint16_t session, bool reboot = true) { return Step{What::kAck, false, session, reboot}; };
  // A stop is an offer entry with TTL 0, sent in multicast session 5 unless a case builds its own.
  const Step stop{What::kStop, true, 5};
  const std::vector<Case> cases{
      {"clean restart, the ack comes first after the new offer",
       {offer(1), ack(1), ack(2), offer(2), ack(3), offer(3), offer(4), stop, offer(1), ack(1), offer(2), ack(2)},
       {Kind::kOffered, Kind::kGone, Kind::kOffered}},
      {"clean restart after the flags went",
       {offer(0xFFFF), offer(1, false), ack(0xFFFF), ack(1, false), stop, offer(1), ack(1), offer(2)},
       {Kind::kOffered, Kind::kGone, Kind::kOffered}},
      {"stop offer sent unicast",
       {offer(1), ack(1), ack(2), {What::kStop, false, 3}, offer(1), ack(1), offer(2)},
       {Kind::kOffered, Kind::kGone, Kind::kOffered}},
      {"stopped and offered again without restarting",
       {offer(1), ack(1), offer(2), ack(2), stop, offer(6), ack(3), offer(7)},
       {Kind::kOffered, Kind::kGone, Kind::kOffered}},
      {"reboot without stop seen on the multicast channel",
       {offer(1), ack(1), offer(2), ack(2), offer(3), offer(1), ack(1), offer(2)},
       {Kind::kOffered, Kind::kGone, Kind::kOffered}},
      {"reboot without stop seen on the unicast channel first",
       {offer(1), ack(1), offer(2), ack(2), ack(3), ack(1), offer(1), offer(2)},
       {Kind::kOffered, Kind::kGone, Kind::kOffered}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sd::ServiceDiscovery fresh(host, Options());
    now = start;
    sd::SdActions actions;
    // Subscribing first gives the owner's acks a subscription to answer; the subscribe actions are
    // dropped.
    fresh.Subscribe(kKey, kGroup, actions);
    actions.clear();
    std::vector<Kind> kinds;
    for (const auto& step : c.steps) {
      // Each step moves the clock 100 ms and ticks before the message, so scheduled work runs
      // between steps while offers (TTL 3 s) stay alive.
      now += 100ms;
      sip::SdEntry entry = OfferEntry(step.what == What::kStop ? 0 : 3);
      // An ack is built from a subscribe entry with its type changed and its endpoint options
      // removed.
      if (step.what == What::kAck) {
        entry = SubscribeEntry(3);
        entry.type = sip::EntryType::kSubscribeEventgroupAck;
        entry.options.clear();
      }
      fresh.Tick(now, actions);
      fresh.OnMessage(With({entry}, step.reboot), step.session, kOwner, step.multicast, now, actions);
      for (const auto& action : actions) {
        if (const auto* event = std::get_if<sd::SdEvent>(&action)) {
          kinds.push_back(event->kind);
        }
      }
      actions.clear();
    }
    EXPECT_EQ(kinds, c.events);
    // Every case ends with the instance offered again, whatever path it took there.
    EXPECT_NE(fresh.OfferOf(kKey), nullptr) << "offered at the end";
  }
}

// The same lives for a peer that offers two services this side uses from one SD endpoint: while
// it still offers one of them, stopping the other says nothing of a restart to come, so a restart
// after it is still seen (the service it kept goes, both come back); once it offers nothing, a
// clean restart is one loss of each service and no more.
TEST_F(ServiceDiscoveryTest, APeerOfTwoServicesThatStopsOneOfThemStillHasItsRestartSeenOnce) {
  enum class What : std::uint8_t { kOffer, kStop, kAck };
  struct Step {
    What what;
    bool multicast;
    std::uint16_t session;
    std::vector<std::uint16_t> services;  // one entry each, in one message
    bool reboot = true;
  };
  using Event = std::pair<Kind, std::uint16_t>;  // and the service of the instance
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Event> events;
  };
  constexpr std::uint16_t kA = kService;
  constexpr std::uint16_t kB = kSecondService;
  const std::vector<std::uint16_t> both{kA, kB};
  const auto offer = [](std::uint16_t session, std::vector<std::uint16_t> services) {
    return Step{What::kOffer, true, session, std::move(services)};
  };
  const auto ack = [](std::uint16_t session, std::vector<std::uint16_t> services) {
    return Step{What::kAck, false, session, std::move(services)};
  };
  const auto stop = [](std::uint16_t session, std::vector<std::uint16_t> services, bool multicast = true) {
    return Step{What::kStop, multicast, session, std::move(services)};
  };
  // Each service is offered once, lost once and offered again; no service is lost twice.
  const std::vector<Event> eachGoesOnceThenBothAreBack{{Kind::kOffered, kA}, {Kind::kOffered, kB},
                                                       {Kind::kGone, kA},    {Kind::kGone, kB},
                                                       {Kind::kOffered, kA}, {Kind::kOffered, kB}};
  // The last case has no restart: only A is stopped and offered again, and B is never lost.
  const std::vector<Case> cases{
      {"one stopped, then a restart",
       {offer(1, both), ack(1, both), offer(2, both), ack(2, both), stop(3, {kA}), offer(1, both), ack(1, both),
        offer(2, both)},
       eachGoesOnceThenBothAreBack},
      {"one stopped unicast, then a restart",
       {offer(1, both), ack(1, both), offer(2, both), ack(2, both), stop(3, {kA}, false), offer(1, both), ack(1, both),
        offer(2, both)},
       eachGoesOnceThenBothAreBack},
      {"one stopped, then a restart seen on the unicast channel first",
       {offer(1, both), ack(1, both), offer(2, both), ack(2, both), stop(3, {kA}), ack(1, {kB}), offer(1, both),
        ack(2, {kA}), offer(2, both)},
       eachGoesOnceThenBothAreBack},
      {"both stopped one after the other, the first unicast, then a clean restart",
       {offer(1, both), ack(1, both), offer(2, both), ack(2, both), stop(3, {kA}, false), stop(3, {kB}), offer(1, both),
        ack(1, both), offer(2, both)},
       eachGoesOnceThenBothAreBack},
      {"both stopped in one message, then a clean restart",
       {offer(1, both), ack(1, both), offer(2, both), ack(2, both), stop(3, both), offer(1, both), ack(1, both),
        offer(2, both)},
       eachGoesOnceThenBothAreBack},
      {"one stopped and offered again without restarting",
       {offer(1, both), ack(1, both), offer(2, both), ack(2, both), stop(3, {kA}), offer(4, both), ack(3, {kA}),
        offer(5, both)},
       {{Kind::kOffered, kA}, {Kind::kOffered, kB}, {Kind::kGone, kA}, {Kind::kOffered, kA}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sd::ServiceDiscovery fresh(host, Options());
    now = start;
    sd::SdActions actions;
    // Both instances are subscribed so that acks for either service relate to a subscription.
    fresh.Subscribe({kA, kInstance}, kGroup, actions);
    fresh.Subscribe({kB, kInstance}, kGroup, actions);
    actions.clear();
    std::vector<Event> seen;
    for (const auto& step : c.steps) {
      now += 100ms;
      std::vector<sip::SdEntry> entries;
      for (const auto service : step.services) {
        // One entry per listed service, all in the same message and the same session.
        sip::SdEntry entry = OfferEntry(step.what == What::kStop ? 0 : 3, service);
        if (step.what == What::kAck) {
          entry = SubscribeEntry(3);
          entry.type = sip::EntryType::kSubscribeEventgroupAck;
          // SubscribeEntry always names kService, so the service id is set here for B's acks.
          entry.serviceId = service;
          entry.options.clear();
        }
        entries.push_back(entry);
      }
      fresh.Tick(now, actions);
      fresh.OnMessage(With(entries, step.reboot), step.session, kOwner, step.multicast, now, actions);
      for (const auto& action : actions) {
        if (const auto* event = std::get_if<sd::SdEvent>(&action)) {
          seen.emplace_back(event->kind, event->instance.first);
          EXPECT_EQ(event->instance.second, kInstance);
        }
      }
      actions.clear();
    }
    EXPECT_EQ(seen, c.events);
    EXPECT_NE(fresh.OfferOf({kA, kInstance}), nullptr) << "offered at the end";
    EXPECT_NE(fresh.OfferOf({kB, kInstance}), nullptr) << "offered at the end";
  }
}

TEST_F(ServiceDiscoveryTest, SubscriptionsAreAckedRenewedEndedAndExpireOrAreRefused) {
  // Cases run in order on the fixture's machine and share its state: the renewal follows the new
  // subscription, and "again" follows the stop.
  OfferHere();
  struct Case {
    const char* name;
    sip::SdEntry entry;
    std::optional<std::uint32_t> answerTtl;  // nullopt: no answer
    std::vector<Kind> events;
  };
  const std::vector<Case> cases{
      {"new", SubscribeEntry(3), 3u, {Kind::kSubscribed}},
      {"renewal", SubscribeEntry(3), 3u, {}},
      {"unknown event group", SubscribeEntry(3, 9), 0u, {}},
      {"stop", SubscribeEntry(0), std::nullopt, {Kind::kUnsubscribed}},
      {"again", SubscribeEntry(3), 3u, {Kind::kSubscribed}},
  };
  // Each case sends the next unicast session from the owner, so the session sequence never goes
  // back.
  std::uint16_t session = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    events.clear();
    // Unicast from kOwner; the ack goes back to that same endpoint.
    Receive(With({c.entry}), session++, kOwner);
    if (c.answerTtl) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].to, kOwner);
      ASSERT_EQ(sent[0].message.entries.size(), 1u);
      EXPECT_EQ(sent[0].message.entries[0].type, sip::EntryType::kSubscribeEventgroupAck);
      EXPECT_EQ(sent[0].message.entries[0].ttl, *c.answerTtl);
    } else {
      EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(Kinds(), c.events);
  }
  // After the cases one subscriber remains; with no renewal it expires 3 s later and is reported
  // as kUnsubscribed.
  EXPECT_EQ(machine.SubscribersOf(kKey, kGroup).size(), 1u);
  events.clear();
  RunUntil(now + 3s);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kUnsubscribed}));
  EXPECT_TRUE(machine.SubscribersOf(kKey, kGroup).empty());
}

TEST_F(ServiceDiscoveryTest, OnlyThePeerThatOfferedAnInstanceChangesOrEndsItWhileTheOfferLives) {
  struct Case {
    const char* name;
    Ms after;  // since the owner's offer (TTL 3 s)
    sd::UdpEndpoint from;
    sip::SdEntry entry;
    std::vector<Kind> events;
    sd::UdpEndpoint ownerAfter;
  };
  // Until the owner's 3 s offer expires, a stranger's stop or offer changes nothing. After expiry
  // at 3100 ms, the stranger's offer first ends the old one, then becomes the new offer with the
  // stranger as owner.
  const std::vector<Case> cases{
      {"stop from a stranger", 10ms, kStranger, OfferEntry(0), {}, kOwner},
      {"offer from a stranger", 10ms, kStranger, OfferEntry(3, kService, 30999), {}, kOwner},
      {"stop from the owner", 10ms, kOwner, OfferEntry(0), {Kind::kGone}, kOwner},
      {"the owner moves its endpoint", 10ms, kOwner, OfferEntry(3, kService, 30999), {Kind::kEndpointsMoved}, kOwner},
      {"a stranger after the offer expired",
       3100ms,
       kStranger,
       OfferEntry(3),
       {Kind::kGone, Kind::kOffered},
       kStranger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sd::ServiceDiscovery fresh(host, Options());
    now = start;
    sd::SdActions actions;
    // Every case starts from the owner's offer at start with TTL 3.
    fresh.OnMessage(With({OfferEntry(3)}), 1, kOwner, true, now, actions);
    actions.clear();
    fresh.OnMessage(With({c.entry}), 2, c.from, true, now + c.after, actions);
    std::vector<Kind> kinds;
    for (const auto& action : actions) {
      if (const auto* event = std::get_if<sd::SdEvent>(&action)) {
        kinds.push_back(event->kind);
      }
    }
    EXPECT_EQ(kinds, c.events);
    // After a stop there is no offer, so the owner is compared only while an offer exists.
    if (const auto* offer = fresh.OfferOf(kKey)) {
      EXPECT_EQ(offer->sd, c.ownerAfter);
    }
  }
}

TEST_F(ServiceDiscoveryTest, OffersOfServicesThisSideDoesNotUseLeaveNoTrace) {
  // 0x7002 is not used by FakeHost, so no event, no entry and no timer result.
  Receive(With({OfferEntry(3, 0x7002)}), 1, kStranger, true);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(machine.OfferOf({0x7002, kInstance}), nullptr);
  EXPECT_EQ(machine.NextDue(), sd::TimePoint::max());
}

TEST_F(ServiceDiscoveryTest, AtMostTwoHundredFiftySixInstancesOfAServiceAreKnown) {
  std::uint16_t session = 1;
  // 300 instances, one per message, with sessions counting up so that no restart is seen.
  for (std::uint16_t instance = 1; instance <= 300; ++instance) {
    auto offer = OfferEntry(3);
    offer.instanceId = instance;
    Receive(With({offer}), session++, kOwner, true);
  }
  // Only the first 256 instances are reported; instance 257 onward is never stored.
  EXPECT_EQ(events.size(), 256u);
  EXPECT_EQ(machine.OfferOf({kService, 257}), nullptr);
}

TEST_F(ServiceDiscoveryTest, AnAnswerTooLargeForOneMessageIsSplitAndEachInstanceAnsweredOnce) {
  OfferHere(kService);
  // Both instances are offered by this side, so a find of any service matches two.
  OfferHere(0x7002);
  // 65 finds of any service: two instances each, answered as one offer per instance.
  Receive(With(std::vector<sip::SdEntry>(65, FindEntry())), 1, kStranger);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.entries.size(), 2u);
  // 150 subscriptions of distinct subscribers: 150 Acks, spread over messages that each fit.
  sent.clear();
  std::vector<sip::SdEntry> subscribes;
  for (std::uint16_t port = 0; port < 150; ++port) {
    subscribes.push_back(SubscribeEntry(3, kGroup, static_cast<std::uint16_t>(42000 + port)));
  }
  Receive(With(subscribes), 2, kOwner);
  ASSERT_GT(sent.size(), 1u);
  std::size_t acks = 0;
  std::uint16_t session = 0;
  for (const auto& s : sent) {
    // Each datagram stays within 1400 bytes plus the 16-byte SOME/IP header.
    EXPECT_LE(s.size, 16u + 1400u);
    // Sessions rise strictly, so each split message takes its own session number.
    EXPECT_GT(s.session, session);  // each message its own session
    session = s.session;
    acks += s.message.entries.size();
  }
  EXPECT_EQ(acks, 150u);
}

TEST_F(ServiceDiscoveryTest, PeersThatOnlyLookForServicesLeaveBoundedState) {
  OfferHere();
  // 5000 peers, each with its own address and port, sending one find each.
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const sd::UdpEndpoint from(boost::asio::ip::address_v4(0x7F0A0000U + i), static_cast<std::uint16_t>(1000 + i));
    // Every peer sends session 1, its first.
    Receive(With({FindEntry()}), 1, from);
  }
  // State for peers that only send finds is capped, so the count stays at or below 1024.
  EXPECT_LE(machine.PeersKept(), 1024u);
  // A subscriber's state is kept.
  Receive(With({SubscribeEntry(3)}), 1, kOwner);
  EXPECT_EQ(machine.SubscribersOf(kKey, kGroup).size(), 1u);
}

TEST_F(ServiceDiscoveryTest, AnAckCountsOnlyFromThePeerThatOfferedTheInstance) {
  // Once acked, a subscription made anew after the instance was gone first ends the old one.
  struct Case {
    const char* name;
    sd::UdpEndpoint ackFrom;
    std::size_t entriesWhenBack;
  };
  // When the ack came from the owner, renewing the subscription after the instance returns sends
  // two entries, ending the old one first; a stranger's ack is not counted, so only the new
  // subscription is sent.
  for (const Case& c : {Case{"from the owner", kOwner, 2}, Case{"from a stranger", kStranger, 1}}) {
    SCOPED_TRACE(c.name);
    sd::ServiceDiscovery fresh(host, Options());
    now = start;
    sd::SdActions actions;
    fresh.Subscribe(kKey, kGroup, actions);
    fresh.OnMessage(With({OfferEntry(3)}), 1, kOwner, true, now, actions);
    sip::SdEntry ack = SubscribeEntry(3);
    ack.type = sip::EntryType::kSubscribeEventgroupAck;
    ack.options.clear();
    // The ack arrives unicast, session 1, from the endpoint under test.
    fresh.OnMessage(With({ack}), 1, c.ackFrom, false, now, actions);
    // The owner's TTL 0 offer ends the instance, and the actions up to here are dropped.
    fresh.OnMessage(With({OfferEntry(0)}), 2, kOwner, true, now, actions);
    actions.clear();
    // The instance returns; only the actions from this message are decoded and checked.
    fresh.OnMessage(With({OfferEntry(3)}), 3, kOwner, true, now, actions);
    sent.clear();
    Take(actions);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, kOwner);
    EXPECT_EQ(sent[0].message.entries.size(), c.entriesWhenBack);
  }
}

}  // namespace
}  // namespace comtest
