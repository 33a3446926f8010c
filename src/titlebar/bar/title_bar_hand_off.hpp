#pragma once

#include <string>
#include <vector>

namespace tallowmere {

// Recognises the argument list by which a web-view window asks this executable to draw its
// title bar. When it does, it has run the title bar to its end and answers true; for any other
// list it does nothing and answers false.
bool offerTitleBarHandOff(const std::vector<std::string>& args);

}  // namespace tallowmere
