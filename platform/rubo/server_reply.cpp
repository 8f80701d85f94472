/*
 * Holds one reply that a hook gives, with every field read and written under mutex_. Only the
 * first send sets the status and text. SetValuesArrived is independent of sending.
 */
#include "rubo/server_reply.h"

namespace rubo {

void ServerReply::SendError(const std::string& text, std::uint16_t status) {
  std::lock_guard lock(mutex_);
  // Later sends are ignored: SendError("x", 404) followed by SendServiceUnavailable leaves 404 and
  // no retry flag.
  if (sent_) {
    return;
  }
  sent_ = true;
  status_ = status;
  text_ = text;
}

void ServerReply::SendInternalError() {
  SendError("Internal Server Error", 500);
}

void ServerReply::SendServiceUnavailable() {
  std::lock_guard lock(mutex_);
  if (sent_) {
    return;
  }
  sent_ = true;
  // Set only here, so AsksToRetryLater is true only for a 503 sent this way.
  retryLater_ = true;
  status_ = 503;
  text_ = "Service Unavailable";
}

bool ServerReply::IsSent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::uint16_t ServerReply::GetStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::string ServerReply::GetText() const {
  std::lock_guard lock(mutex_);
  return text_;
}

bool ServerReply::AsksToRetryLater() const {
  std::lock_guard lock(mutex_);
  return retryLater_;
}

void ServerReply::SetValuesArrived(std::chrono::steady_clock::time_point time) {
  std::lock_guard lock(mutex_);
  // Not gated by sent_; may be set before or after a send.
  valuesArrived_ = time;
}

std::optional<std::chrono::steady_clock::time_point> ServerReply::ValuesArrived() const {
  std::lock_guard lock(mutex_);
  return valuesArrived_;
}

}  // namespace rubo
