#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace tallowmere {

// The waiting tasks that answers have made ready, in the order they were answered. The main
// loop runs them on a later turn, never inside the code that answered; that is the one place
// where a waiting task is resumed.
class ResumptionQueue {
 public:
  using Job = std::function<void()>;

  // The queue of this thread's main loop.
  static ResumptionQueue& current();
  // Makes another queue this thread's current one: the engine module's copy of this code then
  // posts to the queue that the program's main loop runs. It must outlive its use.
  static void setCurrent(ResumptionQueue& queue);

  void post(Job job);
  // Runs the jobs that were queued before the call; those they queue wait for the next turn.
  std::size_t runQueued();
  bool empty() const { return jobs_.empty(); }

  // Told each time the queue stops being empty, so that the loop can come round for it.
  void setWakeUp(std::function<void()> wakeUp) { wakeUp_ = std::move(wakeUp); }

 private:
  std::deque<Job> jobs_;
  std::function<void()> wakeUp_;
};

}  // namespace tallowmere
