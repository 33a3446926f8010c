/*
 * Steps the notice through its states using only the times passed in. It sets no timer: the caller
 * has to call timePassed at the moment recheckAt gives, or a silence that is still short never
 * shows.
 */
#include "engine/health/page_silence_notice.hpp"

namespace tallowmere {

void PageSilenceNotice::pageSilence(PageSilence silence, Clock::time_point silentSince,
                                    Clock::time_point now) {
  if (silence == PageSilence::Ended) {
    state_ = State::Answering;
    return;
  }
  // Silent still: a wait runs its course, and a stopped page is on its way out.
  if (state_ == State::Answering) {
    state_ = State::Silent;
    showAt_ = silentSince + patience_;
  }
  // A silence already past the patience shows at once: with 10 s of patience and one begun 12 s
  // ago, showAt_ lies 2 s back.
  timePassed(now);
}

void PageSilenceNotice::userWaits(Clock::time_point now) {
  if (state_ != State::Showing) return;
  state_ = State::Waiting;
  showAt_ = now + patience_;
}

void PageSilenceNotice::userStops() {
  if (state_ == State::Showing) state_ = State::Stopping;
}

void PageSilenceNotice::timePassed(Clock::time_point now) {
  if ((state_ == State::Silent || state_ == State::Waiting) && now >= showAt_) {
    state_ = State::Showing;
  }
}

std::optional<PageSilenceNotice::Clock::time_point> PageSilenceNotice::recheckAt() const {
  if (state_ != State::Silent && state_ != State::Waiting) return std::nullopt;
  return showAt_;
}

}  // namespace tallowmere
