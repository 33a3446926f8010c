#pragma once

#include <chrono>
#include <optional>

namespace tallowmere {

// Whether the page has gone silent (a question left unanswered, or the engine's own verdict), or
// answers again (or its process ended).
enum class PageSilence { Began, Ended };

// When the window says that its page is not responding. It shows once the page has been silent
// for the patience it is given (however early the engine's own verdict comes); an answer clears
// it. The user may wait (it hides, and comes back should the page still be silent that much
// longer) or stop the page (it hides for good: the page's end follows).
class PageSilenceNotice {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PageSilenceNotice(Clock::duration patience) : patience_(patience) {}

  // silentSince: when the page was first left without an answer (the user's click, say).
  void pageSilence(PageSilence silence, Clock::time_point silentSince, Clock::time_point now);
  void userWaits(Clock::time_point now);
  void userStops();
  // Brings the notice back once a wait has run out and the page has not answered meanwhile.
  void timePassed(Clock::time_point now);

  bool showing() const { return state_ == State::Showing; }
  // When timePassed may change what shows, if ever.
  std::optional<Clock::time_point> recheckAt() const;

 private:
  enum class State { Answering, Silent, Showing, Waiting, Stopping };

  Clock::duration patience_;
  State state_ = State::Answering;
  // When a silence, or the user's wait, has lasted the patience.
  Clock::time_point showAt_;
};

}  // namespace tallowmere
