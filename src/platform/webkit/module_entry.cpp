#include "platform/webkit/module_entry.hpp"

#include "platform/webkit/webkit_facility.hpp"

extern "C" void tallowmere_make_webkit_facility(
    std::unique_ptr<tallowmere::WebViewFacility>* facility) {
  *facility = std::make_unique<tallowmere::WebKitFacility>();
}
