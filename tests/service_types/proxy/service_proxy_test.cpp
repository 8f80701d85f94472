/*
 * Checks generated service proxies against an in-process provider. The fixture starts a runtime,
 * offers the service with every method answering code 0 and an empty field value, finds the
 * instance and builds a proxy from its handle. A Row binds one proxy field to its event index,
 * getter index and optional setter index, and CheckRow walks subscribe, notify, unsubscribe, Get
 * and Set on it, comparing the method id of the provider's latest request. Other tests swap the
 * views setter's handler to probe reply codes and round trips, feed malformed or oversized
 * notifications while capturing the log, or withdraw the offer before a read. Flag hands one-shot
 * signals from callback threads to the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ara/com/provider.h"
#include "ara/com/runtime.h"
#include "ara/log/capture_sink.h"
#include "ara/log/logging.h"
#include "service_types/chargingmanagementcore/proxy/chargingmanagementcore_proxy.h"
#include "service_types/routebasedenergycontents/proxy/routebasedenergycontents_proxy.h"

namespace {

namespace cmc = zrt::services::chargingmanagementcore;
namespace rbec = zrt::services::routebasedenergycontents;
using ara::com::EventCacheUpdatePolicy;
using ara::log::LogLevel;

// The bound on every wait in this file, whether for futures, provider states or flags.
constexpr std::chrono::seconds kTimeout{20};
// Serves both as the default reply payload and as a valid notification.
const std::vector<std::uint8_t> kEmptyValue{0, 0, 0, 0};  // a field value without elements

// A one-shot signal: after Set, every Wait returns true at once.
class Flag {
 public:
  // Notifies under the lock: a waiter that returns may end the object's life at once.
  void Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }
  // Returns false only when kTimeout passes without a Set.
  bool Wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kTimeout, [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// What one field member of a proxy is tested through, whatever its element structure.
template <typename Proxy>
struct Row {
  // Used as the trace label when a row fails.
  std::string field;
  // Picks the event and eventgroup ids via EventId and EventgroupId.
  int eventIndex;
  int getIndex;
  // Empty for a read-only field; CheckRow asserts that this agrees with whether `set` exists.
  std::optional<int> setIndex;
  std::function<void(Proxy&, std::function<void()>)> subscribe;
  std::function<void(Proxy&)> unsubscribe;
  std::function<std::future_status(Proxy&)> get;
  // Left empty when the member has no Set taking an empty value.
  std::function<std::future_status(Proxy&)> set;
};

// Member is a pointer to the proxy's field member. The lambdas capture nothing and reach the field
// through the template argument.
template <typename Proxy, auto Member>
Row<Proxy> MakeRow(std::string field, int eventIndex, int getIndex, std::optional<int> setIndex = std::nullopt) {
  Row<Proxy> row{std::move(field), eventIndex, getIndex, setIndex, {}, {}, {}, {}};
  row.subscribe = [](Proxy& p, std::function<void()> handler) {
    (p.*Member).SetReceiveHandler(std::move(handler));
    (p.*Member).Subscribe(EventCacheUpdatePolicy::kNewestN, 1);
  };
  row.unsubscribe = [](Proxy& p) { (p.*Member).Unsubscribe(); };
  // Yields only whether the reply arrived within kTimeout; the value is discarded.
  row.get = [](Proxy& p) { return (p.*Member).Get().wait_for(kTimeout); };
  // Decided at compile time, so a field without Set still compiles and gets no setter lambda.
  if constexpr (requires(Proxy & p) { (p.*Member).Set({}); }) {
    row.set = [](Proxy& p) { return (p.*Member).Set({}).wait_for(kTimeout); };
  }
  return row;
}

template <typename Proxy, typename Service>
class ProxyFixture : public ::testing::Test {
 protected:
  // Order matters: the runtime must exist before the provider offers, and the offer must exist
  // before the search can find a handle.
  void SetUp() override {
    ara::log::SetConsoleEnabled(false);
    runtime = std::make_unique<ara::com::RuntimeComponent>(ara::com::RuntimeOptions{});
    provider = std::make_unique<ara::com::ServiceProvider>(Service::DefaultDeployment(), 3);
    for (auto methodId : provider->Deployment().methodIds) {
      provider->SetMethodHandler(methodId, [](const auto&, auto responder) { responder.Reply(0, kEmptyValue); });
    }
    provider->Offer();
    std::promise<typename Proxy::HandleType> found;
    // A promise accepts one value, and the callback may report handles more than once.
    bool done = false;
    auto search = Proxy::StartFindService(
        [&](std::vector<typename Proxy::HandleType> handles) {
          if (!handles.empty() && !done) {
            done = true;
            found.set_value(handles.front());
          }
        },
        ara::com::InstanceIdentifier("*"));
    auto future = found.get_future();
    // Fails the test when no handle appears within 20 s; the proxy is then never built.
    ASSERT_EQ(future.wait_for(kTimeout), std::future_status::ready);
    // Stops the search before the proxy exists, so search callbacks cannot touch `found` after
    // SetUp returns.
    search.Stop();
    auto handle = future.get();
    proxy = std::make_unique<Proxy>(handle);
  }
  void TearDown() override {
    // Torn down in reverse order of creation: proxy, then provider, then runtime.
    proxy.reset();
    provider.reset();
    runtime.reset();
    ara::log::SetConsoleEnabled(true);
  }

  // The ids the provider sees for the indices, under the built-in deployment.
  static std::uint16_t EventId(int index) { return static_cast<std::uint16_t>(0x8001 + index); }
  // Index 18 gives eventgroup 19; the matching event id is 0x8001 + 18 = 0x8013.
  static std::uint16_t EventgroupId(int index) { return static_cast<std::uint16_t>(1 + index); }
  // Index 24, the views setter, gives method id 25.
  static std::uint16_t MethodId(int index) { return static_cast<std::uint16_t>(1 + index); }

  // Requires at least one recorded request.
  std::uint16_t LastMethodId() const { return provider->Requests().back().methodId; }

  // Rows run one after another on the same proxy. Each row leaves no subscriber behind, so the
  // next row's "exactly one subscriber" check holds.
  void CheckRow(const Row<Proxy>& row) {
    SCOPED_TRACE(row.field);
    Flag received;
    row.subscribe(*proxy, [&] { received.Set(); });
    // Waits until the provider sees exactly this row's eventgroup subscribed; a notification sent
    // earlier could be lost.
    ASSERT_TRUE(provider->WaitFor(
        [&](const auto& r) {
          return r.subscribers.size() == 1 && r.subscribers.contains(EventgroupId(row.eventIndex));
        },
        kTimeout));
    // The handler sets `received`, which shows that the event id reaches this field's handler.
    provider->Notify(EventId(row.eventIndex), kEmptyValue);
    EXPECT_TRUE(received.Wait());
    row.unsubscribe(*proxy);
    // Waits until the subscription is gone before the next row subscribes.
    ASSERT_TRUE(provider->WaitFor([](const auto& r) { return r.subscribers.empty(); }, kTimeout));

    ASSERT_EQ(row.get(*proxy), std::future_status::ready);
    EXPECT_EQ(LastMethodId(), MethodId(row.getIndex));
    // The setter index in the table must agree with whether the member has Set.
    ASSERT_EQ(row.setIndex.has_value(), static_cast<bool>(row.set));
    if (row.set) {
      ASSERT_EQ(row.set(*proxy), std::future_status::ready);
      EXPECT_EQ(LastMethodId(), MethodId(*row.setIndex));
    }
  }

  ara::log::ScopedCapture capture;
  std::unique_ptr<ara::com::RuntimeComponent> runtime;
  std::unique_ptr<ara::com::ServiceProvider> provider;
  std::unique_ptr<Proxy> proxy;
};

using CmcProxy = cmc::proxy::ChargingManagementCoreProxy;
using RbecProxy = rbec::proxy::RouteBasedEnergyContentsProxy;
using ChargingManagementCoreProxyTest = ProxyFixture<CmcProxy, cmc::ChargingManagementCore>;
using RouteBasedEnergyContentsProxyTest = ProxyFixture<RbecProxy, rbec::RouteBasedEnergyContents>;

// Each Get and Set is one request: 19 gets plus 6 sets (indices 13, 15, 17, 19, 21, 24) make the
// 25 requests checked at the end.
TEST_F(ChargingManagementCoreProxyTest, EveryFieldUsesItsEventAndMethodIds) {
  using P = CmcProxy;
  const std::vector<Row<P>> rows = {
      MakeRow<P, &P::batteryCareModes>("batteryCareModes", 0, 0),
      MakeRow<P, &P::batteryPreconditioningEnergies>("batteryPreconditioningEnergies", 1, 1),
      MakeRow<P, &P::batteryPreconditionings>("batteryPreconditionings", 2, 2),
      MakeRow<P, &P::bidirectionalChargingModes>("bidirectionalChargingModes", 3, 3),
      MakeRow<P, &P::chargeModes>("chargeModes", 4, 4),
      MakeRow<P, &P::chargingPlugs>("chargingPlugs", 5, 5),
      MakeRow<P, &P::chargingProcessInformation>("chargingProcessInformation", 6, 6),
      MakeRow<P, &P::immediateActions>("immediateActions", 7, 7),
      MakeRow<P, &P::immediateChargingOptions>("immediateChargingOptions", 8, 8),
      MakeRow<P, &P::notificationMarkers>("notificationMarkers", 9, 9),
      MakeRow<P, &P::notifications>("notifications", 10, 10),
      MakeRow<P, &P::oruUpdateApprovals>("oruUpdateApprovals", 11, 11),
      MakeRow<P, &P::pastErrorInformation>("pastErrorInformation", 12, 12, 13),
      MakeRow<P, &P::resetToFactoryData>("resetToFactoryData", 13, 14, 15),
      MakeRow<P, &P::statistics>("statistics", 14, 16, 17),
      MakeRow<P, &P::switchControls>("switchControls", 15, 18, 19),
      MakeRow<P, &P::valueControls>("valueControls", 16, 20, 21),
      MakeRow<P, &P::valueIndications>("valueIndications", 17, 22),
      MakeRow<P, &P::views>("views", 18, 23, 24),
  };
  // One row per event of the service description, so no field is left untested.
  ASSERT_EQ(rows.size(), cmc::ChargingManagementCore::kDescription.events);
  for (const auto& row : rows) {
    CheckRow(row);
  }
  // 19 Gets plus 6 Sets.
  EXPECT_EQ(provider->Requests().size(), 25u);
}

TEST_F(RouteBasedEnergyContentsProxyTest, EveryFieldUsesItsEventAndMethodIds) {
  using P = RbecProxy;
  const std::vector<Row<P>> rows = {
      MakeRow<P, &P::destinations>("destinations", 0, 0),
      MakeRow<P, &P::rangeOnRouteValues>("rangeOnRouteValues", 1, 1),
      MakeRow<P, &P::routeBasedResidualEnergyValues>("routeBasedResidualEnergyValues", 2, 2),
      MakeRow<P, &P::rwmStatus>("rwmStatus", 3, 3),
      MakeRow<P, &P::targetSocChargings>("targetSocChargings", 4, 4),
  };
  for (const auto& row : rows) {
    CheckRow(row);
  }
  // Five Gets and no Sets, since none of these fields has a setter.
  EXPECT_EQ(provider->Requests().size(), 5u);
}

TEST_F(ChargingManagementCoreProxyTest, DescriptionAndDeploymentCountEventsAndMethods) {
  EXPECT_EQ(cmc::ChargingManagementCore::kDescription.events, 19);
  EXPECT_EQ(cmc::ChargingManagementCore::kDescription.methods, 25);
  EXPECT_EQ(rbec::RouteBasedEnergyContents::kDescription.events, 5);
  EXPECT_EQ(rbec::RouteBasedEnergyContents::kDescription.methods, 5);
  EXPECT_EQ(cmc::ChargingManagementCore::DefaultDeployment().serviceId, 0x4101);
  EXPECT_EQ(rbec::RouteBasedEnergyContents::DefaultDeployment().serviceId, 0x4102);
}

// Each case is judged on one string: either "<n> elements" from a value, or the text of the
// exception that get throws.
TEST_F(ChargingManagementCoreProxyTest, ReturnCodesOfAReplyDecideTheOutcome) {
  struct Case {
    std::uint8_t returnCode;
    std::vector<std::uint8_t> payload;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, kEmptyValue, "0 elements"},
      {255, kEmptyValue, "Service not available exception"},
      {1, kEmptyValue, "Transport exception: answered with return code 0x01 (E_NOT_OK)"},
      {0x80, {}, "Transport exception: answered with return code 0x80"},
      // array length past the end
      {0,
       {0, 0, 0, 9},
       "Transport exception: the answer does not decode: Deserialization calculated invalid end position."},
  };
  // The views setter, the same index 24 as its row.
  const auto viewsSet = provider->Deployment().MethodId(24);
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.returnCode});
    // Replaces the handler for each case; the lambda reads `c` by reference, and `c` lives until
    // the reply is read.
    provider->SetMethodHandler(viewsSet,
                               [&](const auto&, auto responder) { responder.Reply(c.returnCode, c.payload); });
    auto future = proxy->views.Set({});
    ASSERT_EQ(future.wait_for(kTimeout), std::future_status::ready);
    // Both outcomes are compared with the same expected text, so a value where an exception was
    // expected still fails.
    try {
      EXPECT_EQ(std::to_string(future.get().size()) + " elements", c.expected);
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  // The decoding failure is also logged at error level, besides being thrown.
  EXPECT_TRUE(
      capture->Contains("ACOM", LogLevel::kError,
                        "Method_call_deserializer_exception: Deserialization calculated invalid end position."));
}

// The handler echoes the request payload back, so Set's result is the proxy decoding its own
// encoding.
TEST_F(ChargingManagementCoreProxyTest, AWrittenValueTravelsEncodedBothWays) {
  const auto viewsSet = provider->Deployment().MethodId(24);
  provider->SetMethodHandler(viewsSet,
                             [](const auto& request, auto responder) { responder.Reply(0, request.payload); });
  // Each element sets a different optional member; the checks below show that unset members stay
  // absent both ways.
  std::vector<cmc::datatypes::DT_views_struct> value(2);
  value[0].type = static_cast<cmc::datatypes::DT_ChargingManagementCore_views_type>(1);
  value[1].visibility = static_cast<cmc::datatypes::DT_ChargingManagementCore_views_visibility>(0);
  auto future = proxy->views.Set(value);
  ASSERT_EQ(future.wait_for(kTimeout), std::future_status::ready);
  const auto echoed = future.get();
  ASSERT_EQ(echoed.size(), 2u);
  EXPECT_EQ(echoed[0].type, value[0].type);
  EXPECT_FALSE(echoed[0].visibility.has_value());
  EXPECT_FALSE(echoed[1].type.has_value());
  EXPECT_EQ(echoed[1].visibility, value[1].visibility);
  // The bytes the provider received are exactly the TLV encoding of the value written.
  EXPECT_EQ(provider->Requests().back().payload, zrt::services::tlv::encode_field_value(value));
}

// Subscribes views with a handler that records the number of elements of each sample and then
// sets `received`.
void SubscribeViewSizes(CmcProxy& proxy, Flag& received, std::vector<std::size_t>& sizes) {
  // Records the size of every cached sample, then empties the cache, and sets the flag last, so a
  // woken waiter finds the sizes already recorded.
  proxy.views.SetReceiveHandler([&proxy, &received, &sizes] {
    proxy.views.Update();
    for (const auto& sample : proxy.views.GetCachedSamples()) {
      sizes.push_back(sample->size());
    }
    proxy.views.Cleanup();
    received.Set();
  });
  // Caches up to five samples.
  proxy.views.Subscribe(EventCacheUpdatePolicy::kNewestN, 5);
}

// The first notification claims 9 bytes it lacks and is dropped. Only the empty value reaches the
// handler, so the sizes are {0}.
TEST_F(ChargingManagementCoreProxyTest, AMalformedNotificationIsDroppedAndTraced) {
  Flag received;
  std::vector<std::size_t> sizes;
  SubscribeViewSizes(*proxy, received, sizes);
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.subscribers.empty(); }, kTimeout));
  // Event id 0x8013 is the views event (index 18).
  provider->Notify(EventId(18), {0, 0, 0, 9});
  provider->Notify(EventId(18), kEmptyValue);
  ASSERT_TRUE(received.Wait());
  proxy.reset();  // waits for the handler: `sizes` is settled
  EXPECT_EQ(sizes, std::vector<std::size_t>{0});
  EXPECT_TRUE(capture->Contains("ACOM", LogLevel::kError,
                                "Event_deserialize_exception: Deserialization calculated invalid end position."));
}

// 1025 elements exceed the list bound and are dropped with a warning. 1024 pass, so only 1024 is
// recorded.
TEST_F(ChargingManagementCoreProxyTest, AValueLongerThanAnyVehicleSendsIsDroppedWithAWarn) {
  Flag received;
  std::vector<std::size_t> sizes;
  SubscribeViewSizes(*proxy, received, sizes);
  ASSERT_TRUE(provider->WaitFor([](const auto& r) { return !r.subscribers.empty(); }, kTimeout));
  // Field values of empty elements: 4 bytes each after the array length.
  const auto emptyElements = [](std::uint32_t count) {
    // For 1024 elements, the array length is 1024 * 4 = 4096 (bytes 00 00 10 00), followed by 4096
    // zero bytes. That is 1024 elements whose own 4-byte length is 0.
    std::vector<std::uint8_t> payload{
        static_cast<std::uint8_t>((count * 4) >> 24), static_cast<std::uint8_t>((count * 4) >> 16),
        static_cast<std::uint8_t>((count * 4) >> 8), static_cast<std::uint8_t>(count * 4)};
    payload.resize(payload.size() + count * 4, 0);
    return payload;
  };
  provider->Notify(EventId(18), emptyElements(1025));
  provider->Notify(EventId(18), emptyElements(1024));
  ASSERT_TRUE(received.Wait());
  proxy.reset();  // waits for the handler: `sizes` is settled
  EXPECT_EQ(sizes, std::vector<std::size_t>{1024});
  EXPECT_TRUE(capture->Contains("ACOM", LogLevel::kWarn,
                                "Event_deserialize_exception: List of more than 1024 entries refused"));
}

// Once the offer is withdrawn and the search reports no handles, Get must throw at once without
// reaching the provider.
TEST_F(RouteBasedEnergyContentsProxyTest, AReadOfAnInstanceNotOfferedThrowsAndSendsNothing) {
  Flag gone;
  auto search = RbecProxy::StartFindService(
      [&](auto handles) {
        if (handles.empty()) {
          gone.Set();
        }
      },
      ara::com::InstanceIdentifier("*"));
  provider->StopOffer();
  // Waits for the empty handle list, so the proxy has seen the withdrawal before the read.
  ASSERT_TRUE(gone.Wait());
  try {
    proxy->targetSocChargings.Get();
    ADD_FAILURE() << "no exception";
  } catch (const ara::com::ServiceNotAvailableException& e) {
    EXPECT_STREQ(e.what(), "Service not available exception");
  }
  // No request was recorded, neither this read nor any earlier one.
  EXPECT_TRUE(provider->Requests().empty());
}

}  // namespace
