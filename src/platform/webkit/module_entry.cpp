#include "platform/webkit/module_entry.hpp"

#include <memory>

#include "platform/webkit/webkit_facility.hpp"

extern "C" const char* const tallowmere_engine_build_tag = TALLOWMERE_BUILD_TAG;

// The loader made sure the page sandbox works before it loaded the module.
extern "C" tallowmere::WebViewFacility* tallowmere_make_engine_facility() {
  return std::make_unique<tallowmere::WebKitFacility>(tallowmere::PageSandbox::CheckedUsable)
      .release();
}
