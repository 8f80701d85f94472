/*
 * Gives the middleware one logger and the out-of-line trace helpers for field templates.
 * Notification and answer decode failures each pass their own rate limit, a throttle behind its
 * own mutex. The throttle is fed by a clock that tests may replace through SetTraceClock, which
 * also restarts both limits.
 */
#include "ara/com/internal/trace.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "ara/com/internal/runtime_core.h"
#include "ara/com/transport/throttle.h"
#include "ara/log/logging.h"

namespace ara::com::internal {

ara::log::Logger& Trace() {
  // A function-local static, created once on first use even when threads race to it.
  static ara::log::Logger& logger = ara::log::CreateLogger("ACOM", "ara::com middleware");
  return logger;
}

void TraceReceiveHandlerException(std::string_view fieldName, const std::exception* error) {
  if (error != nullptr) {
    Trace().LogError() << "Exception in receive handler of " << fieldName << ": " << error->what();
  } else {
    Trace().LogError() << "Unknown exception in receive handler of " << fieldName;
  }
}

namespace {

// Atomic, so a test setting the clock does not race with receive threads reading it; relaxed
// because only the pointer value itself is shared.
std::atomic<TraceClock> traceClock{nullptr};

// One rate limit, shared by every thread that reports through it.
struct LimitedTrace {
  std::mutex mutex;
  transport::Throttle throttle;
};

// The throttle check and the held-back count are taken together under the limit's mutex. The line
// is written after the mutex is released, so slow logging never holds up other reporting threads.
void TraceDecodeFailure(LimitedTrace& limit, std::string_view incident, const std::exception& error) {
  const TraceClock clock = traceClock.load(std::memory_order_relaxed);
  std::uint64_t heldBack = 0;
  {
    std::lock_guard lock(limit.mutex);
    if (!limit.throttle.Allow(clock != nullptr ? clock() : std::chrono::steady_clock::now())) {
      return;
    }
    heldBack = limit.throttle.TakeHeldBack();
  }
  // A std::length_error, including derived types, is logged as a warning; any other failure as an
  // error.
  const bool tooLong = dynamic_cast<const std::length_error*>(&error) != nullptr;
  (tooLong ? Trace().LogWarn() : Trace().LogError())
      << incident << ": " << error.what() << transport::HeldBackNote(heldBack);
}

LimitedTrace eventDecodeLimit;
LimitedTrace replyDecodeLimit;

}  // namespace

void TraceEventDecodeFailure(const std::exception& error) {
  TraceDecodeFailure(eventDecodeLimit, "Event_deserialize_exception", error);
}

void TraceReplyDecodeFailure(const std::exception& error) {
  TraceDecodeFailure(replyDecodeLimit, "Method_call_deserializer_exception", error);
}

void SetTraceClock(TraceClock clock) noexcept {
  traceClock.store(clock, std::memory_order_relaxed);
  // Both throttles start afresh under their own locks, so the first failure after a clock change
  // is always logged.
  for (LimitedTrace* limit : {&eventDecodeLimit, &replyDecodeLimit}) {
    std::lock_guard lock(limit->mutex);
    limit->throttle = transport::Throttle();
  }
}

void TraceCall(std::string_view fieldName, std::uint16_t methodIndex, const ServiceInstanceInfo& instance) {
  Trace().LogDebug() << "Call of " << fieldName << " (method " << methodIndex << ") on instance "
                     << instance.instance.ToString();
}

}  // namespace ara::com::internal
