/*
 * Puts one question at a time to the page and times the answer on the main loop. askedAt_ marks
 * the question in flight from ask() until answered() clears it. The engine's reply only runs
 * onAnswer_, so the owner must call answered() from there, or no further question goes out.
 */
#include "engine/health/page_silence_watch.hpp"

#include <utility>

namespace tallowmere {

namespace {

constexpr std::chrono::seconds kQuestionInterval(1);

}  // namespace

PageAnswerWatch::PageAnswerWatch(WebKitWebView* view, std::function<void()> onAnswer,
                                 std::function<void()> onSilence, std::function<bool()> keepAsking)
    : view_(view),
      onAnswer_(std::move(onAnswer)),
      onSilence_(std::move(onSilence)),
      keepAsking_(std::move(keepAsking)) {}

PageAnswerWatch::~PageAnswerWatch() {
  g_cancellable_cancel(cancellable_.get());
}

PageAnswerWatch::Clock::duration PageAnswerWatch::silentFor() const {
  if (!askedAt_) return Clock::duration::zero();
  return Clock::now() - *askedAt_;
}

void PageAnswerWatch::askWithin(std::chrono::milliseconds wait,
                                std::function<void(PageAnswer)> then) {
  waiter_ = std::move(then);
  deadline_ = SourceGuard(callLater(wait, [this] {
    // Forgotten before the waiter runs, as the waiter may call askWithin again and set a new
    // deadline.
    deadline_.forget();
    if (auto waiter = std::exchange(waiter_, nullptr)) waiter(PageAnswer::NoAnswer);
  }));
  // Sends nothing if a question is already in flight: the answer to that one then serves the
  // waiter.
  ask();
}

void PageAnswerWatch::ask() {
  if (askedAt_) return;
  nextQuestion_.reset();
  askedAt_ = Clock::now();
  silenceCheck_ = SourceGuard(
      callLater(std::chrono::duration_cast<std::chrono::milliseconds>(kPageAnswerThreshold),
                [this] { checkSilence(); }));
  // Any question the page process handles on its main thread serves; this one changes nothing.
  webkit_web_view_can_execute_editing_command(
      view_, WEBKIT_EDITING_COMMAND_COPY, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the pointer released to the call below, so it is freed even when the watch
        // has gone.
        const std::unique_ptr<std::weak_ptr<PageAnswerWatch*>> watch(
            static_cast<std::weak_ptr<PageAnswerWatch*>*>(data));
        GErrorOwner error;
        // A failure is an answer too: the page process went away, which the window hears of.
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result,
                                                           &error.error);
        if (const auto alive = watch->lock()) (*alive)->onAnswer_();
      },
      std::make_unique<std::weak_ptr<PageAnswerWatch*>>(self_).release());
}

void PageAnswerWatch::answered() {
  if (!askedAt_) return;
  askedAt_.reset();
  answeredAt_ = Clock::now();
  silenceReported_ = false;
  silenceCheck_.reset();
  deadline_.reset();
  if (keepAsking_()) {
    nextQuestion_ = SourceGuard(callLater(kQuestionInterval, [this] {
      // Forgotten first, because ask() resets this guard and its timer has already fired.
      nextQuestion_.forget();
      ask();
    }));
  }
  // Emptied before the call, here and at the deadline, so a waiter hears one outcome and never
  // both.
  if (auto waiter = std::exchange(waiter_, nullptr)) waiter(PageAnswer::Answered);
}

void PageAnswerWatch::checkSilence() {
  silenceCheck_.forget();
  if (!stoppedAnswering() || silenceReported_) return;
  silenceReported_ = true;
  onSilence_();
}

}  // namespace tallowmere
