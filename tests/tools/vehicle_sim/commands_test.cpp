/*
 * Tests for turning JSON into commands and scenarios: ParseCommand builds one Command,
 * ParseScenario builds a Scenario from an object, and LoadScenario does the same from a file.
 * Numbers given for enumerated members come back in the parsed value as their words, and the
 * values of answer keys that are left out fall back to defaults. Every refusal is a CommandError
 * whose message names where the fault lies, such as "command:", "scenario.timeline[0]:" or a
 * file's path, and then the field, element and member. A separate table checks the list bound:
 * 1024 entries are taken and the 1025th is refused.
 */
#include "tools/vehicle_sim/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orik::vehicleSim;
using namespace std::chrono_literals;
using nlohmann::json;

// The value is given with numbers but is stored in the command as words, so the comparison on the
// last line is against the worded form and not the input.
TEST(Commands, NotifyCarriesTheCanonicalValue) {
  const Command command =
      ParseCommand(json::parse(R"({"command": "notify", "field": "views", "value": [{"type": 0, "visibility": 1}]})"));
  EXPECT_EQ(command.kind, Command::Kind::kNotify);
  EXPECT_EQ(command.field, FindField("views"));
  EXPECT_EQ(command.value, json::parse(R"([{"type": "popup", "visibility": "requestedViewVisible"}])"));
}

// With only field and method given, the answer is immediate, returns code 0 and is sent.
TEST(Commands, AnswerModeKeysDefaultToAnImmediateSuccess) {
  const Command plain = ParseCommand(json::parse(R"({"command": "answer", "field": "views", "method": "Set"})"));
  EXPECT_EQ(plain.kind, Command::Kind::kAnswer);
  EXPECT_EQ(plain.method, Method::kSet);
  EXPECT_EQ(plain.answer.delay, 0ms);
  EXPECT_EQ(plain.answer.returnCode, 0);
  EXPECT_FALSE(plain.answer.never);

  // Every answer key is set here, so each default is replaced; 255 is the largest return code
  // taken, as the ReturnCodeTooLarge row below shows.
  const Command full = ParseCommand(json::parse(
      R"({"command": "answer", "field": "valueControls", "method": "Get", "delay_ms": 1500, "return_code": 255, "never": true})"));
  EXPECT_EQ(full.method, Method::kGet);
  EXPECT_EQ(full.answer.delay, 1500ms);
  EXPECT_EQ(full.answer.returnCode, 255);
  EXPECT_TRUE(full.answer.never);
}

// Without "notify" or "with", an answer to a Set notifies nothing extra and brings an empty array
// of further changes.
TEST(Commands, AnAnswerToASetMayNotifyAroundItAndChangeMore) {
  const Command plain =
      ParseCommand(json::parse(R"({"command": "answer", "field": "valueControls", "method": "Set"})"));
  EXPECT_EQ(plain.answer.notify, NotifyAround::kNone);
  EXPECT_EQ(plain.answer.with, json::array());

  const Command before = ParseCommand(json::parse(
      R"({"command": "answer", "field": "valueControls", "method": "Set", "notify": "before",
          "with": [{"type": 0, "maxValue": 95}], "delay_ms": 20, "return_code": 0})"));
  EXPECT_EQ(before.answer.notify, NotifyAround::kBefore);
  EXPECT_EQ(before.answer.with, json::parse(R"([{"type": "immediateChargingOptionsTargetSoc", "maxValue": 95}])"))
      << "converted to words as a notify's value is";
  EXPECT_EQ(before.answer.delay, 20ms);

  // A scenario's answers take the same keys.
  const Scenario scenario = ParseScenario(
      json::parse(R"({"answers": [{"field": "views", "method": "Set", "notify": "after", "never": true}]})"));
  // ParseScenario reads its "answers" entries with the same rules, so "notify" and "never" carry
  // over and a missing "with" still becomes an empty array.
  ASSERT_EQ(scenario.answers.size(), 1u);
  EXPECT_EQ(scenario.answers[0].answer.notify, NotifyAround::kAfter);
  EXPECT_EQ(scenario.answers[0].answer.with, json::array());
  EXPECT_TRUE(scenario.answers[0].answer.never);
}

