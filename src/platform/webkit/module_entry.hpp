#pragma once

#include <memory>

#include "platform/web_view_facility.hpp"

// The engine module's one export: fills in a new facility. Looked up by name at run time.
inline constexpr const char* kWebKitModuleFile = "libtallowmere-webkit.so";
inline constexpr const char* kWebKitFactorySymbol = "tallowmere_make_webkit_facility";
using WebKitFactory = void (*)(std::unique_ptr<tallowmere::WebViewFacility>*);

extern "C" __attribute__((visibility("default"))) void tallowmere_make_webkit_facility(
    std::unique_ptr<tallowmere::WebViewFacility>* facility);
