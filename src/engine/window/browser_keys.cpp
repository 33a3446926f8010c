/*
 * Turns a key press into a browser command, or None when it is no shortcut. The form that takes an
 * event asks the keymap what the layout used and what else the key can give, then hands this to
 * the form that decides, which needs no display. That one tries the keyval as pressed, then
 * without a Shift that only served to type it, then the key's other keyvals; the first command
 * found wins. No state is kept between calls.
 */
#include "engine/window/browser_keys.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace tallowmere {

namespace {

// Modifiers are compared as a whole, so one too many gives None: Ctrl+Alt+R is no reload. The
// caller must have masked out the lock bits first. Letters stand in both cases because Caps Lock
// changes the keyval but not the masked modifiers: Ctrl+R then arrives as GDK_KEY_R with Control
// alone.
BrowserKeyCommand byKeyval(guint keyval, unsigned modifiers) {
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return modifiers == GDK_MOD1_MASK ? BrowserKeyCommand::Back : BrowserKeyCommand::None;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return modifiers == GDK_MOD1_MASK ? BrowserKeyCommand::Forward : BrowserKeyCommand::None;
    case GDK_KEY_F5:
      return modifiers == 0 ? BrowserKeyCommand::Reload : BrowserKeyCommand::None;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Reload : BrowserKeyCommand::None;
    case GDK_KEY_w:
    case GDK_KEY_W:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Close : BrowserKeyCommand::None;
    case GDK_KEY_plus:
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
    case GDK_KEY_g:
    case GDK_KEY_G:
      if (modifiers == GDK_CONTROL_MASK) return BrowserKeyCommand::FindNext;
      return modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) ? BrowserKeyCommand::FindPrevious
                                                              : BrowserKeyCommand::None;
    case GDK_KEY_p:
    case GDK_KEY_P:
      return modifiers == GDK_CONTROL_MASK ? BrowserKeyCommand::Print : BrowserKeyCommand::None;
    case GDK_KEY_F6:
      if (modifiers == 0) return BrowserKeyCommand::NextPane;
      return modifiers == GDK_SHIFT_MASK ? BrowserKeyCommand::PreviousPane
                                         : BrowserKeyCommand::None;
    case GDK_KEY_Escape:
      return modifiers == 0 ? BrowserKeyCommand::Stop : BrowserKeyCommand::None;
    default:
      return BrowserKeyCommand::None;
  }
}

// A printed character with no case: Shift that gives it is how it is typed, not part of the
// shortcut. A letter's Shift stays: Ctrl+Shift+W is not Ctrl+W.
bool shiftIsHowItIsTyped(guint keyval) {
  // Keys that type nothing, such as F5, convert to 0, which is not printable, so their Shift
  // counts. The digit 0 passes, as both case conversions leave it alone; w fails, as its upper
  // case is W.
  const gunichar character = gdk_keyval_to_unicode(keyval);
  return g_unichar_isgraph(character) && gdk_keyval_to_lower(keyval) == keyval &&
         gdk_keyval_to_upper(keyval) == keyval;
}

}  // namespace

BrowserKeyCommand browserKeyCommand(guint keyval, GdkModifierType state, GdkModifierType consumed,
                                    std::span<const guint> sameKey) {
  // Lock keys and the like must not hide a shortcut.
  const unsigned modifiers =
      state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (const BrowserKeyCommand command = byKeyval(keyval, modifiers);
      command != BrowserKeyCommand::None) {
    return command;
  }
  // On AZERTY the top-row 0 needs Shift: with Control held too, GDK_KEY_0 finds nothing above with
  // both modifiers, then gives ZoomReset here with Control alone.
  if ((consumed & GDK_SHIFT_MASK) != 0 && shiftIsHowItIsTyped(keyval)) {
    if (const BrowserKeyCommand command = byKeyval(keyval, modifiers & ~GDK_SHIFT_MASK);
        command != BrowserKeyCommand::None) {
      return command;
    }
  }
  // A key that types ASCII is taken as what it types; another (a Cyrillic letter, AZERTY's
  // à under 0) as the key, by what it gives elsewhere.
  if (gdk_keyval_to_unicode(keyval) < 0x80) return BrowserKeyCommand::None;
  // Shift still counts here: on a Russian layout the R key with Control gives Reload through its
  // Latin r, and the G key with Control and Shift gives FindPrevious.
  for (const guint other : sameKey) {
    if (gdk_keyval_to_unicode(other) >= 0x80) continue;
    if (const BrowserKeyCommand command = byKeyval(other, modifiers);
        command != BrowserKeyCommand::None) {
      return command;
    }
  }
  return BrowserKeyCommand::None;
}

// Without a keymap nothing is consumed and sameKey stays empty, so only the keyval as pressed can
// match.
BrowserKeyCommand browserKeyCommand(const GdkEventKey& event, GdkKeymap* keymap) {
  const auto state = static_cast<GdkModifierType>(event.state);
  GdkModifierType consumed = GdkModifierType(0);
  std::vector<guint> sameKey;
  if (keymap != nullptr) {
    guint translated = 0;
    // Only the consumed modifiers are wanted; the keyval stays the event's own.
    if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, state, event.group,
                                             &translated, nullptr, nullptr, &consumed)) {
      consumed = GdkModifierType(0);
    }
    GdkKeymapKey* rawKeys = nullptr;
    guint* rawKeyvals = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keycode(keymap, event.hardware_keycode, &rawKeys, &rawKeyvals,
                                           &count)) {
      const std::unique_ptr<GdkKeymapKey, decltype(&g_free)> keys(rawKeys, &g_free);
      const std::unique_ptr<guint, decltype(&g_free)> keyvals(rawKeyvals, &g_free);
      std::vector<std::pair<GdkKeymapKey, guint>> entries;
      // Paired up, as the sort must move each keyval together with its group and level.
      for (gint i = 0; i < count; ++i) entries.emplace_back(keys.get()[i], keyvals.get()[i]);
      // The first group first, and in each its plain level first.
      std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.group != b.first.group ? a.first.group < b.first.group
                                              : a.first.level < b.first.level;
      });
      for (const auto& entry : entries) sameKey.push_back(entry.second);
    }
  }
  return browserKeyCommand(event.keyval, state, consumed, sameKey);
}

}  // namespace tallowmere
