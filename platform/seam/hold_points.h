#pragma once

#include <cstdint>
#include <functional>

namespace platform::seam {

// Points in the platform's work where the test variant of the executable may hold a thread for
// a while, so that a test lands what it sends in a window that is otherwise too short to hit.
enum class HoldPoint : std::uint8_t {
  kBeforeApplyingAPost,        // a POST's hook has let the update go on; its body is not applied yet
  kAfterAdmittingAConnection,  // the accepting thread has given a new connection its slot
  kAfterLookingIntoTheSocket,  // at a stop, a connection has taken what had arrived in its socket
};

using HoldHook = std::function<void(HoldPoint point)>;
// Empty: every point is passed at once.
void SetHoldHook(HoldHook hook);
// Runs the hook, if one is set; costs one atomic load when none is.
void Reach(HoldPoint point);

}  // namespace platform::seam
