#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallowmere {

// The main window's size as the user left it: the size it has when not maximised, and whether
// it was maximised. Never its position, which is the window manager's business.
struct WindowSize {
  int width = 0;
  int height = 0;
  bool maximized = false;

  bool operator==(const WindowSize&) const = default;
};

// The state file's text: a key file with "width=800", "height=560" and "maximized=false" in its
// [Main window] group.
std::string formatWindowSize(const WindowSize& size);

// The size a state file's text gives, or why it gives none. Blank lines and keys it does not
// know are passed over; each of the three keys must be there, a size from 1 to 32767. A file of
// the older key=value lines without a group is read too.
struct ParsedWindowSize {
  std::optional<WindowSize> size;
  std::string problem;
};
ParsedWindowSize parseWindowSize(std::string_view text);

}  // namespace tallowmere
