#pragma once

#include <sys/types.h>

#include "titlebar/protocol/title_bar_request.hpp"

namespace tallowmere {

// Draws the requested title bar into the window that asked for it, until that window, its
// channel or the parent process goes away.
void runTitleBar(const TitleBarRequest& request, pid_t parent);

}  // namespace tallowmere
