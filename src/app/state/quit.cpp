/*
 * Two tasks race from construction to end the loop: one waits for the windows to close and then
 * for the clears, the other for the time limit. Whichever reaches end() first ends it.
 */
#include "app/state/quit.hpp"

#include <utility>

#include "core/async/uncaught_error_report.hpp"

namespace tallowmere {

Quit::Quit(WebViewFacility& webViews, MyAppState& state, Clock& clock,
           std::function<void(const std::string&)> warn, std::function<void()> endLoop)
    : webViews_(webViews),
      state_(state),
      clock_(clock),
      warn_(std::move(warn)),
      endLoop_(std::move(endLoop)),
      tasks_(reportUncaughtAsyncError) {
  tasks_.spawn(settle());
  tasks_.spawn(enforceLimit());
}

Task<void> Quit::settle() {
  try {
    co_await webViews_.closeAll();
  } catch (...) {
    // A failed close is reported and does not keep the clears from being waited for.
    reportUncaughtAsyncError(std::current_exception());
  }
  windowsClosed_ = true;
  co_await state_.clearsFinished();
  end();
}

Task<void> Quit::enforceLimit() {
  co_await clock_.sleep(kQuitLimit);
  if (ended_) co_return;
  if (!windowsClosed_) warn_("Quitting before every web-view window had closed");
  if (state_.clearRunning()) {
    warn_("Quitting before \"Clear all\" had finished: the web data folder may be left in part");
  }
  end();
}

void Quit::end() {
  // The exchange returns the earlier value, so a second call stops here.
  if (std::exchange(ended_, true)) return;
  endLoop_();
}

}  // namespace tallowmere
