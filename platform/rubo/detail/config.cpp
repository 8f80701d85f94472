/*
 * Builds the HTTP server's settings from a JSON file. It starts from the default address, port and
 * Limits and overrides only the keys the file names. It also picks which file to read and fits the
 * connection count to the process's open-file limits. An empty path or a missing file gives the
 * defaults. Every other problem throws std::runtime_error through Invalid: a failed lookup or
 * read, empty text, bad JSON, an unknown key, a wrong type or an out-of-range value. Limit keys
 * are table-driven, so a new limit needs only a new row in kLimitKeys.
 */
#include "rubo/detail/config.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "ara/rest/serialize/json_serializer.h"
#include "files/read_whole.h"
#include "rubo/server.h"

namespace rubo::detail {

namespace ogm = ara::rest::ogm;

namespace {

// Every rejection passes through here, so each message names the file and the fault in the same
// form.
[[noreturn]] void Invalid(const std::string& path, const std::string& why) {
  throw std::runtime_error("Invalid server configuration '" + path + "': " + why);
}

// The keys that change a limit, with the values they accept.
struct LimitKey {
  const char* name;
  std::int64_t min;
  std::int64_t max;
  void (*set)(Limits&, std::int64_t);
};

using std::chrono::milliseconds;
constexpr std::int64_t kHour = 3'600'000;
// Each row is a JSON key, its inclusive range and a setter. LoadConfig checks the range before
// calling the setter, so the narrowing casts in the lambdas never see a value outside the table's
// bounds.
constexpr LimitKey kLimitKeys[] = {
    {"idleTimeoutMs", 1, kHour, [](Limits& l, std::int64_t v) { l.idleTimeout = milliseconds(v); }},
    {"headerTimeoutMs", 1, kHour, [](Limits& l, std::int64_t v) { l.headerTimeout = milliseconds(v); }},
    {"bodyTimeoutMs", 1, kHour, [](Limits& l, std::int64_t v) { l.bodyTimeout = milliseconds(v); }},
    {"writeTimeoutMs", 1, kHour, [](Limits& l, std::int64_t v) { l.writeTimeout = milliseconds(v); }},
    {"lingerTimeoutMs", 0, kHour, [](Limits& l, std::int64_t v) { l.lingerTimeout = milliseconds(v); }},
    {"stopGraceMs", 0, kHour, [](Limits& l, std::int64_t v) { l.stopGrace = milliseconds(v); }},
    {"workerIdleTimeoutMs", 1, kHour, [](Limits& l, std::int64_t v) { l.workerIdleTimeout = milliseconds(v); }},
    {"maxConnections", 1, 65'536, [](Limits& l, std::int64_t v) { l.maxConnections = static_cast<std::size_t>(v); }},
    {"maxConnectionsPerPeer", 1, 65'536,
     [](Limits& l, std::int64_t v) { l.maxConnectionsPerPeer = static_cast<std::size_t>(v); }},
    {"maxHeaderBytes", 256, 1 << 20,
     [](Limits& l, std::int64_t v) { l.maxHeaderBytes = static_cast<std::uint32_t>(v); }},
    {"maxHeaderFields", 1, 10'000,
     [](Limits& l, std::int64_t v) { l.maxHeaderFields = static_cast<std::uint32_t>(v); }},
    {"maxBodyBytes", 0, 64 << 20, [](Limits& l, std::int64_t v) { l.maxBodyBytes = static_cast<std::uint64_t>(v); }},
    {"maxLingerBytes", 0, 1 << 30, [](Limits& l, std::int64_t v) { l.maxLingerBytes = static_cast<std::uint64_t>(v); }},
    {"maxChunkLineBytes", 3, 1 << 16,
     [](Limits& l, std::int64_t v) { l.maxChunkLineBytes = static_cast<std::uint32_t>(v); }},
    {"retryAfterSeconds", 0, 3600,
     [](Limits& l, std::int64_t v) { l.retryAfterSeconds = static_cast<std::uint32_t>(v); }},
    {"ioThreads", 1, 64, [](Limits& l, std::int64_t v) { l.ioThreads = static_cast<std::size_t>(v); }},
    {"maxWorkerThreads", 1, 256, [](Limits& l, std::int64_t v) { l.maxWorkerThreads = static_cast<std::size_t>(v); }},
    {"maxQueuedUpdates", 0, 65'536,
     [](Limits& l, std::int64_t v) { l.maxQueuedUpdates = static_cast<std::size_t>(v); }},
};

}  // namespace

// Bounds the connections still closing where descriptors are plenty: their memory, not their descriptors, is then
// what counts.
constexpr std::uint64_t kOpenPerSlot = 16;

OpenFilePlan FitToOpenFiles(std::size_t maxConnections, std::uint64_t soft, std::uint64_t hard) noexcept {
  // Worked example: 256 connections with soft 1024 and hard 4096 gives need = 2*256+64 = 576. The
  // soft limit already suffices, room is 960, all 256 slots fit, and maxOpen = max(512, min(960,
  // 4096)) = 960.
  const std::uint64_t need = 2 * static_cast<std::uint64_t>(maxConnections) + kOwnDescriptors;
  OpenFilePlan plan{soft, maxConnections, 0};
  if (soft < need) {
    // Raises the soft limit only as far as need, never past the hard limit and never below the
    // current soft limit. With soft = hard = 256 it stays 256.
    plan.softLimit = std::max(soft, std::min(need, hard));
  }
  // With soft = hard = 256, room is 192, so the slots drop to min(256, 96) = 96 and maxOpen to
  // 192. When the limit is 64 or less, room is 0: one slot is still kept and maxOpen becomes 2.
  const std::uint64_t room = plan.softLimit > kOwnDescriptors ? plan.softLimit - kOwnDescriptors : 0;
  plan.maxConnections =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::min<std::uint64_t>(maxConnections, room / 2)));
  const std::uint64_t slots = plan.maxConnections;
  // maxOpen is at least two descriptors per slot and at most kOpenPerSlot per slot, and within
  // that range it never exceeds room.
  plan.maxOpen = static_cast<std::size_t>(std::max(2 * slots, std::min(room, kOpenPerSlot * slots)));
  return plan;
}

