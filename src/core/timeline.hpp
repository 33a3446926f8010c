#pragma once

#include <string_view>

namespace tallowmere {

// The bench's timeline of a press: where TALLOWMERE_TIMELINE names a file, appends
// "<event> <wall-clock microseconds>" to it; otherwise does nothing. The clock is the one the
// page's own moments are read on, so that both fall on one line.
void markTimeline(std::string_view event) noexcept;

}  // namespace tallowmere
