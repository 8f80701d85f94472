/*
 * Traces a warning, through a Throttle, for an input whose handling failed. The held-back count is
 * taken only when a line passes, so it covers every line suppressed since the last one.
 */
#include "ara/com/transport/throttle.h"

#include "ara/com/internal/trace.h"
#include "ara/log/logging.h"

namespace ara::com::transport {

std::string HeldBackNote(std::uint64_t heldBack) {
  return heldBack == 0 ? std::string() : " (" + std::to_string(heldBack) + " more dropped since the last line)";
}

void TraceDropped(Throttle& throttle, std::string_view input, const std::exception* error) {
  // A refused call is counted inside Allow, so nothing else is needed here when no line is
  // written.
  if (throttle.Allow(std::chrono::steady_clock::now())) {
    internal::Trace().LogWarn() << input << " dropped: " << (error != nullptr ? error->what() : "unknown error")
                                << HeldBackNote(throttle.TakeHeldBack());
  }
}

}  // namespace ara::com::transport
