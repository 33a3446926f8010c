#pragma once

#include <string>

namespace tallowmere {

// What the title bar shows of a page whose title is not known yet: its host, or nothing for an
// address without one.
std::string loadingHost(const char* uri);

}  // namespace tallowmere
