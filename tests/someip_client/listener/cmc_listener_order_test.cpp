// Values of one element reach the REST side in the order in which they reached the gateway,
// whichever road they took: a notification, a poll answer collected late, an accepted write.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "listener_fixture.h"

namespace someip_client_test {
namespace {

using namespace std::chrono_literals;
using orik::chargingManagementCoreListener::CmcCachedSamplesVariant;
using orik::chargingManagementCoreListener::CmcGetVariant;
using orik::chargingManagementCoreListener::CmcSamplePtrs;
using Clock = std::chrono::steady_clock;
constexpr auto kField = SOMEIP_RESOURCE_TYPE::VALUE_CONTROLS;

// What reaches the listener, in the order it takes it, with when it reached the gateway.
struct Word {
  enum class Road : std::uint8_t { kNotification, kPoll, kWriteAnswered, kWriteTimedOut };
  Road road;
  int arrivedMs;
  std::vector<std::pair<unsigned, unsigned>> elements;  // type, current value
};

struct Story {
  const char* name;
  std::vector<Word> words;
  std::vector<std::string> shown;  // "type:value" of every relay, in order
  friend void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }
};

using Road = Word::Road;

std::vector<cmc::DT_valueControls_struct> Elements(const Word& word) {
  std::vector<cmc::DT_valueControls_struct> elements;
  for (const auto& [type, value] : word.elements) {
    cmc::DT_valueControls_struct element;
    Put(element.type, type);
    Put(element.currentValue, value);
    elements.push_back(element);
  }
  return elements;
}

class CmcArrivalOrder : public ::testing::TestWithParam<Story>, public CmcListenerFixture {
 protected:
  CmcArrivalOrder() { wrapper->proxyNull = false; }

  void Take(const Word& word) {
    const auto arrived = start_ + std::chrono::milliseconds(word.arrivedMs);
    switch (word.road) {
      case Road::kNotification:
        wrapper->cached[kField] = CmcCachedSamplesVariant{CmcSamplePtrs<cmc::DT_valueControls_struct>{
            std::make_shared<const std::vector<cmc::DT_valueControls_struct>>(Elements(word))}};
        wrapper->cachedArrivals[kField] = {arrived};
        listener->OnReceived_ValueControls();
        break;
      case Road::kPoll:
        wrapper->reads[kField] = CmcGetVariant{Elements(word)};
        wrapper->readArrivals[kField] = arrived;
        listener->FetchData();
        break;
      case Road::kWriteAnswered:
      case Road::kWriteTimedOut: {
        const bool timedOut = word.road == Road::kWriteTimedOut;
        wrapper->onSet = [timedOut](auto, const auto&) { return timedOut; };
        wrapper->setArrival = arrived;
        const auto [type, value] = word.elements.at(0);
        listener->Update_ValueControls(static_cast<cmc::DT_ChargingManagementCore_valueControls_type>(type),
                                       ara::core::Optional<std::uint32_t>(value), {}, "RUBO");
        break;
      }
    }
  }

  // "type:value" of each value-control relay.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (const auto& relay : Relays()) {
      const auto open = relay.find('(');
      const auto first = relay.find(',', open);
      const auto second = relay.find(',', first + 1);
      shown.push_back(relay.substr(open + 1, first - open - 1) + ":" + relay.substr(first + 1, second - first - 1));
    }
    return shown;
  }

  const Clock::time_point start_ = Clock::now();
};

TEST_P(CmcArrivalOrder, AValueNeverReplacesOneThatArrivedLater) {
  for (const auto& word : GetParam().words) {
    Take(word);
  }
  EXPECT_EQ(Shown(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Stories, CmcArrivalOrder,
    ::testing::Values(Story{"PollAnswerCollectedAfterANewerNotification",
                            {{Road::kNotification, 20, {{1, 77}}}, {Road::kPoll, 10, {{1, 42}, {2, 5}}}},
                            {"1:77", "2:5"}},
                      Story{"NotificationHandledAfterANewerPollAnswer",
                            {{Road::kPoll, 20, {{1, 42}}}, {Road::kNotification, 10, {{1, 77}, {2, 6}}}},
                            {"1:42", "2:6"}},
                      Story{"PollAnswerNewerThanTheNotification",
                            {{Road::kNotification, 10, {{1, 77}}}, {Road::kPoll, 20, {{1, 42}}}},
                            {"1:77", "1:42"}},
                      Story{"PollAnswerOlderThanAnAcceptedWrite",
                            {{Road::kWriteAnswered, 20, {{1, 70}}}, {Road::kPoll, 10, {{1, 80}, {2, 5}}}},
                            {"2:5"}},
                      Story{"NotificationOlderThanAnAcceptedWrite",
                            {{Road::kWriteAnswered, 20, {{1, 70}}}, {Road::kNotification, 10, {{1, 80}}}},
                            {}},
                      Story{"NotificationAfterAnAcceptedWrite",
                            {{Road::kWriteAnswered, 10, {{1, 70}}}, {Road::kNotification, 20, {{1, 75}}}},
                            {"1:75"}},
                      Story{"AWriteNotAnsweredInTimeIsNotShown",
                            {{Road::kWriteTimedOut, 20, {{1, 70}}}, {Road::kPoll, 10, {{1, 80}}}},
                            {"1:80"}},
                      Story{"ANotificationRelayedAgainAfterAFailureIsStillCurrent",
                            {{Road::kNotification, 10, {{1, 77}}}, {Road::kNotification, 10, {{1, 77}}}},
                            {"1:77", "1:77"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace someip_client_test
