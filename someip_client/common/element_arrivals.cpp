/*
 * Keeps, per key, the latest arrival shown, under one mutex, capped at kMaxElements entries.
 */
#include "someip_client/common/element_arrivals.h"

#include <algorithm>

namespace orik::someipClient {

bool ElementArrivals::IsCurrent(const Key& element, Time arrival) const {
  std::lock_guard lock(mutex_);
  const auto it = latest_.find(element);
  // An element never shown is always current.
  return it == latest_.end() || arrival >= it->second;
}

void ElementArrivals::Shown(const Key& element, Time arrival) {
  std::lock_guard lock(mutex_);
  if (const auto it = latest_.find(element); it != latest_.end()) {
    it->second = std::max(it->second, arrival);
    return;
  }
  if (latest_.size() >= kMaxElements) {
    // Example: full map and a new key: the entry with the oldest arrival goes, found by a linear
    // scan.
    latest_.erase(std::min_element(latest_.begin(), latest_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  latest_.emplace(element, arrival);
}

}  // namespace orik::someipClient
