#pragma once

#include <string>

namespace tallowmere {

// The host the title bar names for an address, or nothing for an address without one.
std::string loadingHost(const char* uri);

}  // namespace tallowmere
