/*
 * Reads environment switches once during static initialisation and installs the test seams they
 * ask for. These are a failure-injecting call hook, the local in-process transport, a heartbeat
 * stall of one part's I/O thread, and a sleep before a POST's body is applied. An unset or empty
 * variable installs nothing.
 */
#include "test_switches/test_switches.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "ara/com/runtime.h"
#include "ara/com/transport/local_bus.h"
#include "ara/log/logging.h"
#include "seam/call_recorder.h"
#include "seam/hold_points.h"
#include "seam/liveness.h"
#include "seam/platform_calls.h"
#include "seam/service_manager.h"

namespace platform::testSwitches {
namespace {

const ara::log::Logger& PlatformLogger() {
  static const ara::log::Logger& logger = ara::log::CreateLogger("PLAT", "platform services");
  return logger;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string{} : std::string(value);
}

// Fails the calls its rules name and records nothing, so that a long run does not grow. A
// malformed switch is logged at the first call (logging is not set up before main) and fails
// nothing.
class InjectingHook : public seam::CallHook {
 public:
  // A parse error is kept rather than thrown, because this runs before main, where an exception
  // would end the process.
  explicit InjectingHook(const std::string& rules) {
    try {
      seam::ParseFailureRules(rules, injector_);
    } catch (const std::invalid_argument& e) {
      error_ = e.what();
    }
  }
  void OnCall(const seam::PlatformCall& call) override {
    if (!error_.empty()) {
      // A malformed switch is logged once, however many calls follow, and nothing is failed.
      std::call_once(logged_,
                     [&] { PlatformLogger().LogError() << "Ignoring " << kFailuresVariable << ": " << error_; });
      return;
    }
    injector_.Check(call);
  }

 private:
  seam::FailureInjector injector_;
  std::string error_;
  std::once_flag logged_;
};

void InstallStall(const std::string& value) {
  // The value has the form "<part>:<trigger path>"; "rest:/tmp/t" gives name "rest" and trigger
  // "/tmp/t". A value with no colon, including an empty one, or any other name installs no hook.
  const auto colon = value.find(':');
  const std::string name = value.substr(0, colon);
  if (colon == std::string::npos || (name != "rest" && name != "middleware")) {
    return;
  }
  const seam::LivePart stalled = name == "rest" ? seam::LivePart::kRestServer : seam::LivePart::kMiddleware;
  const std::string trigger = value.substr(colon + 1);
  auto once = std::make_shared<std::once_flag>();
  seam::SetHeartbeatHook([=](seam::LivePart part, std::function<void()> answered) -> std::function<void()> {
    std::error_code ignored;
    // The error code is discarded, so a path that cannot be checked counts as absent and the
    // heartbeat goes as it is.
    if (part != stalled || !std::filesystem::exists(trigger, ignored)) {
      return answered;
    }
    std::function<void()> stall;
    // Only the first heartbeat posted after the trigger file appears becomes the stall; later ones
    // are passed on unchanged.
    std::call_once(*once, [&] {
      stall = [name] {
        seam::NotifyServiceManager("STATUS=Test: stalling the " + name + " I/O thread");
        // A future that is never satisfied blocks the I/O thread's loop for good, so the heartbeat
        // goes unanswered.
        std::promise<void>().get_future().wait();  // for good: the test ends the process
      };
    });
    return stall ? stall : answered;
  });
}

void InstallHoldBeforeApply(const std::string& value) {
  if (value.empty()) {
    return;
  }
  // strtoul reads the leading digits: "250" holds for 250 ms, and text with no digits gives 0 ms.
  const std::chrono::milliseconds hold(std::strtoul(value.c_str(), nullptr, 10));
  seam::SetHoldHook([hold](seam::HoldPoint point) {
    if (point == seam::HoldPoint::kBeforeApplyingAPost) {
      std::this_thread::sleep_for(hold);
    }
  });
}

// Read before main, so that the first platform call already sees them.
[[maybe_unused]] const bool installed = [] {
  if (const std::string rules = Variable(kFailuresVariable); !rules.empty()) {
    seam::SetCallHook(std::make_shared<InjectingHook>(rules));
  }
  // Any value other than "local" keeps the default application transport.
  if (Variable(kTransportVariable) == "local") {
    ara::com::SetApplicationTransport([] { return ara::com::transport::LocalBus::Default()->CreateEndpoint(); });
  }
  InstallStall(Variable(kStallVariable));
  InstallHoldBeforeApply(Variable(kHoldBeforeApplyVariable));
  return true;
}();

}  // namespace
}  // namespace platform::testSwitches
