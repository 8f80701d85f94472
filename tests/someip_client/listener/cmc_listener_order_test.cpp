// Every value goes to the REST side with the time it reached the gateway, whichever road it took
// (a notification, a poll answer collected late), so that the REST side can keep the latest of
// each property; a client's write notes on its receipt when the vehicle's answer came, or that it
// was never sent because the gateway is stopping.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/vehicle_values/vehicle_values.h"
#include "listener_fixture.h"
#include "someip_client/rbec/route_based_energy_contents_listener.h"

namespace someip_client_test {
namespace {

using namespace std::chrono_literals;
using orik::chargingManagementCoreListener::CmcCachedSamplesVariant;
using orik::chargingManagementCoreListener::CmcGetVariant;
using orik::chargingManagementCoreListener::CmcSamplePtrs;
using orik::enums::SOMEIP_RESPONSE_TYPE;
using orik::vehicleValues::Arrival;
using orik::vehicleValues::WriteReceipt;
using Clock = std::chrono::steady_clock;
constexpr auto kField = SOMEIP_RESOURCE_TYPE::VALUE_CONTROLS;

using Pairs = std::vector<std::pair<unsigned, unsigned>>;  // type, current value

std::vector<cmc::DT_valueControls_struct> Elements(const Pairs& pairs) {
  std::vector<cmc::DT_valueControls_struct> elements;
  for (const auto& [type, value] : pairs) {
    cmc::DT_valueControls_struct element;
    Put(element.type, type);
    Put(element.currentValue, value);
    elements.push_back(element);
  }
  return elements;
}

// One road into the listener: what it takes, with when each part reached the gateway (-1: not
// known to the middleware, so it counts from when the listener takes it).
struct Road {
  const char* name;
  bool poll;
  std::vector<std::pair<int, Pairs>> parts;  // arrived (ms), elements: samples, or one poll answer
  std::vector<std::string> relays;           // "type:value@ms" ("@now" for the moment taken)
  friend void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }
};

class CmcDatedRelays : public ::testing::TestWithParam<Road>, public CmcListenerFixture {
 protected:
  CmcDatedRelays() { wrapper->proxyNull = false; }

  // "type:value@ms" of each value-control relay, the time counted from start_; "@now" when it
  // lies within [taken, done].
  std::vector<std::string> Dated(Clock::time_point taken, Clock::time_point done) const {
    std::vector<std::string> dated;
    const auto relays = Relays();
    const auto arrivals = mediator->arrivals.Entries();
    for (std::size_t i = 0; i < relays.size(); ++i) {
      const auto& relay = relays[i];
      const auto open = relay.find('(');
      const auto first = relay.find(',', open);
      const auto second = relay.find(',', first + 1);
      std::string at = "@-";
      if (const auto& arrived = arrivals.at(i)) {
        at = *arrived >= taken && *arrived <= done
                 ? "@now"
                 : "@" +
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*arrived - start_).count());
      }
      dated.push_back(relay.substr(open + 1, first - open - 1) + ":" + relay.substr(first + 1, second - first - 1) +
                      at);
    }
    return dated;
  }

  const Clock::time_point start_ = Clock::now() - 1h;  // far from the moment the listener takes anything
};

