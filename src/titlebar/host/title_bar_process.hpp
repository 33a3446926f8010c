#pragma once

#include <glib.h>

#include "core/unique_fd.hpp"

namespace tallowmere {

// A started title-bar instance: its pid (to be reaped by the caller) and the window's end of
// its channel.
struct StartedTitleBar {
  GPid pid = 0;
  UniqueFd channel;
};

// Starts this executable again, from the file the process was started from, as the title bar
// of one window. Throws TitleBarError when it cannot.
StartedTitleBar startTitleBarProcess(int height);

}  // namespace tallowmere
