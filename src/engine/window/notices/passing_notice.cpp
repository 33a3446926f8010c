#include "engine/window/notices/passing_notice.hpp"

#include <algorithm>

namespace tallowmere {

void PassingNotice::shown(Clock::time_point now) {
  showing_ = true;
  leavesAt_ = now + lifetime_;
}

void PassingNotice::use(bool& flag, bool on, Clock::time_point now) {
  const bool wasInUse = pointerOver_ || focusIn_;
  flag = on;
  // Left by the user: time enough to read it again, or to come back.
  if (wasInUse && !pointerOver_ && !focusIn_) leavesAt_ = std::max(leavesAt_, now + afterUse_);
}

std::optional<PassingNotice::Clock::time_point> PassingNotice::leavesAt() const {
  if (!showing_ || pointerOver_ || focusIn_) return std::nullopt;
  return leavesAt_;
}

}  // namespace tallowmere
