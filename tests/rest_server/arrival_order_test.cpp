// An element shows, property by property, the value that reached the gateway last, whichever road
// it took: a notification, a poll answer collected late, or a client's write, which counts as
// reaching the gateway with the vehicle's answer. Values come dated as the vehicle client dates
// them (vehicleValues::Arrival); the mediator's stand-in notes the answer on the hook's receipt
// as the vehicle client does.

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "interfaces/vehicle_values/vehicle_values.h"
#include "seam/hold_points.h"
#include "tests/rest_server/rest_server_fixture.h"

namespace orik::ruboServer::test {
namespace {

using Clock = std::chrono::steady_clock;
using orik::vehicleValues::Arrival;
using orik::vehicleValues::WriteReceipt;
using Optional32 = ara::core::Optional<std::uint32_t>;

constexpr const char* kTarget = "immediateChargingOptionsTargetSoc";

// What reaches the REST side, in the order it is handled, with when it reached the gateway.
struct Word {
  enum class Road : std::uint8_t { kVehicle, kWrite, kWriteTimedOut };
  Road road;
  int arrivedMs;
  Json values;  // vehicle: the value control's currentValue and maxValue (left out: absent); write: the body
  // Vehicle values handled while the write is on its way back: after its answer reached the
  // gateway, before the REST side applies the written values.
  std::vector<Word> during = {};
};

struct Story {
  const char* name;
  std::vector<Word> words;
  Json shown;  // the properties at the end; null: absent
  friend void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }
};

using Road = Word::Road;

Word Vehicle(int ms, Json values) {
  return {Road::kVehicle, ms, std::move(values)};
}
Word Written(int ms, int value, std::vector<Word> during = {}) {
  return {Road::kWrite, ms, Json{{"currentValue", value}}, std::move(during)};
}

class ArrivalOrderTest : public RestServerTest, public ::testing::WithParamInterface<Story> {
 protected:
  Clock::time_point At(int ms) const { return start_ + std::chrono::milliseconds(ms); }

  void FromVehicle(const Word& word) {
    const auto number = [&](const char* name) {
      return word.values.contains(name) ? Optional32(word.values[name].get<std::uint32_t>()) : Optional32();
    };
    const Arrival dated(At(word.arrivedMs));
    ValueControlsUpdate update;
    std::get<ValueControlsUpdateIndex::type>(update) = std::string(kTarget);
    std::get<ValueControlsUpdateIndex::currentValue>(update) = number("currentValue");
    std::get<ValueControlsUpdateIndex::maxValue>(update) = number("maxValue");
    app_->Update_ValueControls(std::move(update));
  }

  void Take(const Word& word, const std::string& path) {
    if (word.road == Road::kVehicle) {
      FromVehicle(word);
      return;
    }
    const bool answered = word.road == Road::kWrite;
    fake_->Script({answered ? kReceived : kTimeout});
    fake_->SetBeforeWrite([&](const std::string&) {
      if (answered) {
        WriteReceipt::NoteAnswered(At(word.arrivedMs));
      }
      for (const auto& later : word.during) {
        FromVehicle(later);
      }
    });
    const auto reply = Post(path, word.values.dump());
    EXPECT_EQ(reply.status, answered ? 200u : 500u) << reply.body;
    fake_->SetBeforeWrite(nullptr);
  }

