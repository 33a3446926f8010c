#pragma once

#include <string>

namespace tallowmere {

// The host of an address, as the title bar names it and zoom is kept by: nothing for an
// address without one or one that does not parse. An IPv6 address comes without its brackets.
std::string uriHost(const char* uri);

}  // namespace tallowmere
