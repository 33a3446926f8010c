/*
 * Runs the window's logic as tasks in one scope: initState starts the display and availability
 * queries side by side, and a press starts a task of its own. The availability answer and its
 * reason change inside setState, which then calls the rebuild listener, and build() turns them
 * into what the window shows.
 */
#include "app/state/my_app_state.hpp"

#include <utility>

namespace tallowmere {

MyAppState::MyAppState(Facilities facilities, UncaughtErrorReport report)
    : facilities_(facilities), tasks_(std::move(report)) {}

void MyAppState::initState() {
  tasks_.spawn(_init());
  tasks_.spawn(queryAvailability());
}

Task<void> MyAppState::_init() {
  // No redraw follows, as build() does not use the display. Until it is known, a press opens no
  // window.
  _primaryDisplay = co_await facilities_.displays.primaryDisplay();
}

Task<void> MyAppState::queryAvailability() {
  const std::optional<bool> answer = co_await facilities_.webViews.available();
  setState([&] {
    // No answer counts as no: an empty optional compared with true gives false.
    _webViewAvailable = answer == true;
    if (answer != true) unavailableReason_ = facilities_.webViews.unavailableReason();
  });
  if (answer != true) co_return;
  // The pointer may have been over an open control before they could be used.
  if (approached_) tasks_.spawn(warmUp());
  tasks_.spawn(followWithdrawal());
}

Task<void> MyAppState::followWithdrawal() {
  co_await facilities_.webViews.withdrawn();
  setState([&] {
    _webViewAvailable = false;
    unavailableReason_ = facilities_.webViews.unavailableReason();
  });
}

void MyAppState::setState(const std::function<void()>& change) {
  change();
  if (rebuild_) rebuild_();
}

MainWindowDescription MyAppState::build() const {
  return MainWindowDescription{
      .openControls = _webViewAvailable == true ? ControlState::Enabled : ControlState::Disabled,
      .clearAll = ControlState::Enabled,
      .openControlsWhyNot = _webViewAvailable == true ? std::string() : unavailableReason_,
  };
}

void MyAppState::openWebViewPressed() {
  if (_webViewAvailable != true) return;
  tasks_.spawn(_openWebView());
}

void MyAppState::clearAllPressed() {
  tasks_.spawn(_clearAll());
}

}  // namespace tallowmere
