/*
 * Runs scripts in a web view and settles a promise for each. startStage first calls the script
 * through the wrapper body; finishScript reads the answer and, where the wrapper ran nothing of
 * the script, starts it once more as it stands. A ScriptRun belongs to the engine's call while
 * that is under way, and the promise it settles is shared with the runner's pending_, through
 * which failAll can settle it first.
 */
#include "engine/scripts/script_runner.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/scripts/script_call.hpp"
#include "engine/scripts/script_value.hpp"
#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// Shared with the engine's callback, which may come after the runner has gone.
struct ScriptRunner::Pending {
  Promise<ScriptAnswer> promise;
  GObjectRef<GCancellable> cancellable;
};

namespace {

enum class ScriptStage { InPage, Unwrapped };

struct ScriptRun {
  std::shared_ptr<ScriptRunner::Pending> pending;
  std::string script;
  ScriptStage stage;
};

void finishScript(GObject* source, GAsyncResult* result, gpointer data);

void startStage(WebKitWebView* view, std::unique_ptr<ScriptRun> run) {
  GCancellable* cancellable = run->pending->cancellable.get();
  GVariant* arguments =
      run->stage == ScriptStage::InPage ? scriptCallArguments(run->script) : nullptr;
  if (arguments == nullptr) {
    // The stage must name the call really made, since finishScript picks the matching finish
    // function by it.
    run->stage = ScriptStage::Unwrapped;
    // Bound before the call: run.release() is one of its arguments and their order of evaluation
    // is unspecified, so run may already be null there.
    const std::string& script = run->script;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, cancellable, finishScript, run.release());
    return;
  }
  webkit_web_view_call_async_javascript_function(view, kScriptCallBody, -1, arguments, nullptr,
                                                 nullptr, cancellable, finishScript, run.release());
}

void finishScript(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back what startStage released, so that a return below frees the run unless it has been
  // passed on.
  std::unique_ptr<ScriptRun> run(static_cast<ScriptRun*>(data));
  auto* view = WEBKIT_WEB_VIEW(source);
  Promise<ScriptAnswer>& promise = run->pending->promise;
  GErrorOwner error;
  GObjectRef<JSCValue> value = GObjectRef<JSCValue>::adopt(
      run->stage == ScriptStage::InPage
          ? webkit_web_view_call_async_javascript_function_finish(view, result, &error.error)
          : webkit_web_view_evaluate_javascript_finish(view, result, &error.error));
  // Already answered when the window closed or the page went away.
  if (!promise.pending()) return;
  if (!value) {
    // When the page's process dies the engine fails the script before it reports the
    // death; a turn later the window has answered with the reason.
    callLater(
        std::chrono::milliseconds(0),
        [pending = std::move(run->pending),
         message = std::string(error.error ? error.error->message : "The script gave no result")] {
          pending->promise.setError(std::make_exception_ptr(std::runtime_error(message)));
        });
    return;
  }
  ScriptAnswer answer;
  try {
    if (run->stage == ScriptStage::Unwrapped) {
      answer = describeScriptValue(value.get());
    } else {
      ScriptCallOutcome outcome = readScriptCall(value.get());
      if (std::holds_alternative<RunUnwrapped>(outcome)) {
        run->stage = ScriptStage::Unwrapped;
        // The same promise and cancellable go along. An unwrapped answer never reaches
        // readScriptCall, so there is no third try.
        startStage(view, std::move(run));
        return;
      }
      if (const auto* threw = std::get_if<ScriptThrew>(&outcome)) {
        // Thrown only to reach the catch below, which also takes what describeScriptValue and
        // readScriptCall throw.
        throw std::runtime_error(threw->message);
      }
      answer = std::get<ScriptAnswer>(std::move(outcome));
    }
  } catch (...) {
    promise.setError(std::current_exception());
    return;
  }
  promise.setValue(std::move(answer));
}

}  // namespace

ScriptRunner::~ScriptRunner() {
  for (auto& pending : pending_) g_cancellable_cancel(pending->cancellable.get());
}

Future<ScriptAnswer> ScriptRunner::run(const std::string& script) {
  std::erase_if(pending_, [](const auto& pending) { return !pending->promise.pending(); });

  auto [future, promise] = makePromise<ScriptAnswer>();
  auto pending = std::make_shared<Pending>(
      Pending{std::move(promise), GObjectRef<GCancellable>::adopt(g_cancellable_new())});
  // Pending holds the promise, which holds this callback; a strong pointer here would close a
  // cycle that could keep Pending alive for good.
  pending->promise.onCancel([weak = std::weak_ptr<Pending>(pending)] {
    if (auto script = weak.lock()) g_cancellable_cancel(script->cancellable.get());
  });
  pending_.push_back(pending);

  startStage(view_, std::make_unique<ScriptRun>(
                        ScriptRun{std::move(pending), script, ScriptStage::InPage}));
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(future);
}

void ScriptRunner::failAll(const std::string& message) {
  for (auto& pending : pending_) {
    g_cancellable_cancel(pending->cancellable.get());
    // Does nothing where the script has answered already.
    pending->promise.setError(std::make_exception_ptr(std::runtime_error(message)));
  }
  // A finishScript that comes later finds its promise settled and returns without answering again.
  pending_.clear();
}

bool ScriptRunner::waiting() const {
  // Asks the promises, not whether the list is empty, since settled entries stay in it until the
  // next run or failAll.
  return std::ranges::any_of(pending_,
                             [](const auto& pending) { return pending->promise.pending(); });
}

}  // namespace tallowmere
