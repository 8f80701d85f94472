#pragma once

#include <string>

namespace platform::files {

// The whole content of the file at `path`. What keeps it from being read throws
// std::runtime_error in the system's words: "is a directory", or "cannot be read: <reason>" (a
// file that is not there, one the process may not open, a read that failed).
std::string ReadWhole(const std::string& path);

}  // namespace platform::files
