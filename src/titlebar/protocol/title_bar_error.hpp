#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace tallowmere {

// The title bar's own failures: they keep the stack trace of the place that raised them.
class TitleBarError : public std::runtime_error {
 public:
  explicit TitleBarError(const std::string& what);
  const std::string& trace() const { return trace_; }

 private:
  std::string trace_;
};

// The stack trace of the calling point, one frame per line.
std::string currentStackTrace();

// The log message for an error that nothing else caught: its text, ", " and its stack trace
// (the one it carries, else the trace of the place that reports it).
std::string unhandledErrorMessage(const std::exception_ptr& error);

// Runs one event handler; an error that escapes it is logged and the bar goes on.
void runGuarded(const std::function<void()>& handler);

}  // namespace tallowmere
