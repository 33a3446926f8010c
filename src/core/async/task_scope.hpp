#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <unordered_set>

#include "core/async/task.hpp"

namespace tallowmere {

// Where failures of tasks that nobody waits for end up.
using UncaughtErrorReport = std::function<void(std::exception_ptr)>;

// Runs tasks that nobody waits for. A task that fails goes to the report; tasks still pending
// when the scope goes away are destroyed with it, one at a time and without resuming anybody,
// which cancels what they were waiting on.
class TaskScope {
 public:
  explicit TaskScope(UncaughtErrorReport report);
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope();

  // Starts the task at once; it runs until its first wait before this returns. A scope that is
  // going away refuses it: the task is destroyed unstarted.
  void spawn(Task<void> task);

  std::size_t pendingCount() const { return live_.size(); }

 private:
  struct Runner;
  static Runner run(TaskScope* scope, Task<void> task);

  UncaughtErrorReport report_;
  std::unordered_set<void*> live_;
  bool closing_ = false;
};

}  // namespace tallowmere
