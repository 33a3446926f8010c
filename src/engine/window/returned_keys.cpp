#include "engine/window/returned_keys.hpp"

#include <algorithm>

namespace tallowmere {

bool ReturnedKeys::isStray(const GdkEventKey& event, bool pageHasFocus) {
  const Stamp stamp{event.time, event.keyval, event.hardware_keycode, event.state};
  const auto sent = std::find(sentToPage_.begin(), sentToPage_.end(), stamp);
  if (sent != sentToPage_.end()) {
    sentToPage_.erase(sent);
    return !pageHasFocus;
  }
  if (pageHasFocus) {
    sentToPage_.push_back(stamp);
    if (sentToPage_.size() > kRemembered) sentToPage_.pop_front();
  }
  return false;
}

}  // namespace tallowmere
