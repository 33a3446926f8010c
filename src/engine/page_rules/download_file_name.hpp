#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

// The name the save dialog proposes for a file a page offers: the base name only, in valid
// UTF-8, with no control characters, no invisible format characters (bidirectional controls,
// zero-width characters) and no leading dots that would hide it; a plain fallback
// when nothing is left. The page names the file, never the folder.
std::string downloadFileName(std::string_view suggested);

}  // namespace tallowmere
