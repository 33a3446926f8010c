#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/async/resumption_queue.hpp"

namespace tallowmere {

// Raised into the waiting task when the side that should answer goes away without answering,
// so that a waiting task always completes.
class AbandonedOperation : public std::runtime_error {
 public:
  AbandonedOperation() : std::runtime_error("the operation was abandoned before it answered") {}
};

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct FutureState {
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  std::coroutine_handle<> waiter;
  std::function<void()> onCancel;
  bool done = false;

  // Never resumes the waiter here: that is queued for a later turn of the main loop, and
  // happens only if the waiter is still there then (a destroyed waiter has let go of it).
  static void finish(const std::shared_ptr<FutureState>& state) {
    state->done = true;
    state->onCancel = nullptr;
    if (!state->waiter) return;
    ResumptionQueue::current().post([state] {
      if (auto waiting = std::exchange(state->waiter, {})) waiting.resume();
    });
  }
};

}  // namespace detail

template <typename T>
class Future;
template <typename T>
class Promise;
template <typename T>
std::pair<Future<T>, Promise<T>> makePromise();

// The answering side of one asynchronous answer. Answering, or dropping the promise unanswered
// (which fails the waiter with AbandonedOperation), queues the waiting task's resumption; it
// never runs the waiter on the caller's stack.
template <typename T>
class Promise {
 public:
  Promise(Promise&&) noexcept = default;
  Promise& operator=(Promise&& other) noexcept {
    if (this != &other) {
      abandon();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;
  ~Promise() { abandon(); }

  template <typename U = T>
  requires(!std::is_void_v<U>) void setValue(U value) {
    if (auto state = claim()) {
      state->value.emplace(std::move(value));
      detail::FutureState<T>::finish(state);
    }
  }

  void setValue() requires std::is_void_v<T> {
    if (auto state = claim()) {
      state->value.emplace();
      detail::FutureState<T>::finish(state);
    }
  }

  void setError(std::exception_ptr error) {
    if (auto state = claim()) {
      state->error = std::move(error);
      detail::FutureState<T>::finish(state);
    }
  }

  // True while the answer is still awaited (or may still be).
  bool pending() const { return state_ && !state_->done; }

  // Called if the waiter gives up before the answer comes (its task was destroyed).
  void onCancel(std::function<void()> cancel) {
    if (state_ && !state_->done) state_->onCancel = std::move(cancel);
  }

 private:
  template <typename U>
  friend std::pair<Future<U>, Promise<U>> makePromise();

  explicit Promise(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::FutureState<T>> claim() {
    auto state = std::move(state_);
    if (state && state->done) return nullptr;
    return state;
  }

  void abandon() {
    if (state_ && !state_->done) setError(std::make_exception_ptr(AbandonedOperation{}));
  }

  std::shared_ptr<detail::FutureState<T>> state_;
};

// The waiting side: awaitable once from a coroutine.
template <typename T>
class [[nodiscard]] Future {
 public:
  Future(Future&&) noexcept = default;
  Future& operator=(Future&&) noexcept = default;
  Future(const Future&) = delete;
  Future& operator=(const Future&) = delete;
  ~Future() {
    if (!state_) return;
    // A queued resumption finds nobody to resume.
    state_->waiter = {};
    if (!state_->done) {
      if (auto cancel = std::exchange(state_->onCancel, nullptr)) cancel();
    }
  }

  static Future ready(detail::Stored<T> value = {}) {
    auto state = std::make_shared<detail::FutureState<T>>();
    state->value.emplace(std::move(value));
    state->done = true;
    return Future(std::move(state));
  }

  static Future failed(std::exception_ptr error) {
    auto state = std::make_shared<detail::FutureState<T>>();
    state->error = std::move(error);
    state->done = true;
    return Future(std::move(state));
  }

  bool isReady() const { return state_ && state_->done; }

  bool await_ready() const {
    if (!state_) throw std::logic_error("Awaiting a future that was moved from or already awaited");
    return state_->done;
  }
  void await_suspend(std::coroutine_handle<> waiter) { state_->waiter = waiter; }
  T await_resume() {
    auto state = std::move(state_);
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state->value);
  }

 private:
  template <typename U>
  friend std::pair<Future<U>, Promise<U>> makePromise();

  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::FutureState<T>> state_;
};

template <typename T>
std::pair<Future<T>, Promise<T>> makePromise() {
  auto state = std::make_shared<detail::FutureState<T>>();
  return {Future<T>(state), Promise<T>(state)};
}

// A future that has already failed with the message.
template <typename T>
Future<T> failedFuture(const std::string& message) {
  return Future<T>::failed(std::make_exception_ptr(std::runtime_error(message)));
}

}  // namespace tallowmere
