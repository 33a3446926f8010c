/*
 * Gets a web view ready when the controls are approached, and lets it go some time after they are
 * left unless another approach came meanwhile.
 */
#include "app/state/warm_up.hpp"

#include "app/state/my_app_state.hpp"

namespace tallowmere {

void MyAppState::openControlsApproached() {
  if (approached_) return;
  approached_ = true;
  ++approaches_;
  tasks_.spawn(warmUp());
}

void MyAppState::openControlsLeft() {
  if (!approached_) return;
  approached_ = false;
  tasks_.spawn(releaseWarmUpLater(approaches_));
}

Task<void> MyAppState::warmUp() {
  if (_webViewAvailable != true || clearsRunning_ > 0) co_return;
  std::string folder;
  try {
    folder = co_await _getWebViewPath();
  } catch (...) {
    // Only a guess was at stake: the press itself reports why it cannot open.
    co_return;
  }
  // A clear may have started during the wait above.
  if (clearsRunning_ > 0) co_return;
  facilities_.webViews.prepare(std::move(folder));
}

Task<void> MyAppState::releaseWarmUpLater(std::uint64_t approach) {
  co_await facilities_.clock.sleep(kWarmUpHold);
  // Left as approach 1 and back 3 s later as approach 2: the first timer compares 1 with 2 and
  // releases nothing.
  if (approached_ || approach != approaches_) co_return;
  facilities_.webViews.release();
}

}  // namespace tallowmere
