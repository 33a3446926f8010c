/*
 * Asks the page process one question after another and reports when an answer is overdue. The
 * constructor schedules the first question, ask() sends it and starts the silence timer, and the
 * answer stops that timer and schedules the next question. askedAt is set just while a question is
 * in flight, so it both holds back a second one and measures the silence. The engine's callback
 * has only a weak reference to State, so it can arrive after the watch has gone.
 */
#include "platform/webkit/page_answer_watch.hpp"

#include <optional>
#include <utility>

#include "platform/gtk/gobject_ref.hpp"

namespace tallowmere {

namespace {

constexpr std::chrono::seconds kQuestionInterval(1);

}  // namespace

// What an answer that comes after the watch has gone may still touch.
struct PageAnswerWatch::State {
  WebKitWebView* view = nullptr;
  GObjectRef<GCancellable> cancellable;
  std::optional<Clock::time_point> askedAt;
  bool silenceReported = false;
  std::function<void()> onSilence;
  std::function<void()> onAnswer;
  std::function<void(PageAnswer)> waiter;
};

PageAnswerWatch::PageAnswerWatch(WebKitWebView* view, std::function<void()> onSilence)
    : state_(std::make_shared<State>()) {
  state_->view = view;
  state_->cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  state_->onSilence = std::move(onSilence);
  state_->onAnswer = [this] {
    silenceCheck_.reset();
    deadline_.reset();
    scheduleNextQuestion();
  };
  scheduleNextQuestion();
}

PageAnswerWatch::~PageAnswerWatch() {
  // onAnswer captures this, so it is emptied before the cancel: a callback that still reaches
  // State then returns without touching the watch.
  state_->onSilence = nullptr;
  state_->onAnswer = nullptr;
  state_->waiter = nullptr;
  g_cancellable_cancel(state_->cancellable.get());
}

PageAnswerWatch::Clock::duration PageAnswerWatch::silentFor() const {
  if (!state_->askedAt) return Clock::duration::zero();
  return Clock::now() - *state_->askedAt;
}

void PageAnswerWatch::askWithin(std::chrono::milliseconds wait,
                                std::function<void(PageAnswer)> then) {
  // One waiter is kept, and a second call replaces the first. If a question is already in flight,
  // ask() returns at once and the answer to that question serves this waiter.
  state_->waiter = std::move(then);
  deadline_ = SourceGuard(callLater(wait, [this] {
    deadline_.forget();
    if (auto waiter = std::exchange(state_->waiter, nullptr)) waiter(PageAnswer::NoAnswer);
  }));
  ask();
}

void PageAnswerWatch::scheduleNextQuestion() {
  nextQuestion_ = SourceGuard(callLater(kQuestionInterval, [this] {
    nextQuestion_.forget();
    ask();
  }));
}

void PageAnswerWatch::ask() {
  if (state_->askedAt) return;
  nextQuestion_.reset();
  state_->askedAt = Clock::now();
  silenceCheck_ = SourceGuard(
      callLater(std::chrono::duration_cast<std::chrono::milliseconds>(kPageAnswerThreshold),
                [this] { checkSilence(); }));

  using Answer = std::weak_ptr<State>;
  auto answer = std::make_unique<Answer>(state_);
  // Any question the page process handles on its main thread serves; this one changes nothing.
  webkit_web_view_can_execute_editing_command(
      state_->view, WEBKIT_EDITING_COMMAND_COPY, state_->cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
        GErrorOwner error;
        // A failure is an answer too: the page process went away, which the window hears of.
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result,
                                                           &error.error);
        std::shared_ptr<State> state = answer->lock();
        if (!state || !state->onAnswer) return;
        // Cleared before the waiter runs, since the waiter may call askWithin() and ask() would
        // send nothing while askedAt is set. onAnswer also comes before the waiter: it resets
        // deadline_, which would otherwise drop the deadline of that new call.
        state->askedAt.reset();
        state->silenceReported = false;
        state->onAnswer();
        if (auto waiter = std::exchange(state->waiter, nullptr)) waiter(PageAnswer::Answered);
      },
      answer.release());
}

void PageAnswerWatch::checkSilence() {
  silenceCheck_.forget();
  if (!stoppedAnswering() || state_->silenceReported) return;
  state_->silenceReported = true;
  if (state_->onSilence) state_->onSilence();
}

}  // namespace tallowmere