  const Clock::time_point start_ = Clock::now();
};

TEST_P(ArrivalOrderTest, EachPropertyShowsTheValueThatArrivedLast) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", kTarget);
  ASSERT_FALSE(path.empty());
  for (const auto& word : GetParam().words) {
    Take(word, path);
  }
  const Json element = GetJson(path);
  for (const auto& [name, value] : GetParam().shown.items()) {
    if (value.is_null()) {
      EXPECT_FALSE(element.contains(name)) << name << " shown: " << element;
    } else {
      EXPECT_EQ(element.value(name, Json()), value) << name << " in " << element;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stories, ArrivalOrderTest,
    ::testing::Values(Story{"PollAnswerCollectedAfterANewerNotification",
                            {Vehicle(20, {{"currentValue", 77}, {"maxValue", 100}}),
                             Vehicle(10, {{"currentValue", 42}, {"maxValue", 90}})},
                            {{"currentValue", 77}, {"maxValue", 100}}},
                      Story{"PollAnswerNewerThanTheNotification",
                            {Vehicle(10, {{"currentValue", 77}, {"maxValue", 100}}),
                             Vehicle(20, {{"currentValue", 42}, {"maxValue", 90}})},
                            {{"currentValue", 42}, {"maxValue", 90}}},
                      Story{
                          "AnAbsenceIsAValueInItsTurn",
                          {Vehicle(20, {{"currentValue", 60}}), Vehicle(10, {{"currentValue", 50}, {"maxValue", 90}})},
                          {{"currentValue", 60}, {"maxValue", nullptr}}},
                      Story{"AValueRelayedAgainIsStillCurrent",
                            {Vehicle(10, {{"currentValue", 77}, {"maxValue", 100}}),
                             Vehicle(10, {{"currentValue", 77}, {"maxValue", 100}})},
                            {{"currentValue", 77}, {"maxValue", 100}}},
                      Story{"OlderValuesHandledAfterAnAcceptedWriteBringWhatTheWriteDidNotCarry",
                            {Vehicle(5, {{"currentValue", 60}, {"maxValue", 100}}), Written(20, 70),
                             Vehicle(10, {{"currentValue", 60}, {"maxValue", 95}})},
                            {{"currentValue", 70}, {"maxValue", 95}}},
                      Story{"AnOlderValueHandledWhileTheWriteIsOnItsWayBack",
                            {Vehicle(5, {{"currentValue", 60}, {"maxValue", 100}}),
                             Written(20, 70, {Vehicle(10, {{"currentValue", 60}, {"maxValue", 95}})})},
                            {{"currentValue", 70}, {"maxValue", 95}}},
                      Story{"ANewerValueHandledBeforeTheWriteIsAppliedStays",
                            {Vehicle(5, {{"currentValue", 60}, {"maxValue", 100}}),
                             Written(10, 70, {Vehicle(20, {{"currentValue", 75}, {"maxValue", 100}})})},
                            {{"currentValue", 75}, {"maxValue", 100}}},
                      Story{"ANewerValueAfterAnAcceptedWrite",
                            {Written(10, 70), Vehicle(20, {{"currentValue", 75}, {"maxValue", 100}})},
                            {{"currentValue", 75}, {"maxValue", 100}}},
                      Story{"AWriteNotAnsweredInTimeIsNotShown",
                            {Vehicle(5, {{"currentValue", 60}, {"maxValue", 100}}),
                             Word{Road::kWriteTimedOut, 20, {{"currentValue", 70}}},
                             Vehicle(10, {{"currentValue", 80}, {"maxValue", 100}})},
                            {{"currentValue", 80}, {"maxValue", 100}}},
                      Story{"AnOlderWriteAnswerDoesNotReplaceANewerValue",
                            {Vehicle(30, {{"currentValue", 60}, {"maxValue", 100}}), Written(20, 70)},
                            {{"currentValue", 60}, {"maxValue", 100}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A switch control made by a newer value, which left a property out, takes that property from no
// older value either.
TEST_F(RestServerTest, AnElementMadeByANewerValueTakesNoPropertyFromAnOlderOne) {
  Start();
  const auto start = Clock::now();
  const auto update = [&](int ms, ara::core::Optional<std::string> restrictionReason) {
    const Arrival dated(start + std::chrono::milliseconds(ms));
    app_->Update_SwitchControls("frontFlapLockState", "locked", restrictionReason, std::nullopt);
  };
  update(20, std::nullopt);
  update(10, "calculating");
  const std::string path = PathOf("/ChargingManagementCore/switchControls", "frontFlapLockState");
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(GetJson(path).contains("restrictionReason"));
  update(30, "calculating");
  EXPECT_EQ(GetJson(path).value("restrictionReason", ""), "calculating");
}

// A view type shows one value, whichever of its elements shows it: an older update never brings
// back a view that a newer one hid or switched, and a visibility a client wrote, answered later
// than a vehicle value came, stays.
class ViewArrivalOrderTest : public RestServerTest {
 protected:
  void FromVehicle(int ms, const std::string& type, ara::core::Optional<std::string> content,
                   ara::core::Optional<std::string> visibility) {
    const Arrival dated(start_ + std::chrono::milliseconds(ms));
    app_->Update_Views(type, content, visibility);
  }
  // "type:content:visibility" of each view shown.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& view : Elements("/ChargingManagementCore/views")) {
      shown.push_back(view.value("type", "") + ":" + view.value("content", "") + ":" + view.value("visibility", ""));
    }
    return shown;
  }

  const Clock::time_point start_ = Clock::now();
};

TEST_F(ViewArrivalOrderTest, AnOlderUpdateNeverChangesWhatANewerOneShows) {
  Start();
  FromVehicle(20, "popup", "nothing", std::nullopt);
  FromVehicle(10, "popup", "chargingInformationScreen", "newRequest");
  EXPECT_THAT(Shown(), ::testing::IsEmpty()) << "hidden by the newer update";
  FromVehicle(20, "bcamScreen", "bcamInformationScreen", "newRequest");
  FromVehicle(10, "bcamScreen", "bcamInitialInformationScreen", "newRequest");
  EXPECT_THAT(Shown(), ::testing::ElementsAre("bcamScreen:bcamInformationScreen:newRequest"));
  FromVehicle(30, "bcamScreen", "bcamInitialInformationScreen", "requestedViewVisible");
  EXPECT_THAT(Shown(), ::testing::ElementsAre("bcamScreen:bcamInitialInformationScreen:requestedViewVisible"));
}

TEST_F(ViewArrivalOrderTest, AWrittenVisibilityStaysOverAnOlderVehicleValue) {
  Start();
  FromVehicle(5, "popup", "chargingInformationScreen", "newRequest");
  const std::string path = Elements("/ChargingManagementCore/views").at(0).value("uri", "");
  fake_->SetBeforeWrite(
      [&](const std::string&) { WriteReceipt::NoteAnswered(start_ + std::chrono::milliseconds(20)); });
  ASSERT_EQ(Post(path, R"({"visibility": "requestedViewVisible"})").status, 200u);
  FromVehicle(10, "popup", "chargingInformationScreen", "noView");
  EXPECT_THAT(Shown(), ::testing::ElementsAre("popup:chargingInformationScreen:requestedViewVisible"));
  FromVehicle(30, "popup", "chargingInformationScreen", "noView");
  EXPECT_THAT(Shown(), ::testing::IsEmpty());
}

// A client writes the visibility of the bcam screen shown while the vehicle switches to the other
// screen. The write is answered at 20 ms; the switch's notification reached the gateway at
// `notifiedMs` and is handled at one of three moments of the write. Whichever screen the client
// wrote, the screen shown shows the visibility that reached the gateway last.
struct BcamSwitch {
  enum class Handled : std::uint8_t { kWhileTheWriteIsOnItsWay, kBeforeTheBodyIsApplied, kAfterTheWrite };
  const char* name;
  Handled handled;
  int notifiedMs;
  const char* shownVisibility;
  friend void PrintTo(const BcamSwitch& story, std::ostream* out) { *out << story.name; }
};

class BcamSwitchTest : public ViewArrivalOrderTest, public ::testing::WithParamInterface<BcamSwitch> {
 protected:
  void TearDown() override {
    platform::seam::SetHoldHook(nullptr);
    ViewArrivalOrderTest::TearDown();
  }
};

TEST_P(BcamSwitchTest, TheScreenShownShowsTheVisibilityThatReachedTheGatewayLast) {
  using Handled = BcamSwitch::Handled;
  const BcamSwitch& story = GetParam();
  Start();
  FromVehicle(5, "bcamScreen", "bcamInformationScreen", "requestedViewVisible");
  const std::string written = Elements("/ChargingManagementCore/views").at(0).value("uri", "");
  const auto notify = [&] {
    FromVehicle(story.notifiedMs, "bcamScreen", "bcamInitialInformationScreen", "requestedViewObstructed");
  };
  fake_->SetBeforeWrite([&](const std::string&) {
    WriteReceipt::NoteAnswered(start_ + std::chrono::milliseconds(20));
    if (story.handled == Handled::kWhileTheWriteIsOnItsWay) {
      notify();
    }
  });
  if (story.handled == Handled::kBeforeTheBodyIsApplied) {
    platform::seam::SetHoldHook([&](platform::seam::HoldPoint) { notify(); });
  }
  const auto reply = Post(written, R"({"visibility": "newRequest"})");
  if (story.handled == Handled::kAfterTheWrite) {
    notify();
  }
  ASSERT_EQ(reply.status, 200u) << reply.body;
  // The reply shows the element the client wrote, even when it is no longer shown; with the
  // posted visibility when nothing later came before the body was applied.
  const Json answered = Json::parse(reply.body, nullptr, false);
  EXPECT_EQ(answered.value("content", ""), "bcamInformationScreen") << reply.body;
  if (story.notifiedMs < 20 || story.handled == Handled::kAfterTheWrite) {
    EXPECT_EQ(answered.value("visibility", ""), "newRequest") << reply.body;
  }
  EXPECT_THAT(Shown(),
              ::testing::ElementsAre(std::string("bcamScreen:bcamInitialInformationScreen:") + story.shownVisibility));
  EXPECT_EQ(client_->Get(written).status, 404u) << "the switch took the written screen out";
}

INSTANTIATE_TEST_SUITE_P(
    Stories, BcamSwitchTest,
    ::testing::Values(BcamSwitch{"NotifiedBeforeTheAnswerHandledWhileTheWriteIsOnItsWay",
                                 BcamSwitch::Handled::kWhileTheWriteIsOnItsWay, 10, "newRequest"},
                      BcamSwitch{"NotifiedBeforeTheAnswerHandledBeforeTheBodyIsApplied",
                                 BcamSwitch::Handled::kBeforeTheBodyIsApplied, 10, "newRequest"},
                      BcamSwitch{"NotifiedBeforeTheAnswerHandledAfterTheWrite", BcamSwitch::Handled::kAfterTheWrite, 10,
                                 "newRequest"},
                      BcamSwitch{"NotifiedAfterTheAnswerHandledWhileTheWriteIsOnItsWay",
                                 BcamSwitch::Handled::kWhileTheWriteIsOnItsWay, 30, "requestedViewObstructed"},
                      BcamSwitch{"NotifiedAfterTheAnswerHandledBeforeTheBodyIsApplied",
                                 BcamSwitch::Handled::kBeforeTheBodyIsApplied, 30, "requestedViewObstructed"},
                      BcamSwitch{"NotifiedAfterTheAnswerHandledAfterTheWrite", BcamSwitch::Handled::kAfterTheWrite, 30,
                                 "requestedViewObstructed"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orik::ruboServer::test
