#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/state/my_app_state.hpp"

namespace tallowmere {

// From the main window's close to the end of the main loop, at the most.
inline constexpr std::chrono::seconds kQuitLimit(9);

// Ends the program once its main window has closed: every web-view window closes through its
// usual path (each logs its closing), every "Clear all" still running finishes and reports, and
// then the main loop ends. Never later than kQuitLimit after the close: what is still unfinished
// then is said through `warn`, and the loop ends all the same.
class Quit {
 public:
  Quit(WebViewFacility& webViews, MyAppState& state, Clock& clock,
       std::function<void(const std::string&)> warn, std::function<void()> endLoop);
  Quit(const Quit&) = delete;
  Quit& operator=(const Quit&) = delete;

 private:
  Task<void> settle();
  Task<void> enforceLimit();
  void end();

  WebViewFacility& webViews_;
  MyAppState& state_;
  Clock& clock_;
  std::function<void(const std::string&)> warn_;
  std::function<void()> endLoop_;
  bool windowsClosed_ = false;
  bool ended_ = false;
  // Last, so that its tasks go before what they use.
  TaskScope tasks_;
};

}  // namespace tallowmere
