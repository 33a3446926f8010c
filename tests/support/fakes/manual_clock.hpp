#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <utility>

#include "core/facilities/clock.hpp"

namespace tallowmere::testing {

// Time moves only when the test says so; due sleeps complete in deadline order (ties in the
// order they were asked for), each at its own deadline.
class ManualClock final : public Clock {
 public:
  Future<void> sleep(std::chrono::milliseconds duration) override;

  void advance(std::chrono::milliseconds duration);
  std::chrono::milliseconds now() const { return now_; }
  std::size_t pendingSleeps() const { return sleeps_.size(); }

 private:
  using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;

  std::chrono::milliseconds now_{0};
  std::uint64_t nextSequence_ = 0;
  std::map<Key, Promise<void>> sleeps_;
};

}  // namespace tallowmere::testing
