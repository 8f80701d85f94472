#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace orik::someipClient {

// When the value of each element that the REST side shows last reached the gateway. The poll
// collects its answers late, and a notification's handler may run after a later answer was
// collected: a value that reached the gateway before the one shown is older than it and must not
// replace it. One element is one field and one `type` of it.
class ElementArrivals {
 public:
  using Time = std::chrono::steady_clock::time_point;
  // (resource type, element type)
  using Key = std::pair<std::uint32_t, std::uint32_t>;

  // Far above the elements a vehicle reports; beyond it the element heard of longest ago is
  // forgotten, so that a vehicle sending ever new types cannot grow it.
  static constexpr std::size_t kMaxElements = 4096;

  // False when a value of the element that reached the gateway later is already shown.
  bool IsCurrent(const Key& element, Time arrival) const;
  // The element now shows a value that reached the gateway at `arrival` (unless it shows a later one).
  void Shown(const Key& element, Time arrival);

 private:
  mutable std::mutex mutex_;
  std::map<Key, Time> latest_;
};

}  // namespace orik::someipClient
