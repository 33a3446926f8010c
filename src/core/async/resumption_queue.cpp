/*
 * Keeps a queue of jobs for each thread and runs them in batches, in the order they were posted.
 */
#include "core/async/resumption_queue.hpp"

#include <utility>

namespace tallowmere {

namespace {

thread_local ResumptionQueue* currentQueue = nullptr;

}  // namespace

ResumptionQueue& ResumptionQueue::current() {
  if (currentQueue == nullptr) {
    thread_local ResumptionQueue own;
    currentQueue = &own;
  }
  return *currentQueue;
}

void ResumptionQueue::setCurrent(ResumptionQueue& queue) {
  currentQueue = &queue;
}

void ResumptionQueue::post(Job job) {
  const bool wasEmpty = jobs_.empty();
  jobs_.push_back(std::move(job));
  if (wasEmpty && wakeUp_) wakeUp_();
}

std::size_t ResumptionQueue::runQueued() {
  // Taken out whole, so a job that posts does not disturb this loop; its post finds jobs_ empty
  // and calls the wake-up again.
  std::deque<Job> due = std::exchange(jobs_, {});
  const std::size_t count = due.size();
  for (Job& job : due) job();
  return count;
}

}  // namespace tallowmere
