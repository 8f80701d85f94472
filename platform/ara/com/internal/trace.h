#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string_view>

namespace ara::log {
class Logger;
}

namespace ara::com::internal {

struct ServiceInstanceInfo;

// The middleware's own context, kept apart from the application's contexts. Units that log
// through it include "ara/log/logging.h" themselves.
ara::log::Logger& Trace();

// What the proxy field templates report. Out of line so that the many units instantiating the
// templates do not compile the logging headers, and a change there rebuilds only what logs.
// A null error is an exception of no standard type.
void TraceReceiveHandlerException(std::string_view fieldName, const std::exception* error);
// A notification or an answer that does not decode. At most one line a second for each of the
// two, whatever the rate (a peer may send thousands at once); the line that passes says how many
// were held back since the last one. A value refused for its size alone (std::length_error:
// well-formed, only longer than any vehicle sends) is a Warn, any other failure an Error.
void TraceEventDecodeFailure(const std::exception& error);
void TraceReplyDecodeFailure(const std::exception& error);
// The clock of those rate limits (null: the steady clock); tests set their own. Either way the
// limits start afresh.
using TraceClock = std::chrono::steady_clock::time_point (*)();
void SetTraceClock(TraceClock clock) noexcept;
void TraceCall(std::string_view fieldName, std::uint16_t methodIndex, const ServiceInstanceInfo& instance);

}  // namespace ara::com::internal
