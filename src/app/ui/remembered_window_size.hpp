#pragma once

#include <gtkmm/window.h>

#include <string>

#include "app/ui/window_size_memory.hpp"

namespace tallowmere {

// Gives the window the size and maximised state it had when it last hid, from the user's state
// folder ($XDG_STATE_HOME/tallowmere/main-window-size), follows them while it lives, and writes
// them when it hides. A state file that cannot be read or is broken costs one line on standard
// error and the default size; a missing one (the first start) is silent.
class RememberedWindowSize {
 public:
  // Made before the window is shown.
  RememberedWindowSize(Gtk::Window& window, int defaultWidth, int defaultHeight);
  ~RememberedWindowSize();
  RememberedWindowSize(const RememberedWindowSize&) = delete;
  RememberedWindowSize& operator=(const RememberedWindowSize&) = delete;

 private:
  void followSize();
  void save();

  Gtk::Window& window_;
  std::string path_;
  // The size when last not maximised, restored when the user leaves the maximised state.
  WindowSize size_;
  // Dropped with this, before the window: destroying a shown window hides it.
  sigc::connection sizeFollower_;
  sigc::connection saver_;
};

}  // namespace tallowmere
