#pragma once

#include <chrono>

namespace tallowmere {

// Turns the main loop until every child process of ours has ended and been reaped (the engine's
// processes and title-bar instances), or until the limit has passed.
void waitForChildProcessesToEnd(std::chrono::milliseconds limit);

}  // namespace tallowmere
