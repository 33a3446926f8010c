#pragma once

#include <gdk/gdk.h>

#include <cstddef>
#include <deque>

namespace tallowmere {

// The engine hands each key its page did not use back to the window: a second pass of the
// same event. When the page's own Tab has meanwhile taken the focus out of it (into the title
// bar or the find bar), that second pass must not move the focus once more; it belongs to the
// view alone, which waits for it. So does a key the window itself handed to the page (the Tab
// that carries the keyboard from the bar into the page): unused, it leaves the focus where it is.
class ReturnedKeys {
 public:
  // Called for every key press the window sees. True for such a stray second pass.
  bool isStray(const GdkEventKey& event, bool pageHasFocus);
  // The window sent this key to the page itself.
  void sentByWindow(const GdkEventKey& event);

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

  static Stamp stampOf(const GdkEventKey& event);

  std::deque<Stamp> sentToPage_;
  std::deque<Stamp> sentByWindow_;
};

}  // namespace tallowmere
