#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/async/task.hpp"
#include "platform/async/task_scope.hpp"
#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/file_system.hpp"
#include "platform/log.hpp"
#include "platform/standard_folders.hpp"
#include "platform/web_view_facility.hpp"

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

  Task<void> _init();
  Task<void> _openWebView();
  Task<void> _clearAll();
  Task<std::string> _getWebViewPath();

  std::optional<bool> _webViewAvailable;
  std::optional<WebViewHandle> _webView;
  std::optional<DisplayRecord> _primaryDisplay;

 private:
  Task<void> queryAvailability();
  Task<void> logWhenClosed(WebViewHandle window);
  void setState(const std::function<void()>& change);

  Facilities facilities_;
  std::function<void()> rebuild_;
  // Last, so that pending tasks go before the state they use.
  TaskScope tasks_;
};

}  // namespace tallowmere
