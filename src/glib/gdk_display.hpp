#pragma once

#include "core/facilities/display.hpp"

namespace tallowmere {

// The primary monitor's geometry, or the first monitor's where none is marked primary.
class GdkDisplayFacility final : public DisplayFacility {
 public:
  Future<DisplayRecord> primaryDisplay() override;
};

}  // namespace tallowmere
