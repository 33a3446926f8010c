/*
 * Sends each message and a newline to standard output by plain write() calls, unbuffered.
 */
#include "platform/stdout_log.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tallowmere {

void StdoutLog::write(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // Nowhere left to report a lost log line.
    }
    // write() may take only part of the line; the rest goes round again.
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tallowmere
