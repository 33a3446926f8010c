#include "core/facilities/stdout_log.hpp"
#include "titlebar/protocol/title_bar_error.hpp"

namespace tallowmere {

// Apart from the error itself: the engine module raises title-bar errors but writes no log, so
// it carries no copy of the log's state.
void runGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    StdoutLog().write(unhandledErrorMessage(std::current_exception()));
  }
}

}  // namespace tallowmere
