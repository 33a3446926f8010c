#pragma once

#include <gdk/gdk.h>

#include <span>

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
  // Ctrl+G and Ctrl+Shift+G: the next and the previous match.
  FindNext,
  FindPrevious,
  Print,
  // The keyboard focus goes between the page and the title bar.
  NextPane,
  PreviousPane
};

// The browser shortcuts of a web-view window: Alt+Left, Alt+Right, F5 or Ctrl+R, Escape,
// Ctrl+W, Ctrl+plus (or equal), Ctrl+minus, Ctrl+0,
// Ctrl+F, Ctrl+G, Ctrl+Shift+G, Ctrl+P, F6 and Shift+F6.
//
// Matched by the key as well as by the keyval, as GTK matches accelerators, so that they work
// on any layout: `consumed` holds the modifiers the layout used to give `keyval` (Shift for the
// digits of AZERTY), and `sameKey` the keyvals the same hardware key gives in every group and
// level, the first group first, through which a non-Latin layout reaches the Latin letters.
BrowserKeyCommand browserKeyCommand(guint keyval, GdkModifierType state,
                                    GdkModifierType consumed = GdkModifierType(0),
                                    std::span<const guint> sameKey = {});

// The command a key press gives, with the event's key looked up in the display's keymap.
BrowserKeyCommand browserKeyCommand(const GdkEventKey& event, GdkKeymap* keymap);

}  // namespace tallowmere
