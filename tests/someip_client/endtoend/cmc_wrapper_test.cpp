/*
 * Drives the charging-management and route-energy proxy wrappers, first with no service runtime
 * and then against the fake service from ServiceFixture, and checks what they log, throw and
 * return. Without a runtime, the search start fails and the calls that need a proxy throw
 * ServiceNotAvailableException, while a type a wrapper does not serve is only logged, even though
 * no proxy exists. The connected tests call Connect first, which waits for a found handle and
 * builds the proxy. Reads are issued by PrepareGets and collected by SomeIp_Get, writes go through
 * SomeIp_Set, and notifications fill per-field caches that are read back through Update and
 * GetCachedSamples.
 */
#include <gtest/gtest.h>

#include <boost/variant/get.hpp>
#include <future>

#include "ara/com/exceptions.h"
#include "service_fixture.h"
#include "someip_client/cmc/charging_management_core_proxy_wrapper.h"
#include "someip_client/rbec/route_based_energy_contents_proxy_wrapper.h"

namespace someip_client_test {
namespace {

using ara::log::LogLevel;
using orik::chargingManagementCoreListener::ChargingManagementCoreProxyWrapper;
using orik::chargingManagementCoreListener::CmcGetVariant;
using orik::chargingManagementCoreListener::CmcSamplePtrs;
using orik::chargingManagementCoreListener::CmcServiceHandle;
using orik::chargingManagementCoreListener::CmcSetVariant;
using orik::routeBasedEnergyContents::RbecGetVariant;
using orik::routeBasedEnergyContents::RbecServiceHandle;
using orik::routeBasedEnergyContents::RouteBasedEnergyContentsProxyWrapper;
using R = SOMEIP_RESOURCE_TYPE;

// With no runtime there is no service handle pointer, so StartFindService returns false after
// three lines: entry, failure and cause. The route wrapper is checked only for its cause line,
// which it logs under its own context.
TEST(CmcWrapperWithoutRuntime, FailedSearchStartIsLoggedAndReportedFalse) {
  ara::log::ScopedCapture capture;
  ChargingManagementCoreProxyWrapper wrapper;
  EXPECT_FALSE(wrapper.StartFindService([](std::vector<CmcServiceHandle>) {}));
  EXPECT_EQ(
      capture->Texts("PXWRP"),
      (std::vector<std::string>{
          "[cmcwrapper] ChargingManagementCoreProxyWrapper - StartFindService",
          "[cmcwrapper] ChargingManagementCoreProxyWrapper::StartFindService - StartFindService - FAILLED - "
          "catch error block",
          "[cmcwrapper] ChargingManagementCoreProxyWrapper::StartFindService - Error: ServiceHandlePtr is NULL"}));
  RouteBasedEnergyContentsProxyWrapper route;
  EXPECT_FALSE(route.StartFindService([](std::vector<RbecServiceHandle>) {}));
  EXPECT_EQ(capture->Texts("RBEWRP").back(),
            "[rbewrapper] RouteBasedEnergyContentsProxyWrapper::StartFindService - Error: ServiceHandlePtr is NULL");
}

// VIEWS is a type the CMC wrapper serves, so these throws come from the missing proxy and not from
// the unserved-type branch.
TEST(CmcWrapperWithoutRuntime, OperationsNeedingAProxyThrowServiceNotAvailable) {
  ChargingManagementCoreProxyWrapper wrapper;
  EXPECT_TRUE(wrapper.IsProxyNull());
  EXPECT_THROW(wrapper.PrepareGets(), ara::com::ServiceNotAvailableException);
  EXPECT_THROW(wrapper.Subscribe(R::VIEWS), ara::com::ServiceNotAvailableException);
  EXPECT_THROW(wrapper.Update(R::VIEWS), ara::com::ServiceNotAvailableException);
  EXPECT_THROW(wrapper.SomeIp_Set(R::VIEWS, CmcSetVariant{cmc::DT_views_struct{}}, std::chrono::seconds(1)),
               ara::com::ServiceNotAvailableException);
  RouteBasedEnergyContentsProxyWrapper route;
  EXPECT_THROW(route.PrepareGets(), ara::com::ServiceNotAvailableException);
}

// The route wrapper does not serve VIEWS, so each call only logs and returns the variant's first
// alternative, empty, with no proxy needed. Cleanup on such a type logs nothing here, unlike in
// the CMC wrapper.
TEST(RbecWrapperWithoutRuntime, TypesOtherThanTheNavigationTargetAreLoggedAndIgnored) {
  ara::log::ScopedCapture capture;
  RouteBasedEnergyContentsProxyWrapper route;
  const RbecGetVariant got = route.SomeIp_Get(R::VIEWS, 0ms);
  EXPECT_EQ(got.which(), 0);  // rwmStatus, empty
  EXPECT_TRUE(boost::get<std::vector<rbec::DT_rwmStatus_struct>>(got).empty());
  route.Update(R::VIEWS);
  route.Subscribe(R::VIEWS);
  EXPECT_EQ(route.GetCachedSamples(R::VIEWS).which(), 0);  // targetSocChargings, empty
  route.SetReceiveHandler(R::VIEWS, [] {});
  route.Cleanup(R::VIEWS);  // no effect, no line
  EXPECT_EQ(capture->Texts("RBEWRP"), (std::vector<std::string>{
                                          "[rbecwrapper] Get not implemented for this someip data type.",
                                          "[rbewrapper] Update not implemented for this data type.",
                                          "[rbewrapper] Subscribe not implemented for this data type.",
                                          "[rbewrapper] GetCachedSamples not implemented for this data type.",
                                          "[rbewrapper] SetReceiveHandler not implemented for this data type.",
                                      }));
  // TARGET_SOC_CHARGINGS is served, but without PrepareGets no read is pending, so collecting it
  // throws std::future_error with no_state instead of waiting.
  try {
    route.SomeIp_Get(R::TARGET_SOC_CHARGINGS, 0ms);
    ADD_FAILURE() << "no read was issued";
  } catch (const std::future_error& e) {
    EXPECT_EQ(e.code(), std::future_errc::no_state);
  }
}

// gtest builds a fresh fixture for each test, so wrapper starts without a proxy every time.
struct CmcWrapper : ::testing::Test, ServiceFixture {
  void Connect() {
    // ASSERT inside this void helper ends only Connect, not the calling test.
    HandleCatcher<CmcServiceHandle> catcher;
    ASSERT_TRUE(wrapper->StartFindService(catcher.Handler()));
    wrapper->CreateServiceProxy(catcher.Wait());
    ASSERT_FALSE(wrapper->IsProxyNull());
  }
  std::vector<std::string> Logs() const { return capture->Texts("PXWRP"); }
  // The middleware has dropped an answer that no call waited for any more.
  bool LateAnswerDropped() const {
    // A false result means the ACOM context recorded no dropped answer within kBound.
    return capture->WaitFor(
        [](const ara::log::Record& r) {
          return r.contextId == "ACOM" && r.text.find("dropped: no call waits for it") != std::string::npos;
        },
        kBound);
  }

