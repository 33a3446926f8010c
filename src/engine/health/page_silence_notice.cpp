#include "engine/health/page_silence_notice.hpp"

namespace tallowmere {

void PageSilenceNotice::pageSilence(PageSilence silence) {
  if (silence == PageSilence::Ended) {
    state_ = State::Answering;
    return;
  }
  // Silent still: a wait runs its course, and a stopped page is on its way out.
  if (state_ == State::Answering) state_ = State::Showing;
}

void PageSilenceNotice::userWaits(Clock::time_point now) {
  if (state_ != State::Showing) return;
  state_ = State::Waiting;
  waitEnds_ = now + patience_;
}

void PageSilenceNotice::userStops() {
  if (state_ == State::Showing) state_ = State::Stopping;
}

void PageSilenceNotice::timePassed(Clock::time_point now) {
  if (state_ == State::Waiting && now >= waitEnds_) state_ = State::Showing;
}

std::optional<PageSilenceNotice::Clock::time_point> PageSilenceNotice::recheckAt() const {
  if (state_ != State::Waiting) return std::nullopt;
  return waitEnds_;
}

}  // namespace tallowmere
