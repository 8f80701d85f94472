/*
 * Installs one process-wide hook that holds threads at named points.
 */
#include "seam/hold_points.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace platform::seam {
namespace {

std::atomic<bool> hookSet{false};
std::mutex hookMutex;
HoldHook& Hook() {
  static HoldHook hook;
  return hook;
}

}  // namespace

void SetHoldHook(HoldHook hook) {
  std::lock_guard lock(hookMutex);
  hookSet.store(static_cast<bool>(hook));
  Hook() = std::move(hook);
}

void Reach(HoldPoint point) {
  // The fast path when no hook is set.
  if (!hookSet.load()) {
    return;
  }
  HoldHook hook;
  {
    std::lock_guard lock(hookMutex);
    // Copied under the lock and run outside it, so a hook may sleep without blocking SetHoldHook.
    hook = Hook();
  }
  if (hook) {
    hook(point);
  }
}

}  // namespace platform::seam
