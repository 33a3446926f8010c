#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <utility>

namespace tallowmere {

// Owns one main-loop source and removes it when dropped, unless it has already run.
class SourceGuard {
 public:
  SourceGuard() = default;
  explicit SourceGuard(guint id) : id_(id) {}
  SourceGuard(SourceGuard&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceGuard& operator=(SourceGuard&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SourceGuard() { reset(); }
  void reset() {
    if (id_ != 0) g_source_remove(std::exchange(id_, 0));
  }
  // Whether it holds a source that has not run yet.
  bool active() const { return id_ != 0; }
  // The source has run (or been removed elsewhere): nothing left to remove.
  void forget() { id_ = 0; }

 private:
  guint id_ = 0;
};

// Runs the action once on a later turn of the main loop, after the delay. Returns the source's
// id; removing the source drops the action without running it. It runs at the priority of
// input and timers, so that a busy loop cannot starve it.
guint callLater(std::chrono::milliseconds delay, std::function<void()> action);

// Has the default main loop run the tasks that answers make ready, on its next turns.
void resumeTasksOnMainLoop();

}  // namespace tallowmere
