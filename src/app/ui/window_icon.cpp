/*
 * Waits for the main window to be mapped, then sets the icon name from a low-priority idle
 * callback that runs once.
 */
#include "app/ui/window_icon.hpp"

#include <utility>

namespace tallowmere {

WindowIconOnceDrawn::WindowIconOnceDrawn(Gtk::Window& mainWindow, std::string iconName)
    : mainWindow_(mainWindow), iconName_(std::move(iconName)) {
  mapped_ = ScopedConnection(mainWindow_.signal_map_event().connect(
      [this](GdkEventAny*) {
        // Below the priority of drawing, so the first frame comes first.
        if (!idle_.active()) {
          idle_ = SourceGuard(g_idle_add_full(G_PRIORITY_LOW, &setIcon, this, nullptr));
        }
        return false;
      },
      false));
}

gboolean WindowIconOnceDrawn::setIcon(gpointer self) {
  auto* icon = static_cast<WindowIconOnceDrawn*>(self);
  // Returning G_SOURCE_REMOVE ends this source, so the guard lets go of it first.
  icon->idle_.forget();
  // Later maps of the window then queue nothing.
  icon->mapped_ = ScopedConnection();
  Gtk::Window::set_default_icon_name(icon->iconName_);
  icon->mainWindow_.set_icon_name(icon->iconName_);
  return G_SOURCE_REMOVE;
}

}  // namespace tallowmere
