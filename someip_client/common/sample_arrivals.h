#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "ara/com/types.h"

namespace orik::someipClient {

// When each of a field's `count` cached samples reached the gateway, in their order: as the
// middleware says (`known`), or, where it does not say it for every sample, the moment of the
// call for all of them.
inline std::vector<ara::com::ArrivalTime> SampleArrivals(std::vector<ara::com::ArrivalTime> known, std::size_t count) {
  if (known.size() != count) {
    known.assign(count, std::chrono::steady_clock::now());
  }
  return known;
}

}  // namespace orik::someipClient
