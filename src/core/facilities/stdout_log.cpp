#include "core/facilities/stdout_log.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace tallowmere {

namespace {

// Set once standard output's reader has gone: nothing written there can arrive any more.
std::atomic<bool> readerGone = false;

}  // namespace

void StdoutLog::write(std::string_view message) {
  if (readerGone) return;
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // Nowhere left to report a lost log line.
      if (errno == EPIPE) readerGone = true;
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tallowmere
