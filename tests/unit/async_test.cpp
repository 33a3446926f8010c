#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/future.hpp"
#include "platform/async/task.hpp"
#include "platform/async/task_scope.hpp"
#include "platform/uncaught_error_report.hpp"

namespace tallowmere {
namespace {

using ::testing::ElementsAre;

// Collects what escapes the scope's tasks.
struct Reports {
  std::vector<std::string> texts;
  UncaughtErrorReport sink() {
    return [this](std::exception_ptr error) { texts.push_back(describeError(error)); };
  }
};

// Sets its flag when the frame that holds it is destroyed.
struct FrameGuard {
  std::shared_ptr<bool> destroyed;
  ~FrameGuard() { *destroyed = true; }
};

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
  if (GetParam() == AnswerComes::BeforeAwait) promise.setValue(7);
  scope.spawn(awaitInto(std::move(future), value));
  if (GetParam() == AnswerComes::AfterAwait) {
    EXPECT_FALSE(value);
    EXPECT_EQ(scope.pendingCount(), 1u);
    promise.setValue(7);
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
  const auto fail = [&] { promise.setError(std::make_exception_ptr(std::runtime_error("no"))); };
  if (GetParam() == AnswerComes::BeforeAwait) fail();
  scope.spawn(awaitInto(std::move(future), value));
  if (GetParam() == AnswerComes::AfterAwait) fail();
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
    auto [future, promise] = makePromise<int>();
    scope.spawn(waiter(std::move(future), abandoned));
  }
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(scope.pendingCount(), 0u);
}

TEST(Future, OnlyTheFirstAnswerCounts) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  scope.spawn(awaitInto(std::move(future), value));
  promise.setValue(1);
  promise.setValue(2);
  promise.setError(std::make_exception_ptr(std::runtime_error("late")));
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
  }
  EXPECT_EQ(cancels, 1);
}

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
  EXPECT_EQ(value, 50);
}

TEST(Task, ExceptionsPropagateThroughEveryLevelToTheScopeReport) {
  Reports reports;
  TaskScope scope(reports.sink());
  auto [future, promise] = makePromise<int>();
  std::optional<int> value;
  scope.spawn(top(std::move(future), value));
  promise.setError(std::make_exception_ptr(std::runtime_error("deep failure")));
  EXPECT_FALSE(value);
  EXPECT_THAT(reports.texts, ElementsAre("deep failure"));
  EXPECT_EQ(scope.pendingCount(), 0u);
}

TEST(Task, AThrowBeforeAnyWaitReachesTheReport) {
  Reports reports;
  TaskScope scope(reports.sink());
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
  EXPECT_TRUE(*firstDestroyed);
  EXPECT_TRUE(*secondDestroyed);
  EXPECT_EQ(cancels, 2);
}

}  // namespace
}  // namespace tallowmere
