/*
 * Stands in for the display facility under a test's control. primaryDisplay() journals the call
 * and queues a promise; answer() and fail() settle the oldest one and run the loop until idle, so
 * its effects are in place when they return.
 */
#pragma once

#include <deque>
#include <stdexcept>
#include <string>

#include "core/facilities/display.hpp"
#include "support/fakes/call_journal.hpp"
#include "support/fakes/main_loop_turns.hpp"

namespace tallowmere::testing {

// Holds each primary-display query until the test answers it; the loop then comes round.
class FakeDisplayFacility final : public DisplayFacility {
 public:
  explicit FakeDisplayFacility(CallJournal& journal) : journal_(journal) {}

  Future<DisplayRecord> primaryDisplay() override {
    journal_.record("primaryDisplay");
    auto [future, promise] = makePromise<DisplayRecord>();
    pending_.push_back(std::move(promise));
    // A structured binding is not moved from implicitly on return, hence the explicit move.
    return std::move(future);
  }

  void answer(DisplayRecord display) {
    take().setValue(display);
    runLoopUntilIdle();
  }
  void fail(const std::string& reason) {
    take().setError(std::make_exception_ptr(std::runtime_error(reason)));
    runLoopUntilIdle();
  }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  // Throws when nothing is queued, so a test that answers a query never made fails there.
  Promise<DisplayRecord> take() {
    if (pending_.empty()) throw std::logic_error("no display query is pending");
    Promise<DisplayRecord> promise = std::move(pending_.front());
    pending_.pop_front();
    return promise;
  }

  CallJournal& journal_;
  std::deque<Promise<DisplayRecord>> pending_;
};

}  // namespace tallowmere::testing
