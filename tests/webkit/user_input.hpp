#pragma once

#include <string>

namespace tallowmere {

// Sends WM_DELETE_WINDOW to this program's top-level windows with the title, as a window
// manager does when the user closes a window.
void sendUserClose(const std::string& title);

}  // namespace tallowmere
