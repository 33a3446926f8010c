#include "engine_loader/engine_presence.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <glib.h>

namespace tallowmere {

bool webKitCanRunHere() {
  GdkDisplay* display = gdk_display_get_default();
  // The engine draws on X11 (XWayland included) and on Wayland; the bar's frames reach the
  // window over its own channel on both.
  if (display == nullptr || !(GDK_IS_X11_DISPLAY(display) || GDK_IS_WAYLAND_DISPLAY(display))) {
    return false;
  }
  return g_file_test(TALLOWMERE_WEBKIT_WEB_PROCESS, G_FILE_TEST_IS_EXECUTABLE);
}

}  // namespace tallowmere
