#include "support/fakes/manual_clock.hpp"

#include "support/fakes/main_loop_turns.hpp"

namespace tallowmere::testing {

Future<void> ManualClock::sleep(std::chrono::milliseconds duration) {
  auto [future, promise] = makePromise<void>();
  const Key key{now_ + duration, nextSequence_++};
  promise.onCancel([this, key] { sleeps_.erase(key); });
  sleeps_.emplace(key, std::move(promise));
  return std::move(future);
}

void ManualClock::advance(std::chrono::milliseconds duration) {
  const std::chrono::milliseconds target = now_ + duration;
  // Each answer may start new sleeps or cancel others, so look afresh every time.
  while (!sleeps_.empty() && sleeps_.begin()->first.first <= target) {
    auto node = sleeps_.extract(sleeps_.begin());
    now_ = node.key().first;
    node.mapped().setValue();
    runLoopUntilIdle();
  }
  now_ = target;
}

}  // namespace tallowmere::testing
