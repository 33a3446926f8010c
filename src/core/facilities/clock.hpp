#pragma once

#include <chrono>

#include "core/async/future.hpp"

namespace tallowmere {

class Clock {
 public:
  virtual ~Clock() = default;
  // Completes once the duration has passed; dropping the future cancels the wait.
  virtual Future<void> sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace tallowmere
