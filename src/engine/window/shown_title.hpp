#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

// The page's title as the title bar may show it beside the site: without the invisible
// format characters (bidirectional overrides and isolates, zero-width characters and the
// like) that could reorder or hide what it shows, and without control characters; line
// breaks and tabs become a space, none at either end. Bytes that are not UTF-8 become U+FFFD.
std::string shownTitle(std::string_view title);

}  // namespace tallowmere
