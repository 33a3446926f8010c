#include "core/timeline.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace tallowmere {

void markTimeline(std::string_view event) noexcept {
  static const char* const path = std::getenv("TALLOWMERE_TIMELINE");
  if (path == nullptr || *path == '\0') return;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  try {
    const std::string line = std::string(event) + " " + std::to_string(now.count()) + "\n";
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // One write of one short line: lines of several processes never mix.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
  } catch (...) {
    // A mark is never worth failing for.
  }
}

}  // namespace tallowmere
