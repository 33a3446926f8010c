#pragma once

#include <gmodule.h>

#include <string>
#include <string_view>

namespace tallowmere {

// A module of the program's own, loaded at run time.
struct PrivateModule {
  GModule* module = nullptr;  // Resident once loaded: its types cannot be unregistered.
  std::string error;          // Why it was not loaded, when it was not.
};

// Found from the running executable, never through a search path: next to it in a build tree,
// in the private lib folder of the prefix it is installed in otherwise, wherever that prefix
// was moved or unpacked. Used only when the text its tag function returns equals `tag`: a
// module left behind by another version (an upgrade replacing files under a running program)
// may not match the executable. `what` names the module in the errors.
PrivateModule loadPrivateModule(std::string_view fileName, std::string_view what,
                                const char* tagSymbol, std::string_view tag);

}  // namespace tallowmere
