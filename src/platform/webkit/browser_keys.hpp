#pragma once

#include <gdk/gdk.h>

namespace tallowmere {

enum class BrowserKeyCommand { None, Back, Forward, Reload, Stop, Close };

// The browser shortcuts of a web-view window: Alt+Left, Alt+Right, F5 or Ctrl+R, Escape,
// Ctrl+W.
BrowserKeyCommand browserKeyCommand(guint keyval, GdkModifierType state);

}  // namespace tallowmere
