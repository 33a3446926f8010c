#include "engine_loader/engine_presence.hpp"

#include <gdk/gdkx.h>
#include <glib.h>

namespace tallowmere {

bool webKitCanRunHere() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  return g_file_test(TALLOWMERE_WEBKIT_WEB_PROCESS, G_FILE_TEST_IS_EXECUTABLE);
}

}  // namespace tallowmere