  std::shared_ptr<ChargingManagementCoreProxyWrapper> wrapper = std::make_shared<ChargingManagementCoreProxyWrapper>();
};

TEST_F(CmcWrapper, SearchStartLogsSuccess) {
  Connect();
  EXPECT_EQ(Logs(), (std::vector<std::string>{"[cmcwrapper] ChargingManagementCoreProxyWrapper - StartFindService",
                                              "[cmcwrapper] ChargingManagementCoreProxyWrapper::StartFindService - "
                                              "StartFindService - STARTED SUCCESSFULLY"}));
}

// Sends cap+1 notifications (sample k holds k elements) and checks that the cache keeps the
// newest `cap` of them.
template <typename Element>
void ExpectCacheSize(CmcWrapper& t, R type, const std::string& field, std::size_t cap) {
  SCOPED_TRACE(field);
  // Counts receive-handler runs. The shared_ptr copy inside the handler keeps the counter alive
  // even if the handler runs after this helper returns.
  struct Runs {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  auto runs = std::make_shared<Runs>();
  t.wrapper->SetReceiveHandler(type, [runs] {
    std::lock_guard lock(runs->mutex);
    ++runs->count;
    runs->changed.notify_all();
  });
  t.wrapper->Subscribe(type);
  const auto group = t.CmcEventgroup(field);
  // Nothing is sent until the fake service counts a subscriber in the field's eventgroup, so no
  // notification can precede the subscription.
  ASSERT_TRUE(
      t.cmc.WaitFor([&](const auto& r) { return r.subscribers.count(group) && r.subscribers.at(group) > 0; }, kBound));
  // Sample k carries k default elements, so samples can be told apart by size. For example, with
  // cap 2 the samples have sizes 1, 2 and 3.
  for (std::size_t k = 1; k <= cap + 1; ++k) {
    t.cmc.Notify(t.CmcEvent(field), zrt::services::tlv::encode_field_value(std::vector<Element>(k)));
  }
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (true) {
    // The count is read before Update. A notification that lands after Update raises the count
    // above seen, so the wait below returns at once instead of missing it.
    int seen;
    {
      std::lock_guard lock(runs->mutex);
      seen = runs->count;
    }
    t.wrapper->Update(type);
    const auto cached = t.wrapper->GetCachedSamples(type);
    const auto samples = boost::get<CmcSamplePtrs<Element>>(cached);
    // Only sample 1 is pushed out. With cap 2 the cache keeps the samples of sizes 2 and 3, so the
    // oldest kept sample has 2 elements whatever the cap.
    if (!samples.empty() && samples.back()->size() == cap + 1) {
      EXPECT_EQ(samples.size(), cap);
      EXPECT_EQ(samples.front()->size(), 2u);
      break;
    }
    std::unique_lock lock(runs->mutex);
    // The deadline is fixed before the loop, so all the polls together stay within kBound.
    ASSERT_TRUE(runs->changed.wait_until(lock, deadline, [&] { return runs->count > seen; }))
        << "newest sample did not arrive";
  }
  // Clearing the handler afterwards detaches this field's counter before the next field runs on
  // the same wrapper.
  t.wrapper->Cleanup(type);
  EXPECT_TRUE(boost::get<CmcSamplePtrs<Element>>(t.wrapper->GetCachedSamples(type)).empty());
  t.wrapper->SetReceiveHandler(type, {});
}

TEST_F(CmcWrapper, SubscriptionsKeepTheFieldsCacheSizes) {
  Connect();
  ExpectCacheSize<cmc::DT_chargingPlugs_struct>(*this, R::CHARGING_PLUGS, "chargingPlugs", 2);
  ExpectCacheSize<cmc::DT_valueControls_struct>(*this, R::VALUE_CONTROLS, "valueControls", 11);
  ExpectCacheSize<cmc::DT_switchControls_struct>(*this, R::SWITCH_CONTROLS, "switchControls", 9);
  ExpectCacheSize<cmc::DT_views_struct>(*this, R::VIEWS, "views", 1);
  ExpectCacheSize<cmc::DT_notificationMarkers_struct>(*this, R::NOTIFICATION_MARKERS, "notificationMarkers", 3);
  ExpectCacheSize<cmc::DT_oruUpdateApprovals_struct>(*this, R::ORU_UPDATE_APPROVALS, "oruUpdateApprovals", 1);
  ExpectCacheSize<cmc::DT_notifications_struct>(*this, R::NOTIFICATIONS, "notifications", 6);
  ExpectCacheSize<cmc::DT_resetToFactoryData_struct>(*this, R::RESET_TO_FACTORY_DATA, "resetToFactoryData", 1);
  ExpectCacheSize<cmc::DT_chargingProcessInformation_struct>(*this, R::CHARGING_PROCESS_INFORMATION,
                                                             "chargingProcessInformation", 9);
  ExpectCacheSize<cmc::DT_valueIndications_struct>(*this, R::VALUE_INDICATIONS, "valueIndications", 8);
  ExpectCacheSize<cmc::DT_pastErrorInformation_struct>(*this, R::PAST_ERROR_INFORMATION, "pastErrorInformation", 3);
  ExpectCacheSize<cmc::DT_batteryCareModes_struct>(*this, R::BATTERY_CARE_MODES, "batteryCareModes", 1);
  ExpectCacheSize<cmc::DT_bidirectionalChargingModes_struct>(*this, R::BIDIRECTIONAL_CHARGING_MODES,
                                                             "bidirectionalChargingModes", 1);
  ExpectCacheSize<cmc::DT_batteryPreconditionings_struct>(*this, R::BATTERY_PRECONDITIONINGS, "batteryPreconditionings",
                                                          1);
  ExpectCacheSize<cmc::DT_batteryPreconditioningEnergies_struct>(*this, R::BATTERY_PRECONDITIONING_ENERGIES,
                                                                 "batteryPreconditioningEnergies", 1);
}

// These two handlers replace the blanket empty answer: views replies are held until the test sends
// them, and chargingPlugs is answered at once with return code 0xFF.
TEST_F(CmcWrapper, ReadSlotsHoldOneResultEach) {
  Connect();
  HeldReplies views;
  AnswerEveryCmcGetEmpty();
  cmc.SetMethodHandler(CmcGetMethod("views"), views.Handler());
  cmc.SetMethodHandler(CmcGetMethod("chargingPlugs"), [](const ara::com::transport::Message&,
                                                         ara::com::ServiceProvider::Responder r) { r.Reply(0xFF); });

  EXPECT_THROW(wrapper->SomeIp_Get(R::VIEWS, 0ms), std::future_error);  // no read issued
  wrapper->PrepareGets();
  ASSERT_TRUE(views.WaitForCount(1));
  // Not answered yet: the field's alternative, empty; the read stays collectable.
  EXPECT_TRUE(boost::get<std::vector<cmc::DT_views_struct>>(wrapper->SomeIp_Get(R::VIEWS, 0ms)).empty());
  cmc::DT_views_struct view;
  Put(view.type, 2);
  // Two elements in the answer show that the collected value is the decoded answer and not the
  // empty placeholder.
  views.At(0).Reply(0, zrt::services::tlv::encode_field_value(std::vector<cmc::DT_views_struct>{view, view}));
  EXPECT_EQ(boost::get<std::vector<cmc::DT_views_struct>>(wrapper->SomeIp_Get(R::VIEWS, kBound)).size(), 2u);
  // Collecting consumes the read, so a second SomeIp_Get finds no pending state.
  try {
    wrapper->SomeIp_Get(R::VIEWS, 0ms);
    ADD_FAILURE() << "a collected read must not be collected twice";
  } catch (const std::future_error& e) {
    EXPECT_EQ(e.code(), std::future_errc::no_state);
  }
  // An error answer is rethrown to the caller; an empty answer is an empty vector.
  EXPECT_THROW(wrapper->SomeIp_Get(R::CHARGING_PLUGS, kBound), ara::com::ServiceNotAvailableException);
  EXPECT_TRUE(
      boost::get<std::vector<cmc::DT_switchControls_struct>>(wrapper->SomeIp_Get(R::SWITCH_CONTROLS, kBound)).empty());
}

TEST_F(CmcWrapper, TypesAnOperationDoesNotServeAreLoggedAndIgnored) {
  Connect();
  // Clearing drops Connect's search lines, so the comparison below sees only this test's lines.
  capture->Clear();
  // 12 and 13 fall inside the range of served types, 17 and 255 past its end.
  const std::vector<R> unserved{R::TARGET_SOC_CHARGINGS, static_cast<R>(13), static_cast<R>(17), static_cast<R>(255)};
  // Each unserved type passes through all six operations. Each one logs a single line and either
  // returns the empty first alternative or does nothing.
  for (auto type : unserved) {
    const CmcGetVariant got = wrapper->SomeIp_Get(type, 0ms);
    EXPECT_EQ(got.which(), 0);
    EXPECT_TRUE(boost::get<std::vector<cmc::DT_chargingPlugs_struct>>(got).empty());
    wrapper->Update(type);
    wrapper->Subscribe(type);
    EXPECT_EQ(wrapper->GetCachedSamples(type).which(), 0);
    wrapper->SetReceiveHandler(type, [] {});
    wrapper->Cleanup(type);
  }
  const std::vector<R> unwritten{R::CHARGING_PLUGS,
                                 R::NOTIFICATION_MARKERS,
                                 R::ORU_UPDATE_APPROVALS,
                                 R::NOTIFICATIONS,
                                 R::CHARGING_PROCESS_INFORMATION,
                                 R::VALUE_INDICATIONS,
                                 R::BATTERY_CARE_MODES,
                                 R::BIDIRECTIONAL_CHARGING_MODES,
                                 R::BATTERY_PRECONDITIONINGS,
                                 R::BATTERY_PRECONDITIONING_ENERGIES,
                                 R::TARGET_SOC_CHARGINGS,
                                 static_cast<R>(255)};
  // For a type the wrapper does not write, SomeIp_Set logs one line and returns true, the same
  // value an unanswered write returns.
  for (auto type : unwritten) {
    EXPECT_TRUE(wrapper->SomeIp_Set(type, CmcSetVariant{}, 1s));
  }
  const std::vector<std::string> perType{
      "[cmcwrapper] Get not implemented for this someip data type.",
      "[cmcwrapper] Update not implemented for this data type.",
      "[cmcwrapper] Subscribe not implemented for this data type.",
      "[cmcwrapper] GetCachedSamples not implemented for this data type.",
      "[cmcwrapper] SetReceiveHandler not implemented for this data type.",
      "[cmcwrapper] Cleanup not implemented for this data type.",
  };
  // Expected order: six lines for each of the four unserved types, then one Set line for each of
  // the twelve unwritten types.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < unserved.size(); ++i) {
    expected.insert(expected.end(), perType.begin(), perType.end());
  }
  expected.insert(expected.end(), unwritten.size(), "[cmcwrapper] Set not implemented for this data type.");
  EXPECT_EQ(Logs(), expected);

  // A union holding another field's element is refused before anything is sent.
  EXPECT_THROW(wrapper->SomeIp_Set(R::SWITCH_CONTROLS, CmcSetVariant{cmc::DT_valueControls_struct{}}, 1s),
               boost::bad_get);
  EXPECT_TRUE(cmc.Requests().empty());
}

TEST_F(CmcWrapper, AWriteSendsTheOneElementAndReportsTheAnswer) {
  Connect();
  HeldReplies sets;
  cmc.SetMethodHandler(CmcSetMethod("views"), sets.Handler());
  cmc::DT_views_struct view;
  Put(view.type, 1);
  Put(view.content, 2);

  // Never answered within the wait.
  EXPECT_TRUE(wrapper->SomeIp_Set(R::VIEWS, CmcSetVariant{view}, 0s));
  // The request is recorded even though it was never answered. Its payload decodes to the single
  // element given, and the unset visibility stays absent.
  ASSERT_TRUE(sets.WaitForCount(1));
  const auto sent = zrt::services::tlv::decode_field_value<cmc::DT_views_struct>(sets.At(0).Request().payload);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Text(sent[0].type), "1");
  EXPECT_EQ(Text(sent[0].content), "2");
  EXPECT_FALSE(sent[0].visibility.has_value());

