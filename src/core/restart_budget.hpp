#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace tallowmere {

// Allows at most a few restarts within a sliding period, so that a bar that keeps dying is
// not started again and again.
class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;

  RestartBudget(std::size_t maxRestarts, Clock::duration period)
      : maxRestarts_(maxRestarts), period_(period) {}

  // Counts a restart at `now` if the budget allows it.
  bool tryRestart(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= period_) recent_.pop_front();
    if (recent_.size() >= maxRestarts_) return false;
    recent_.push_back(now);
    return true;
  }

 private:
  std::size_t maxRestarts_;
  Clock::duration period_;
  std::deque<Clock::time_point> recent_;
};

}  // namespace tallowmere
