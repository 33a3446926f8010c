#pragma once

#include <string>

namespace tallowmere {

// What the user does to a window, for the driver.

// Sends WM_DELETE_WINDOW to this program's top-level windows with the title, as a window
// manager does when the user closes a window.
void sendUserClose(const std::string& title);

// Sends a key press to the top-level window with the title, as if typed there.
void sendKey(const std::string& title, unsigned keyval);

}  // namespace tallowmere
