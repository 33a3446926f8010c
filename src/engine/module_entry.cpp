#include "engine_abi/module_entry.hpp"

#include <memory>

#include "core/async/resumption_queue.hpp"
#include "engine/webkit_facility.hpp"

extern "C" const char* const tallowmere_engine_build_tag = TALLOWMERE_BUILD_TAG;

// The loader made sure the display and the page sandbox work before it loaded the module.
extern "C" tallowmere::WebViewFacility* tallowmere_make_engine_facility(
    const tallowmere::EngineHost* host) {
  if (!tallowmere::usableEngineHost(host)) return nullptr;
  tallowmere::ResumptionQueue::setCurrent(*host->queue);
  return std::make_unique<tallowmere::WebKitFacility>().release();
}
