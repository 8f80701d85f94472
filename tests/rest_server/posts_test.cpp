/*
 * Parameterised tests that POST bodies to elements of a running REST server and check four things:
 * the reply, the element afterwards, the calls recorded by the fake vehicle client, and the
 * server's log lines. Each suite pairs a table of cases with one TEST_P body. PostTestBase turns a
 * case's collection and type into an element path, showing the popup view or looking up the reset
 * element where the case needs it. Every test calls Start() before using app_, root_, fake_ or
 * log_. It then clears the fake's calls or the log, so only what the POST itself caused is
 * compared.
 */
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ara/rest/serialize/json_serializer.h"
#include "interfaces/vehicle_values/vehicle_values.h"
#include "tests/rest_server/rest_server_fixture.h"

namespace orik::ruboServer::test {
namespace {

namespace ogm = ara::rest::ogm;
using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

// Reply text for a body whose value lies outside what the element allows; the rule and lock-state
// tables share it.
constexpr const char* kOutOfRange = "Bad Request: value not in allowed range";
// Reply text for a write that failed or reported an unusable outcome; every 500 case compares
// against it.
constexpr const char* kInternal = "Internal Server Error";

// Adds the integer field first when the element lacks it, so an arrange step can set minValue,
// maxValue or resolution on an element that starts without them; the value is set in either case.
void SetInt(rubo::BaseXObject& element, const std::string& name, std::int64_t value) {
  if (!element.HasField(name)) {
    element.AddField<ogm::Int>(name);
  }
  element.SetFieldValue<ogm::Int>(name, value, true);
}

// Builds a new string array from the values before touching the element. An empty list gives an
// empty array, which ScEmptyConfiguration and SwitchControlRefused expect to refuse every value.
void SetTexts(rubo::BaseXObject& element, const std::string& name, const Strings& values) {
  auto array = ogm::Array::Make();
  for (const auto& value : values) {
    array->Append(ogm::String::Make(value));
  }
  if (!element.HasField(name)) {
    element.AddField<ogm::Array>(name);
  }
  // The array is moved into the field, so the local must not be used after this line.
  element.SetFieldValue<ogm::Field, ogm::Array>(name, std::move(array));
}

// Adds path lookups on top of the server fixture; each helper needs Start() to have run, since it
// reads app_ or root_.
class PostTestBase : public RestServerTest {
 protected:
  // Serves the "popup" view, which start-up holds back.
  std::string ShowPopup() {
    // The peer creates the view, and adding it under root_ makes it reachable over HTTP before its
    // URI is taken.
    const auto view = ORIKRuboServerTestPeer::View(*app_, "popup");
    root_->Add(view);
    return view->GetUri().ToString(false);
  }
  // URI of the first element listed under /FactoryReset/resets, or an empty string when that
  // element has no "uri", which the tests' ASSERT_FALSE(path.empty()) then catches.
  std::string ResetPath() { return Elements("/FactoryReset/resets")[0].value("uri", std::string{}); }
  // Live element behind a path, so arrange steps can change its fields directly rather than over
  // HTTP.
  std::shared_ptr<rubo::BaseXObject> Object(const std::string& path) { return root_->FindByUriRecursive(path); }

