#pragma once

#include <string>
#include <vector>

namespace tallowmere {

// "args: [a, b]": the arguments as given, bytes unchanged.
std::string argsMessage(const std::vector<std::string>& args);

}  // namespace tallowmere
