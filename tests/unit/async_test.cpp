/*
 * Exercises the coroutine layer: a promise answers a future, a task awaits it, and a scope owns
 * the running tasks and reports what they throw. Spawning runs a task at once up to its first
 * unanswered wait; an answer then only queues the waiter, and a turn of the thread's resumption
 * queue continues it. Much of the file concerns lifetimes: promises dropped unanswered, scopes
 * destroyed with tasks pending, and answers that come after their waiter has gone. Objects that
 * tasks refer to are declared before the scope, so that they outlive it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/async/future.hpp"
#include "core/async/task.hpp"
#include "core/async/task_scope.hpp"
#include "core/async/uncaught_error_report.hpp"
#include "support/fakes/main_loop_turns.hpp"

namespace tallowmere {
namespace {

using testing::runLoopUntilIdle;

using ::testing::ElementsAre;

// Collects what escapes the scope's tasks.
struct Reports {
  std::vector<std::string> texts;
  // The returned function refers to this object, which must therefore outlive the scope it is
  // given to.
  UncaughtErrorReport sink() {
    return [this](std::exception_ptr error) { texts.push_back(describeError(error)); };
  }
};

// Sets its flag when the frame that holds it is destroyed.
struct FrameGuard {
  std::shared_ptr<bool> destroyed;
  ~FrameGuard() { *destroyed = true; }
};

// The future is taken by value, so the coroutine's frame owns it and destroying the task drops the
// wait. The result is only a reference and must outlive the task.
Task<void> awaitInto(Future<int> future, std::optional<int>& value) {
  value = co_await std::move(future);
}

enum class AnswerComes { BeforeAwait, AfterAwait };

class FutureAnswerTest : public ::testing::TestWithParam<AnswerComes> {};

TEST_P(FutureAnswerTest, ValueReachesTheWaiter) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  // Answered in advance, the task finishes inside spawn: no loop turn is run on this path before
  // the value is checked below.
  if (GetParam() == AnswerComes::BeforeAwait) promise.setValue(7);
  scope.spawn(awaitInto(std::move(future), value));
  if (GetParam() == AnswerComes::AfterAwait) {
    EXPECT_FALSE(value);
    EXPECT_EQ(scope.pendingCount(), 1u);
    promise.setValue(7);
    runLoopUntilIdle();
  }
  EXPECT_EQ(value, 7);
  EXPECT_EQ(scope.pendingCount(), 0u);
  EXPECT_TRUE(reports.texts.empty());
}

TEST_P(FutureAnswerTest, ErrorReachesTheWaiter) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  // The waiting task does not catch, so the error leaves it and must turn up in the scope's report
  // exactly once, with the value still unset.
  const auto fail = [&] { promise.setError(std::make_exception_ptr(std::runtime_error("no"))); };
  if (GetParam() == AnswerComes::BeforeAwait) fail();
  scope.spawn(awaitInto(std::move(future), value));
  if (GetParam() == AnswerComes::AfterAwait) fail();
  runLoopUntilIdle();
  EXPECT_FALSE(value);
  EXPECT_THAT(reports.texts, ElementsAre("no"));
}

INSTANTIATE_TEST_SUITE_P(Async, FutureAnswerTest,
                         ::testing::Values(AnswerComes::BeforeAwait, AnswerComes::AfterAwait),
                         [](const auto& info) {
                           return info.param == AnswerComes::BeforeAwait ? "BeforeAwait"
                                                                         : "AfterAwait";
                         });

TEST(Future, AbandonedPromiseFailsTheWaiter) {
  Reports reports;
  TaskScope scope(reports.sink());
  bool abandoned = false;
  auto waiter = [](Future<int> future, bool& abandoned) -> Task<void> {
    try {
      co_await std::move(future);
    } catch (const AbandonedOperation&) {
      abandoned = true;
    }
  };
  {
    // The promise dies unanswered at the end of this block while its waiter lives on in the outer
    // scope. The waiter gets an AbandonedOperation instead of waiting for ever.
    auto [future, promise] = makePromise<int>();
    scope.spawn(waiter(std::move(future), abandoned));
  }
  runLoopUntilIdle();
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(scope.pendingCount(), 0u);
}

TEST(Future, OnlyTheFirstAnswerCounts) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  scope.spawn(awaitInto(std::move(future), value));
  // All three answers come before the loop has resumed the waiter, so the first must be fixed when
  // given: neither the later value nor the late error may replace it.
  promise.setValue(1);
  promise.setValue(2);
  promise.setError(std::make_exception_ptr(std::runtime_error("late")));
  runLoopUntilIdle();
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(reports.texts.empty());
}

TEST(Future, CancelHookRunsWhenAWaitingFutureIsDroppedAndNotAfterAnAnswer) {
  int cancels = 0;
  {
    auto [future, promise] = makePromise<int>();
    promise.onCancel([&] { ++cancels; });
    std::optional<int> value;
    TaskScope scope(nullptr);
    scope.spawn(awaitInto(std::move(future), value));
    EXPECT_EQ(cancels, 0);
    // The scope goes before the promise: the waiting task, and its future, are destroyed.
  }
  EXPECT_EQ(cancels, 1);

  {
    auto [future, promise] = makePromise<int>();
    promise.onCancel([&] { ++cancels; });
    std::optional<int> value;
    TaskScope scope(nullptr);
    scope.spawn(awaitInto(std::move(future), value));
    promise.setValue(3);
    runLoopUntilIdle();
  }
  // Still 1 from the first block: here the answer arrived and was consumed, so tearing down the
  // scope had no wait left to cancel.
  EXPECT_EQ(cancels, 1);
}

// co_await binds tighter than the arithmetic, so each level works on the awaited number. An answer
// of 4 becomes 5 here, then 50 in the next task, and is stored by the outermost one.
Task<int> leaf(Future<int> future) {
  co_return co_await std::move(future) + 1;
}
Task<int> middle(Future<int> future) {
  co_return co_await leaf(std::move(future)) * 10;
}
Task<void> top(Future<int> future, std::optional<int>& value) {
  value = co_await middle(std::move(future));
}

TEST(Task, ChainedTasksPassValuesUp) {
  TaskScope scope(nullptr);
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  scope.spawn(top(std::move(future), value));
  EXPECT_FALSE(value);
  promise.setValue(4);
  runLoopUntilIdle();
  EXPECT_EQ(value, 50);
}

// The error is thrown again at each co_await on the way up, through three tasks that do not catch
// it, and is reported once, by the scope at the top.
TEST(Task, ExceptionsPropagateThroughEveryLevelToTheScopeReport) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  scope.spawn(top(std::move(future), value));
  promise.setError(std::make_exception_ptr(std::runtime_error("deep failure")));
  runLoopUntilIdle();
  EXPECT_FALSE(value);
  EXPECT_THAT(reports.texts, ElementsAre("deep failure"));
  EXPECT_EQ(scope.pendingCount(), 0u);
}

TEST(Task, AThrowBeforeAnyWaitReachesTheReport) {
  Reports reports;
  TaskScope scope(reports.sink());
  // The co_return is never reached, but it makes the lambda a coroutine. Without it the throw
  // would happen in the call itself, before spawn had a task to report on. No loop turn is needed,
  // as the task starts inside spawn.
  scope.spawn([]() -> Task<void> {
    throw std::logic_error("at once");
    co_return;
  }());
  EXPECT_THAT(reports.texts, ElementsAre("at once"));
}

TEST(TaskScope, DestroysPendingTasksAndCancelsTheirWaits) {
  auto firstDestroyed = std::make_shared<bool>(false);
  auto secondDestroyed = std::make_shared<bool>(false);
  int cancels = 0;
  auto [first, firstPromise] = makePromise<int>();
  auto [second, secondPromise] = makePromise<int>();
  firstPromise.onCancel([&] { ++cancels; });
  secondPromise.onCancel([&] { ++cancels; });
  // The guard lives in the outer frame and the future in the nested one, so the flags show that
  // the frames were freed and the cancel count shows that the inner waits were dropped too.
  auto waiter = [](Future<int> future, std::shared_ptr<bool> destroyed) -> Task<void> {
    FrameGuard guard{std::move(destroyed)};
    // Nested, so the cancel must reach through an awaited task as well.
    co_await leaf(std::move(future));
  };
  {
    Reports reports;
    TaskScope scope(reports.sink());
    scope.spawn(waiter(std::move(first), firstDestroyed));
    scope.spawn(waiter(std::move(second), secondDestroyed));
    EXPECT_EQ(scope.pendingCount(), 2u);
    EXPECT_FALSE(*firstDestroyed);
  }
  // The promises are still alive here, so these results come from the scope's destructor alone.
  EXPECT_TRUE(*firstDestroyed);
  EXPECT_TRUE(*secondDestroyed);
  EXPECT_EQ(cancels, 2);
}

// The waiting side never runs inside the code that answers: not in setValue or setError, and
// not in the destructor of a promise dropped unanswered. Only the loop's next turn resumes it.
enum class Answer { Value, Error, DroppedUnanswered };

class ResumptionTurnTest : public ::testing::TestWithParam<Answer> {};

TEST_P(ResumptionTurnTest, TheWaiterResumesOnlyOnTheLoopsNextTurn) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, owned] = makePromise<int>();
  // Held in an optional so that the test can destroy the promise at a chosen moment, which is how
  // the unanswered case is produced.
  auto promise = std::make_optional(std::move(owned));
  bool resumed = false;
  // The lambda takes parameters instead of captures: the closure is a temporary that is gone after
  // this statement, while parameters are kept in the coroutine's frame across the wait.
  scope.spawn([](Future<int> future, bool& resumed) -> Task<void> {
    try {
      // Errors are swallowed so that all three kinds of answer lead to the same flag.
      co_await std::move(future);
    } catch (...) {
    }
    resumed = true;
  }(std::move(future), resumed));

  switch (GetParam()) {
    case Answer::Value:
      promise->setValue(1);
      break;
    case Answer::Error:
      promise->setError(std::make_exception_ptr(std::runtime_error("no")));
      break;
    case Answer::DroppedUnanswered:
      promise.reset();
      break;
  }
  // The answer has been given, yet the waiter has not moved. One queued resumption is then run,
  // and it alone completes the task.
  EXPECT_FALSE(resumed);
  EXPECT_EQ(ResumptionQueue::current().runQueued(), 1u);
  EXPECT_TRUE(resumed);
  EXPECT_EQ(scope.pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Async, ResumptionTurnTest,
                         ::testing::Values(Answer::Value, Answer::Error, Answer::DroppedUnanswered),
                         [](const auto& info) {
                           switch (info.param) {
                             case Answer::Value:
                               return "Value";
                             case Answer::Error:
                               return "Error";
                             case Answer::DroppedUnanswered:
                               return "DroppedUnanswered";
                           }
                           return "";
                         });

// A task that keeps, in its own frame, the promise that another task waits for.
Task<void> holdPromise(Promise<int> promise, Future<int> never, std::shared_ptr<bool> destroyed) {
  FrameGuard guard{std::move(destroyed)};
  // Destroying the suspended frame destroys this promise unanswered, which abandons the waiter on
  // its future from inside a scope's destructor.
  Promise<int> kept = std::move(promise);
  co_await std::move(never);
}

// Leaves a trace only if it is resumed: one word for a value, another for an abandoned promise. A
// frame destroyed while waiting sets its flag but records nothing.
Task<void> awaitAndRecord(Future<int> future, std::vector<std::string>& outcomes,
                          std::shared_ptr<bool> destroyed) {
  FrameGuard guard{std::move(destroyed)};
  try {
    co_await std::move(future);
    outcomes.push_back("value");
  } catch (const AbandonedOperation&) {
    outcomes.push_back("abandoned");
  }
}

enum class WaiterLives { InTheSameScope, InALongerScope };

class ScopeTeardownTest : public ::testing::TestWithParam<WaiterLives> {};

TEST_P(ScopeTeardownTest, DestroyingAScopeResumesNobodyAndFreesEachFrameOnce) {
  auto holderDestroyed = std::make_shared<bool>(false);
  auto waiterDestroyed = std::make_shared<bool>(false);
  std::vector<std::string> outcomes;
  Reports reports;
  auto [held, promise] = makePromise<int>();
  // The second promise is kept to the end of the test, though never answered; if it were dropped
  // early, the holder would be resumed as abandoned instead of staying suspended.
  auto [never, unused] = makePromise<int>();
  TaskScope longer(reports.sink());
  {
    // Leaving this block destroys the holder in both cases. The waiter goes with it only when it
    // shares this scope.
    TaskScope scope(reports.sink());
    TaskScope& waiterScope = GetParam() == WaiterLives::InTheSameScope ? scope : longer;
    // Spawned first, so that destroying the holder abandons a promise whose waiter is still
    // alive, whichever order the scope destroys them in.
    waiterScope.spawn(awaitAndRecord(std::move(held), outcomes, waiterDestroyed));
    scope.spawn(holdPromise(std::move(promise), std::move(never), holderDestroyed));
    EXPECT_TRUE(outcomes.empty());
  }
  EXPECT_TRUE(*holderDestroyed);
  EXPECT_TRUE(outcomes.empty()) << "nothing resumes inside a destructor";
  runLoopUntilIdle();
  // A waiter in the same scope is gone, so its abandonment must not resume a freed frame. One in
  // the longer scope is still alive and hears of it on the loop's turn, not before.
  if (GetParam() == WaiterLives::InTheSameScope) {
    EXPECT_TRUE(*waiterDestroyed);
    EXPECT_TRUE(outcomes.empty());
  } else {
    EXPECT_THAT(outcomes, ElementsAre("abandoned"));
    EXPECT_EQ(longer.pendingCount(), 0u);
  }
  EXPECT_TRUE(reports.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Async, ScopeTeardownTest,
                         ::testing::Values(WaiterLives::InTheSameScope,
                                           WaiterLives::InALongerScope),
                         [](const auto& info) {
                           return info.param == WaiterLives::InTheSameScope ? "InTheSameScope"
                                                                            : "InALongerScope";
                         });

TEST(TaskScope, AnAnswerQueuedBeforeTheScopeWentResumesNobody) {
  std::vector<std::string> outcomes;
  auto destroyed = std::make_shared<bool>(false);
  auto [future, promise] = makePromise<int>();
  {
    TaskScope scope(nullptr);
    scope.spawn(awaitAndRecord(std::move(future), outcomes, destroyed));
    // The resumption is now queued, but the scope destroys the waiting frame before the loop
    // turns. The queue must not resume that frame afterwards.
    promise.setValue(1);
  }
  EXPECT_TRUE(*destroyed);
  runLoopUntilIdle();
  EXPECT_TRUE(outcomes.empty());
}

TEST(TaskScope, APromiseAnsweredAfterItsWaitersScopeWentDoesNothing) {
  std::vector<std::string> outcomes;
  auto [future, promise] = makePromise<int>();
  {
    TaskScope scope(nullptr);
    scope.spawn(awaitAndRecord(std::move(future), outcomes, std::make_shared<bool>(false)));
  }
  // The reverse order: with the waiter already destroyed, the answer has nobody to wake and must
  // not even queue a resumption.
  promise.setValue(1);
  EXPECT_TRUE(ResumptionQueue::current().empty());
  EXPECT_TRUE(outcomes.empty());
}

// Spawns into the scope from a destructor that runs while the scope tears down.
struct SpawnOnDestruction {
  TaskScope* scope;
  std::shared_ptr<bool> spawnedDestroyed;
  // The flag is passed as a parameter, since this object is gone before a spawned coroutine could
  // refer back to it.
  ~SpawnOnDestruction() {
    scope->spawn([](std::shared_ptr<bool> destroyed) -> Task<void> {
      FrameGuard guard{std::move(destroyed)};
      co_return;
    }(spawnedDestroyed));
  }
};

TEST(TaskScope, ASpawnDuringTeardownIsRefusedAndItsTaskFreed) {
  auto spawnedDestroyed = std::make_shared<bool>(false);
  auto [never, promise] = makePromise<int>();
  {
    TaskScope scope(nullptr);
    scope.spawn([](TaskScope& scope, Future<int> never,
                   std::shared_ptr<bool> spawnedDestroyed) -> Task<void> {
      // Lives in the suspended frame, so its destructor runs when the scope destroys that frame,
      // and calls spawn on a scope that is already being torn down.
      SpawnOnDestruction spawner{&scope, std::move(spawnedDestroyed)};
      co_await std::move(never);
    }(scope, std::move(never), spawnedDestroyed));
  }
  // The refused task was destroyed unstarted: its guard was never built, so nothing is set, and
  // the leak check of the sanitizer build sees its frame freed.
  EXPECT_FALSE(*spawnedDestroyed);
  // A turn of the loop, in case the refused task had left a resumption behind.
  runLoopUntilIdle();
}

TEST(Future, AwaitingAMovedFromFutureIsAClearError) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  Future<int> taken = std::move(future);
  std::optional<int> value;
  // The mistake surfaces as an ordinary exception at the co_await. It passes through the task to
  // the report during spawn, without a loop turn.
  scope.spawn(awaitInto(std::move(future), value));
  EXPECT_THAT(reports.texts,
              ElementsAre("Awaiting a future that was moved from or already awaited"));
}

// The engine module's copy of the queue's code is handed the program's queue: answers given on
// this thread go there, and no other thread's queue changes.
TEST(ResumptionQueue, AnswersGoToTheQueueMadeCurrentOnThisThreadOnly) {
  ResumptionQueue& own = ResumptionQueue::current();
  ResumptionQueue handed;
  ResumptionQueue::setCurrent(handed);
  ResumptionQueue* otherThreads = nullptr;
  // Joined at once, so the pointer is set before it is read. It is compared only as an address, as
  // that thread has ended.
  std::thread([&otherThreads] { otherThreads = &ResumptionQueue::current(); }).join();

  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  scope.spawn(awaitInto(std::move(future), value));
  promise.setValue(3);
  // The test's own queue is put back before anything is checked: the handed one dies with this
  // test, and later tests on this thread would otherwise be left with it.
  ResumptionQueue::setCurrent(own);

  EXPECT_NE(otherThreads, &handed);
  EXPECT_TRUE(own.empty());
  // The answer stays in the queue that was current when it was given, even though another is
  // current by now; running that queue resumes the waiter.
  EXPECT_EQ(handed.runQueued(), 1u);
  EXPECT_EQ(value, 3);
}

}  // namespace
}  // namespace tallowmere
