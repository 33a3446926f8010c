#pragma once

#include <string>

namespace tallowmere {

// What the title bar shows of its window's page.
struct TitleBarState {
  bool canGoBack = false;
  bool canGoForward = false;
  bool loading = false;
  std::string title;
  friend bool operator==(const TitleBarState&, const TitleBarState&) = default;
};

}  // namespace tallowmere
