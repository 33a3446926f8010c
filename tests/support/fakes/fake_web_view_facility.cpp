/*
 * Plays the web view engine for tests, which decide when and how each query ends. Most calls are
 * journalled and leave a promise in a queue for their kind; the matching answer or fail method
 * settles the oldest and runs the loop until idle, so the consequences are visible when it
 * returns. Waits for a window's closing are kept by window id instead, and setApplicationName()
 * and navigate() are answered at once.
 */
#include "support/fakes/fake_web_view_facility.hpp"

#include <stdexcept>
#include <utility>

#include "support/fakes/main_loop_turns.hpp"

namespace tallowmere::testing {

namespace {

// Oldest first: with two creates waiting, the first answerCreate() settles the first create. An
// empty queue throws and names the missing call, so a test that answers too early fails with a
// clear message.
template <typename T>
Promise<T> takeOldest(std::deque<Promise<T>>& pending, const char* what) {
  if (pending.empty()) throw std::logic_error(std::string("nothing pending: ") + what);
  Promise<T> promise = std::move(pending.front());
  pending.pop_front();
  return promise;
}

std::exception_ptr failure(const std::string& reason) {
  return std::make_exception_ptr(std::runtime_error(reason));
}

// The promise stays in the queue while the caller gets its future; takeOldest() is the other half.
template <typename T>
Future<T> hold(std::deque<Promise<T>>& pending) {
  auto [future, promise] = makePromise<T>();
  pending.push_back(std::move(promise));
  return std::move(future);
}

}  // namespace

Future<std::optional<bool>> FakeWebViewFacility::available() {
  journal_.record("available");
  return hold(availability_);
}

Future<void> FakeWebViewFacility::withdrawn() {
  return hold(withdrawals_);
}

Future<WebViewHandle> FakeWebViewFacility::create(WebViewWindowRequest request) {
  journal_.record("create");
  // The journal entry says only "create"; the request's details are kept here for
  // createRequests().
  createRequests_.push_back(std::move(request));
  return hold(creates_);
}

void FakeWebViewFacility::close(WebViewHandle window) {
  journal_.record("close " + describe(window));
}

Future<void> FakeWebViewFacility::setApplicationName(WebViewHandle window, std::string name) {
  journal_.record("setApplicationName " + describe(window) + " [" + name + "]");
  return notWaitedForAnswer();
}

Future<void> FakeWebViewFacility::navigate(WebViewHandle window, std::string url) {
  journal_.record("navigate " + describe(window) + " " + url);
  return notWaitedForAnswer();
}

void FakeWebViewFacility::addUrlRequestListener(WebViewHandle window, UrlRequestListener listener) {
  journal_.record("addUrlRequestListener " + describe(window));
  listeners_[window.id].push_back(std::move(listener));
}

Future<void> FakeWebViewFacility::closed(WebViewHandle window) {
  journal_.record("closed " + describe(window));
  auto [future, promise] = makePromise<void>();
  // One window may have several waiters; windowClosed() settles them together.
  closedWaiters_[window.id].push_back(std::move(promise));
  return std::move(future);
}

Future<std::optional<std::string>> FakeWebViewFacility::runScript(WebViewHandle window,
                                                                  std::string script) {
  journal_.record("runScript " + describe(window) + " " + script);
  return hold(scripts_);
}

Future<void> FakeWebViewFacility::clearEngineData(std::string dataFolder) {
  journal_.record("clearEngineData " + dataFolder);
  return hold(clears_);
}

void FakeWebViewFacility::answerAvailable(std::optional<bool> answer) {
  takeOldest(availability_, "available").setValue(answer);
  runLoopUntilIdle();
}

void FakeWebViewFacility::answerUnavailable(const std::string& reason) {
  // Set before the answer goes out, so code woken by it already finds the reason in
  // unavailableReason().
  unavailableReason_ = reason;
  answerAvailable(false);
}

void FakeWebViewFacility::failAvailable(const std::string& reason) {
  takeOldest(availability_, "available").setError(failure(reason));
  runLoopUntilIdle();
}

// Settles everything waiting in the two queues, not just the oldest: with two creates pending,
// both fail with WebViewsUnavailable. Waiting scripts, clears and availability queries stay as
// they are.
void FakeWebViewFacility::withdraw(const std::string& reason) {
  unavailableReason_ = reason;
  // The queue is emptied before the loop starts, so a wait added while these are being settled
  // goes into the fresh queue and does not disturb the iteration.
  for (Promise<void>& waiter : std::exchange(withdrawals_, {})) waiter.setValue();
  for (Promise<WebViewHandle>& create : std::exchange(creates_, {})) {
    create.setError(std::make_exception_ptr(WebViewsUnavailable(reason)));
  }
  runLoopUntilIdle();
}

void FakeWebViewFacility::answerCreate(WebViewHandle window) {
  takeOldest(creates_, "create").setValue(window);
  runLoopUntilIdle();
}

void FakeWebViewFacility::failCreate(const std::string& reason) {
  takeOldest(creates_, "create").setError(failure(reason));
  runLoopUntilIdle();
}

void FakeWebViewFacility::answerScript(std::optional<std::string> result) {
  takeOldest(scripts_, "runScript").setValue(std::move(result));
  runLoopUntilIdle();
}

void FakeWebViewFacility::failScript(const std::string& reason) {
  takeOldest(scripts_, "runScript").setError(failure(reason));
  runLoopUntilIdle();
}

Future<void> FakeWebViewFacility::closeAll() {
  journal_.record("closeAll");
  // The call is journalled either way; only with holdCloseAll set does a promise wait for
  // answerCloseAll().
  if (!holdCloseAll) return Future<void>::ready();
  auto [future, promise] = makePromise<void>();
  closeAlls_.push_back(std::move(promise));
  return std::move(future);
}

void FakeWebViewFacility::answerCloseAll() {
  takeOldest(closeAlls_, "closeAll").setValue();
  runLoopUntilIdle();
}

void FakeWebViewFacility::answerClearEngineData() {
  takeOldest(clears_, "clearEngineData").setValue();
  runLoopUntilIdle();
}

void FakeWebViewFacility::failClearEngineData(const std::string& reason) {
  takeOldest(clears_, "clearEngineData").setError(failure(reason));
  runLoopUntilIdle();
}

void FakeWebViewFacility::windowClosed(WebViewHandle window) {
  // The waiters are taken out and their entry erased before they are settled, so a later closed()
  // for the same id starts a new list. With no waiters this only runs the loop.
  auto waiters = std::move(closedWaiters_[window.id]);
  closedWaiters_.erase(window.id);
  for (Promise<void>& waiter : waiters) waiter.setValue();
  runLoopUntilIdle();
}

void FakeWebViewFacility::requestUrl(WebViewHandle window, const std::string& url) {
  // Listeners are called directly, in the order they were added, and the loop is not run
  // afterwards. A window without listeners ignores the request.
  for (const UrlRequestListener& listener : listeners_[window.id]) listener(url);
}

Future<void> FakeWebViewFacility::notWaitedForAnswer() {
  // The failure stays set, so it meets each further call until the test clears it. Callers journal
  // first, so a failed call is still on record.
  if (failNotWaitedFor) return Future<void>::failed(failure(*failNotWaitedFor));
  return Future<void>::ready();
}

}  // namespace tallowmere::testing
