#pragma once

#include <cstdint>

namespace tallowmere {

// Names a web-view window for callbacks that may outlive it: they keep the id, never a pointer,
// and find the window again only while it is there. Never reused.
using WindowId = std::uint64_t;

}  // namespace tallowmere
