#pragma once

#include <gdk/gdk.h>

#include <cstddef>
#include <deque>

namespace tallowmere {

// The engine hands each key its page did not use back to the window: a second pass of the
// same event. When the page's own Tab has meanwhile taken the focus out of it (into the title
// bar or the find bar), that second pass must not move the focus once more; it belongs to the
// view alone, which waits for it.
class ReturnedKeys {
 public:
  // Called for every key press the window sees. True for such a stray second pass.
  bool isStray(const GdkEventKey& event, bool pageHasFocus);

 private:
  struct Stamp {
    guint32 time;
    guint keyval;
    guint16 keycode;
    guint state;
    bool operator==(const Stamp&) const = default;
  };
  // Keys the page used never come back: only the latest few are worth remembering.
  static constexpr std::size_t kRemembered = 16;

  std::deque<Stamp> sentToPage_;
};

}  // namespace tallowmere
