#pragma once

// What travels with the vehicle's values from one side of the gateway to the other, beside the
// values themselves: when they reached the gateway, and what became of a client's write.
//
// The REST side keeps, for each property it shows, when the value it shows reached the gateway,
// so that a value that reached it earlier (a poll answer collected late, a notification handled
// late, a write answered before a newer notification) never replaces it. The operations between
// the sides carry values only; but an update runs on one thread from the vehicle client through
// the mediator to the REST side, and so does a client's write from the REST side to the vehicle
// client and back. So the times ride on the thread, for as long as one of the scopes below is
// open on it. Outside every scope nothing is dated and nothing is noted.

#include <chrono>
#include <optional>

namespace orik::vehicleValues {

using Time = std::chrono::steady_clock::time_point;

// The vehicle's values handed on by this thread while it exists reached the gateway at `arrived`.
// The vehicle client opens one around each element it relays; the REST side reads it.
class Arrival {
 public:
  explicit Arrival(Time arrived) noexcept : arrived_(arrived), outer_(innermost_) { innermost_ = this; }
  ~Arrival() { innermost_ = outer_; }
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;

  // The time of the innermost scope open on this thread; empty outside every scope.
  static std::optional<Time> Current() noexcept {
    return innermost_ != nullptr ? std::optional<Time>(innermost_->arrived_) : std::nullopt;
  }

 private:
  Time arrived_;
  Arrival* outer_;
  static inline thread_local Arrival* innermost_ = nullptr;
};

// What became of the write to the vehicle made on this thread while it exists. The REST side
// opens one around a client's write; the vehicle client notes on it. A write made outside every
// receipt (the gateway's own navigation-target writes) is noted nowhere.
class WriteReceipt {
 public:
  WriteReceipt() noexcept : outer_(innermost_) { innermost_ = this; }
  ~WriteReceipt() { innermost_ = outer_; }
  WriteReceipt(const WriteReceipt&) = delete;
  WriteReceipt& operator=(const WriteReceipt&) = delete;

  // When the vehicle's answer to the write reached the gateway: the written values count as
  // reaching it then. Empty when no answer came (or nothing was written).
  std::optional<Time> Answered() const noexcept { return answered_; }
  // The write was never sent: the process had its stop signal before it could start.
  bool RefusedForStop() const noexcept { return refusedForStop_; }

  // For the vehicle client, on the thread of the write.
  static void NoteAnswered(Time arrived) noexcept {
    if (innermost_ != nullptr) {
      innermost_->answered_ = arrived;
    }
  }
  static void NoteRefusedForStop() noexcept {
    if (innermost_ != nullptr) {
      innermost_->refusedForStop_ = true;
    }
  }

 private:
  std::optional<Time> answered_;
  bool refusedForStop_ = false;
  WriteReceipt* outer_;
  static inline thread_local WriteReceipt* innermost_ = nullptr;
};

}  // namespace orik::vehicleValues
