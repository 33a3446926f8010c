/*
 * Captures stack traces as text for the title bar's errors. TitleBarError takes one when it is
 * constructed; unhandledErrorMessage appends that trace, or for other exceptions one taken while
 * reporting, to the error's description.
 */
#include "titlebar/protocol/title_bar_error.hpp"

#include <boost/stacktrace.hpp>
#include <sstream>

#include "core/async/uncaught_error_report.hpp"

namespace tallowmere {

std::string currentStackTrace() {
  std::ostringstream out;
  // Skip this function itself.
  out << boost::stacktrace::stacktrace(1, static_cast<std::size_t>(-1));
  std::string trace = out.str();
  // The log adds the message's own line break.
  while (!trace.empty() && trace.back() == '\n') trace.pop_back();
  return trace;
}

TitleBarError::TitleBarError(const std::string& what)
    : std::runtime_error(what), trace_(currentStackTrace()) {}

std::string unhandledErrorMessage(const std::exception_ptr& error) {
  std::string trace;
  try {
    // Rethrowing is how an exception_ptr's type is told; it must not be null.
    std::rethrow_exception(error);
  } catch (const TitleBarError& e) {
    trace = e.trace();
  } catch (...) {
    trace = currentStackTrace();
  }
  return "WebViewTitleBar: unhandled expections: " + describeError(error) + ", " + trace;
}

}  // namespace tallowmere