  // Path of the element a case names: a collection and a type, or one of the special ones.
  std::string PathFor(const std::string& collection, const std::string& type) {
    if (collection == "views") {
      return ShowPopup();
    }
    if (collection == "resets") {
      return ResetPath();
    }
    // Any other collection is looked up under /ChargingManagementCore by the element's type.
    return PathOf("/ChargingManagementCore/" + collection, type);
  }
};

// ---- One accepted body per element kind, against every vehicle outcome ----

struct Kind {
  // Suffix of the generated test name, such as "View" in View_Timeout.
  const char* name;
  const char* collection;
  const char* type;
  // JSON sent as the POST body; its keys are the ones checked on the element afterwards.
  const char* body;
  // Text of the single call the fake must record for this body.
  const char* call;
  const char* property;  // what the framework applies on success; nullptr: never applied
  const char* topic;     // the name Evaluate_SetStatus logs
  // Log line expected only when the outcome is kReceived.
  const char* successLine;
  // Log line expected on a failed outcome and required to be absent when the write is refused at
  // stop.
  const char* failureLine;
};

// Seven kinds, one accepted body each. ValueControl and SpecialState hit the same element: a body
// with only specialState "off" writes "-" in the value slot, giving
// ValueControls(immediateChargingOptionsTargetSoc,-,off). Reset has no property, so even a
// received write answers 202 rather than the element.
const Kind kKinds[] = {
    {"ValueControl", "valueControls", "immediateChargingOptionsTargetSoc", R"({"currentValue": 50})",
     "ValueControls(immediateChargingOptionsTargetSoc,50,-)", "currentValue", "ValueControl",
     "[Rubo][Rubo -> SomeIp] ValueControl Success", "[Rubo][Rubo -> SomeIp] ValueControl Internal error"},
    {"SpecialState", "valueControls", "immediateChargingOptionsTargetSoc", R"({"specialState": "off"})",
     "ValueControls(immediateChargingOptionsTargetSoc,-,off)", "specialState", "ValueControl",
     "[Rubo][Rubo -> SomeIp] ValueControl Success", "[Rubo][Rubo -> SomeIp] ValueControl Internal error"},
    {"SwitchControl", "switchControls", "immediateChargingOptionsAutounlockAc", R"({"switchValue": "activated"})",
     "SwitchControls(immediateChargingOptionsAutounlockAc,activated)", "switchValue", "SwitchValue",
     "[Rubo][Rubo -> SomeIp] SwitchControl POST successful",
     "[Rubo][Rubo -> SomeIp] SwitchControl POST failed due to someip update failure"},
    {"StartStop", "switchControls", "immediateActionStartStopCharging", R"({"switchValue": "stopCharging"})",
     "SwitchControls(immediateActionStartStopCharging,stopCharging)", "switchValue", "SwitchValue",
     "[Rubo][Rubo -> SomeIp] SwitchControl POST successful",
     "[Rubo][Rubo -> SomeIp] SwitchControl POST failed due to someip update failure"},
    {"View", "views", "popup", R"({"visibility": "newRequest"})", "Views(popup,-,newRequest)", "visibility", "View",
     "[Rubo][Rubo -> SomeIp] View Success", "[Rubo][Rubo -> SomeIp] View Internal error"},
    {"PastError", "pastErrorInformation", "pastErrorInformation2", R"({"confirmedByUser": true})",
     "pastErrorInformation(pastErrorInformation2,true)", "confirmedByUser", "PastErrorInformation",
     "[Rubo][Rubo -> SomeIp] PastErrInfo Success", "[Rubo][Rubo -> SomeIp] PastErrInfo Internal error"},
    {"Reset", "resets", "", R"({"isFactoryDefault": true})", "ResetStatus(origin)", nullptr, "ResetToFactoryData",
     "[Rubo][Rubo -> SomeIp] ResetToFactory Accepted", "[Rubo][Rubo -> SomeIp] ResetToFactory Internal error"},
};

// A vehicle outcome: the result the fake reports, plus the text appended after the kind's topic in
// the status log line.
struct Outcome {
  const char* name;
  SOMEIP_RESPONSE_TYPE result;
  const char* statusText;
};

// Only kReceived counts as written; kTimeout and kError both leave the element untouched and
// answer 500.
const Outcome kOutcomes[] = {
    {"Received", kReceived, " - Set response received."},
    {"Timeout", kTimeout, " - Response not received from the setter in due time."},
    {"Error", kError, " - Error while setting values on the someip."},
};

// Combine pairs every kind with every outcome, giving 7 × 3 = 21 cases.
class PostOutcomeTest : public PostTestBase, public ::testing::WithParamInterface<std::tuple<Kind, Outcome>> {};

TEST_P(PostOutcomeTest, ReplyAndElementFollowTheVehicle) {
  const auto& [kind, outcome] = GetParam();
  Start();
  const std::string path = PathFor(kind.collection, kind.type);
  ASSERT_FALSE(path.empty());
  // Drops calls made during start-up, such as the listener start, so the expected list holds only
  // this POST's write.
  fake_->ClearCalls();
  // One scripted result, for the one write this POST makes.
  fake_->Script({outcome.result});
  log_->Clear();

  const auto reply = Post(path, kind.body);

  // Exactly one write whatever the outcome: a timeout or error still means the request reached the
  // fake.
  EXPECT_THAT(fake_->Calls(), ElementsAre(kind.call));
  const bool written = outcome.result == kReceived;
  // Read after the POST, so it shows what the server kept, not what was sent.
  const auto element = GetJson(path);
  if (!written) {
    EXPECT_EQ(reply.status, 500u);
    EXPECT_EQ(reply.body, kInternal);
  } else if (kind.property == nullptr) {
    EXPECT_EQ(reply.status, 202u);
    EXPECT_EQ(reply.body, "Accepted");
  } else {
    EXPECT_EQ(reply.status, 200u);
    // Parsed without exceptions, so a reply that is not JSON fails the comparison instead of
    // aborting the test.
    const auto answered = Json::parse(reply.body, nullptr, false);
    EXPECT_EQ(answered, element) << "the reply shows the element as applied";
  }
  const auto body = Json::parse(kind.body);
  // Each body key must match on the element only when written and a property applies; otherwise it
  // must be absent. Example: Reset_Received still must not show isFactoryDefault, and View_Timeout
  // must not show visibility.
  for (const auto& item : body.items()) {
    if (written && kind.property != nullptr) {
      EXPECT_EQ(element[item.key()], item.value());
    } else {
      EXPECT_FALSE(element.contains(item.key())) << item.key() << " applied although not written";
    }
  }
  const auto lines = ServerLines(*log_);
  // Status line built from prefix, topic and outcome text, for example "[Rubo][Rubo -> Someip]
  // SwitchValue - Set response received." for SwitchControl_Received.
  EXPECT_THAT(lines, ::testing::Contains(std::string("[Rubo][Rubo -> Someip] ") + kind.topic + outcome.statusText));
  // Chooses the success or failure line from the same written flag used for the reply checks.
  EXPECT_THAT(lines, ::testing::Contains(written ? kind.successLine : kind.failureLine));
}

INSTANTIATE_TEST_SUITE_P(Post, PostOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kOutcomes)),
                         [](const auto& info) {
                           // Test names join kind and outcome, such as "Reset_Error".
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- A write the vehicle client did not send because the gateway is stopping ----

class PostAtStopTest : public PostTestBase, public ::testing::WithParamInterface<Kind> {};

// Answered as the framework answers a write that never started, whatever the element kind: the
// client may send it again, to the gateway that comes next.
TEST_P(PostAtStopTest, IsAnswered503WithRetryAfterAndLeavesTheElement) {
  // Runs once per kind, reusing kKinds.
  const Kind& kind = GetParam();
  Start();
  const std::string path = PathFor(kind.collection, kind.type);
  ASSERT_FALSE(path.empty());
  // Snapshot taken before the hook is installed, to prove the refused write changes nothing.
  const auto before = GetJson(path);
  // kError is scripted, but the expected answer is 503, so the stop note set by the hook decides
  // the reply rather than the scripted result.
  fake_->Script({kError});
  // The hook runs before the fake handles the write and marks it refused because the gateway is
  // stopping.
  fake_->SetBeforeWrite([](const std::string&) { orik::vehicleValues::WriteReceipt::NoteRefusedForStop(); });
  log_->Clear();

  const auto reply = Post(path, kind.body);

  EXPECT_EQ(reply.status, 503u);
  EXPECT_EQ(reply.body, "Service Unavailable");
  // Retry-After of one second tells the client it may resend.
  EXPECT_EQ(reply.retryAfter, "1");
  // The server closes this connection after the 503.
  EXPECT_FALSE(reply.keepAlive);
  // A new client is needed because the old connection was closed; without it the next GetJson
  // would use a dead connection.
  client_ = std::make_unique<rubo::testing::HttpTestClient>(root_->GetPort(), "127.0.0.1");  // that one closed
  EXPECT_EQ(GetJson(path), before);
  // A stop refusal is not reported as a failed write, so the kind's failure line must not appear.
  EXPECT_THAT(ServerLines(*log_), ::testing::Not(::testing::Contains(kind.failureLine)));
}

INSTANTIATE_TEST_SUITE_P(Post, PostAtStopTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The application's rules and the order of the checks ----

struct Rule {
  const char* name;
  const char* collection;
  const char* type;
  // Changes the element through Object(path) before the POST; kNone leaves it as start-up made it.
  std::function<void(rubo::BaseXObject&)> arrange;
  const char* body;
  // Expected HTTP status, for refused and accepted cases alike.
  unsigned status;
  // Compared only when call is nullptr.
  const char* text;  // the reply's text when refused
  // nullptr marks a refused case: no write and an unchanged element.
  const char* call;  // the write when accepted
};

// Arrange step for cases that need the element as start-up made it.
const auto kNone = [](rubo::BaseXObject&) {};
constexpr const char* kTarget = "immediateChargingOptionsTargetSoc";
constexpr const char* kAutounlock = "immediateChargingOptionsAutounlockAc";
constexpr const char* kStartStop = "immediateActionStartStopCharging";

// Worked limits: with no bounds set, 3000 and 0 are accepted and 3001 or -1 refused. With minValue
// 10, 9 is refused and 10 written. With maxValue 80, 81 is refused and 80 written. With resolution
// 5, 7 is refused and 10 written, yet resolution 0 refuses 10. A "5" string is "Bad Message", not
// a range error.
const Rule kRules[] = {
    // Value controls: model validator first, then range, resolution and special-state rules.
    {"VcModelAbove", "valueControls", kTarget, kNone, R"({"currentValue": 3001})", 400, kOutOfRange, nullptr},
    {"VcModelNegative", "valueControls", kTarget, kNone, R"({"currentValue": -1})", 400, kOutOfRange, nullptr},
    {"VcModelNotInteger", "valueControls", kTarget, kNone, R"({"currentValue": "5"})", 400, "Bad Message", nullptr},
    {"VcModelNotWritable", "valueControls", kTarget, kNone, R"({"minValue": 1})", 409,
     "Conflict: not allowed parameter(s) included", nullptr},
    {"VcModelSpecialState", "valueControls", kTarget, kNone, R"({"specialState": "Off"})", 400, kOutOfRange, nullptr},
    {"VcNothingToWrite", "valueControls", kTarget, kNone, R"({})", 400, kOutOfRange, nullptr},
    {"VcDefaultMaximum", "valueControls", kTarget, kNone, R"({"currentValue": 3000})", 200, nullptr,
     "ValueControls(immediateChargingOptionsTargetSoc,3000,-)"},
    {"VcDefaultMinimum", "valueControls", kTarget, kNone, R"({"currentValue": 0})", 200, nullptr,
     "ValueControls(immediateChargingOptionsTargetSoc,0,-)"},
    {"VcBelowMinimum", "valueControls", kTarget, [](auto& e) { SetInt(e, "minValue", 10); }, R"({"currentValue": 9})",
     400, kOutOfRange, nullptr},
    {"VcAtMinimum", "valueControls", kTarget, [](auto& e) { SetInt(e, "minValue", 10); }, R"({"currentValue": 10})",
     200, nullptr, "ValueControls(immediateChargingOptionsTargetSoc,10,-)"},
    {"VcAboveMaximum", "valueControls", kTarget, [](auto& e) { SetInt(e, "maxValue", 80); }, R"({"currentValue": 81})",
     400, kOutOfRange, nullptr},
    {"VcAtMaximum", "valueControls", kTarget, [](auto& e) { SetInt(e, "maxValue", 80); }, R"({"currentValue": 80})",
     200, nullptr, "ValueControls(immediateChargingOptionsTargetSoc,80,-)"},
    {"VcOffResolution", "valueControls", kTarget, [](auto& e) { SetInt(e, "resolution", 5); }, R"({"currentValue": 7})",
     400, kOutOfRange, nullptr},
    {"VcOnResolution", "valueControls", kTarget, [](auto& e) { SetInt(e, "resolution", 5); }, R"({"currentValue": 10})",
     200, nullptr, "ValueControls(immediateChargingOptionsTargetSoc,10,-)"},
    {"VcResolutionZero", "valueControls", kTarget, [](auto& e) { SetInt(e, "resolution", 0); },
     R"({"currentValue": 10})", 400, kOutOfRange, nullptr},
    {"VcSpecialStateNotConfigured", "valueControls", kTarget,
     [](auto& e) { SetTexts(e, "specialStateConfiguration", {}); }, R"({"specialState": "off"})", 400, kOutOfRange,
     nullptr},
    {"VcConfiguredSpecialStateBeatsRange", "valueControls", kTarget,
     [](auto& e) {
       // With "off" configured, currentValue 90 is accepted although maxValue is 80, and both
       // values reach the write as ValueControls(...,90,off); VcAboveMaximum shows 81 refused once
       // no special state is sent.
       SetTexts(e, "specialStateConfiguration", {"off"});
       SetInt(e, "maxValue", 80);
     },
     R"({"currentValue": 90, "specialState": "off"})", 200, nullptr,
     "ValueControls(immediateChargingOptionsTargetSoc,90,off)"},
    // Switch controls: the configuration, when there is one, lists what may be written.
    {"ScUnlisted", "switchControls", kAutounlock, kNone, R"({"switchValue": "Activated"})", 400, kOutOfRange, nullptr},
    {"ScMissing", "switchControls", kAutounlock, kNone, R"({})", 400, kOutOfRange, nullptr},
    {"ScNotConfigured", "switchControls", kAutounlock,
     [](auto& e) { SetTexts(e, "switchValueConfiguration", {"activated"}); }, R"({"switchValue": "deactivated"})", 400,
     kOutOfRange, nullptr},
    {"ScConfigured", "switchControls", kAutounlock,
     [](auto& e) { SetTexts(e, "switchValueConfiguration", {"activated"}); }, R"({"switchValue": "activated"})", 200,
     nullptr, "SwitchControls(immediateChargingOptionsAutounlockAc,activated)"},
    {"ScEmptyConfiguration", "switchControls", kAutounlock,
     [](auto& e) { SetTexts(e, "switchValueConfiguration", {}); }, R"({"switchValue": "activated"})", 400, kOutOfRange,
     nullptr},
    // The start/stop switch checks its four values before the model validator.
    {"StartStopMissing", "switchControls", kStartStop, kNone, R"({})", 400, kOutOfRange, nullptr},
    {"StartStopOtherValue", "switchControls", kStartStop, kNone, R"({"switchValue": "activated"})", 400, kOutOfRange,
     nullptr},
    {"StartStopNotText", "switchControls", kStartStop, kNone, R"({"switchValue": 5})", 400, kOutOfRange, nullptr},
    {"StartStopThenModel", "switchControls", kStartStop, kNone, R"({"switchValue": "stopCharging", "extra": 1})", 409,
     "Conflict: not allowed parameter(s) included", nullptr},
    {"PastErrorMissing", "pastErrorInformation", "pastErrorInformation1", kNone, R"({})", 400,
     "Bad Request: *confirmedByUser* field is missing", nullptr},
    {"PastErrorNotBool", "pastErrorInformation", "pastErrorInformation1", kNone, R"({"confirmedByUser": "true"})", 400,
     "Bad Message", nullptr},
    {"ResetMissing", "resets", "", kNone, R"({})", 409, "Conflict: required parameter(s) missing", nullptr},
    {"ResetFalse", "resets", "", kNone, R"({"isFactoryDefault": false})", 400, kOutOfRange, nullptr},
    {"ViewEmpty", "views", "popup", kNone, R"({})", 400, kOutOfRange, nullptr},
    {"ViewContent", "views", "popup", kNone, R"({"content": "x"})", 409, "Conflict: not allowed parameter(s) included",
     nullptr},
    {"ViewUnlisted", "views", "popup", kNone, R"({"visibility": "shown"})", 400, kOutOfRange, nullptr},
};

// Each Rule is one case; the test name is the rule's name.
class PostRuleTest : public PostTestBase, public ::testing::WithParamInterface<Rule> {};

TEST_P(PostRuleTest, RefusesOrWritesAsTheRulesSay) {
  const auto& rule = GetParam();
  Start();
  const std::string path = PathFor(rule.collection, rule.type);
  ASSERT_FALSE(path.empty());
  // Arranged before the snapshot and the clearing of calls, so arranged fields count as the
  // element's starting state.
  rule.arrange(*Object(path));
  fake_->ClearCalls();
  const auto before = GetJson(path);

  const auto reply = Post(path, rule.body);

  EXPECT_EQ(reply.status, rule.status) << reply.body;
  // A refused body must produce no write and leave the element as it was.
  if (rule.call == nullptr) {
    EXPECT_EQ(reply.body, rule.text);
    EXPECT_TRUE(fake_->Calls().empty()) << ::testing::PrintToString(fake_->Calls());
    EXPECT_EQ(GetJson(path), before) << "a refused body is not applied";
  } else {
    // Accepted cases check only the write; the reply body and element are not compared here.
    EXPECT_THAT(fake_->Calls(), ElementsAre(rule.call));
  }
}

INSTANTIATE_TEST_SUITE_P(Post, PostRuleTest, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What a POST logs ----

struct Lines {
  // Names the case in the generated test name.
  const char* name;
  const char* collection;
  const char* type;
  std::function<void(rubo::BaseXObject&)> arrange;
  const char* body;
  // Every server line the POST logs, in order; EXPECT_EQ means a missing, extra or reordered line
  // fails.
  Strings lines;
};

// Refused cases log only their validation result and the reason line, with no "Set response
// received" line, since no write happens. The switch-control case logs its type line before the
// result line, and that order is what is checked.
const Lines kLines[] = {
    {"ValueControl",
     "valueControls",
     kTarget,
     kNone,
     R"({"currentValue": 50})",
     {"[Rubo][Rubo -> SomeIp] ValueControl Result for the validation checks: true!",
      "[Rubo][Rubo -> SomeIp] {Type - Value - SpecialState} : {immediateChargingOptionsTargetSoc - 50 - no_value}",
      "[Rubo][Rubo -> Someip] ValueControl - Set response received.", "[Rubo][Rubo -> SomeIp] ValueControl Success"}},
    {"SpecialState",
     "valueControls",
     kTarget,
     kNone,
     R"({"specialState": "off"})",
     {"[Rubo][Rubo -> SomeIp] ValueControl Result for the validation checks: true!",
      "[Rubo][Rubo -> SomeIp] {Type - Value - SpecialState} : {immediateChargingOptionsTargetSoc - 100000 - off}",
      "[Rubo][Rubo -> Someip] ValueControl - Set response received.", "[Rubo][Rubo -> SomeIp] ValueControl Success"}},
    {"ValueControlRefused",
     "valueControls",
     kTarget,
     [](auto& e) { SetInt(e, "resolution", 5); },
     R"({"currentValue": 7})",
     {"[Rubo][Rubo -> SomeIp] ValueControl Result for the validation checks: false!",
      "[Rubo][Rubo -> SomeIp] ValueControl Invalid range"}},
    {"SwitchControl",
     "switchControls",
     kAutounlock,
     kNone,
     R"({"switchValue": "activated"})",
     {"[Rubo] Type - SwitchValue: immediateChargingOptionsAutounlockAc - activated",
      "[Rubo][Rubo -> Someip] SwitchValue - Set response received.",
      "[Rubo] Result for the switchcontrol validation checks: true!",
      "[Rubo][Rubo -> SomeIp] SwitchControl POST successful"}},
    {"SwitchControlRefused",
     "switchControls",
     kAutounlock,
     [](auto& e) { SetTexts(e, "switchValueConfiguration", {}); },
     R"({"switchValue": "activated"})",
     {"[Rubo] Result for the switchcontrol validation checks: false!",
      "[Rubo][Rubo -> SomeIp] SwitchControl POST failed due to validation"}},
    {"View",
     "views",
     "popup",
     kNone,
     R"({"visibility": "newRequest"})",
     {"[Rubo][Rubo -> SomeIp] View - Result for the payload validation checks: true!",
      "[Rubo][Rubo -> SomeIp] View - {Type - Content - Visibility} : {popup - no_value - newRequest}",
      "[Rubo][Rubo -> Someip] View - Set response received.", "[Rubo][Rubo -> SomeIp] View Success"}},
    {"ViewRefused",
     "views",
     "popup",
     kNone,
     R"({})",
     {"[Rubo][Rubo -> SomeIp] View - Result for the payload validation checks: false!",
      "[Rubo][Rubo -> SomeIp] View Invalid params"}},
    {"PastError",
     "pastErrorInformation",
     "pastErrorInformation2",
     kNone,
     R"({"confirmedByUser": false})",
     {"[Rubo][Rubo -> SomeIp] PastErrorInformation - Result for the payload_exists_check checks: true!",
      "[Rubo][Rubo -> SomeIp] PastErrorInformation - {Type - ConfirmedByUser} : {pastErrorInformation2 - false}",
      "[Rubo][Rubo -> Someip] PastErrorInformation - Set response received.",
      "[Rubo][Rubo -> SomeIp] PastErrInfo Success"}},
    {"PastErrorRefused",
     "pastErrorInformation",
     "pastErrorInformation2",
     kNone,
     R"({})",
     {"[Rubo][Rubo -> SomeIp] PastErrorInformation - Result for the payload_exists_check checks: false!",
      "[Rubo][Rubo -> SomeIp] PastErrInfo confirmedByUser field is missing from the payload."}},
    {"Reset",
     "resets",
     "",
     kNone,
     R"({"isFactoryDefault": true})",
     {"[Rubo] Type - resetDataValue:  - 1", "[Rubo][Rubo -> Someip] ResetToFactoryData - Set response received.",
      "[Rubo][Rubo -> SomeIp] ResetToFactory Accepted"}},
    {"ResetRefused",
     "resets",
     "",
     kNone,
     R"({"isFactoryDefault": false})",
     {"[Rubo] Type - resetDataValue:  - 0", "[Rubo][Rubo -> SomeIp] ResetToFactory wrong value in the payload."}},
};

class PostLinesTest : public PostTestBase, public ::testing::WithParamInterface<Lines> {};

TEST_P(PostLinesTest, LogsItsLinesInOrder) {
  const auto& param = GetParam();
  Start();
  const std::string path = PathFor(param.collection, param.type);
  // No empty-path check here; Object(path) must find the element for arrange to run.
  param.arrange(*Object(path));
  // Clears start-up and arrange output, so only this POST's lines remain.
  log_->Clear();
  // The reply is ignored; this suite checks logging only.
  Post(path, param.body);
  EXPECT_EQ(ServerLines(*log_), param.lines);
}

INSTANTIATE_TEST_SUITE_P(Post, PostLinesTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Outcomes the listener never produces are failures too.
TEST_F(PostTestBase, UnexpectedOutcomesAreInternalErrors) {
  Start();
  const std::string path = PathOf("/ChargingManagementCore/valueControls", kTarget);
  // Two outcomes outside the three handled ones: a data mismatch, and an enumerator value the
  // server logs as an unknown case. Each must answer 500 and log its own line.
  for (const auto& [result, line] : std::vector<std::pair<SOMEIP_RESPONSE_TYPE, std::string>>{
           {SOMEIP_RESPONSE_TYPE::RESPONSE_DATA_MISMATCH,
            "[Rubo][Rubo -> Someip] ValueControl - Response data does not match. Not implemented."},
           {static_cast<SOMEIP_RESPONSE_TYPE>(3),
            "[Rubo][Rubo -> Someip] Set Status Case unknown. Returning false."}}) {
    // Scripted anew on each pass, as each POST makes one write.
    fake_->Script({result});
    log_->Clear();
    const auto reply = Post(path, R"({"currentValue": 5})");
    EXPECT_EQ(reply.status, 500u);
    EXPECT_THAT(ServerLines(*log_), ::testing::Contains(line));
  }
  // Checked after both passes: neither unhandled outcome applied currentValue.
  EXPECT_FALSE(GetJson(path).contains("currentValue"));
}

// ---- Lock-state switch controls made by updates ----

struct LockState {
  const char* name;
  bool forPlug;  // made for a charging plug: an unlisted value is an internal error
  const char* body;
  unsigned status;
  const char* text;
};

// The same unlisted value "opening" answers 400 on an update-made control but 500 on a plug-made
// one; a non-text value on a plug-made control is also 500.
const LockState kLockStates[] = {
    {"UpdateLocking", false, R"({"switchValue": "locking"})", 200, nullptr},
    {"UpdateUnlisted", false, R"({"switchValue": "opening"})", 400, kOutOfRange},
    {"UpdateMissing", false, R"({})", 400, kOutOfRange},
    {"PlugUnlocking", true, R"({"switchValue": "unlocking"})", 200, nullptr},
    {"PlugUnlisted", true, R"({"switchValue": "opening"})", 500, kInternal},
    {"PlugNotText", true, R"({"switchValue": true})", 500, kInternal},
};

class LockStateTest : public PostTestBase, public ::testing::WithParamInterface<LockState> {};

// Each case builds its own control, so the layering applied decides which rules it gets.
TEST_P(LockStateTest, LockValueIsCheckedFirst) {
  const auto& param = GetParam();
  Start();
  using SwitchControlObject = rubo::server::charging_management_core::SwitchControlObject;
  // A new control with a random UUID and an empty URI builder; it becomes reachable only once
  // added to root_.
  auto control =
      SwitchControlObject::Make("SwitchControlObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri::Builder().ToUri());
  control->SetType("frontLeft1FlapLockState");
  // Base setup before the layering; the layering call then adds the lock-state rules.
  ORIKRuboServerTestPeer::InitSetup(*app_, control);
  if (param.forPlug) {
    ORIKRuboServerTestPeer::LayerChargingPlugLockState(*app_, control);
  } else {
    ORIKRuboServerTestPeer::LayerPlugflaplockstate(*app_, control);
  }
  // Added only after setup, so the POST meets the fully layered control.
  root_->Add(control);
  // Clears start-up calls so an accepted case sees exactly its one write.
  fake_->ClearCalls();

  const auto reply = Post(control->GetUri().ToString(false), param.body);

  EXPECT_EQ(reply.status, param.status) << reply.body;
  if (param.text == nullptr) {
    // Builds the expected call from the body: "locking" gives
    // SwitchControls(frontLeft1FlapLockState,locking).
    const auto value = Json::parse(param.body)["switchValue"].get<std::string>();
    EXPECT_THAT(fake_->Calls(), ElementsAre("SwitchControls(frontLeft1FlapLockState," + value + ")"));
  } else {
    EXPECT_EQ(reply.body, param.text);
    // A refused value, whether 400 or 500, must never reach the fake.
    EXPECT_TRUE(fake_->Calls().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Post, LockStateTest, ::testing::ValuesIn(kLockStates),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Mediator wiring and element lifetime ----

TEST_F(PostTestBase, UnwiredMediatorIsAFailedWrite) {
  Start();
  // Removes the communications manager after start-up, so the POST has nothing to send the write
  // through.
  app_->SetCommunicationsManager(nullptr);
  const std::string path = PathOf("/ChargingManagementCore/valueControls", kTarget);
  const auto reply = Post(path, R"({"currentValue": 5})");
  EXPECT_EQ(reply.status, 500u);
  EXPECT_EQ(reply.body, kInternal);
  EXPECT_FALSE(GetJson(path).contains("currentValue"));
  // The failure is logged with the same text as a kError outcome.
  EXPECT_THAT(ServerLines(*log_),
              ::testing::Contains("[Rubo][Rubo -> Someip] ValueControl - Error while setting values on the someip."));
}

TEST_F(PostTestBase, ElementIsNotKeptAliveByItsHook) {
  Start();
  // The time control sits last in this collection; the immediate actions also hold it.
  const auto valueControls = root_->GetChargingManagementCoreValueControls();
  // The immediate-action time control: held by its collection and by the immediate action.
  auto element = valueControls->GetValueControlObjects().back();
  // The hook is copied out while the element still lives, so it can be called after the element is
  // gone.
  const auto hook = element->GetPreUpdateCallback();
  // The weak pointer watches the element without keeping it alive.
  std::weak_ptr<rubo::BaseXObject> watch = element;
  valueControls->Remove(element->GetUuid());
  const auto actions = root_->GetChargingManagementCoreImmediateActions();
  // Removes every immediate action, dropping the element's second owner.
  for (const auto& action : actions->GetElements()) {
    actions->Remove(action->GetUuid());
  }
  // Releases the test's own reference; if the hook held a strong one, watch would not expire.
  element.reset();
  EXPECT_TRUE(watch.expired()) << "the hook must not own its element";

  rubo::ServerReply reply;
  const auto body = ara::rest::serialize::JSONSerializer{}.Deserialize(R"({"currentValue": 5})");
  // Called after its element is gone, the hook must refuse the update and answer 500.
  EXPECT_FALSE(hook(nullptr, *body, reply));
  EXPECT_EQ(reply.GetStatus(), 500u);
  // fake_ was not cleared here, so one call means only the listener start from Start(); the hook
  // made no write.
  EXPECT_TRUE(fake_->Calls().size() == 1u) << "only the listener start, no write";
}

}  // namespace
}  // namespace orik::ruboServer::test
