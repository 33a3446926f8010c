#pragma once

#include <memory>

#include "core/facilities/web_view_facility.hpp"

namespace tallowmere {

// The program's web-view facility. The engine is brought in only when first needed.
std::unique_ptr<WebViewFacility> makeWebViewFacility();

}  // namespace tallowmere
