#pragma once

#include <gdk/gdk.h>

namespace tallowmere {

enum class BrowserKeyCommand {
  None,
  Back,
  Forward,
  Reload,
  Stop,
  Close,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Find,
  Print
};

// The browser shortcuts of a web-view window: Alt+Left, Alt+Right, F5 or Ctrl+R, Escape,
// Ctrl+W, Ctrl+plus (or equal), Ctrl+minus, Ctrl+0,
// Ctrl+F, Ctrl+P.
BrowserKeyCommand browserKeyCommand(guint keyval, GdkModifierType state);

}  // namespace tallowmere
