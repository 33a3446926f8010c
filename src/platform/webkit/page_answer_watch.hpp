#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/gtk/main_loop.hpp"

namespace tallowmere {

// How long a page may leave a question unanswered before it counts as not answering. The
// engine's own responsiveness timer waits 3 s; a little more spares a page that is busy for a
// couple of seconds, and a stuck page still gives up its probes well within 15 s.
inline constexpr std::chrono::seconds kPageAnswerThreshold(5);

enum class PageAnswer { Answered, NoAnswer };

// Whether a page still answers, asked with a documented request that its page process can only
// answer from its main thread, where the page's scripts and dialogs run. No input is sent to the
// page. One question is in flight at a time; another goes out a second after each answer.
class PageAnswerWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // onSilence runs from the main loop once a question has gone unanswered for the threshold,
  // and again only after the page has answered in between.
  PageAnswerWatch(WebKitWebView* view, std::function<void()> onSilence);
  PageAnswerWatch(const PageAnswerWatch&) = delete;
  PageAnswerWatch& operator=(const PageAnswerWatch&) = delete;
  ~PageAnswerWatch();

  // How long the question in flight has waited; zero when none waits.
  Clock::duration silentFor() const;
  bool stoppedAnswering() const { return silentFor() >= kPageAnswerThreshold; }

  // `then` runs on a later turn: once the page answers a question, or after `wait` without.
  void askWithin(std::chrono::milliseconds wait, std::function<void(PageAnswer)> then);

 private:
  struct State;
  void ask();
  void scheduleNextQuestion();
  void checkSilence();

  std::shared_ptr<State> state_;
  SourceGuard nextQuestion_;
  SourceGuard silenceCheck_;
  SourceGuard deadline_;
};

}  // namespace tallowmere
