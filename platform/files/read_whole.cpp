#include "files/read_whole.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace platform::files {

std::string ReadWhole(const std::string& path) {
  // A folder opens like a file; its first read fails with EISDIR, so it is named as a folder
  // rather than read as nothing.
  const auto refuse = [](int error) {
    throw std::runtime_error(error == EISDIR ? std::string("is a directory")
                                             : "cannot be read: " + std::generic_category().message(error));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    refuse(errno);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const auto got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      refuse(error);
    }
  }
  ::close(fd);
  return text;
}

}  // namespace platform::files
