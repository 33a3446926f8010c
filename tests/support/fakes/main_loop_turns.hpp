#pragma once

#include "core/async/resumption_queue.hpp"

namespace tallowmere::testing {

// What the main loop would do next: run the tasks that answers made ready, turn after turn,
// until none is left.
inline void runLoopUntilIdle() {
  while (ResumptionQueue::current().runQueued() > 0) {
  }
}

}  // namespace tallowmere::testing
