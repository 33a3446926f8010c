#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "glib/gobject_ref.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// How long a page may leave a question unanswered before it counts as not answering. The
// engine's own responsiveness timer waits 3 s; a little more spares a page that is busy for a
// couple of seconds, and a stuck page still gives up its probes well within 15 s.
inline constexpr std::chrono::seconds kPageAnswerThreshold(5);

enum class PageAnswer { Answered, NoAnswer };

// Whether a page still answers, asked with a documented request that its page process can only
// answer from its main thread, where the page's scripts and dialogs run. No input is sent to the
// page. One question is in flight at a time, and only while something waits on the page: a
// page at rest costs no wake-up.
class PageAnswerWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // onAnswer runs when the page answers a question (its owner then tells answered()); onSilence
  // runs from the main loop once a question has gone unanswered for the threshold, and again
  // only after the page has answered in between. While keepAsking holds, another question goes
  // out a second after each answer.
  PageAnswerWatch(WebKitWebView* view, std::function<void()> onAnswer,
                  std::function<void()> onSilence, std::function<bool()> keepAsking);
  PageAnswerWatch(const PageAnswerWatch&) = delete;
  PageAnswerWatch& operator=(const PageAnswerWatch&) = delete;
  // A question in flight is cancelled.
  ~PageAnswerWatch();

  // How long the question in flight has waited; zero when none waits.
  Clock::duration silentFor() const;
  bool stoppedAnswering() const { return silentFor() >= kPageAnswerThreshold; }
  // When the page last answered, if ever.
  std::optional<Clock::time_point> answeredAt() const { return answeredAt_; }

  // Asks now, unless a question is in flight already.
  void ask();
  // `then` runs on a later turn: once the page answers a question, or after `wait` without.
  void askWithin(std::chrono::milliseconds wait, std::function<void(PageAnswer)> then);
  // The page has answered the question in flight.
  void answered();

 private:
  void checkSilence();

  WebKitWebView* view_;
  std::function<void()> onAnswer_;
  std::function<void()> onSilence_;
  std::function<bool()> keepAsking_;
  GObjectRef<GCancellable> cancellable_ = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  std::optional<Clock::time_point> askedAt_;
  std::optional<Clock::time_point> answeredAt_;
  bool silenceReported_ = false;
  std::function<void(PageAnswer)> waiter_;
  SourceGuard nextQuestion_;
  SourceGuard silenceCheck_;
  SourceGuard deadline_;
  // What an answer finds the watch by: the engine's callback may come after the watch has gone.
  std::shared_ptr<PageAnswerWatch*> self_ = std::make_shared<PageAnswerWatch*>(this);
};

}  // namespace tallowmere
