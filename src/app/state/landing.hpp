#pragma once

#include <array>
#include <chrono>
#include <string_view>

namespace tallowmere {

#ifndef TALLOWMERE_LANDING_URL
#error "TALLOWMERE_LANDING_URL must be set by the build"
#endif
#ifndef TALLOWMERE_VERSION
#error "TALLOWMERE_VERSION must be set by the build"
#endif

inline constexpr std::string_view kLandingUrl = TALLOWMERE_LANDING_URL;
// Appended to the engine's user-agent string as it stands, leading space included.
inline constexpr std::string_view kApplicationName = " Tallowmere/" TALLOWMERE_VERSION;
inline constexpr std::string_view kWebViewTitle = "WebView";
inline constexpr int kTitleBarHeight = 40;
inline constexpr std::chrono::seconds kPauseBeforeProbes{2};

// Run in the page, in this order, after the pause.
inline constexpr std::array<std::string_view, 6> kProbes = {
    "        function test() {\n"
    "          return;\n"
    "        }\n"
    "        test();\n"
    "        ",
    R"(eval({"name": "test", "user_agent": navigator.userAgent}))",
    "1 + 1",
    "undefined",
    "1.0 + 1.0",
    R"("test")",
};

}  // namespace tallowmere
