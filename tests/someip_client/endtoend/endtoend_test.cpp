/*
 * Runs the charging-management and route-energy listeners end to end. Each listener drives its
 * proxy wrapper against the fake service from ServiceFixture and relays results to a fake
 * mediator, which records one text per call. Notifications and FetchData polls flow from service
 * to wrapper to listener to mediator. Update_Views flows the other way as a write, whose outcome
 * the listener turns into a response type and a log line. CMC tests start through StartListener,
 * which links the mediator before starting.
 */
#include <gtest/gtest.h>

#include <future>

#include "service_fixture.h"
#include "someip_client/cmc/charging_management_core_listener.h"
#include "someip_client/cmc/charging_management_core_proxy_wrapper.h"
#include "someip_client/rbec/route_based_energy_contents_listener.h"
#include "someip_client/rbec/route_based_energy_contents_proxy_wrapper.h"

namespace someip_client_test {
namespace {

using orik::chargingManagementCoreListener::ChargingManagementCoreListener;
using orik::chargingManagementCoreListener::ChargingManagementCoreProxyWrapper;
using orik::enums::SOMEIP_RESPONSE_TYPE;
using orik::routeBasedEnergyContents::RouteBasedEnergyContentsListener;
using orik::routeBasedEnergyContents::RouteBasedEnergyContentsProxyWrapper;
using Lines = std::vector<std::string>;

// The fifteen fields the CMC listener must subscribe to; the same fifteen get cache-size checks in
// the wrapper tests.
const std::vector<std::string> kUsedFields{"chargingPlugs",
                                           "valueControls",
                                           "switchControls",
                                           "views",
                                           "notificationMarkers",
                                           "oruUpdateApprovals",
                                           "notifications",
                                           "resetToFactoryData",
                                           "chargingProcessInformation",
                                           "valueIndications",
                                           "pastErrorInformation",
                                           "batteryCareModes",
                                           "bidirectionalChargingModes",
                                           "batteryPreconditionings",
                                           "batteryPreconditioningEnergies"};

// Type 1, content 2 and visibility 3 show up in the mediator's record as Views(1,2,3).
cmc::DT_views_struct SampleView() {
  cmc::DT_views_struct view;
  Put(view.type, 1);
  Put(view.content, 2);
  Put(view.visibility, 3);
  return view;
}

struct EndToEnd : ::testing::Test, ServiceFixture {
  // A listener with the given write wait; reads wait up to the test bound (answers end them early).
  std::shared_ptr<ChargingManagementCoreListener> StartListener(std::chrono::seconds writeWait) {
    auto listener = std::make_shared<ChargingManagementCoreListener>(
        wrapper, std::chrono::duration_cast<std::chrono::milliseconds>(kBound), writeWait);
    // The mediator is linked before starting. The wait for the BidirectionalChargingModes line
    // holds the caller until the listener has logged that subscription, but a missing line fails
    // only an EXPECT, so the listener is still returned.
    listener->SetCommunicationsManager(mediator);
    listener->StartListener();
    EXPECT_TRUE(capture->WaitFor(
        [](const auto& r) { return r.text == "[SomeIp] Subscribed to BidirectionalChargingModes resource.."; },
        kBound));
    return listener;
  }

