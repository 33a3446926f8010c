/*
 * Turns a key symbol and the held modifiers into a browser command, by choosing on the key and
 * then comparing the modifiers. The comparison is exact except for zooming in, where Shift is
 * ignored, so Ctrl+Shift+R, for one, gives None.
 */
#include "platform/webkit/browser_keys.hpp"

namespace tallowmere {

BrowserKeyCommand browserKeyCommand(guint keyval, GdkModifierType state) {
  // Lock keys and the like must not hide a shortcut.
  const unsigned modifiers =
      state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  switch (keyval) {
    // The keypad arrow has its own symbol while Num Lock is off.
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return modifiers == GDK_MOD1_MASK ? BrowserKeyCommand::Back : BrowserKeyCommand::None;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return modifiers == GDK_MOD1_MASK ? BrowserKeyCommand::Forward : BrowserKeyCommand::None;
    case GDK_KEY_F5:
      return modifiers == 0 ? BrowserKeyCommand::Reload : BrowserKeyCommand::None;
    // Caps Lock is masked out of modifiers but still turns r into R, so both cases are listed.
    case GDK_KEY_r:
    case GDK_KEY_R:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Reload : BrowserKeyCommand::None;
    case GDK_KEY_w:
    case GDK_KEY_W:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Close : BrowserKeyCommand::None;
    case GDK_KEY_plus:
    // On layouts with plus above equal, this lets Ctrl and that key zoom in without Shift.
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      // Plus takes Shift on most layouts.
      return (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK ? BrowserKeyCommand::ZoomIn
                                                               : BrowserKeyCommand::None;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::ZoomOut : BrowserKeyCommand::None;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::ZoomReset : BrowserKeyCommand::None;
    case GDK_KEY_f:
    case GDK_KEY_F:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Find : BrowserKeyCommand::None;
    case GDK_KEY_p:
    case GDK_KEY_P:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Print : BrowserKeyCommand::None;
    case GDK_KEY_F6:
      // Shift picks the direction: no modifier goes to the next pane, Shift alone to the previous
      // one.
      if (modifiers == 0) return BrowserKeyCommand::NextPane;
      return modifiers == GDK_SHIFT_MASK ? BrowserKeyCommand::PreviousPane
                                         : BrowserKeyCommand::None;
    case GDK_KEY_Escape:
      return modifiers == 0 ? BrowserKeyCommand::Stop : BrowserKeyCommand::None;
    default:
      return BrowserKeyCommand::None;
  }
}

}  // namespace tallowmere