  // Two overlapping writes: each caller gets its own answer, whichever comes first.
  auto first = std::async(std::launch::async, [&] { return wrapper->SomeIp_Set(R::VIEWS, CmcSetVariant{view}, 30s); });
  // The first write's request is waited for before the second starts, so At(1) is the first
  // caller's request and At(2) is the second's.
  ASSERT_TRUE(sets.WaitForCount(2));
  auto second = std::async(std::launch::async, [&] { return wrapper->SomeIp_Set(R::VIEWS, CmcSetVariant{view}, 30s); });
  ASSERT_TRUE(sets.WaitForCount(3));
  // Answering the second write first, with code 0 and a value, makes it return false while the
  // first caller still waits. The first caller's 0xFF answer then surfaces as
  // ServiceNotAvailableException.
  sets.At(2).Reply(0, zrt::services::tlv::encode_field_value(std::vector<cmc::DT_views_struct>{view}));
  EXPECT_FALSE(second.get());
  sets.At(1).Reply(0xFF);
  EXPECT_THROW(first.get(), ara::com::ServiceNotAvailableException);
  // The write that timed out was forgotten when its wait ended: its late answer completes nothing.
  sets.At(0).Reply(0);
  EXPECT_TRUE(LateAnswerDropped());
}

// A read replaced by the next poll's read is forgotten with it; the new one is still collected,
// also by a second call after a first one that timed out.
TEST_F(CmcWrapper, AReadReplacedByTheNextPollIsForgotten) {
  Connect();
  HeldReplies views;
  AnswerEveryCmcGetEmpty();
  cmc.SetMethodHandler(CmcGetMethod("views"), views.Handler());
  wrapper->PrepareGets();
  // The second poll replaces the first one's pending views read, so the service receives two views
  // requests.
  wrapper->PrepareGets();
  ASSERT_TRUE(views.WaitForCount(2));
  views.At(0).Reply(0, zrt::services::tlv::encode_field_value(std::vector<cmc::DT_views_struct>{}));
  EXPECT_TRUE(LateAnswerDropped());
  // The replacing read is still unanswered, so a zero wait returns the empty placeholder and
  // leaves that read collectable.
  EXPECT_TRUE(boost::get<std::vector<cmc::DT_views_struct>>(wrapper->SomeIp_Get(R::VIEWS, 0ms)).empty());
  cmc::DT_views_struct view;
  Put(view.type, 2);
  views.At(1).Reply(0, zrt::services::tlv::encode_field_value(std::vector<cmc::DT_views_struct>{view}));
  EXPECT_EQ(boost::get<std::vector<cmc::DT_views_struct>>(wrapper->SomeIp_Get(R::VIEWS, kBound)).size(), 1u);
}

}  // namespace
}  // namespace someip_client_test
