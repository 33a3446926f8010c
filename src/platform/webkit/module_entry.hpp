#pragma once

#include <memory>

#include "platform/web_view_facility.hpp"
#include "platform/webkit/page_sandbox.hpp"

#ifndef TALLOWMERE_MODULE_TAG
#error "TALLOWMERE_MODULE_TAG must be set by the build"
#endif

// The engine module's exports, looked up by name at run time: its tag, a char array whose text
// must equal the executable's before anything else of the module is used (read from the file
// before loading it, and again once loaded), and the factory of a new facility.
inline constexpr const char* kWebKitModuleFile = "libtallowmere-webkit.so";
inline constexpr const char* kWebKitTagSymbol = "tallowmere_webkit_module_tag";
inline constexpr const char* kWebKitFactorySymbol = "tallowmere_make_webkit_facility";
// The project's version and the revision of the interface above; set by the build.
inline constexpr const char* kWebKitModuleTag = TALLOWMERE_MODULE_TAG;
using WebKitFactory = void (*)(std::unique_ptr<tallowmere::WebViewFacility>*,
                               tallowmere::PageSandbox);

extern "C" __attribute__((visibility("default"))) const char tallowmere_webkit_module_tag[];
extern "C" __attribute__((visibility("default"))) void tallowmere_make_webkit_facility(
    std::unique_ptr<tallowmere::WebViewFacility>* facility, tallowmere::PageSandbox sandbox);
