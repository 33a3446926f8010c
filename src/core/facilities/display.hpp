#pragma once

#include "core/async/future.hpp"

namespace tallowmere {

// One display as the windowing system reports it, in logical pixels.
struct DisplayRecord {
  double width = 0;
  double height = 0;
};

class DisplayFacility {
 public:
  virtual ~DisplayFacility() = default;
  virtual Future<DisplayRecord> primaryDisplay() = 0;
};

}  // namespace tallowmere
