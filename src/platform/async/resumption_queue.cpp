/*
 * Queues jobs per thread and runs them in batches, in posting order.
 */
#include "platform/async/resumption_queue.hpp"

#include <utility>

namespace tallowmere {

ResumptionQueue& ResumptionQueue::current() {
  thread_local ResumptionQueue queue;
  return queue;
}

void ResumptionQueue::post(Job job) {
  const bool wasEmpty = jobs_.empty();
  jobs_.push_back(std::move(job));
  // Only the first job into an empty queue wakes the loop.
  if (wasEmpty && wakeUp_) wakeUp_();
}

std::size_t ResumptionQueue::runQueued() {
  // Jobs posted during the run wait for the next call: if one of three posts another, this returns
  // 3 and leaves 1.
  std::deque<Job> due = std::exchange(jobs_, {});
  const std::size_t count = due.size();
  for (Job& job : due) job();
  return count;
}

}  // namespace tallowmere
