/*
 * Opens the landing page in a new window, closing the earlier one first, then runs the probes one
 * after another and logs each result or error. The handle in _webView is shared by overlapping
 * runs, while the application name, the navigation and the wait for the window's close run as
 * tasks beside this one.
 */
#include <exception>
#include <optional>
#include <string>

#include "app/state/landing.hpp"
#include "app/state/my_app_state.hpp"
#include "core/async/uncaught_error_report.hpp"
#include "core/log_text.hpp"
#include "core/timeline.hpp"

namespace tallowmere {

Task<void> MyAppState::logWhenClosed(WebViewHandle window) {
  co_await facilities_.webViews.closed(window);
  facilities_.log.write("on close");
}

Task<void> MyAppState::_openWebView() {
  WebViewFacility& webViews = facilities_.webViews;
  Log& log = facilities_.log;
  markTimeline("press");

  if (_webView) webViews.close(*_webView);
  if (!_primaryDisplay) co_return;
  // Copied before the first wait, so width and height come from the same record.
  const DisplayRecord display = *_primaryDisplay;
  std::string dataFolder = co_await _getWebViewPath();

  WebViewWindowRequest request{
      .width = static_cast<int>(display.width),
      .height = static_cast<int>(display.height),
      .x = 0,
      .y = 0,
      .title = std::string(kWebViewTitle),
      .titleBarHeight = kTitleBarHeight,
      .titleBarTopPadding = 0,
      .dataFolder = std::move(dataFolder),
      .applyPositionAndSize = ApplyPositionAndSize::Off,
      .openMaximised = OpenMaximised::Off,
  };
  std::optional<WebViewHandle> created;
  try {
    created = co_await webViews.create(std::move(request));
  } catch (const WebViewsUnavailable&) {
    // The facility has said why, once; the controls follow its withdrawal.
  }
  if (!created) co_return;
  const WebViewHandle window = *created;
  _webView = window;

  // All in one turn of the loop, so no page event comes before the listeners are in place.
  tasks_.spawn(
      awaitIgnoringValue(webViews.setApplicationName(window, std::string(kApplicationName))));
  tasks_.spawn(awaitIgnoringValue(webViews.navigate(window, std::string(kLandingUrl))));
  // The listener refers to the facilities' log, which outlives the state, and not to this
  // coroutine's frame, which ends after the probes.
  webViews.addUrlRequestListener(
      window, [&log](const std::string& url) { log.write("url: " + untrustedText(url)); });
  // Waits on its own, so the close is logged even when it comes during the pause or the probes.
  tasks_.spawn(logWhenClosed(window));

  co_await facilities_.clock.sleep(kPauseBeforeProbes);

  for (std::string_view probe : kProbes) {
    std::exception_ptr failure;
    try {
      // A later run may have replaced the window in the meantime.
      const std::optional<std::string> result =
          co_await webViews.runScript(*_webView, std::string(probe));
      // A script that gives no value is logged as null.
      log.write("evaluateJavaScript: " + untrustedText(result.value_or("null")));
    } catch (...) {
      // Kept for each probe, so a failing script is logged with its source and the next one still
      // runs.
      failure = std::current_exception();
    }
    if (failure) {
      log.write("evaluateJavaScript error: " + untrustedText(describeError(failure)) + " \n " +
                std::string(probe));
    }
  }
}

}  // namespace tallowmere
