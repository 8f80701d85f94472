#include "seam/service_manager.h"

#include <systemd/sd-daemon.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

#include "ara/log/logging.h"

namespace platform::seam {
namespace {

const ara::log::Logger& PlatformLogger() {
  static const ara::log::Logger& logger = ara::log::CreateLogger("PLAT", "platform services");
  return logger;
}

constexpr std::string_view kReady = "READY=1";
constexpr std::string_view kStopping = "STOPPING=1";
constexpr std::string_view kWatchdog = "WATCHDOG=1";

// Set by a signal handler, so it must be lock-free.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Held for a whole report, so that reports from several threads keep their order around
// "STOPPING=1".
std::mutex sendMutex;
// Under sendMutex.
bool stoppingSent = false;
std::mutex statusMutex;
std::string lastStatus;
// Under statusMutex: the last report could not be sent, and that has been logged.
bool unreachable = false;

// Sends one state line to the socket `socket` names.
bool Send(const char* socket, std::string_view state) {
  const std::string line(state);
  // unset_environment = 0: every later report needs the socket's name again.
  const int result = sd_notify(0, line.c_str());
  std::lock_guard lock(statusMutex);
  if (result < 0) {
    // A shell or a container runtime may pass the variable on without the socket, and the socket
    // may go while the process runs. Neither is a reason to stop serving: systemd, if it is
    // there at all, acts on the missing reports (the watchdog) by itself.
    if (!unreachable) {
      unreachable = true;
      PlatformLogger().LogError() << "Cannot notify the service manager at " << kNotifySocketVariable << "=\"" << socket
                                  << "\" of \"" << line << "\": " << std::system_category().message(-result)
                                  << "; the process goes on, and reports are lost until one gets through";
    }
    return false;
  }
  if (unreachable) {
    unreachable = false;
    PlatformLogger().LogInfo() << "The service manager at " << kNotifySocketVariable << "=\"" << socket
                               << "\" is reached again";
  }
  if (line.starts_with("STATUS=")) {
    lastStatus = line;
  }
  return true;
}

// Under sendMutex: "STOPPING=1" once it is due and has not got through yet.
bool SendStoppingLocked(const char* socket) {
  if (!stoppingSent) {
    stoppingSent = Send(socket, kStopping);
  }
  return stoppingSent;
}

}  // namespace

void ReportStopRequested() noexcept {
  stopRequested.store(true);
}

void ForgetStopRequest() {
  std::lock_guard lock(sendMutex);
  stopRequested.store(false);
  stoppingSent = false;
}

bool NotifyServiceManager(const std::string& state) {
  if (state == kStopping) {
    stopRequested.store(true);
  }
  // An empty name is no socket: libsystemd would refuse it with EINVAL, and a start-up must not
  // fail for want of a service manager that is not there.
  const char* socket = std::getenv(kNotifySocketVariable);
  if (socket == nullptr || *socket == '\0') {
    return true;
  }
  std::lock_guard lock(sendMutex);
  // Read as late as can be, just before the send; only a signal in the microseconds between this
  // read and the send lets one more ping out (the handler cannot wait for a lock).
  if (!stopRequested.load()) {
    return Send(socket, state);
  }
  if (state == kWatchdog || state == kStopping) {
    return SendStoppingLocked(socket);
  }
  if (state == kReady) {
    // Ready first: a stop that systemd sees while the unit still starts would count as a start
    // that failed.
    const bool sent = Send(socket, state);
    SendStoppingLocked(socket);
    return sent;
  }
  SendStoppingLocked(socket);
  return Send(socket, state);
}

std::string LastStatus() {
  std::lock_guard lock(statusMutex);
  return lastStatus;
}

}  // namespace platform::seam
