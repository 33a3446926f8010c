#include "core/async/uncaught_error_report.hpp"

#include <unistd.h>

namespace tallowmere {

std::string describeError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void reportUncaughtAsyncError(std::exception_ptr error) {
  const std::string line = "Unhandled asynchronous error: " + describeError(error) + "\n";
  // One write, so it never splits around another instance's output.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace tallowmere
