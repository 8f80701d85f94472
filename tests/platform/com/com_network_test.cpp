/*
 * Runs the com runtime's network transport over real loopback sockets and checks what each side
 * observes. The tests cover field values and event order over UDP and TCP, subscriptions, method
 * calls and their error answers, and discovery when a provider withdraws, vanishes or restarts.
 * They also cover an address that appears late, request timeouts, and peers that send raw or
 * forged SOME/IP and SD datagrams. Each fixture derives from NetworkFixture and overrides its
 * hooks (Service, TtlUnit, BeforeStacks, SetUp) to change carriers, transports or timing. Outcomes
 * are read from `received`, `found`, the provider's records and the captured log.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "ara/com/exceptions.h"
#include "ara/com/transport/someip_codec.h"
#include "network_fixture.h"

namespace comtest {
namespace {

using ara::com::Carrier;
using ara::com::ServiceNetwork;

using NetworkTest = NetworkFixture;

TEST_F(NetworkTest, AFieldsValueArrivesRightAfterSubscribingThenEveryNotificationInOrder) {
  Connect();
  // Sent while nobody is subscribed, so the subscriber must still get this value as its first one.
  provider->Notify(kAlphaEvent, NumberCodec::Encode({7}));  // before anyone subscribed: kept as the field's value
  SubscribeAlpha();
  // The stored field value alone: exactly one value must arrive before any new notification.
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return v.size() == 1; }));
  EXPECT_EQ(received.Get().at(0), (Value{7}));
  for (std::uint32_t i = 1; i <= 50; ++i) {
    provider->Notify(kAlphaEvent, NumberCodec::Encode({i}));
  }
  // 51 values are expected: the initial 7 plus notifications 1 to 50.
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return v.size() == 51; }));
  const auto values = received.Get();
  // Index 0 holds the initial 7, so notification i sits at index i; any reordering or loss fails
  // here.
  for (std::uint32_t i = 1; i <= 50; ++i) {
    EXPECT_EQ(values[i], (Value{i}));
  }
}

TEST_F(NetworkTest, ANewSubscriberGetsOnlyTheFieldsCurrentValue) {
  Connect();
  // A plain notification updates the field, and the SetField below replaces it before anyone
  // subscribes.
  provider->Notify(kAlphaEvent, NumberCodec::Encode({1}));
  provider->SetField(kAlphaEvent, NumberCodec::Encode({2}));  // a write the application accepted
  SubscribeAlpha();
  provider->Notify(kAlphaEvent, NumberCodec::Encode({3}));
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return !v.empty() && v.back() == Value{3}; }));
  // Value 1 was overwritten before subscribing, so the subscriber sees only 2 (the current value)
  // and then 3.
  EXPECT_EQ(received.Get(), (std::vector<Value>{{2}, {3}}));
  // The provider's field follows the last notification, not the earlier SetField.
  EXPECT_EQ(provider->Field(kAlphaEvent), NumberCodec::Encode({3}));
}

// Events over the TCP connection the consumer opens to the provider.
class TcpEventsTest : public NetworkFixture {
 protected:
  ServiceNetwork Service() const override {
    // Starts from the shared network description and changes only the event carrier, leaving
    // methods as configured.
    ServiceNetwork network = net.Service();
    network.events = Carrier::kTcp;
    return network;
  }
};

TEST_F(TcpEventsTest, NotificationsTravelOverTheConnectionInOrderAfterTheFieldsValue) {
  Connect();
  provider->Notify(kAlphaEvent, NumberCodec::Encode({7}));
  SubscribeAlpha();
  // 20000 four-byte numbers are 80000 bytes, more than a UDP datagram can hold, so these events
  // can only travel over TCP.
  const Value big(20000, 0x01020304);  // beyond a datagram
  provider->Notify(kAlphaEvent, NumberCodec::Encode(big));
  for (std::uint32_t i = 1; i <= 20; ++i) {
    provider->Notify(kAlphaEvent, NumberCodec::Encode({i}));
  }
  // 22 values: the field's 7, the big one and notifications 1 to 20.
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return v.size() == 22; }));
  const auto values = received.Get();
  EXPECT_EQ(values[0], (Value{7}));
  EXPECT_EQ(values[1], big);
  EXPECT_EQ(values[21], (Value{20}));
}

TEST_F(NetworkTest, UnsubscribingEndsTheSubscriptionAtTheProvider) {
  Connect();
  SubscribeAlpha();
  proxy->alpha.Unsubscribe();
  // Subscriber id 1 is the one SubscribeAlpha waited for; it must disappear from the provider's
  // records.
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.subscribers.contains(1); }, kTimeout));
}

TEST_F(NetworkTest, ACallToAnInstanceThatStopsOfferingFailsAndLaterCallsThrowAtOnce) {
  Connect();
  // The handler keeps no responder, so the call stays pending until the offer ends.
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto) {});  // never answers
  auto pending = proxy->alpha.Get();
  // Waits until the request has reached the provider, so StopOffer ends a call that is really in
  // flight and not one still being sent.
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.requests.empty(); }, kTimeout));
  provider->StopOffer();
  ASSERT_TRUE(WaitGone());
  ASSERT_EQ(pending.wait_for(kTimeout), std::future_status::ready);
  // The pending call fails with the unavailability error, not with a transport error.
  EXPECT_THROW(pending.get(), ara::com::ServiceNotAvailableException);
  // A new call fails as it is made: Get itself throws, with no future to wait on.
  EXPECT_THROW(proxy->alpha.Get(), ara::com::ServiceNotAvailableException);
}

TEST_F(NetworkTest, CallsWhoseFuturesAreDroppedNeverPileUp) {
  Connect();
  // The transport knows the request is no longer pending and drops the answer itself.
  ExpectAbandonedCallsNeverPileUp(*proxy, *provider, capture, "(late or stray), dropped");
}

// Another SOME/IP stack on this host, as widely used ones open their SD socket: the wildcard
// address on the SD port, shared with SO_REUSEADDR, a member of the SD group. The parameter says
// whether it binds before the two stacks start.
class ForeignSdSocketTest : public NetworkFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void BeforeStacks() override {
    // With true the foreign socket takes the SD port before either stack binds it; with false
    // SetUp binds it after both have started.
    if (GetParam()) {
      BindForeign();
    }
  }
  void SetUp() override {
    NetworkFixture::SetUp();
    // The other half of the parameter: bind only once the fixture's stacks exist.
    if (!GetParam()) {
      BindForeign();
    }
  }

  void BindForeign() {
    // The error code is reused through these calls, so only the bind's result is checked by the
    // assertion.
    boost::system::error_code ec;
    foreign.open(boost::asio::ip::udp::v4(), ec);
    // SO_REUSEADDR must be set before bind so that this socket and the stacks can share the SD
    // port in either order.
    foreign.set_option(boost::asio::ip::udp::socket::reuse_address(true), ec);
    foreign.bind({boost::asio::ip::address_v4::any(), net.sdPort}, ec);
    ASSERT_FALSE(ec) << "wildcard bind of the SD port: " << ec.message();
    ip_mreqn join{};
    join.imr_multiaddr.s_addr = htonl(boost::asio::ip::make_address_v4(net.group).to_uint());
    // Joins the group on the loopback interface, where both stacks send their SD traffic.
    join.imr_ifindex = static_cast<int>(::if_nametoindex("lo"));
    ASSERT_EQ(::setsockopt(foreign.native_handle(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
    const int one = 1;
    // IP_PKTINFO makes recvmsg report each datagram's destination address, which is how a group
    // datagram is told apart from a unicast one.
    ASSERT_EQ(::setsockopt(foreign.native_handle(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one), 0);
    // A 200 ms receive bound keeps each recvmsg from blocking, so the caller's loop ends after a
    // bounded time.
    const timeval timeout{0, 200'000};
    ::setsockopt(foreign.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }

  // Whether the foreign socket receives an SD message that the provider sent to the group.
  bool ForeignHearsTheProvidersMulticast() {
    // Both addresses are converted to network byte order so that they compare directly with the
    // raw fields recvmsg fills in.
    const auto group = htonl(boost::asio::ip::make_address_v4(net.group).to_uint());
    const auto provider = htonl(boost::asio::ip::make_address_v4(net.provider).to_uint());
    // A timed-out recvmsg returns -1, which fails the size check and counts as one spent attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {  // at most 100 x 200 ms
      std::array<std::uint8_t, 2048> buffer{};
      std::array<char, 256> control{};
      sockaddr_in from{};
      iovec io{buffer.data(), buffer.size()};
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = sizeof from;
      message.msg_iov = &io;
      message.msg_iovlen = 1;
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      const auto size = ::recvmsg(foreign.native_handle(), &message, 0);
      // Skips anything shorter than four bytes, anything not starting with the SD message's
      // leading bytes, and anything not sent from the provider's address.
      if (size < 4 || buffer[0] != 0xFF || buffer[1] != 0xFF || buffer[2] != 0x81 || buffer[3] != 0x00 ||
          from.sin_addr.s_addr != provider) {
        continue;
      }
      // Walks the control messages for the packet-info entry; only a datagram addressed to the
      // group counts, while unicast SD from the provider keeps the loop going.
      for (auto* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
          in_pktinfo info{};
          std::memcpy(&info, CMSG_DATA(c), sizeof info);
          if (info.ipi_addr.s_addr == group) {
            return true;
          }
        }
      }
    }
    return false;
  }

  boost::asio::io_context io;
  boost::asio::ip::udp::socket foreign{io};
};

TEST_P(ForeignSdSocketTest, BothBindInEitherOrderAndDiscoveryAndTheGroupStillWork) {
  // The SD port is already shared at this point, yet discovery and an event must still work for
  // the stacks.
  Connect();
  SubscribeAlpha();
  provider->Notify(kAlphaEvent, NumberCodec::Encode({5}));
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return !v.empty() && v.back() == Value{5}; }));
  // The foreign socket must still receive the group traffic, so sharing the port takes nothing
  // away from it.
  EXPECT_TRUE(ForeignHearsTheProvidersMulticast());
}

// Names the two cases after when the foreign socket binds.
INSTANTIATE_TEST_SUITE_P(StartOrder, ForeignSdSocketTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ForeignFirst" : "ForeignLast"; });

// One side's unicast address is on no interface when it starts (early at boot) and appears later,
// as the transport sees it through the seam that lists the interface addresses. The parameter
// says whether the consumer (true) or the provider waits.
class AddressLaterTest : public NetworkFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The fixture's provider and runtime are discarded and rebuilt so that the side under test can
    // use a transport that reads addresses through the seam.
    NetworkFixture::SetUp();
    provider.reset();
    runtime.reset();
    ara::com::RuntimeOptions options;
    options.threads = 2;
    // The consumer's transport is made through this factory, so the seam reaches the consumer side
    // when the parameter is true.
    options.makeTransport = [this] {
      return ara::com::transport::CreateNetworkTransport(Waiting(ConsumerOptions(), true));
    };
    runtime = std::make_unique<ara::com::RuntimeComponent>(options);
    // The provider gets the seam when the parameter is false; Waiting leaves the other side's
    // options unchanged.
    auto providerOptions = Waiting(ProviderOptions(), false);
    provider = std::make_unique<ara::com::ServiceProvider>(
        TestService::DefaultDeployment(), 1, ara::com::transport::CreateNetworkTransport(std::move(providerOptions)));
    // Reinstalls the beta handler the fixture's own provider had, because the test calls beta.Get.
    provider->SetMethodHandler(kBetaGet, [](const auto&, auto responder) { responder.Reply(0); });
  }

  // The waiting side sees no loopback address until `present`, and looks every 5 ms.
  ara::com::transport::NetworkOptions Waiting(ara::com::transport::NetworkOptions options, bool consumer) {
    // Only the side picked by the parameter gets the seam and the 5 ms retry; the other side
    // resolves its address as usual.
    if (consumer == GetParam()) {
      options.addressRetry = std::chrono::milliseconds(5);
      options.interfaceAddresses = [this] {
        // Each look is counted so the test can wait until the transport has retried a few times
        // without an address.
        looks.Change([](int& n) { ++n; });
        // Before `present` is set the list is empty, so the configured address is on no interface.
        return present ? std::vector<ara::com::transport::InterfaceAddress>{{"127.0.0.1", ::if_nametoindex("lo")}}
                       : std::vector<ara::com::transport::InterfaceAddress>{};
      };
    }
    return options;
  }

  // The address the waiting side is configured with, which its warning is expected to name.
  std::string WaitingAddress() const { return GetParam() ? net.consumer : net.provider; }

  // Atomic because the transport's threads read it through the seam while the test thread sets it.
  std::atomic<bool> present{false};
  Watched<int> looks;
};

TEST_P(AddressLaterTest, StartIsNotFatalNothingIsFoundMeanwhileAndAllGoesOnWhenItAppears) {
  provider->Offer();
  StartSearch();
  // Four looks show the transport kept retrying instead of failing at start.
  ASSERT_TRUE(looks.WaitFor([](int n) { return n >= 4; }));
  // Either no search result yet, or the latest one empty: nothing may be found while one side has
  // no address.
  EXPECT_TRUE(found.Get().empty() || found.Get().back().empty()) << "found while an address is missing";
  present = true;
  // Once the address shows up, the instance must be found without restarting anything.
  ASSERT_TRUE(WaitOffered());
  proxy = std::make_unique<TestProxy>(found.Get().back().at(0));
  auto get = proxy->beta.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_NO_THROW(get.get());
  // Counts warnings that name the waiting address; after many empty looks it must have been warned
  // about exactly once.
  const auto warned = capture->Count([&](const ara::log::Record& r) {
    return r.level == ara::log::LogLevel::kWarn && r.text.find(WaitingAddress()) != std::string::npos;
  });
  EXPECT_EQ(warned, 1u);
}

INSTANTIATE_TEST_SUITE_P(WaitingSide, AddressLaterTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Consumer" : "Provider"; });

// A configured request timeout ends a call that gets no answer.
class TimeoutTest : public NetworkFixture {
 protected:
  void SetUp() override {
    NetworkFixture::SetUp();
    // Only the runtime is rebuilt, so the consumer's transport gets the 50 ms request timeout
    // while the provider keeps its default options.
    runtime.reset();
    ara::com::RuntimeOptions options;
    options.makeTransport = [this] {
      auto consumer = ConsumerOptions();
      consumer.config.requestTimeout = std::chrono::milliseconds(50);
      return ara::com::transport::CreateNetworkTransport(std::move(consumer));
    };
    runtime = std::make_unique<ara::com::RuntimeComponent>(options);
  }
};

TEST_F(TimeoutTest, ACallUnansweredForTheRequestTimeoutFailsWithTheTransportError) {
  Connect();
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto) {});  // never answers
  auto pending = proxy->alpha.Get();
  // With the 50 ms timeout the future becomes ready long before kTimeout, although the handler
  // never answers.
  ASSERT_EQ(pending.wait_for(kTimeout), std::future_status::ready);
  // Expiry ends in TransportException, unlike a withdrawn offer, which ends in
  // ServiceNotAvailableException.
  EXPECT_THROW(pending.get(), ara::com::TransportException);
  // The trace line must also report the timed-out request, whose late answer would be dropped.
  EXPECT_TRUE(capture->WaitFor(
      [](const ara::log::Record& r) {
        return r.text.find("timed out; an answer to it coming later") != std::string::npos;
      },
      kTimeout));
}

// Offers that live a TTL of 10 s unless renewed, so that only a withdrawal or a restart ends them.
class LongTtlTest : public NetworkFixture {
 protected:
  // Scales the TTLs by one second, so an offer outlives these tests unless it is withdrawn or its
  // provider restarts.
  std::chrono::milliseconds TtlUnit() const override { return std::chrono::seconds(1); }
};

TEST_F(NetworkTest, AProviderThatVanishesExpiresWithItsTtlAndIsFoundAgainWhenItReturns) {
  provider.reset();
  // Replaced through MakeProvider with false before connecting; both tests below that vanish do
  // the same.
  provider = MakeProvider(false);
  Connect();
  SubscribeAlpha();
  // Only TTL expiry can tell the consumer that this instance is gone.
  provider.reset();  // goes without a StopOffer
  ASSERT_TRUE(WaitGone());
  // Once the instance has expired, a new call fails at once.
  EXPECT_THROW(proxy->alpha.Get(), ara::com::ServiceNotAvailableException);
  provider = MakeProvider();
  provider->Offer();
  ASSERT_TRUE(WaitOffered());
  // The subscription is made anew and the field's value follows it.
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(1); }, kTimeout));
  provider->Notify(kAlphaEvent, NumberCodec::Encode({42}));
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return !v.empty() && v.back() == Value{42}; }));
  // Calls work again on the same proxy with no new search.
  auto get = proxy->beta.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_NO_THROW(get.get());
}

TEST_F(LongTtlTest, AProviderThatRestartsIsRecognisedByItsSessionsAndSubscribedAgain) {
  provider.reset();
  provider = MakeProvider(false);
  Connect();
  SubscribeAlpha();
  // The offer would still be valid for a long time, so only the sessions of the provider's new SD
  // messages can reveal the restart.
  provider.reset();  // gone without a word, long before its offer expires
  provider = MakeProvider();
  provider->Offer();
  // Restart detected: the instance went away and came back at once.
  ASSERT_TRUE(found.WaitFor(
      [](const auto& lists) { return lists.size() >= 3 && lists[lists.size() - 2].empty() && !lists.back().empty(); }));
  // The old subscription does not carry over; the consumer must subscribe again to the new
  // provider.
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.contains(1); }, kTimeout));
  EXPECT_GE(capture->Count([](const ara::log::Record& r) { return r.text.find("has restarted") != std::string::npos; }),
            1u);
}

TEST_F(LongTtlTest, ACallOnATcpConnectionThatIsLostFailsWithTheTransportError) {
  provider.reset();
  provider = MakeProvider(false);
  Connect();
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto) {});  // never answers
  auto pending = proxy->alpha.Get();
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.requests.empty(); }, kTimeout));
  // The offer's long TTL keeps the instance listed, so only the closed TCP connection can end the
  // pending call.
  provider.reset();  // goes without a word: only the connection closes
  ASSERT_EQ(pending.wait_for(kTimeout), std::future_status::ready);
  // A lost connection fails the call with the transport error, not with unavailability.
  EXPECT_THROW(pending.get(), ara::com::TransportException);
}

// Methods over each carrier.
class MethodTest : public NetworkFixture, public ::testing::WithParamInterface<Carrier> {
 protected:
  ServiceNetwork Service() const override {
    // Same network description, with methods moved to the carrier given by the parameter.
    ServiceNetwork network = net.Service();
    network.methods = GetParam();
    return network;
  }
};

TEST_P(MethodTest, GetAndSetCarryTheirValuesAndTheProviderSeesTheHeader) {
  Connect();
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto r) { r.Reply(0, NumberCodec::Encode({1, 2, 3})); });
  // Echoes the request payload, so a Set returns exactly the value it sent.
  provider->SetMethodHandler(kAlphaSet, [](const auto& request, auto r) { r.Reply(0, request.payload); });
  auto get = proxy->alpha.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(get.get(), (Value{1, 2, 3}));
  // Only TCP can carry this 80000-byte payload; over UDP the test writes a single number.
  const Value big(20000, 0xA5A5A5A5);  // 80 kB: more than a datagram holds
  auto set = proxy->alpha.Set(GetParam() == Carrier::kTcp ? big : Value{9});
  ASSERT_EQ(set.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(set.get(), GetParam() == Carrier::kTcp ? big : Value{9});
  // Exactly two requests: the Get and the Set, in that order.
  const auto requests = provider->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].methodId, kAlphaGet);
  EXPECT_EQ(requests[0].instanceId, 1);
  // The consumer puts a non-zero client id and a new session id on each request.
  EXPECT_NE(requests[0].clientId, 0);
  EXPECT_NE(requests[0].sessionId, requests[1].sessionId);
}

TEST_P(MethodTest, ErrorAnswersEndInTheBindingsErrors) {
  Connect();
  // As the assertions below show, these return codes map to ApplicationError,
  // ServiceNotAvailableException and TransportException.
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto r) { r.Reply(0x42); });
  provider->SetMethodHandler(kAlphaSet, [](const auto&, auto r) { r.Reply(0xFF); });
  provider->SetMethodHandler(kBetaGet, [](const auto&, auto r) { r.Reply(0x01); });
  auto application = proxy->alpha.Get();
  auto unavailable = proxy->alpha.Set({1});
  auto transport = proxy->beta.Get();
  // The two alpha calls are checked together; beta is checked on its own.
  for (auto* f : {&application, &unavailable}) {
    ASSERT_EQ(f->wait_for(kTimeout), std::future_status::ready);
  }
  ASSERT_EQ(transport.wait_for(kTimeout), std::future_status::ready);
  EXPECT_THROW(application.get(), ApplicationError);
  EXPECT_THROW(unavailable.get(), ara::com::ServiceNotAvailableException);
  EXPECT_THROW(transport.get(), ara::com::TransportException);
}

TEST_P(MethodTest, ConcurrentSetsOfOneFieldEachGetTheirOwnOutcome) {
  Connect();
  // Each held responder is reached by the number its write carried.
  auto& held = HoldAlphaWrites();
  std::vector<ara::com::Future<Value>> sets;
  // Four writes of one field are in flight at once, each with its own future.
  for (std::uint32_t i = 0; i < 4; ++i) {
    sets.push_back(proxy->alpha.Set({i}));
  }
  // All four requests must have reached the provider before any answer is given.
  ASSERT_TRUE(held.WaitFor([](const auto& all) { return all.size() == 4; }));
  // Write 0's caller gives up first, as a caller with a bounded wait does.
  EXPECT_EQ(sets[0].wait_for(std::chrono::milliseconds(1)), std::future_status::timeout);
  // The answers come in reverse order, each with its own outcome; write 0's after its caller
  // gave up and while a later write of the field is in flight.
  struct Answer {
    std::uint32_t write;
    std::uint8_t returnCode;
  };
  // Replies in the order 3, 2, 1 with return codes 0x00, 0x01 and 0xFF, so each future must be
  // completed by its own request's answer.
  for (const Answer answer : {Answer{3, 0x00}, Answer{2, 0x01}, Answer{1, 0xFF}}) {
    held.Get().at(answer.write).Reply(answer.returnCode, NumberCodec::Encode({answer.write}));
    ASSERT_EQ(sets[answer.write].wait_for(kTimeout), std::future_status::ready) << answer.write;
  }
  // A fifth write, issued while write 0 is still unanswered, checks that a later write of the same
  // field does not take write 0's answer.
  sets.push_back(proxy->alpha.Set({4}));
  ASSERT_TRUE(held.WaitFor([](const auto& all) { return all.size() == 5; }));
  // Write 0's answer arrives late, after its caller gave up waiting; it must still complete
  // sets[0].
  held.Get().at(0).Reply(0, NumberCodec::Encode({0}));
  ASSERT_EQ(sets[0].wait_for(kTimeout), std::future_status::ready);
  // Write 4 must still be pending: write 0's answer did not complete it.
  EXPECT_EQ(sets[4].wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  held.Get().at(4).Reply(0, NumberCodec::Encode({4}));
  ASSERT_EQ(sets[4].wait_for(kTimeout), std::future_status::ready);

  EXPECT_EQ(sets[0].get(), Value{0});
  // Return code 0x01 gave a TransportException and 0xFF a ServiceNotAvailableException, matching
  // the mapping in the test above.
  EXPECT_THROW(sets[1].get(), ara::com::ServiceNotAvailableException);
  EXPECT_THROW(sets[2].get(), ara::com::TransportException);
  EXPECT_EQ(sets[3].get(), Value{3});
  EXPECT_EQ(sets[4].get(), Value{4});
}

INSTANTIATE_TEST_SUITE_P(Carriers, MethodTest, ::testing::Values(Carrier::kUdp, Carrier::kTcp),
                         [](const auto& info) { return info.param == Carrier::kUdp ? "Udp" : "Tcp"; });

// A foreign peer speaking raw SOME/IP to the provider's UDP port.
class RawPeerTest : public NetworkFixture {
 protected:
  ServiceNetwork Service() const override {
    // Only UDP on a known free port: the raw socket must know exactly where to send its requests.
    ServiceNetwork network;
    network.udpPort = servicePort;
    network.tcpPort.reset();
    network.methods = Carrier::kUdp;
    return network;
  }

  void SetUp() override {
    NetworkFixture::SetUp();
    socket.open(boost::asio::ip::udp::v4());
    // Bound to the consumer's address on an ephemeral port, so the provider answers a sender it
    // sees as a plain consumer host.
    socket.bind({boost::asio::ip::make_address_v4(net.consumer), 0});
    const timeval timeout{0, 200'000};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }

  void SendToService(const std::vector<std::uint8_t>& bytes) {
    socket.send_to(boost::asio::buffer(bytes), {boost::asio::ip::make_address_v4(net.provider), servicePort});
  }

  // The next datagram within the bound, or nothing.
  std::optional<std::vector<std::uint8_t>> Receive() {
    // 65536 bytes cover any UDP datagram, so none is truncated.
    std::vector<std::uint8_t> buffer(65536);
    // Up to 50 receives of 200 ms each, about ten seconds, before giving up.
    for (int attempt = 0; attempt < 50; ++attempt) {  // 50 x 200 ms
      boost::system::error_code ec;
      const auto size = socket.receive(boost::asio::buffer(buffer), 0, ec);
      if (!ec) {
        buffer.resize(size);
        return buffer;
      }
    }
    return std::nullopt;
  }

  static std::vector<std::uint8_t> Request(std::uint16_t method, std::uint8_t interfaceVersion, std::uint16_t session,
                                           std::uint16_t client = 0x0777, const Value& value = {}) {
    namespace sip = ara::com::transport::someip;
    sip::Header header;
    // The service id used throughout these tests, so the provider takes the request as one meant
    // for its service.
    header.serviceId = 0x7001;
    header.methodId = method;
    header.clientId = client;
    header.sessionId = session;
    header.interfaceVersion = interfaceVersion;
    header.messageType = sip::kTypeRequest;
    return sip::EncodeMessage(header, NumberCodec::Encode(value));
  }

  // The port of the consumer's UDP socket for answers and events, as the system lists it: the
  // one bound to the consumer's address that is neither SD's nor this test's own.
  std::uint16_t ConsumerClientPort() {
    char address[9];
    std::snprintf(address, sizeof address, "%08X", htonl(boost::asio::ip::make_address_v4(net.consumer).to_uint()));
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    // Each row starts with its slot, then the local address and port as hex, separated by a colon.
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot;
      std::string local;
      fields >> slot >> local;
      const auto colon = local.find(':');
      if (colon == std::string::npos || local.substr(0, colon) != address) {
        continue;
      }
      // The port is hex too: "1F90" gives 8080.
      const auto port = static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16));
      // Skips the SD port and this test's own socket; the first other port bound to the consumer's
      // address is returned.
      if (port != net.sdPort && port != socket.local_endpoint().port()) {
        return port;
      }
    }
    // 0 means no such socket was listed.
    return 0;
  }

  const std::uint16_t servicePort = FreeUdpPort();
  boost::asio::io_context io;
  boost::asio::ip::udp::socket socket{io};
};

TEST_F(RawPeerTest, MalformedInputIsDroppedAndBadRequestsAreAnsweredWithTheirErrors) {
  namespace sip = ara::com::transport::someip;
  Connect();
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto r) { r.Reply(0, NumberCodec::Encode({5})); });
  // Three malformed datagrams, then an unknown method and a wrong interface version; only the last
  // two may be answered.
  SendToService({0x70, 0x01, 0x00});                                                        // short
  SendToService({0x70, 0x01, 0x00, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 1, 1, 1, 0, 0});  // Length beyond
  SendToService({0x70, 0x01, 0x00, 0x11, 0, 0, 0, 8, 0, 1, 0, 1, 9, 1, 0, 0});              // protocol 9
  SendToService(Request(0x0099, 1, 0x0101));
  SendToService(Request(kAlphaGet, 7, 0x0102));
  struct Expected {
    std::uint16_t session;
    std::uint8_t returnCode;
  };
  // The two answers arrive in the order sent, each an error message with the return code for an
  // unknown method and for a wrong interface version.
  for (const Expected expected : {Expected{0x0101, 0x03}, Expected{0x0102, 0x08}}) {
    const auto answer = Receive();
    ASSERT_TRUE(answer.has_value());
    sip::Header header;
    ASSERT_EQ(sip::ReadHeader(*answer, header), sip::HeaderError::kNone);
    EXPECT_EQ(header.sessionId, expected.session);
    EXPECT_EQ(header.clientId, 0x0777);
    EXPECT_EQ(header.messageType, sip::kTypeError);
    EXPECT_EQ(header.returnCode, expected.returnCode);
    // The answer carries interface version 1 even for the request that sent version 7.
    EXPECT_EQ(header.interfaceVersion, 1);
  }
  // Two requests in one datagram are both answered; the receiver still works for the proxy.
  auto both = Request(kAlphaGet, 1, 0x0201);
  const auto second = Request(kAlphaGet, 1, 0x0202);
  both.insert(both.end(), second.begin(), second.end());
  SendToService(both);
  // Each request packed into the one datagram gets its own answer datagram.
  ASSERT_TRUE(Receive().has_value());
  ASSERT_TRUE(Receive().has_value());
  auto get = proxy->alpha.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(get.get(), (Value{5}));
  EXPECT_EQ(provider->Requests().size(), 3u);  // the bad ones never reached the provider
}

// A consumer that restarted (its sessions count from 1 again) or another one with the same client
// id may send a request that looks like one still pending from the proxy: each gets its own answer.
TEST_F(RawPeerTest, TwoRequestsWithOneClientAndSessionEachGetTheirOwnAnswer) {
  namespace sip = ara::com::transport::someip;
  Connect();
  // Holds Set requests so that both the proxy's and the raw peer's can be seen pending at the
  // provider together.
  auto& held = HoldAlphaWrites();
  auto set = proxy->alpha.Set({1});
  ASSERT_TRUE(held.WaitFor([](const auto& all) { return all.size() == 1; }));
  // The proxy's own request is read from the provider, so the raw peer can copy its client and
  // session ids.
  const auto proxysRequest = held.Get().at(1).Request();
  // Same client id and session as the proxy's pending request, but a different sender and value.
  SendToService(Request(kAlphaSet, 1, proxysRequest.sessionId, proxysRequest.clientId, {2}));
  ASSERT_TRUE(held.WaitFor([](const auto& all) { return all.size() == 2; }));
  // Each reply must reach its own sender: 1 to the proxy, 2 to the raw socket.
  held.Get().at(1).Reply(0, NumberCodec::Encode({1}));
  held.Get().at(2).Reply(0, NumberCodec::Encode({2}));
  ASSERT_EQ(set.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(set.get(), Value{1});
  const auto answer = Receive();
  ASSERT_TRUE(answer.has_value());
  sip::Header header;
  ASSERT_EQ(sip::ReadHeader(*answer, header), sip::HeaderError::kNone);
  EXPECT_EQ(header.sessionId, proxysRequest.sessionId);
  // The payload after the header decodes to 2, the raw peer's own value.
  EXPECT_EQ(NumberCodec::Decode({answer->begin() + sip::kHeaderSize, answer->end()}), Value{2});
}

// A pending request takes its answer only from the endpoint it was sent to; the same answer from
// anywhere else completes nothing.
TEST_F(RawPeerTest, AnAnswerFromAnywhereButWhereTheRequestWentCompletesNothing) {
  namespace sip = ara::com::transport::someip;
  Connect();
  auto& held = HoldAlphaWrites();
  auto set = proxy->alpha.Set({1});
  ASSERT_TRUE(held.WaitFor([](const auto& all) { return all.size() == 1; }));
  const auto request = held.Get().at(1).Request();
  // The consumer's answer socket is found through the system's socket table, because only a
  // datagram sent to that port could be taken for the answer.
  const std::uint16_t consumerPort = ConsumerClientPort();
  ASSERT_NE(consumerPort, 0);
  sip::Header header;
  header.serviceId = 0x7001;
  header.methodId = kAlphaSet;
  header.clientId = request.clientId;
  header.sessionId = request.sessionId;
  header.interfaceVersion = 1;
  header.messageType = sip::kTypeResponse;
  // Matches the pending request's ids exactly but carries 99, so a wrongly accepted answer shows
  // up in the result.
  const auto forged = sip::EncodeMessage(header, NumberCodec::Encode({99}));
  const std::string stranger = net.provider.substr(0, net.provider.rfind('.') + 1) +
                               std::to_string(std::stoi(net.provider.substr(net.provider.rfind('.') + 1)) + 1);
  for (const std::string& from : {stranger, net.provider}) {  // another host; the provider's host, another port
    // Each forger binds an ephemeral port, so even the one on the provider's address sends from
    // the wrong port.
    boost::asio::ip::udp::socket forger(io, {boost::asio::ip::make_address_v4(from), 0});
    forger.send_to(boost::asio::buffer(forged), {boost::asio::ip::make_address_v4(net.consumer), consumerPort});
  }
  // The real answer arrives behind the forged ones on the same socket.
  held.Get().at(1).Reply(0, NumberCodec::Encode({1}));
  ASSERT_EQ(set.wait_for(kTimeout), std::future_status::ready);
  // The call gets 1, the provider's real answer, and not the forged 99.
  EXPECT_EQ(set.get(), Value{1});
}

TEST_F(RawPeerTest, GarbageOnTheSdChannelDoesNotDisturbDiscovery) {
  const boost::asio::ip::udp::endpoint group(boost::asio::ip::make_address_v4(net.group), net.sdPort);
  boost::asio::ip::udp::socket sd(io);
  sd.open(boost::asio::ip::udp::v4());
  sd.bind({boost::asio::ip::make_address_v4(net.consumer), 0});
  // IP_MULTICAST_LOOP lets the datagrams sent to the group come back to stacks on this host.
  const std::uint8_t loopback = 1;
  ::setsockopt(sd.native_handle(), IPPROTO_IP, IP_MULTICAST_LOOP, &loopback, sizeof loopback);
  const std::vector<std::vector<std::uint8_t>> garbage{
      {0xFF, 0xFF, 0x81, 0x00},
      {0xFF, 0xFF, 0x81, 0x00, 0, 0, 0, 0x0C, 0, 0, 0, 1, 1, 1, 2, 0, 0x40, 0, 0},
      {0xFF, 0xFF, 0x81, 0x00, 0, 0, 0,    0x14, 0,    0,    0, 1, 1, 1,
       2,    0,    0x40, 0,    0, 0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0},
  };
  for (const auto& bytes : garbage) {
    boost::system::error_code ec;
    // Send errors are ignored; each datagram goes both to the group and straight to the provider's
    // SD port.
    sd.send_to(boost::asio::buffer(bytes), group, 0, ec);
    sd.send_to(boost::asio::buffer(bytes), {boost::asio::ip::make_address_v4(net.provider), net.sdPort}, 0, ec);
  }
  // Discovery and calls run after all the garbage, so they show both stacks still work.
  Connect();
  auto get = proxy->beta.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_NO_THROW(get.get());
}

// A stranger on a third loopback address speaking SD and SOME/IP to both stacks.
class StrangerTest : public RawPeerTest {
 protected:
  void SetUp() override {
    RawPeerTest::SetUp();
    // The consumer's address plus two, read as a 32-bit number, gives the third loopback address.
    const auto consumer = boost::asio::ip::make_address_v4(net.consumer).to_uint();
    stranger.open(boost::asio::ip::udp::v4());
    stranger.bind({boost::asio::ip::address_v4(consumer + 2), 0});
  }

  static std::vector<std::uint8_t> Sd(std::vector<ara::com::transport::someip::SdEntry> entries,
                                      std::uint16_t session) {
    namespace sip = ara::com::transport::someip;
    sip::SdMessage message;
    // Unicast and reboot flags are set on every message this helper builds.
    message.flags = sip::kSdFlagUnicast | sip::kSdFlagReboot;
    message.entries = std::move(entries);
    return sip::EncodeSdMessage(session, message);
  }

  boost::asio::ip::udp::socket stranger{io};
};

TEST_F(StrangerTest, SixtyFiveFindsToTheGroupLeaveTheProviderWorking) {
  namespace sip = ara::com::transport::someip;
  Connect();
  // 65 find entries with wildcard service and instance ids in one SD message.
  const auto bytes = Sd(std::vector<sip::SdEntry>(65, sip::FindServiceEntry(0xFFFF, 0xFFFF, 3)), 1);
  // 16 bytes of SOME/IP header, 12 of SD fields around the entries, 16 per entry: 16 + 12 + 1040 =
  // 1068 bytes.
  ASSERT_EQ(bytes.size(), 16u + 12u + 65u * 16u);
  const std::uint8_t loopback = 1;
  ::setsockopt(stranger.native_handle(), IPPROTO_IP, IP_MULTICAST_LOOP, &loopback, sizeof loopback);
  stranger.send_to(boost::asio::buffer(bytes), {boost::asio::ip::make_address_v4(net.group), net.sdPort});
  // The provider answers the stranger and keeps serving.
  std::vector<std::uint8_t> answer(65536);
  const timeval timeout{0, 200'000};
  ::setsockopt(stranger.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  bool answered = false;
  // Up to 50 receives of 200 ms; any datagram that arrives counts as the provider's answer.
  for (int attempt = 0; attempt < 50 && !answered; ++attempt) {  // 50 x 200 ms
    boost::system::error_code ec;
    answered = stranger.receive(boost::asio::buffer(answer), 0, ec) > 0 && !ec;
  }
  EXPECT_TRUE(answered);
  // After the flood a normal call must still be served.
  provider->SetMethodHandler(kAlphaGet, [](const auto&, auto r) { r.Reply(0, NumberCodec::Encode({5})); });
  auto get = proxy->alpha.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(get.get(), (Value{5}));
}

TEST_F(StrangerTest, NotificationsStopOffersAndRivalOffersFromAStrangerAreRefused) {
  namespace sip = ara::com::transport::someip;
  Connect();
  SubscribeAlpha();
  const boost::asio::ip::udp::endpoint consumerSd(boost::asio::ip::make_address_v4(net.consumer), net.sdPort);
  const auto strangerAddress = stranger.local_endpoint().address().to_v4().to_bytes();
  // An offer entry with TTL 0, for the instance the consumer is using.
  const auto stop = sip::MakeEntry(sip::EntryType::kOfferService, 0x7001, 1, 1, 0);
  auto rival = stop;
  // The same entry with a TTL and the stranger's own endpoint: an offer that competes with the
  // real provider's.
  rival.ttl = 30;
  // The stranger's UDP endpoint is added as the rival offer's only option.
  rival.options.push_back(sip::Ipv4Endpoint(strangerAddress, sip::kProtocolUdp, stranger.local_endpoint().port()));
  // The notification goes to every UDP port of the consumer's address: one of them is its own.
  sip::Header header;
  header.serviceId = 0x7001;
  header.methodId = kAlphaEvent;
  header.interfaceVersion = 1;
  header.messageType = sip::kTypeNotification;
  // A notification with no client or session, sent to every port on the consumer's address so that
  // one of them is the consumer's event socket.
  const auto spoofed = sip::EncodeMessage(header, NumberCodec::Encode({2999}));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases{{"StopOffer", Sd({stop}, 1)}, {"rival Offer", Sd({rival}, 2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stranger.send_to(boost::asio::buffer(c.bytes), consumerSd);
  }
  // Send errors are ignored; only delivery to the consumer's socket matters.
  for (std::uint32_t port = 32768; port < 61000; ++port) {  // the kernel's ephemeral range
    boost::system::error_code ec;
    stranger.send_to(boost::asio::buffer(spoofed),
                     {boost::asio::ip::make_address_v4(net.consumer), static_cast<std::uint16_t>(port)}, 0, ec);
  }
  // The real provider's value still arrives after all that, and nothing else did; calls still reach it.
  provider->Notify(kAlphaEvent, NumberCodec::Encode({42}));
  // The real provider's value arrives after the spoofed ones, so by then the consumer has seen
  // them all.
  ASSERT_TRUE(received.WaitFor([](const auto& v) { return !v.empty() && v.back() == Value{42}; }));
  for (const auto& value : received.Get()) {
    EXPECT_NE(value, (Value{2999}));
  }
  // The instance is still listed: the stranger's StopOffer did not remove it.
  EXPECT_FALSE(found.Get().back().empty());
  auto get = proxy->beta.Get();
  ASSERT_EQ(get.wait_for(kTimeout), std::future_status::ready);
  EXPECT_NO_THROW(get.get());
  // The consumer logs that it ignored the rival offer.
  EXPECT_GE(capture->Count([](const ara::log::Record& r) {
    return r.text.find("ignored: the instance is offered by") != std::string::npos;
  }),
            1u);
}

TEST_F(StrangerTest, AResponseFromAStrangerDoesNotCompleteAPendingCall) {
  namespace sip = ara::com::transport::someip;
  Connect();
  // A local list of responders, appended in arrival order, so at(0) is the first Set request.
  Watched<std::vector<ara::com::ServiceProvider::Responder>> held;
  provider->SetMethodHandler(kAlphaSet,
                             [&held](const auto&, auto r) { held.Change([&](auto& list) { list.push_back(r); }); });
  auto pending = proxy->alpha.Set({7});
  ASSERT_TRUE(held.WaitFor([](const auto& list) { return !list.empty(); }));
  // The request's ids are copied so the forged response matches the pending call on every header
  // field.
  const auto request = held.Get().at(0).Request();
  sip::Header header;
  header.serviceId = request.serviceId;
  header.methodId = request.methodId;
  header.clientId = request.clientId;
  header.sessionId = request.sessionId;
  header.interfaceVersion = 1;
  header.messageType = sip::kTypeResponse;
  const auto spoofed = sip::EncodeMessage(header, NumberCodec::Encode({2999}));
  // The forged response goes to every ephemeral port, so it reaches the consumer's answer socket
  // as well.
  for (std::uint32_t port = 32768; port < 61000; ++port) {  // the kernel's ephemeral range
    boost::system::error_code ec;
    stranger.send_to(boost::asio::buffer(spoofed),
                     {boost::asio::ip::make_address_v4(net.consumer), static_cast<std::uint16_t>(port)}, 0, ec);
  }
  // The provider's own answer, sent after all of them, is the one the call gets.
  held.Get().at(0).Reply(0, NumberCodec::Encode({7}));
  // The call ends with 7, the provider's value, not the forged 2999.
  ASSERT_EQ(pending.wait_for(kTimeout), std::future_status::ready);
  EXPECT_EQ(pending.get(), (Value{7}));
}

TEST_F(StrangerTest, OffersOfServicesNotUsedAndRivalOffersOpenNoConnections) {
  namespace sip = ara::com::transport::someip;
  Connect();
  SubscribeAlpha();
  // A listening socket on the stranger's address; any connection made to the offered TCP endpoint
  // would land here.
  boost::asio::ip::tcp::acceptor listener(io, {stranger.local_endpoint().address(), 0});
  // Non-blocking, so accept below returns at once and says whether a connection came in.
  listener.non_blocking(true);
  const auto strangerAddress = stranger.local_endpoint().address().to_v4().to_bytes();
  const auto tcpAt = sip::Ipv4Endpoint(strangerAddress, sip::kProtocolTcp, listener.local_endpoint().port());
  struct Case {
    const char* name;
    std::uint16_t serviceId;
    std::uint16_t instanceId;
  };
  std::uint16_t session = 1;
  // Neither a service the consumer does not use nor a second provider of its instance may get a
  // connection.
  for (const Case& c : {Case{"a service the consumer does not use", 0x7002, 1},
                        Case{"the instance another address offers", 0x7001, 1}}) {
    SCOPED_TRACE(c.name);
    auto offer = sip::MakeEntry(sip::EntryType::kOfferService, c.serviceId, c.instanceId, 1, 30);
    offer.options.push_back(tcpAt);
    stranger.send_to(boost::asio::buffer(Sd({offer}, session++)),
                     {boost::asio::ip::make_address_v4(net.consumer), net.sdPort});
  }
  // An instance of its own, offered after the others, shows that the consumer has read them all.
  auto own = sip::MakeEntry(sip::EntryType::kOfferService, 0x7001, 2, 1, 30);
  own.options.push_back(sip::Ipv4Endpoint(strangerAddress, sip::kProtocolUdp, stranger.local_endpoint().port()));
  stranger.send_to(boost::asio::buffer(Sd({own}, session++)),
                   {boost::asio::ip::make_address_v4(net.consumer), net.sdPort});
  // Two handles, the real instance and the stranger's second one, show the consumer has processed
  // the stranger's SD messages.
  ASSERT_TRUE(found.WaitFor([](const auto& lists) { return !lists.empty() && lists.back().size() == 2; }));
  boost::system::error_code ec;
  boost::asio::ip::tcp::socket accepted(io);
  listener.accept(accepted, ec);
  // would_block means no connection was waiting: neither offer made the consumer open one.
  EXPECT_EQ(ec, boost::asio::error::would_block);
}

}  // namespace
}  // namespace comtest
