#pragma once

#include <gtk/gtk.h>

namespace tallowmere {

// Has the screen's icon theme read its index now (hicolor's alone lists some hundreds of
// folders) rather than when the first icon is drawn or measured.
inline void readIconThemeIndex(GdkScreen* screen) {
  gtk_icon_theme_has_icon(gtk_icon_theme_get_for_screen(screen), "image-missing");
}

}  // namespace tallowmere