std::string ConfigPathFor(const std::string& givenPath) {
  const char* overridden = std::getenv(kConfigEnvironmentVariable);
  // A variable that is set but empty counts as unset, so the given path is used.
  return overridden != nullptr && *overridden != '\0' ? std::string(overridden) : givenPath;
}

HttpConfig LoadConfig(const std::string& path) {
  HttpConfig config{kDefaultAddress, kDefaultPort, Limits{}, {}};
  if (path.empty()) {
    config.source = "the defaults: no configuration file is named";
    return config;
  }
  std::error_code ec;
  // The overload taking an error_code reports failure through ec instead of throwing. The
  // not-found case is tested before ec, so a missing file gives the defaults rather than an error.
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) {
    // A bind error names this, so that an operator who edited some other file sees why the edit
    // had no effect.
    config.source = "the defaults: '" + path + "' does not exist";
    return config;
  }
  // Only a file that is not there means the defaults: one the process may not look up (a folder
  // on its way it may not search, say) is configured all the same, and serving the defaults
  // instead would leave the configured address unserved without a word.
  if (ec) {
    Invalid(path, "cannot be looked up: " + ec.message());
  }
  std::string text;
  try {
    // ReadWhole's runtime_error is rethrown with the path prefixed.
    text = platform::files::ReadWhole(path);
  } catch (const std::runtime_error& e) {
    Invalid(path, e.what());
  }
  if (text.empty()) {
    Invalid(path, "is empty");
  }
  config.source = "server configuration '" + path + "'";
  ara::rest::Pointer<ogm::Object> root;
  try {
    // Any exception from the parser becomes an Invalid naming this file.
    root = ara::rest::serialize::JSONSerializer{}.Deserialize(text);
  } catch (const std::exception& e) {
    Invalid(path, e.what());
  }
  // Fields apply in the order they appear. A file holding just {} keeps every default, but source
  // still names the file.
  for (const auto& field : root->GetFields()) {
    const std::string& name = field->GetName();
    if (name == "address") {
      const auto* address = ogm::As<ogm::String>(field->GetValue());
      if (address == nullptr) {
        Invalid(path, "\"address\" must be a string");
      }
      boost::system::error_code parseError;
      // The address is only checked here. The text stored in config.address is the string as
      // written.
      boost::asio::ip::make_address(address->GetValue(), parseError);
      if (parseError) {
        Invalid(path, "\"address\" is not an IP address: " + address->GetValue());
      }
      config.address = address->GetValue();
    } else if (name == "port") {
      const auto* port = ogm::As<ogm::Int>(field->GetValue());
      // Port 0 is accepted.
      if (port == nullptr || port->GetValue() < 0 || port->GetValue() > 65535) {
        Invalid(path, "\"port\" must be an integer from 0 to 65535");
      }
      config.port = static_cast<std::uint16_t>(port->GetValue());
    } else if (const auto* key = std::find_if(std::begin(kLimitKeys), std::end(kLimitKeys),
                                              [&name](const LimitKey& k) { return name == k.name; });
               key != std::end(kLimitKeys)) {
      const auto* value = ogm::As<ogm::Int>(field->GetValue());
      // The bounds are inclusive, and any value that is not an integer is rejected with the same
      // message.
      if (value == nullptr || value->GetValue() < key->min || value->GetValue() > key->max) {
        Invalid(path, "\"" + name + "\" must be an integer from " + std::to_string(key->min) + " to " +
                          std::to_string(key->max));
      }
      key->set(config.limits, value->GetValue());
    } else {
      // A misspelt key is rejected rather than ignored, so it cannot silently leave the default in
      // place.
      Invalid(path, "unknown key \"" + name + "\"");
    }
  }
  return config;
}

}  // namespace rubo::detail
