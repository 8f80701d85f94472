// The unit's stop timeouts against the waits they must cover, taken from the code and the shipped
// configuration: a stop that outgrows TimeoutStopSec ends the unit killed and failed, and a
// watchdog whose abort waits as long leaves a hang in place for the whole stop timeout.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "rubo/detail/config.h"
#include "someip_client/cmc/charging_management_core_listener.h"
#include "someip_client/rbec/route_based_energy_contents_listener.h"
#include "tests/someip_client/listener/fakes.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The entry point's main loop notices a stop signal at the end of its current 500 ms sleep.
constexpr milliseconds kMainLoopPeriod = 500ms;
// Its alive checkpoint, which feeds the watchdog, comes every 500 ms.
constexpr milliseconds kAlivePeriod = 500ms;
// The shutdown after the poll's end: the middleware runtime, the registry tasks, and the DLT
// library's hand-over at exit (1 s while a daemon reads).
constexpr milliseconds kRestOfShutdown = 2s;
// What the stop timeout keeps beyond the longest stop, for a loaded machine.
constexpr milliseconds kMargin = 5s;
// A hang that the watchdog found is ended within this.
constexpr milliseconds kFewSeconds = 5s;

// A systemd time span as the unit writes it: "45s", "500ms", "2min", "1min 30s" or plain seconds.
std::optional<milliseconds> ParseTimeSpan(const std::string& text) {
  static const std::map<std::string, milliseconds> kUnits{{"", 1s},    {"s", 1s},     {"sec", 1s}, {"ms", 1ms},
                                                          {"m", 1min}, {"min", 1min}, {"h", 1h}};
  static const std::regex kPart(R"(\s*(\d+)\s*([a-z]*))");
  milliseconds total{0};
  std::size_t parts = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), kPart), end; it != end; ++it, ++parts) {
    const auto unit = kUnits.find((*it)[2]);
    if (unit == kUnits.end()) {
      return std::nullopt;
    }
    total += std::stoll((*it)[1]) * unit->second;
  }
  return parts == 0 ? std::nullopt : std::optional<milliseconds>(total);
}

// The unit's settings of the [Service] section that are time spans; the last setting of a key
// holds, as with systemd.
std::map<std::string, milliseconds> UnitTimeSpans(const std::string& path) {
  std::map<std::string, milliseconds> spans;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos || line.find("Sec=") == std::string::npos) {
      continue;
    }
    if (const auto span = ParseTimeSpan(line.substr(equals + 1))) {
      spans[line.substr(0, equals)] = *span;
    }
  }
  return spans;
}

// One poll pass against a vehicle that answers no read: the sum of the waits both listeners ask
// for, with their fixed waits.
milliseconds SilentPollPass() {
  using namespace someip_client_test;
  milliseconds total{0};
  const auto addWaits = [&](const Recorder& calls) {
    static const std::regex kGet(R"(Get \d+ (\d+))");
    for (const auto& call : calls.Entries()) {
      std::smatch match;
      if (std::regex_match(call, match, kGet)) {
        total += milliseconds(std::stoll(match[1]));
      }
    }
  };
  auto cmcWrapper = std::make_shared<FakeCmcWrapper>();
  cmcWrapper->proxyNull = false;
  std::make_shared<orik::chargingManagementCoreListener::ChargingManagementCoreListener>(cmcWrapper)->FetchData();
  addWaits(cmcWrapper->calls);
  auto rbecWrapper = std::make_shared<FakeRbecWrapper>();
  rbecWrapper->proxyNull = false;
  std::make_shared<orik::routeBasedEnergyContents::RouteBasedEnergyContentsListener>(rbecWrapper)->FetchData();
  addWaits(rbecWrapper->calls);
  return total;
}

class UnitTimeouts : public ::testing::Test {
 protected:
  void SetUp() override {
    spans_ = UnitTimeSpans(ORIK_UNIT_FILE);
    for (const char* key : {"TimeoutStopSec", "TimeoutAbortSec", "WatchdogSec"}) {
      ASSERT_TRUE(spans_.contains(key)) << ORIK_UNIT_FILE << " sets no " << key;
    }
  }

  std::map<std::string, milliseconds> spans_;
};

TEST(UnitTimeSpan, ReadsTheFormsAUnitUses) {
  EXPECT_EQ(ParseTimeSpan("45s"), 45s);
  EXPECT_EQ(ParseTimeSpan("45"), 45s);
  EXPECT_EQ(ParseTimeSpan("500ms"), 500ms);
  EXPECT_EQ(ParseTimeSpan("1min 30s"), 90s);
  EXPECT_EQ(ParseTimeSpan("infinity"), std::nullopt);
  EXPECT_EQ(ParseTimeSpan(""), std::nullopt);
}

TEST_F(UnitTimeouts, TheStopTimeoutCoversTheLongestOrderlyStop) {
  const milliseconds poll = SilentPollPass();
  // Sixteen reads of 2000 ms today; the test follows the code when either changes.
  EXPECT_GE(poll, 2000ms);
  const milliseconds grace = rubo::detail::LoadConfig(ORIK_SHIPPED_CONFIG).limits.stopGrace;
  const milliseconds longest = kMainLoopPeriod + grace + poll + kRestOfShutdown;
  EXPECT_GE(spans_["TimeoutStopSec"], longest + kMargin)
      << "the longest orderly stop: " << kMainLoopPeriod.count() << " ms (main loop) + " << grace.count()
      << " ms (HTTP grace) + " << poll.count() << " ms (a poll pass without answers) + " << kRestOfShutdown.count()
      << " ms (the rest), and " << kMargin.count() << " ms of margin";
}

TEST_F(UnitTimeouts, AHangThatTheWatchdogFindsIsEndedWithinAFewSeconds) {
  EXPECT_LE(spans_["TimeoutAbortSec"], kFewSeconds);
  EXPECT_LT(spans_["TimeoutAbortSec"], spans_["TimeoutStopSec"]);
  // Several alive periods, so that one late alive report is no hang.
  EXPECT_GE(spans_["WatchdogSec"], 3 * kAlivePeriod);
}

}  // namespace
