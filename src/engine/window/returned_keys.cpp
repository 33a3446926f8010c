/*
 * Tells a key's second pass from a first press by comparing time, key value, hardware code and
 * modifier state with two short queues of earlier keys. A match is removed, so each entry accounts
 * for one return.
 */
#include "engine/window/returned_keys.hpp"

#include <algorithm>

namespace tallowmere {

ReturnedKeys::Stamp ReturnedKeys::stampOf(const GdkEventKey& event) {
  return {event.time, event.keyval, event.hardware_keycode, event.state};
}

void ReturnedKeys::sentByWindow(const GdkEventKey& event) {
  sentByWindow_.push_back(stampOf(event));
  if (sentByWindow_.size() > kRemembered) sentByWindow_.pop_front();
}

bool ReturnedKeys::isStray(const GdkEventKey& event, bool pageHasFocus) {
  const Stamp stamp = stampOf(event);
  const auto own = std::find(sentByWindow_.begin(), sentByWindow_.end(), stamp);
  if (own != sentByWindow_.end()) {
    sentByWindow_.erase(own);
    return true;
  }
  const auto sent = std::find(sentToPage_.begin(), sentToPage_.end(), stamp);
  if (sent != sentToPage_.end()) {
    sentToPage_.erase(sent);
    // Back with the focus still in the page, it is handled as usual.
    return !pageHasFocus;
  }
  if (pageHasFocus) {
    sentToPage_.push_back(stamp);
    if (sentToPage_.size() > kRemembered) sentToPage_.pop_front();
  }
  return false;
}

}  // namespace tallowmere
