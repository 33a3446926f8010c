#pragma once

#include <gtkmm/window.h>

#include <string>

#include "glib/main_loop.hpp"
#include "glib/scoped_connection.hpp"

namespace tallowmere {

// Gives the program's windows their icon from the icon theme on a quiet turn after the main
// window's first drawing, not before it is shown: where it is installed, the icon is an SVG
// whose first rendering made the start measurably slower. Windows opened later take it as
// theirs. Without the icon installed the windows simply have none.
class WindowIconOnceDrawn {
 public:
  WindowIconOnceDrawn(Gtk::Window& mainWindow, std::string iconName);
  WindowIconOnceDrawn(const WindowIconOnceDrawn&) = delete;
  WindowIconOnceDrawn& operator=(const WindowIconOnceDrawn&) = delete;

 private:
  static gboolean setIcon(gpointer self);

  Gtk::Window& mainWindow_;
  const std::string iconName_;
  ScopedConnection mapped_;
  SourceGuard idle_;
};

}  // namespace tallowmere
