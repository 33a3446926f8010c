#include "platform/webkit/module_entry.hpp"

#include "platform/gtk/main_loop.hpp"
#include "platform/webkit/webkit_facility.hpp"

extern "C" const char tallowmere_webkit_module_tag[] = TALLOWMERE_MODULE_TAG;

extern "C" void tallowmere_make_webkit_facility(
    std::unique_ptr<tallowmere::WebViewFacility>* facility, tallowmere::PageSandbox sandbox) {
  // The module carries its own copy of the core: its answers queue on its own queue, which the
  // same main loop runs.
  tallowmere::resumeTasksOnMainLoop();
  *facility = std::make_unique<tallowmere::WebKitFacility>(sandbox);
}
