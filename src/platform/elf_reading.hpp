#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallowmere {

// The text an exported data symbol (a NUL-terminated char array) of a shared object holds, read
// from its file without loading it, which would map its dependencies and run their
// initialisers. Nothing where the file is no 64-bit ELF object of this machine, exports no such
// symbol, or is cut short or malformed.
std::optional<std::string> readExportedText(const std::string& path, std::string_view symbol);

// The libraries a shared object names as needed (its DT_NEEDED entries, in order), read from its
// file in the same way. Empty where the file is no such object or is cut short or malformed.
std::vector<std::string> readNeededLibraries(const std::string& path);

}  // namespace tallowmere
