#pragma once

#include <chrono>
#include <optional>

namespace tallowmere {

// When a notice that only tells of something done leaves by itself: a while after it shows,
// but never while the user is at it (the pointer over it, or the keyboard focus in it), and not
// at once when they leave it.
class PassingNotice {
 public:
  using Clock = std::chrono::steady_clock;

  // How long it stays, and how long it stays still after the user has left it.
  PassingNotice(Clock::duration lifetime, Clock::duration afterUse)
      : lifetime_(lifetime), afterUse_(afterUse) {}

  // Shows, or shows something new: its time starts afresh.
  void shown(Clock::time_point now);
  void hidden() { showing_ = pointerOver_ = focusIn_ = false; }
  // The pointer is over it, or the focus in it: it stays.
  void pointer(bool over, Clock::time_point now) { use(pointerOver_, over, now); }
  void focus(bool in, Clock::time_point now) { use(focusIn_, in, now); }

  bool showing() const { return showing_; }
  // When it leaves, if the user lets it; none while hidden or at hand.
  std::optional<Clock::time_point> leavesAt() const;

 private:
  void use(bool& flag, bool on, Clock::time_point now);

  Clock::duration lifetime_;
  Clock::duration afterUse_;
  bool showing_ = false;
  bool pointerOver_ = false;
  bool focusIn_ = false;
  Clock::time_point leavesAt_;
};

}  // namespace tallowmere
