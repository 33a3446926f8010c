#pragma once

#include <chrono>

namespace tallowmere {

// How long what was got ready for a press waits for it after the pointer or focus left the
// open controls. The engine then needs a moment more to end its processes.
inline constexpr std::chrono::seconds kWarmUpHold(8);

}  // namespace tallowmere
