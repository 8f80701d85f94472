// A vehicle that alternates an element between two consistent states while clients read it:
// every rendering of the element (its GET, its collection, its expansion inside another element,
// a POST's answer) shows one state or the other, never properties of both. Every loop is bounded
// in count and time; ORIK_WHOLE_READS sets the number of reads of a case (for a longer run by
// hand).

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/rest_server/updates_test_support.h"

namespace orik::ruboServer::test {
namespace {

using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::string>;

// Reads per case when ORIK_WHOLE_READS is unset, zero, negative or not a number.
constexpr int kDefaultReads = 3000;
// The reads stop at this time at the latest, whatever their count: 20 s, and 100 us more a read.
constexpr auto kReadTime = std::chrono::seconds(20);
// Added once per read to the deadline: 3000 reads give 20 s plus 0.3 s.
constexpr auto kReadTimeEach = std::chrono::microseconds(100);
// Reader threads that share the one read budget; a single thread runs the vehicle.
constexpr int kReaders = 3;

// The environment value overrides the default only when it parses to a positive number: "abc"
// gives 0 and "-5" gives -5, and both fall back to 3000.
int ReadsPerCase() {
  const char* text = std::getenv("ORIK_WHOLE_READS");
  const int reads = text != nullptr ? std::atoi(text) : 0;
  return reads > 0 ? reads : kDefaultReads;
}

// True when every property the alternation touches is as in `state` (null: absent).
bool Shows(const Json& rendering, const Json& state) {
  // A null value in `state` demands that the property be absent. Any other value demands that the
  // property be present and equal.
  for (const auto& [name, value] : state.items()) {
    // With state {"unitDistance": null}, a rendering holding "unitDistance": "km" fails here. With
    // state {"currentValue": 15}, a rendering without currentValue, or with 80, also fails.
    if (value.is_null() ? rendering.contains(name) : (!rendering.contains(name) || rendering[name] != value)) {
      return false;
    }
  }
  return true;
}

// Where a reader finds the element in what it read.
enum class Read { kElement, kCollection, kExpansion, kPostAnswer };

// One alternation under test: which element it changes, the two states it switches between, and
// which kinds of read check it.
struct WholeCase {
  std::string name;
  std::string collection;
  std::string type;
  // Puts the element into the second state when the flag is true, else into the first; the vehicle
  // thread calls it while readers run.
  std::function<void(ORIKRuboServer&, bool second)> apply;
  Json first;
  Json second;
  // Cycled by each reader in turn, starting at the reader's own index, so the three readers begin
  // on different kinds of read.
  std::vector<Read> reads;
  // For kExpansion: the element that links this one, and the property it is shown under.
  std::string linkingCollection = {};
  // Matched against the "type" of the linking collection's elements.
  std::string linkingType = {};
  std::string linkProperty = {};
  // For kPostAnswer: the body posted; the property it writes may show the posted value.
  std::string postBody = {};
  // Dropped from both states when a rendering shows postedValue, since an accepted POST may have
  // written it.
  std::string postedProperty = {};
  Json postedValue = {};
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const WholeCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<WholeCase> WholeCases() {
  // Every property listed differs between controlFirst and controlSecond, so a rendering that
  // mixes the two states matches neither of them.
  const Json controlFirst = {{"currentValue", 15},
                             {"minValue", 10},
                             {"maxValue", 60},
                             {"resolution", 5},
                             {"unitPercent", "percent"},
                             {"unitDistance", nullptr},
                             {"restrictionReason", nullptr}};
  const Json controlSecond = {{"currentValue", 80},
                              {"minValue", 20},
                              {"maxValue", 100},
                              {"resolution", 10},
                              {"unitPercent", nullptr},
                              {"unitDistance", "km"},
                              {"restrictionReason", "calculating"}};
  // Shared by the first two cases, which differ only in how they read the element.
  const auto control = [](ORIKRuboServer& app, bool second) {
    if (second) {
      app.Update_ValueControls({"immediateChargingOptionsTargetSoc", 80, 20, 100, std::nullopt, "km", std::nullopt, 10,
                                "calculating", std::nullopt, std::nullopt});
    } else {
      app.Update_ValueControls({"immediateChargingOptionsTargetSoc", 15, 10, 60, "percent", std::nullopt, std::nullopt,
                                5, std::nullopt, std::nullopt, std::nullopt});
    }
  };
  // The empty strings fill the three expansion fields by position, so the post fields that follow
  // land in place.
  return {
      {"ValueControls",
       "/ChargingManagementCore/valueControls",
       "immediateChargingOptionsTargetSoc",
       control,
       controlFirst,
       controlSecond,
       {Read::kElement, Read::kCollection}},
      {"ValueControlPostAnswers",
       "/ChargingManagementCore/valueControls",
       "immediateChargingOptionsTargetSoc",
       control,
       controlFirst,
       controlSecond,
       {Read::kPostAnswer, Read::kElement},
       "",
       "",
       "",
       R"({"currentValue": 40})",
       "currentValue",
       40},
      {"ValueIndicationsAlsoInsideTheProcessInformation",
       "/ChargingManagementCore/valueIndications",
       "chargingProcessInformationCurrentSoc",
       [](ORIKRuboServer& app, bool second) {
         if (second) {
           app.Update_valueIndications({"chargingProcessInformationCurrentSoc", 77.0F, 80.0F, 20.0F, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "error"});
         } else {
           app.Update_valueIndications({"chargingProcessInformationCurrentSoc", 42.0F, 100.0F, 0.0F, std::nullopt,
                                        "percent", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt});
         }
       },
       {{"currentValue", 42},
        {"maxValue", 100},
        {"minValue", 0},
        {"unitPercent", "percent"},
        {"restrictionReason", nullptr}},
       {{"currentValue", 77},
        {"maxValue", 80},
        {"minValue", 20},
        {"unitPercent", nullptr},
        {"restrictionReason", "error"}},
       {Read::kElement, Read::kExpansion},
       "/ChargingManagementCore/chargingProcessInformation",
       "chargingProcessInformation",
       "currentSoc"},
      {"ChargingProcessInformation",
       "/ChargingManagementCore/chargingProcessInformation",
       "chargingProcessInformation",
       [](ORIKRuboServer& app, bool second) {
         if (second) {
           app.Update_chargingProcessInformation({"chargingProcessInformation", "chargingError", 40, "extendedProfile",
                                                  "minSoc", "dc", "errorLock", "targetSoc", "remainingChargeTimeNav",
                                                  "DE*B", "limitedHighSoc"});
         } else {
           app.Update_chargingProcessInformation({"chargingProcessInformation", "chargingHvBattery", 80,
                                                  "immediatelyDefault", "lowCost", "ac", "emergencyCharging", "fullSoc",
                                                  "remainingChargeTimeFull", "DE*A", "unlimited"});
         }
       },
       {{"currentChargeState", "chargingHvBattery"},
        {"chargeBulkThreshold", 80},
        {"chargeMode", "immediatelyDefault"},
        {"profileChargeReason", "lowCost"},
        {"chargeType", "ac"},
        {"chargingScenario", "emergencyCharging"},
        {"activeTargetSoc", "fullSoc"},
        {"chargeTimeDisplay", "remainingChargeTimeFull"},
        {"evseid", "DE*A"},
        {"chargeRateCuteness", "unlimited"}},
       {{"currentChargeState", "chargingError"},
        {"chargeBulkThreshold", 40},
        {"chargeMode", "extendedProfile"},
        {"profileChargeReason", "minSoc"},
        {"chargeType", "dc"},
        {"chargingScenario", "errorLock"},
        {"activeTargetSoc", "targetSoc"},
        {"chargeTimeDisplay", "remainingChargeTimeNav"},
        {"evseid", "DE*B"},
        {"chargeRateCuteness", "limitedHighSoc"}},
       {Read::kElement, Read::kCollection}},
      {"SwitchControls",
       "/ChargingManagementCore/switchControls",
       "immediateChargingOptionsAutounlockAc",
       [](ORIKRuboServer& app, bool second) {
         if (second) {
           app.Update_SwitchControls("immediateChargingOptionsAutounlockAc", "off", "error", Texts{"off"});
         } else {
           app.Update_SwitchControls("immediateChargingOptionsAutounlockAc", "activated", "calculating",
                                     Texts{"activated", "deactivated"});
         }
       },
       {{"switchValue", "activated"},
        {"restrictionReason", "calculating"},
        {"switchValueConfiguration", {"activated", "deactivated"}}},
       {{"switchValue", "off"}, {"restrictionReason", "error"}, {"switchValueConfiguration", {"off"}}},
       {Read::kElement, Read::kCollection}},
  };
}

// Parameterised over WholeCase; Find fetches one rendering of the element and StateOf classifies
// it against the case's two states.
class WholeElementTest : public UpdatesTest, public ::testing::WithParamInterface<WholeCase> {
 protected:
  // The element as the read shows it; null when the read did not show it (a refused POST).
  Json Find(rubo::testing::HttpTestClient& client, Read read, const std::string& elementPath) {
    // The first match by "type" wins. A collection that is not an object, or that has no
    // "elements", yields null.
    const auto& c = GetParam();
    const auto inCollection = [](const Json& collection, const std::string& type) {
      if (collection.is_object() && collection.contains("elements")) {
        for (const auto& element : collection["elements"]) {
          if (element.value("type", std::string{}) == type) {
            return element;
          }
        }
      }
      return Json();
    };
    // A parsed body that is not JSON is not an object, so the reader counts it as a mix at the
    // call site, while a null result is skipped and not counted at all.
    switch (read) {
      case Read::kElement:
        return Json::parse(client.Get(elementPath).body, nullptr, false);
      case Read::kCollection:
        return inCollection(Json::parse(client.Get(c.collection).body, nullptr, false), c.type);
      case Read::kExpansion: {
        const Json linking =
            inCollection(Json::parse(client.Get(c.linkingCollection).body, nullptr, false), c.linkingType);
        // Null when the linking element is missing or lacks the link property, so the reader skips
        // this read.
        return linking.is_object() ? linking.value(c.linkProperty, Json()) : Json();
      }
      case Read::kPostAnswer: {
        const auto answer = client.Post(elementPath, c.postBody);
        // Only a 200 answer is judged; a refused POST returns null and is not counted.
        return answer.status == 200 ? Json::parse(answer.body, nullptr, false) : Json();
      }
    }
    // Reached only for a value outside the enumerators.
    return Json();
  }

