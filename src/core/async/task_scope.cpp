/*
 * Runs each spawned task inside a small wrapper coroutine, the Runner, whose frame owns the task.
 * The set of live frame addresses says what is still pending: a Runner that finishes removes and
 * destroys itself, and the scope's destructor destroys the rest.
 */
#include "core/async/task_scope.hpp"

#include <utility>
#include <vector>

namespace tallowmere {

struct TaskScope::Runner {
  struct promise_type {
    TaskScope* scope = nullptr;

    Runner get_return_object() {
      return Runner{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct SelfDestroy {
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> self) noexcept {
          // Taken out before the frame dies, so the scope's destructor cannot destroy it again.
          self.promise().scope->live_.erase(self.address());
          self.destroy();
        }
        void await_resume() noexcept {}
      };
      return SelfDestroy{};
    }
    void return_void() {}
    // run catches the task's failures, so what arrives here was thrown by the report itself.
    void unhandled_exception() noexcept { std::terminate(); }
  };
  std::coroutine_handle<promise_type> handle;
};

TaskScope::TaskScope(UncaughtErrorReport report) : report_(std::move(report)) {}

TaskScope::~TaskScope() {
  // From here spawn refuses tasks, so the loop below cannot be fed new frames.
  closing_ = true;
  // One at a time from the live set: destroying a frame may answer or abandon promises, which
  // only queues resumptions, and those find a destroyed waiter gone.
  while (!live_.empty()) {
    void* address = *live_.begin();
    live_.erase(live_.begin());
    std::coroutine_handle<>::from_address(address).destroy();
  }
}

TaskScope::Runner TaskScope::run(TaskScope* scope, Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    if (scope->report_) scope->report_(std::current_exception());
  }
}

void TaskScope::spawn(Task<void> task) {
  if (closing_) return;
  Runner runner = run(this, std::move(task));
  runner.handle.promise().scope = this;
  // Scope and entry must be in place before resume: a task that never waits finishes inside it,
  // and the handle then dangles.
  live_.insert(runner.handle.address());
  runner.handle.resume();
}

}  // namespace tallowmere
