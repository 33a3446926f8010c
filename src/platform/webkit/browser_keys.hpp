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
  Print,
  // The keyboard focus goes between the page and the title bar.
  NextPane,
  PreviousPane
};

// The browser shortcuts of a web-view window: Alt+Left, Alt+Right, F5 or Ctrl+R, Escape,
// Ctrl+W, Ctrl+plus (or equal), Ctrl+minus, Ctrl+0,
// Ctrl+F, Ctrl+P, F6 and Shift+F6.
BrowserKeyCommand browserKeyCommand(guint keyval, GdkModifierType state);

}  // namespace tallowmere
