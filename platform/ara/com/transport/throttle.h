#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace ara::com::transport {

// A trace line that repeats at most once per interval, whatever the input rate. It counts the
// lines it held back, so that the next line that passes can say how many there were.
class Throttle {
 public:
  explicit Throttle(std::chrono::steady_clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}
  bool Allow(std::chrono::steady_clock::time_point now) {
    if (now < next_) {
      ++held_;
      return false;
    }
    next_ = now + interval_;
    return true;
  }
  // The lines held back since the last one that passed; counting starts again.
  std::uint64_t TakeHeldBack() noexcept { return std::exchange(held_, 0); }

 private:
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_{};
  std::uint64_t held_ = 0;
};

// What a line that passed the throttle adds: " (N more dropped since the last line)", or
// nothing when none was held back.
std::string HeldBackNote(std::uint64_t heldBack);

// Traces, through the throttle, that one input was dropped because handling it failed.
void TraceDropped(Throttle& throttle, std::string_view input, const std::exception* error);

// Handles one input; whatever its handling throws drops that input and nothing more.
template <typename Handle>
void DropOnError(Throttle& throttle, std::string_view input, Handle&& handle) {
  try {
    handle();
  } catch (const std::exception& e) {
    TraceDropped(throttle, input, &e);
  } catch (...) {
    TraceDropped(throttle, input, nullptr);
  }
}

}  // namespace ara::com::transport
