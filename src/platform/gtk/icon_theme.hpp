#pragma once

#include <gtk/gtk.h>

namespace tallowmere {

// Has the screen's icon theme read its index now (some 4 ms: hicolor's alone lists about 650
// folders) rather than when the first icon is drawn or measured.
inline void readIconThemeIndex(GdkScreen* screen) {
  gtk_icon_theme_has_icon(gtk_icon_theme_get_for_screen(screen), "image-missing");
}

}  // namespace tallowmere