// A missing "service" leaves the optional empty, which the test's name takes to mean both
// services; a named one is matched by its exact name.
TEST(Commands, OfferWithoutServiceMeansBoth) {
  EXPECT_FALSE(ParseCommand(json::parse(R"({"command": "offer"})")).service.has_value());
  const Command stop = ParseCommand(json::parse(R"({"command": "stop_offer", "service": "RouteBasedEnergyContents"})"));
  EXPECT_EQ(stop.kind, Command::Kind::kStopOffer);
  EXPECT_EQ(stop.service, Service::kRouteBasedEnergyContents);
}

// One row of the refusal table: the test's name, the command text, and a piece that the error
// message must contain.
struct BadCommand {
  const char* name;
  const char* text;
  const char* message;
  friend void PrintTo(const BadCommand& command, std::ostream* out) { *out << command.name; }
};

class BadCommands : public ::testing::TestWithParam<BadCommand> {};

// The text must throw a CommandError; if it is accepted, FAIL ends the test. Each text is valid
// JSON, so json::parse itself never throws here.
TEST_P(BadCommands, AreRefusedWithAReason) {
  try {
    ParseCommand(json::parse(GetParam().text));
    FAIL() << "accepted " << GetParam().text;
  } catch (const CommandError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().message));
  }
}

// Refusals are grouped by key: unknown command, key and field; a notify with no value or a badly
// typed value; an answer with no method, a Set on a read-only field, and delay, return code, never
// and notify out of range; notify or with given on a Get; bad "with" lists; and an unknown
// service. NotifyNotAWord shows that a value which is not a word appears in the message as JSON
// (got true).
INSTANTIATE_TEST_SUITE_P(
    Table, BadCommands,
    ::testing::Values(
        BadCommand{"NotAnObject", "[1]", "command: expected a JSON object"},
        BadCommand{"NoCommand", R"({"field": "views"})", "needs \"command\""},
        BadCommand{"UnknownCommand", R"({"command": "reboot"})", "unknown command \"reboot\""},
        BadCommand{"UnknownKey", R"({"command": "quit", "now": true})", "unknown key \"now\""},
        BadCommand{"UnknownField", R"({"command": "notify", "field": "doors", "value": []})",
                   "unknown field \"doors\""},
        BadCommand{"NotifyWithoutValue", R"({"command": "notify", "field": "views"})", "notify needs \"value\""},
        BadCommand{"NotifyBadMember", R"({"command": "notify", "field": "views", "value": [{"type": true}]})",
                   "command: views[0].type: expected"},
        BadCommand{"AnswerWithoutMethod", R"({"command": "answer", "field": "views"})",
                   "\"method\": \"Get\" or \"Set\""},
        BadCommand{"AnswerSetOfReadOnlyField", R"({"command": "answer", "field": "chargingPlugs", "method": "Set"})",
                   "field chargingPlugs has no Set"},
        BadCommand{"NegativeDelay", R"({"command": "answer", "field": "views", "method": "Set", "delay_ms": -1})",
                   "\"delay_ms\" must be an unsigned integer"},
        BadCommand{"ReturnCodeTooLarge",
                   R"({"command": "answer", "field": "views", "method": "Set", "return_code": 256})",
                   "\"return_code\" must be an unsigned integer up to 255"},
        BadCommand{"NeverNotBool", R"({"command": "answer", "field": "views", "method": "Set", "never": 1})",
                   "\"never\" must be true or false"},
        BadCommand{"NotifyAroundAGet", R"({"command": "answer", "field": "views", "method": "Get", "notify": "after"})",
                   "command: \"notify\" is only for a Set"},
        BadCommand{"NotifyUnknownWord",
                   R"({"command": "answer", "field": "views", "method": "Set", "notify": "during"})",
                   "\"notify\" must be \"before\" or \"after\", got \"during\""},
        BadCommand{"NotifyNotAWord", R"({"command": "answer", "field": "views", "method": "Set", "notify": true})",
                   "\"notify\" must be \"before\" or \"after\", got true"},
        BadCommand{"WithOfAGet",
                   R"({"command": "answer", "field": "views", "method": "Get", "with": [{"type": "popup"}]})",
                   "command: \"with\" is only for a Set"},
        BadCommand{"WithBadMember",
                   R"({"command": "answer", "field": "valueControls", "method": "Set", "with": [{"maxValue": -5}]})",
                   "command: \"with\": valueControls[0].maxValue: expected"},
        BadCommand{"WithUnknownMember",
                   R"({"command": "answer", "field": "views", "method": "Set", "with": [{"size": 1}]})",
                   "\"with\": views[0]: unknown member \"size\""},
        BadCommand{"WithNotAnArray",
                   R"({"command": "answer", "field": "views", "method": "Set", "with": {"type": "popup"}})",
                   "\"with\": views: expected an array of elements"},
        BadCommand{"UnknownService", R"({"command": "offer", "service": "Doors"})", "\"service\" must be"}),
    [](const ::testing::TestParamInfo<BadCommand>& info) { return std::string(info.param.name); });

