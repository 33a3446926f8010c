#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

// Text that a page controls, made safe for a line of the log or of standard error: it can
// neither start a line of its own nor reach the terminal as a control. Each byte of a control
// character (C0, DEL, C1), of a line or paragraph separator (U+2028, U+2029) and each byte that
// is not part of valid UTF-8 is written as \xHH; everything else, backslashes included, stays
// byte for byte.
std::string untrustedText(std::string_view text);

}  // namespace tallowmere