  // WriteOutcomes replaces wrapper between cases, so each listener it starts gets a fresh wrapper.
  std::shared_ptr<ChargingManagementCoreProxyWrapper> wrapper = std::make_shared<ChargingManagementCoreProxyWrapper>();
  std::shared_ptr<FakeSomeipMediator> mediator = std::make_shared<FakeSomeipMediator>();
};

TEST_F(EndToEnd, SubscribesTheUsedFieldsAndRelaysANotification) {
  auto listener = StartListener(1s);
  // A field that never gains a subscriber makes this ASSERT fail after kBound.
  ASSERT_TRUE(cmc.WaitFor(
      [&](const auto& r) {
        for (const auto& field : kUsedFields) {
          const auto group = CmcEventgroup(field);
          if (!r.subscribers.count(group) || r.subscribers.at(group) == 0) {
            return false;
          }
        }
        return true;
      },
      kBound));
  for (const std::string unused : {"chargeModes", "immediateActions", "immediateChargingOptions", "statistics"}) {
    const auto groups = cmc.SubscribedEventgroups();
    EXPECT_EQ(std::count(groups.begin(), groups.end(), CmcEventgroup(unused)), 0) << unused;
  }

  // The second element is default-built and has no type, so only the first is relayed; the
  // typeless one is logged as ignored.
  cmc.Notify(CmcEvent("views"), zrt::services::tlv::encode_field_value(
                                    std::vector<cmc::DT_views_struct>{SampleView(), cmc::DT_views_struct{}}));
  ASSERT_TRUE(mediator->calls.WaitForSize(1));
  EXPECT_EQ(mediator->calls.Entries(), Lines{"Views(1,2,3)"});
  EXPECT_TRUE(capture->WaitFor(
      [](const auto& r) {
        return r.text == "[SomeIp][SomeIp -> Rubo] View object has no type... Ignoring notification...";
      },
      kBound));
}

TEST_F(EndToEnd, APollIsAnsweredAndRelayed) {
  auto listener = StartListener(1s);
  AnswerEveryCmcGetEmpty();
  cmc.SetMethodHandler(
      CmcGetMethod("views"), [](const ara::com::transport::Message&, ara::com::ServiceProvider::Responder r) {
        r.Reply(0, zrt::services::tlv::encode_field_value(std::vector<cmc::DT_views_struct>{SampleView()}));
      });
  // FetchData relays before it returns, so the record is checked without waiting. The empty
  // switchControls answer is logged as failed or zero elements.
  listener->FetchData();
  EXPECT_EQ(mediator->calls.Entries(), Lines{"Views(1,2,3)"});
  EXPECT_TRUE(capture->Contains("ORIK", ara::log::LogLevel::kInfo,
                                "[SomeIp][SomeIpGET -> Rubo] There are 1 elements in the views Get vector..."));
  EXPECT_TRUE(
      capture->Contains("ORIK", ara::log::LogLevel::kInfo,
                        "[SomeIp][SomeIpGET -> Rubo] Get failed for switchControls OR 0 elements retrieved..."));
}

TEST_F(EndToEnd, APollThatFailsSaysWhy) {
  struct Case {
    std::string name;
    std::uint8_t returnCode;
    std::vector<std::uint8_t> payload;
    std::string lastLine;
  };
  // 0x1004 is 4100 bytes, which is 1025 × 4, one more entry than the 1024 the decoder accepts.
  std::vector<std::uint8_t> tooLong{0, 0, 0x10, 0x04};  // 1025 empty elements of 4 bytes
  tooLong.resize(tooLong.size() + 1025 * 4, 0);
  // Following the same layout, {0, 0, 0, 9} announces 9 bytes but carries none, so the computed
  // end lies past the payload.
  const std::vector<Case> cases{
      {"error return code",
       0x01,
       {},
       "[SomeIp][SomeIpGET -> Rubo] Exception - Transport exception: answered with return code 0x01 (E_NOT_OK)"},
      {"does not decode",
       0,
       {0, 0, 0, 9},
       "[SomeIp][SomeIpGET -> Rubo] Exception - Transport exception: the answer does not decode: Deserialization "
       "calculated invalid end position."},
      {"longer than any vehicle sends", 0, tooLong,
       "[SomeIp][SomeIpGET -> Rubo] Exception - Transport exception: the answer does not decode: List of more than "
       "1024 entries refused"},
  };
  auto listener = StartListener(1s);
  AnswerEveryCmcGetEmpty();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler captures the case by reference, which stays valid because cases outlives the
    // loop; each poll's last ORIK line names its failure.
    cmc.SetMethodHandler(CmcGetMethod("views"),
                         [&c](const ara::com::transport::Message&, ara::com::ServiceProvider::Responder r) {
                           r.Reply(c.returnCode, c.payload);
                         });
    listener->FetchData();
    EXPECT_EQ(capture->Texts("ORIK").back(), c.lastLine);
  }
}

TEST_F(EndToEnd, WriteOutcomes) {
  struct Case {
    std::string name;
    std::chrono::seconds wait;
    // What the service does with the write: answer with this code at once, or hold it.
    std::optional<std::uint8_t> answer;
    SOMEIP_RESPONSE_TYPE result;
    std::string lastLine;
  };
  const std::vector<Case> cases{
      {"answered in time", 30s, 0, SOMEIP_RESPONSE_TYPE::RESPONSE_RECEIVED,
       "[SomeIp][Rubo -> Someip] Views Set response received."},
      {"late", 0s, std::nullopt, SOMEIP_RESPONSE_TYPE::RESPONSE_TIMEOUT, "[SomeIp][Rubo -> Someip] Views Set timeout."},
      {"never", 0s, std::nullopt, SOMEIP_RESPONSE_TYPE::RESPONSE_TIMEOUT,
       "[SomeIp][Rubo -> Someip] Views Set timeout."},
      {"refused, not available", 30s, 0xFF, SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR,
       "[SomeIp][Rubo -> Someip] Exception caught while setting a View in SomeIp: Service not available exception"},
      {"refused, other error", 30s, 0x01, SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR,
       "[SomeIp][Rubo -> Someip] Exception caught while setting a View in SomeIp: Transport exception: answered with "
       "return code 0x01 (E_NOT_OK)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldReplies held;
    const auto answer = c.answer;
    cmc.SetMethodHandler(CmcSetMethod("views"), [&held, answer](const ara::com::transport::Message&,
                                                                ara::com::ServiceProvider::Responder r) {
      if (answer) {
        // A value answer carries the field value as the service holds it.
        r.Reply(*answer, *answer == 0
                             ? zrt::services::tlv::encode_field_value(std::vector<cmc::DT_views_struct>{SampleView()})
                             : std::vector<std::uint8_t>{});
      }
      // Every responder is held, so At(0) can reach the request even when it was answered at once.
      held.Hold(r);
    });
    // Each case gets its own listener with its own write wait. A 0s wait with the reply held
    // yields RESPONSE_TIMEOUT.
    auto listener = StartListener(c.wait);
    EXPECT_EQ(listener->Update_Views(cmc::DT_ChargingManagementCore_views_type{1},
                                     cmc::DT_ChargingManagementCore_views_content{2}, std::nullopt),
              c.result);
    EXPECT_EQ(capture->Texts("ORIK").back(), c.lastLine);
    ASSERT_TRUE(held.WaitForCount(1));
    if (c.name == "late") {
      held.At(0).Reply(0);  // the answer after the wait changes nothing
    }
    const auto sent = zrt::services::tlv::decode_field_value<cmc::DT_views_struct>(held.At(0).Request().payload);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Text(sent[0].type), "1");
    EXPECT_FALSE(sent[0].visibility.has_value());
    // Dropping the listener, swapping in a new wrapper and clearing the capture leave the next
    // case's startup wait and last-line check with only that case's records.
    listener.reset();
    wrapper = std::make_shared<ChargingManagementCoreProxyWrapper>();
    capture->Clear();
  }
}

TEST_F(EndToEnd, NavigationTargetIsRelayedByNotificationAndPoll) {
  auto routeWrapper = std::make_shared<RouteBasedEnergyContentsProxyWrapper>();
  auto route = std::make_shared<RouteBasedEnergyContentsListener>(
      routeWrapper, std::chrono::duration_cast<std::chrono::milliseconds>(kBound));
  auto routeMediator = std::make_shared<FakeRbecMediator>();
  route->SetCommunicationsManager(routeMediator);
  route->StartListener();
  ASSERT_TRUE(capture->WaitFor(
      [](const auto& r) { return r.text == "[RBEC_Listener] Subscribed to TargetSocChargings resource.."; }, kBound));
  // The subscription is also checked on the service side, through the eventgroup the deployment
  // assigns to the targetSocChargings event.
  const auto group = rbec.Deployment().Event(RbecFieldIds().at("targetSocChargings").event).eventgroupId;
  ASSERT_TRUE(
      rbec.WaitFor([&](const auto& r) { return r.subscribers.count(group) && r.subscribers.at(group) > 0; }, kBound));

  rbec::DT_targetSocChargings_struct target;
  Put(target.type, 0);
  Put(target.targetSoc, 80);
  rbec.Notify(RbecEvent("targetSocChargings"),
              zrt::services::tlv::encode_field_value(std::vector<rbec::DT_targetSocChargings_struct>{target}));
  // One notification gives two mediator calls, Rubo then SomeIp, both carrying targetSoc 80.
  ASSERT_TRUE(routeMediator->calls.WaitForSize(2));
  EXPECT_EQ(routeMediator->calls.Entries(), (Lines{"Rubo(80)", "SomeIp(80)"}));

  routeMediator->calls.Clear();
  Put(target.targetSoc, 55);
  // The handler copies target after targetSoc became 55, so the poll answers with 55 and FetchData
  // relays the same pair of calls before returning.
  rbec.SetMethodHandler(RbecGetMethod("targetSocChargings"), [target](const ara::com::transport::Message&,
                                                                      ara::com::ServiceProvider::Responder r) {
    r.Reply(0, zrt::services::tlv::encode_field_value(std::vector<rbec::DT_targetSocChargings_struct>{target}));
  });
  route->FetchData();
  EXPECT_EQ(routeMediator->calls.Entries(), (Lines{"Rubo(55)", "SomeIp(55)"}));
}

}  // namespace
}  // namespace someip_client_test
