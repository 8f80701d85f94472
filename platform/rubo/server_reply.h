#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace rubo {

// The answer a hook gives instead of the framework's own. Only the first send counts.
// The text goes to the client as it stands (text/plain).
class ServerReply {
 public:
  ServerReply() = default;
  virtual ~ServerReply() = default;
  ServerReply(const ServerReply&) = delete;
  ServerReply& operator=(const ServerReply&) = delete;

  // A status outside 200..599 is answered as 500.
  void SendError(const std::string& text, std::uint16_t status);
  // 500 "Internal Server Error".
  void SendInternalError();
  // 503 "Service Unavailable" with Retry-After, and the connection ends: the request was not
  // carried out because the server is going away, and may be sent again later (elsewhere).
  void SendServiceUnavailable();

  bool IsSent() const;
  std::uint16_t GetStatus() const;
  std::string GetText() const;
  bool AsksToRetryLater() const;

  // For a hook that lets the update go on: the body's values count as reaching the server at
  // `time` (a write the hook passed on counts from its answer), so that a property showing a value
  // that reached the server later keeps it (see BaseType::ShowsLaterValue). Without it, every
  // value of the body is applied.
  void SetValuesArrived(std::chrono::steady_clock::time_point time);
  std::optional<std::chrono::steady_clock::time_point> ValuesArrived() const;

 private:
  mutable std::mutex mutex_;
  bool sent_ = false;
  bool retryLater_ = false;
  std::uint16_t status_ = 0;
  std::string text_;
  std::optional<std::chrono::steady_clock::time_point> valuesArrived_;
};

}  // namespace rubo
