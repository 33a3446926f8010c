#include "engine/health/page_silence_watch.hpp"

#include <cstdint>
#include <utility>

#include "engine/window/web_view_window.hpp"

namespace tallowmere {

namespace {

constexpr std::chrono::seconds kQuestionInterval(1);

gpointer asData(WindowId id) {
  return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(id));
}

WindowId idOf(gpointer data) {
  return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(data));
}

}  // namespace

PageAnswerWatch::PageAnswerWatch(WindowId window, WebKitWebView* view,
                                 std::function<void()> onSilence, std::function<bool()> keepAsking)
    : window_(window),
      view_(view),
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
    deadline_.forget();
    if (auto waiter = std::exchange(waiter_, nullptr)) waiter(PageAnswer::NoAnswer);
  }));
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
      [](GObject* source, GAsyncResult* result, gpointer window) {
        GErrorOwner error;
        // A failure is an answer too: the page process went away, which the window hears of.
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result,
                                                           &error.error);
        if (WebViewWindow* found = WebViewWindow::find(idOf(window))) found->pageAnswered();
      },
      asData(window_));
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
      nextQuestion_.forget();
      ask();
    }));
  }
  if (auto waiter = std::exchange(waiter_, nullptr)) waiter(PageAnswer::Answered);
}

void PageAnswerWatch::checkSilence() {
  silenceCheck_.forget();
  if (!stoppedAnswering() || silenceReported_) return;
  silenceReported_ = true;
  onSilence_();
}

}  // namespace tallowmere
