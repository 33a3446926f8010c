/*
 * A clock whose sleeps wait on the GLib main loop.
 */
#pragma once

#include "core/facilities/clock.hpp"

namespace tallowmere {

class GlibClock final : public Clock {
 public:
  Future<void> sleep(std::chrono::milliseconds duration) override;
};

}  // namespace tallowmere
