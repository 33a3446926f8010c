#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.hpp"
#include "core/async/task_scope.hpp"
#include "core/facilities/clock.hpp"
#include "core/facilities/display.hpp"
#include "core/facilities/file_system.hpp"
#include "core/facilities/log.hpp"
#include "core/facilities/standard_folders.hpp"
#include "core/facilities/web_view_facility.hpp"

namespace tallowmere {

// What the logic reaches of the platform; all of it outlives the state.
struct Facilities {
  WebViewFacility& webViews;
  DisplayFacility& displays;
  StandardFolders& folders;
  FileSystem& files;
  Clock& clock;
  Log& log;
};

enum class ControlState { Disabled, Enabled };

// What the main window shows for the present state.
struct MainWindowDescription {
  ControlState openControls = ControlState::Disabled;
  ControlState clearAll = ControlState::Enabled;
  // Why the open controls are disabled, once known; nothing while they may still come on.
  std::string openControlsWhyNot;
  friend bool operator==(const MainWindowDescription&, const MainWindowDescription&) = default;
};

// The main window's state: what the program knows of the web-view facility and the screen, and
// the operations its controls start.
class MyAppState {
 public:
  MyAppState(Facilities facilities, UncaughtErrorReport report);
  MyAppState(const MyAppState&) = delete;
  MyAppState& operator=(const MyAppState&) = delete;

  // Called once before the first drawing: sends the start-up queries without waiting.
  void initState();
  MainWindowDescription build() const;
  // Called after each state change that needs the window drawn again.
  void setRebuildListener(std::function<void()> rebuild) { rebuild_ = std::move(rebuild); }

  // What the controls start; each returns at once and may overlap earlier runs.
  void openWebViewPressed();
  void clearAllPressed();
  // The pointer or the user's own keyboard focus came onto an open control, or has left the
  // last of them: what a press needs is got ready speculatively, and let go if none comes.
  void openControlsApproached();
  void openControlsLeft();
  // Completes once no "Clear all" is running (at once if none is), so that quitting lets a
  // clear finish and report.
  Future<void> clearsFinished();
  bool clearRunning() const { return clearsRunning_ > 0; }

  Task<void> _init();
  Task<void> _openWebView();
  Task<void> _clearAll();
  Task<std::string> _getWebViewPath();

  std::optional<bool> _webViewAvailable;
  std::optional<WebViewHandle> _webView;
  std::optional<DisplayRecord> _primaryDisplay;

 private:
  Task<void> queryAvailability();
  // Web views found available can stop being so later: the controls then say why.
  Task<void> followWithdrawal();
  Task<void> logWhenClosed(WebViewHandle window);
  Task<void> warmUp();
  Task<void> releaseWarmUpLater(std::uint64_t approach);
  void setState(const std::function<void()>& change);

  Facilities facilities_;
  std::function<void()> rebuild_;
  bool approached_ = false;
  std::string unavailableReason_;
  // Counts the approaches, so that a release timed from an earlier leave does nothing.
  std::uint64_t approaches_ = 0;
  int clearsRunning_ = 0;
  std::vector<Promise<void>> clearsFinished_;
  // Last, so that pending tasks go before the state they use.
  TaskScope tasks_;
};

}  // namespace tallowmere