// The timeline is given out of order, with 100 ahead of 50; timeline[0] still holds the 100 ms
// entry, so parsing keeps the order of the file and does not sort.
TEST(Scenario, ReadsEverySection) {
  const Scenario scenario = ParseScenario(json::parse(R"({
    "fields": {"views": [{"type": "popup"}], "targetSocChargings": [{"type": 0, "targetSoc": 70}]},
    "answers": [{"field": "valueControls", "method": "Set", "never": true}],
    "timeline": [{"at_ms": 100, "command": "stop_offer"}, {"at_ms": 50, "command": "offer"}],
    "loop_ms": 200,
    "offer_at_start": false})"));
  EXPECT_EQ(scenario.fields.at(FindField("targetSocChargings")),
            json::parse(R"([{"type": "targetSocCharging", "targetSoc": 70}])"));
  ASSERT_EQ(scenario.answers.size(), 1u);
  EXPECT_TRUE(scenario.answers[0].answer.never);
  ASSERT_EQ(scenario.timeline.size(), 2u);
  EXPECT_EQ(scenario.timeline[0].at, 100ms);
  EXPECT_EQ(scenario.timeline[0].command.kind, Command::Kind::kStopOffer);
  EXPECT_EQ(scenario.loop, 200ms);
  EXPECT_FALSE(scenario.offerAtStart);
}