TEST_P(CmcDatedRelays, EveryValueGoesWithWhenItReachedTheGateway) {
  const Road& road = GetParam();
  const auto at = [&](int ms) { return start_ + std::chrono::milliseconds(ms); };
  if (road.poll) {
    const auto& [arrived, pairs] = road.parts.at(0);
    wrapper->reads[kField] = CmcGetVariant{Elements(pairs)};
    if (arrived >= 0) {
      wrapper->readArrivals[kField] = at(arrived);
    }
  } else {
    CmcSamplePtrs<cmc::DT_valueControls_struct> samples;
    std::vector<ara::com::ArrivalTime> arrivals;
    for (const auto& [arrived, pairs] : road.parts) {
      samples.push_back(std::make_shared<const std::vector<cmc::DT_valueControls_struct>>(Elements(pairs)));
      if (arrived >= 0) {
        arrivals.push_back(at(arrived));
      }
    }
    wrapper->cached[kField] = CmcCachedSamplesVariant{samples};
    wrapper->cachedArrivals[kField] = arrivals;
  }
  const auto taken = Clock::now();
  if (road.poll) {
    listener->FetchData();
  } else {
    listener->OnReceived_ValueControls();
  }
  EXPECT_EQ(Dated(taken, Clock::now()), road.relays);
  EXPECT_FALSE(Arrival::Current().has_value()) << "the date goes with the relay only";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CmcDatedRelays,
    ::testing::Values(
        Road{"NotificationSamplesEachWithTheirOwnArrival",
             false,
             {{10, {{1, 77}, {2, 5}}}, {20, {{1, 78}}}},
             {"1:77@10", "2:5@10", "1:78@20"}},
        Road{"SamplesWhoseArrivalIsUnknownCountFromTheirHandling", false, {{-1, {{1, 77}}}}, {"1:77@now"}},
        Road{"APollAnswerCollectedLateGoesWithItsArrival", true, {{30, {{1, 42}, {2, 6}}}}, {"1:42@30", "2:6@30"}},
        Road{"APollAnswerWhoseArrivalIsUnknownCountsFromItsCollection", true, {{-1, {{1, 42}}}}, {"1:42@now"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What a client's write notes on the receipt its REST side holds open around it.
struct WriteCase {
  const char* name;
  bool proxy;
  bool stopSignal;
  bool timesOut;
  bool throws;
  SOMEIP_RESPONSE_TYPE result;
  bool sent;
  bool answered;  // at the answer's arrival
  bool refusedForStop;
  friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
};

class CmcWriteReceipts : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CmcWriteReceipts, NoteWhatBecameOfTheWrite) {
  const WriteCase& c = GetParam();
  ara::log::ScopedCapture capture;
  const auto wrapper = std::make_shared<FakeCmcWrapper>();
  wrapper->proxyNull = !c.proxy;
  const auto answered = Clock::now() - 5s;
  wrapper->setArrival = answered;
  wrapper->onSet = [&c](auto, const auto&) {
    if (c.throws) {
      throw std::runtime_error("Service not available exception");
    }
    return c.timesOut;
  };
  const std::atomic<bool> stopSignal{c.stopSignal};
  const auto listener = std::make_shared<ChargingManagementCoreListener>(wrapper, 2000ms, 1s, stopSignal);

  const WriteReceipt receipt;
  const auto result = listener->Update_ValueControls(static_cast<cmc::DT_ChargingManagementCore_valueControls_type>(1),
                                                     ara::core::Optional<std::uint32_t>(70), {}, "RUBO");
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(wrapper->written.size(), c.sent ? 1u : 0u);
  EXPECT_EQ(receipt.Answered(), c.answered ? std::optional(answered) : std::nullopt);
  EXPECT_EQ(receipt.RefusedForStop(), c.refusedForStop);
  const auto logs = capture->Texts("ORIK");
  const bool saidStopping =
      std::find(logs.begin(), logs.end(), "[SomeIp] The gateway is stopping: the write is not sent.") != logs.end();
  EXPECT_EQ(saidStopping, c.refusedForStop);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CmcWriteReceipts,
    ::testing::Values(
        WriteCase{"Answered", true, false, false, false, SOMEIP_RESPONSE_TYPE::RESPONSE_RECEIVED, true, true, false},
        WriteCase{"TimedOut", true, false, true, false, SOMEIP_RESPONSE_TYPE::RESPONSE_TIMEOUT, true, false, false},
        WriteCase{"Failed", true, false, false, true, SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR, true, false, false},
        WriteCase{"NoProxyYet", false, false, false, false, SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR, false, false, false},
        WriteCase{"AfterTheStopSignal", true, true, false, false, SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR, false, false,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// The gateway's own writes (the navigation target) are made outside any receipt: they are
// noted nowhere, and after the stop signal they are not sent either.
TEST(CmcWriteReceipts, AWriteOutsideAnyReceiptNotesNothingAndStopsWithTheRest) {
  const auto wrapper = std::make_shared<FakeCmcWrapper>();
  wrapper->proxyNull = false;
  std::atomic<bool> stopSignal{false};
  const auto listener = std::make_shared<ChargingManagementCoreListener>(wrapper, 2000ms, 1s, stopSignal);
  const auto write = [&] {
    return listener->Update_ValueControls(static_cast<cmc::DT_ChargingManagementCore_valueControls_type>(19),
                                          ara::core::Optional<std::uint32_t>(80), {}, "RBEC");
  };
  EXPECT_EQ(write(), SOMEIP_RESPONSE_TYPE::RESPONSE_RECEIVED);
  stopSignal = true;
  EXPECT_EQ(write(), SOMEIP_RESPONSE_TYPE::RESPONSE_ERROR);
  EXPECT_EQ(wrapper->written.size(), 1u);
}

// The navigation target the route service reports goes to the REST side with its arrival; its
// write to ChargingManagementCore carries none.
TEST(RbecDatedRelays, ANavigationTargetGoesWithWhenItReachedTheGateway) {
  const auto wrapper = std::make_shared<FakeRbecWrapper>();
  const auto mediator = std::make_shared<FakeRbecMediator>();
  const auto listener = std::make_shared<orik::routeBasedEnergyContents::RouteBasedEnergyContentsListener>(wrapper);
  listener->SetCommunicationsManager(mediator);
  wrapper->proxyNull = false;
  rbec::DT_targetSocChargings_struct target;
  target.type = rbec::DT_RouteBasedEnergyContents_targetSocChargings_type::targetSocCharging;
  target.targetSoc = 80;
  const auto notified = Clock::now() - 2h;
  const auto polled = Clock::now() - 1h;
  wrapper->cached = orik::routeBasedEnergyContents::RbecCachedSamplesVariant{
      orik::routeBasedEnergyContents::RbecSamplePtrs<rbec::DT_targetSocChargings_struct>{
          std::make_shared<const std::vector<rbec::DT_targetSocChargings_struct>>(
              std::vector<rbec::DT_targetSocChargings_struct>{target})}};
  wrapper->cachedArrivals = {notified};
  wrapper->read =
      orik::routeBasedEnergyContents::RbecGetVariant{std::vector<rbec::DT_targetSocChargings_struct>{target}};
  wrapper->readArrival = polled;

  listener->OnReceived_TargetSocChargings();
  listener->FetchData();
  EXPECT_EQ(mediator->calls.Entries(), (Lines{"Rubo(80)", "SomeIp(80)", "Rubo(80)", "SomeIp(80)"}));
  EXPECT_EQ(mediator->arrivals.Entries(),
            (std::vector<std::optional<orik::vehicleValues::Time>>{notified, std::nullopt, polled, std::nullopt}));
}

}  // namespace
}  // namespace someip_client_test