  // The state the rendering shows: 1 or 2, 0 for a mix. The property that clients post may
  // show the posted value in either state.
  int StateOf(const Json& rendering) const {
    const auto& c = GetParam();
    Json first = c.first;
    Json second = c.second;
    // With postBody {"currentValue": 40}, an answer showing currentValue 40 is judged on its other
    // properties alone. An answer showing 15 is still judged on all of them.
    if (!c.postedProperty.empty() && rendering.value(c.postedProperty, Json()) == c.postedValue) {
      first.erase(c.postedProperty);
      second.erase(c.postedProperty);
    }
    // The first state is tried first; a rendering matching neither yields 0.
    return Shows(rendering, first) ? 1 : Shows(rendering, second) ? 2 : 0;
  }
};

// One vehicle thread alternates the element while three readers render it, and every counted
// rendering must show exactly one state.
TEST_P(WholeElementTest, EveryRenderingShowsOneStateOrTheOther) {
  Start();
  const auto& c = GetParam();
  c.apply(*app_, false);
  const std::string elementPath = PathOf(c.collection, c.type);
  ASSERT_FALSE(elementPath.empty());
  // Confirms that the case's first state matches what apply(false) renders; otherwise every read
  // would count as a mix.
  ASSERT_EQ(StateOf(GetJson(elementPath)), 1) << GetJson(elementPath);

  const int reads = ReadsPerCase();
  // Work stops at this time even when the read budget remains.
  const auto deadline = Clock::now() + kReadTime + reads * kReadTimeEach;
  // Each reader claims one unit before every read, so the three together make at most `reads`
  // reads.
  std::atomic<int> remaining{reads};
  std::atomic<int> done{0};
  std::atomic<int> readers{kReaders};
  std::mutex mutex;
  std::vector<std::string> mixed;
  // Indexed by the StateOf result: slot 0 counts mixes, slots 1 and 2 the two states.
  int seen[3] = {0, 0, 0};
  std::vector<std::thread> threads;
  // The vehicle: state after state for as long as anyone reads.
  threads.emplace_back([&] {
    // Starts with the second state because the first is already applied. Stops once every reader
    // has finished or the deadline passes.
    for (bool second = true; readers.load() > 0 && Clock::now() < deadline; second = !second) {
      c.apply(*app_, second);
    }
  });
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      rubo::testing::HttpTestClient client(root_->GetPort(), "127.0.0.1");
      // A skipped null rendering still uses up its claimed unit of the budget.
      for (int i = r; remaining.fetch_sub(1) > 0 && Clock::now() < deadline; ++i) {
        const Read read = c.reads[static_cast<std::size_t>(i) % c.reads.size()];
        const Json rendering = Find(client, read, elementPath);
        if (rendering.is_null()) {
          continue;
        }
        // A non-object rendering, such as a body that failed to parse, counts as a mix.
        const int state = rendering.is_object() ? StateOf(rendering) : 0;
        std::lock_guard lock(mutex);
        // Counts only judged renderings, never the skipped ones.
        ++done;
        ++seen[state];
        // Keeps at most five mixed renderings as examples for the failure message.
        if (state == 0 && mixed.size() < 5) {
          mixed.push_back(rendering.dump());
        }
      }
      // Lets the vehicle stop as soon as the last reader finishes, instead of running until the
      // deadline.
      --readers;
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // The streamed text is built only on failure, when `mixed` holds at least one entry.
  EXPECT_TRUE(mixed.empty()) << seen[0] << " mixed of " << done.load() << ", e.g. " << mixed.front();
  EXPECT_GT(done.load(), 0);
  // Stores the totals in the test report, for comparing runs by hand.
  RecordProperty("reads", std::to_string(done.load()) + " (first state " + std::to_string(seen[1]) + ", second " +
                              std::to_string(seen[2]) + ", mixed " + std::to_string(seen[0]) + ")");
}

// Each case's name becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, WholeElementTest, ::testing::ValuesIn(WholeCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orik::ruboServer::test
