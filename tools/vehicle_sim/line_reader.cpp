#include "tools/vehicle_sim/line_reader.h"

#include <utility>

namespace orik::vehicleSim {

LineReader::LineReader(std::size_t maxLength, LineSink onLine, OverlongSink onOverlong)
    : maxLength_(maxLength), onLine_(std::move(onLine)), onOverlong_(std::move(onOverlong)) {}

void LineReader::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    // Only the new bytes are searched: what is pending holds no newline.
    const std::size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    if (skipping_) {
      // dropped up to the newline
    } else if (piece.size() > maxLength_ - pending_.size()) {
      pending_.clear();
      skipping_ = true;
      onOverlong_();
    } else if (newline == std::string_view::npos) {
      pending_.append(piece);
    } else if (pending_.empty()) {
      onLine_(piece);  // the usual case, a whole line in one chunk: no copy
    } else {
      pending_.append(piece);
      const std::string line = std::exchange(pending_, {});
      onLine_(line);
    }
    if (newline == std::string_view::npos) {
      return;
    }
    skipping_ = false;
    bytes.remove_prefix(newline + 1);
  }
}

void LineReader::Finish() {
  if (!skipping_ && !pending_.empty()) {
    const std::string line = std::exchange(pending_, {});
    onLine_(line);
  }
  skipping_ = false;
}

}  // namespace orik::vehicleSim
