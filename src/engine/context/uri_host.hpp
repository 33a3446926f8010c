#pragma once

#include <string>

namespace tallowmere {

// The host of an address, as zoom is kept by: nothing for an address without one or one that
// does not parse. An IPv6 address comes without its brackets.
std::string uriHost(const char* uri);

// The host as the title bar names the site: with the port where it is not the scheme's
// default (another port is another site), an IPv6 address in its brackets.
std::string shownHost(const char* uri);

}  // namespace tallowmere
