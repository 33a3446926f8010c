#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

enum class ZoomStep { In, Out, Reset };

// The level a step leads to, along the steps browsers offer (30 % to 300 %).
double nextZoomLevel(double current, ZoomStep step);

// The remembered levels, one "host level" line per site; the default level is never written,
// and lines that do not read are skipped.
double zoomLevelFor(std::string_view remembered, std::string_view host);
std::string rememberZoomLevel(std::string_view remembered, std::string_view host, double level);

}  // namespace tallowmere
