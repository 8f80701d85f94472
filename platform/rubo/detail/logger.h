#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "ara/log/logging.h"

namespace rubo::detail {

// The framework's own logging context ("RUBO").
ara::log::Logger& FrameworkLogger();

// Lines about requests that failed, were refused or dropped. A client can cause them at will, so
// they are bounded: a burst of kBurst lines, then one a second; the next line written says how
// many were left out. Warnings and errors share one bound; notices (Info) have their own, so
// that a flood of them never hides a warning.
class RequestLog {
 public:
  static constexpr std::size_t kBurst = 10;

  static void Info(std::string_view text);
  static void Warn(std::string_view text);
  static void Error(std::string_view text);

 private:
  enum class Level : std::uint8_t { kInfo, kWarn, kError };
  struct Bound;
  static Bound& Warnings();
  static void Write(Bound& bound, Level level, std::string_view text);
};

}  // namespace rubo::detail