// The lambda returns the refusal's message, or "accepted" when ParseScenario throws nothing, so
// every check can be a plain substring match.
TEST(Scenario, RefusalsNameTheirPlace) {
  const auto refusal = [](const char* text) {
    try {
      ParseScenario(json::parse(text));
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_THAT(refusal(R"({"field": {}})"), ::testing::HasSubstr("scenario: unknown key \"field\""));
  EXPECT_THAT(refusal(R"({"fields": {"views": [{"type": "popup", "size": 1}]}})"),
              ::testing::HasSubstr("scenario.fields: views[0]: unknown member \"size\""));
  EXPECT_THAT(refusal(R"({"timeline": [{"command": "quit"}]})"),
              ::testing::HasSubstr("scenario.timeline[0]: needs \"at_ms\""));
  // A method other than Get or Set counts as a missing method.
  EXPECT_THAT(refusal(R"({"answers": [{"field": "views", "method": "Put"}]})"),
              ::testing::HasSubstr("scenario.answers[0]: answer needs \"method\""));
  EXPECT_THAT(refusal(R"({"answers": [{"field": "views", "method": "Set", "notify": "later"}]})"),
              ::testing::HasSubstr("scenario.answers[0]: \"notify\" must be \"before\" or \"after\""));
  // An at_ms equal to loop_ms (300 and 300) is refused as well, so every timeline time must be
  // strictly below the loop length.
  EXPECT_THAT(refusal(R"({"timeline": [{"at_ms": 300, "command": "quit"}], "loop_ms": 300})"),
              ::testing::HasSubstr("must come before loop_ms"));
}

// Loads default.json from the directory ORIK_SIM_SCENARIO_DIR names and checks a few members of
// its fields, a loop length above zero and a timeline that is not empty.
TEST(Scenario, TheDefaultScenarioLoadsAndGivesTheDemoItsValues) {
  const Scenario scenario = LoadScenario(std::string(ORIK_SIM_SCENARIO_DIR) + "/default.json");
  EXPECT_EQ(scenario.fields.at(FindField("chargingPlugs"))[0]["plugConnectionState"], "connected");
  EXPECT_EQ(scenario.fields.at(FindField("chargingProcessInformation"))[0]["currentChargeState"], "chargingHvBattery");
  EXPECT_EQ(scenario.fields.at(FindField("targetSocChargings"))[0]["type"], "targetSocCharging");
  EXPECT_GT(scenario.loop, 0ms);
  EXPECT_FALSE(scenario.timeline.empty());
}

// The message must start its text with the path that could not be read.
TEST(Scenario, AMissingFileIsNamed) {
  EXPECT_THAT(
      [] { LoadScenario("/nonexistent/scenario.json"); },
      ::testing::ThrowsMessage<CommandError>(::testing::HasSubstr("/nonexistent/scenario.json: cannot be read")));
}

// ---- lists longer than the services' coding reads back

// `text` with "LIST" replaced by an array of `count` copies of `item`.
std::string WithList(const std::string& text, const json& item, std::size_t count) {
  // Only the first "LIST" in the text is replaced; json(count, item) is an array of count copies
  // of item. For example, count 2 and item "off" turn LIST into ["off","off"].
  const std::string marker = "LIST";
  return text.substr(0, text.find(marker)) + json(count, item).dump() + text.substr(text.find(marker) + marker.size());
}

// One row of the long-list table: the message must equal the whole refusal, not just contain part
// of it.
struct LongList {
  const char* name;
  const char* text;  // "LIST" stands for the list
  const char* item;
  const char* message;  // of the refusal of 1025 items
  friend void PrintTo(const LongList& c, std::ostream* out) { *out << c.name; }
};

class LongLists : public ::testing::TestWithParam<LongList> {};

// Each case must take exactly 1024 entries and refuse 1025, which fixes the bound from both sides.
TEST_P(LongLists, AreTakenUpTo1024AndRefusedBeyondAsABadValue) {
  const LongList& c = GetParam();
  const json item = json::parse(c.item);
  EXPECT_NO_THROW(ParseCommand(json::parse(WithList(c.text, item, 1024))));
  try {
    ParseCommand(json::parse(WithList(c.text, item, 1025)));
    FAIL() << "accepted 1025";
  } catch (const CommandError& e) {
    // This is exact equality, so the prefix, the field path and the words elements or items must
    // all match.
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// Three places where lists appear: a notify's elements, the items of a list member inside one
// element, and the elements of an answer's "with". A list member's message counts items, while
// element lists count elements.
INSTANTIATE_TEST_SUITE_P(
    Table, LongLists,
    ::testing::Values(LongList{"NotifiedElements", R"({"command": "notify", "field": "views", "value": LIST})",
                               R"({"type": "popup"})", "command: views: expected at most 1024 elements, got 1025"},
                      LongList{
                          "ItemsOfAListMember",
                          R"({"command": "notify", "field": "switchControls",
                     "value": [{"type": "immediateChargingOptionsAutounlockAc", "switchValueConfiguration": LIST}]})",
                          R"("off")",
                          "command: switchControls[0].switchValueConfiguration: expected at most 1024 items, got 1025"},
                      LongList{"ElementsAWriteBrings",
                               R"({"command": "answer", "field": "valueControls", "method": "Set", "with": LIST})",
                               R"({"type": "immediateChargingOptionsTargetSoc", "maxValue": 95})",
                               "command: \"with\": valueControls: expected at most 1024 elements, got 1025"}),
    [](const ::testing::TestParamInfo<LongList>& info) { return std::string(info.param.name); });

TEST(Scenario, AFileWithATooLongListIsRefusedByName) {
  // The process id in the name keeps runs of this test from writing the same temporary file at the
  // same time.
  const std::string path = ::testing::TempDir() + "/long_list_scenario_" + std::to_string(::getpid()) + ".json";
  const json views = json(1025, json{{"type", "popup"}});
  for (const auto& [scenario, place] : std::vector<std::pair<json, std::string>>{
           {{{"fields", {{"views", views}}}}, "scenario.fields: views"},
           {{{"answers", {{{"field", "views"}, {"method", "Set"}, {"with", views}}}}},
            "scenario.answers[0]: \"with\": views"},
           {{{"timeline", {{{"at_ms", 0}, {"command", "notify"}, {"field", "views"}, {"value", views}}}}},
            "scenario.timeline[0]: views"}}) {
    // The unnamed ofstream is destroyed at the end of this statement, so the file is closed and
    // flushed before LoadScenario reads it. The same path is overwritten on each pass.
    std::ofstream(path) << scenario.dump();
    // For a file, the message is the path, then the place inside the scenario (fields, answers[0]
    // with "with", or timeline[0]), then the bound.
    EXPECT_THAT([&] { LoadScenario(path); }, ::testing::ThrowsMessage<CommandError>(::testing::StrEq(
                                                 path + ": " + place + ": expected at most 1024 elements, got 1025")));
  }
  // The file is removed once the loop ends; failed EXPECT checks do not stop the loop, so removal
  // still runs.
  std::remove(path.c_str());
}

}  // namespace
