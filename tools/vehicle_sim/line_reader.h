#pragma once

// Splits the bytes of standard input into command lines, as they come in chunks of any size. A
// line is held only up to a bound: a longer one is reported once and skipped up to its newline,
// and the next line is read as usual. Each byte is looked at once, however long the line.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orik::vehicleSim {

// The longest command line taken. The largest command worth sending is a notify of 1024 elements
// (the most a field value may hold) of the largest element structure, every member present and
// at its longest; as JSON with a space after every colon and comma that is about 2.5 MB
// (line_reader_test.cpp checks it against this bound). 4 MiB leaves room beyond that, while a
// writer that never ends its line costs the simulator no more.
inline constexpr std::size_t kMaxCommandLine = std::size_t{4} << 20;

class LineReader {
 public:
  // A line without its newline; the view is valid during the call only.
  using LineSink = std::function<void(std::string_view line)>;
  // A line that has grown beyond the bound; called once per such line, as soon as it does.
  using OverlongSink = std::function<void()>;

  LineReader(std::size_t maxLength, LineSink onLine, OverlongSink onOverlong);

  // Hands over every line that `bytes` ends, in order. A line not ended yet waits for the next
  // chunk or the end of the input.
  void Feed(std::string_view bytes);
  // The end of the input: a last line without its newline is handed over as well, since an editor
  // or a printf often leaves a script's final command so.
  void Finish();

 private:
  std::size_t maxLength_;
  LineSink onLine_;
  OverlongSink onOverlong_;
  std::string pending_;    // the beginning of the line not ended yet
  bool skipping_ = false;  // the line not ended yet was too long: its bytes are dropped
};

}  // namespace orik::vehicleSim
