/*
 * Writes the framework's log lines through one shared logging context and bounds the request lines
 * with token buckets. Info has its own bucket, and Warn and Error share another. Write refills a
 * bucket and then either spends a token or counts a skipped line, all under that bucket's mutex.
 * It then logs outside the lock and notes how many lines were skipped.
 */
#include "rubo/detail/logger.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace rubo::detail {

ara::log::Logger& FrameworkLogger() {
  static ara::log::Logger& logger = ara::log::CreateLogger("RUBO", "Rubo framework");
  return logger;
}

// Tokens, refilled at one a second up to the burst.
struct RequestLog::Bound {
  std::mutex mutex;
  double tokens = kBurst;
  std::chrono::steady_clock::time_point refilled = std::chrono::steady_clock::now();
  std::size_t leftOut = 0;
};

RequestLog::Bound& RequestLog::Warnings() {
  static Bound bound;
  return bound;
}

void RequestLog::Info(std::string_view text) {
  static Bound notices;
  Write(notices, Level::kInfo, text);
}

void RequestLog::Warn(std::string_view text) {
  Write(Warnings(), Level::kWarn, text);
}

void RequestLog::Error(std::string_view text) {
  Write(Warnings(), Level::kError, text);
}

void RequestLog::Write(Bound& bound, Level level, std::string_view text) {
  std::size_t before = 0;
  {
    std::lock_guard lock(bound.mutex);
    const auto now = std::chrono::steady_clock::now();
    // Refill by elapsed seconds, capped at kBurst: 2.5 tokens and 0.75 s since the last refill
    // give 3.25.
    bound.tokens = std::min<double>(kBurst, bound.tokens + std::chrono::duration<double>(now - bound.refilled).count());
    bound.refilled = now;
    if (bound.tokens < 1.0) {
      ++bound.leftOut;
      return;
    }
    bound.tokens -= 1.0;
    // The skipped count is taken and reset only by a line that is actually written, so it is
    // reported once.
    before = std::exchange(bound.leftOut, 0);
  }
  auto& logger = FrameworkLogger();
  auto stream = level == Level::kError  ? logger.LogError()
                : level == Level::kWarn ? logger.LogWarn()
                                        : logger.LogInfo();
  stream << text;
  if (before != 0) {
    stream << " (" << static_cast<std::uint64_t>(before) << " similar lines left out)";
  }
}

}  // namespace rubo::detail
