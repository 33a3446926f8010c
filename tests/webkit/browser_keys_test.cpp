/*
 * Checks which browser command a key press stands for, if any. The first test passes a keyval and
 * the modifiers held, and lists near misses that must stay with the page. The second adds what the
 * keymap knows, the modifiers the layout used up and the other keyvals on the same key, so that
 * shortcuts work on layouts where the keyval differs. Both go through browserKeyCommand and expect
 * None for whatever is not a shortcut.
 */
#include "engine/window/browser_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tallowmere {
namespace {

struct KeyCase {
  guint keyval;
  // A plain integer, so that a row can combine masks or give 0; the call casts it back to
  // GdkModifierType.
  unsigned state;
  BrowserKeyCommand expected;
};

// Modifiers must match exactly, apart from the locks: Ctrl+R reloads, but Ctrl+Shift+R does not.
// Ctrl with plus is accepted with Shift held, since many layouts need Shift to type a plus. The
// letter's case does not decide: R with Ctrl and Caps Lock still reloads, because Shift is not
// among its modifiers.
TEST(BrowserKeys, MapsTheBrowserShortcutsAndNothingElse) {
  const KeyCase cases[] = {
      {GDK_KEY_Left, GDK_MOD1_MASK, BrowserKeyCommand::Back},
      {GDK_KEY_Right, GDK_MOD1_MASK, BrowserKeyCommand::Forward},
      {GDK_KEY_F5, 0, BrowserKeyCommand::Reload},
      {GDK_KEY_r, GDK_CONTROL_MASK, BrowserKeyCommand::Reload},
      {GDK_KEY_Escape, 0, BrowserKeyCommand::Stop},
      {GDK_KEY_w, GDK_CONTROL_MASK, BrowserKeyCommand::Close},
      {GDK_KEY_plus, GDK_CONTROL_MASK | GDK_SHIFT_MASK, BrowserKeyCommand::ZoomIn},
      {GDK_KEY_equal, GDK_CONTROL_MASK, BrowserKeyCommand::ZoomIn},
      {GDK_KEY_KP_Add, GDK_CONTROL_MASK, BrowserKeyCommand::ZoomIn},
      {GDK_KEY_minus, GDK_CONTROL_MASK, BrowserKeyCommand::ZoomOut},
      {GDK_KEY_KP_Subtract, GDK_CONTROL_MASK, BrowserKeyCommand::ZoomOut},
      {GDK_KEY_0, GDK_CONTROL_MASK, BrowserKeyCommand::ZoomReset},
      {GDK_KEY_f, GDK_CONTROL_MASK, BrowserKeyCommand::Find},
      {GDK_KEY_g, GDK_CONTROL_MASK, BrowserKeyCommand::FindNext},
      {GDK_KEY_G, GDK_CONTROL_MASK | GDK_SHIFT_MASK, BrowserKeyCommand::FindPrevious},
      {GDK_KEY_p, GDK_CONTROL_MASK, BrowserKeyCommand::Print},
      {GDK_KEY_F6, 0, BrowserKeyCommand::NextPane},
      {GDK_KEY_F6, GDK_SHIFT_MASK, BrowserKeyCommand::PreviousPane},
      // Num Lock and Caps Lock do not hide a shortcut.
      {GDK_KEY_Left, GDK_MOD1_MASK | GDK_MOD2_MASK, BrowserKeyCommand::Back},
      {GDK_KEY_R, GDK_CONTROL_MASK | GDK_LOCK_MASK, BrowserKeyCommand::Reload},
      // Plain arrows and letters belong to the page.
      {GDK_KEY_Left, 0, BrowserKeyCommand::None},
      {GDK_KEY_Right, GDK_CONTROL_MASK, BrowserKeyCommand::None},
      {GDK_KEY_r, 0, BrowserKeyCommand::None},
      {GDK_KEY_r, GDK_CONTROL_MASK | GDK_SHIFT_MASK, BrowserKeyCommand::None},
      {GDK_KEY_F5, GDK_CONTROL_MASK, BrowserKeyCommand::None},
      {GDK_KEY_Escape, GDK_SHIFT_MASK, BrowserKeyCommand::None},
      {GDK_KEY_w, 0, BrowserKeyCommand::None},
      {GDK_KEY_plus, GDK_SHIFT_MASK, BrowserKeyCommand::None},
      {GDK_KEY_minus, 0, BrowserKeyCommand::None},
      {GDK_KEY_f, 0, BrowserKeyCommand::None},
      {GDK_KEY_g, 0, BrowserKeyCommand::None},
      {GDK_KEY_g, GDK_CONTROL_MASK | GDK_MOD1_MASK, BrowserKeyCommand::None},
      {GDK_KEY_p, GDK_CONTROL_MASK | GDK_SHIFT_MASK, BrowserKeyCommand::None},
      {GDK_KEY_0, GDK_CONTROL_MASK | GDK_MOD1_MASK, BrowserKeyCommand::None},
      {GDK_KEY_W, GDK_CONTROL_MASK | GDK_SHIFT_MASK, BrowserKeyCommand::None},
      {GDK_KEY_F6, GDK_CONTROL_MASK, BrowserKeyCommand::None},
      {GDK_KEY_F6, GDK_MOD1_MASK, BrowserKeyCommand::None},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(browserKeyCommand(c.keyval, static_cast<GdkModifierType>(c.state)), c.expected)
        << "keyval " << c.keyval << " state " << c.state;
  }
}

// A key press as the keymap reads it: what else the same key gives, the first group first.
struct LayoutCase {
  const char* what;
  guint keyval;
  unsigned state;
  // The modifiers the layout used to arrive at keyval. They are not simply ignored, as the cases
  // for Shift show.
  unsigned consumed;
  // Searched when keyval itself is no shortcut, which is how a Cyrillic letter finds the Latin one
  // on its key.
  std::vector<guint> sameKey;
  BrowserKeyCommand expected;
};

TEST(BrowserKeys, MatchesTheKeyOnLayoutsWhereTheKeyvalDiffers) {
  // AZERTY's key under 0: à plain, 0 with Shift.
  const std::vector<guint> azertyZero{GDK_KEY_agrave, GDK_KEY_0, GDK_KEY_at};
  // us,ru: the Latin group first.
  const std::vector<guint> cyrillicW{GDK_KEY_w, GDK_KEY_W, GDK_KEY_Cyrillic_tse,
                                     GDK_KEY_Cyrillic_TSE};
  const std::vector<guint> cyrillicF{GDK_KEY_f, GDK_KEY_F, GDK_KEY_Cyrillic_a, GDK_KEY_Cyrillic_A};
  // On this layout Shift turns 0 into a parenthesis, the reverse of the AZERTY key above.
  const std::vector<guint> usZero{GDK_KEY_0, GDK_KEY_parenright};
  const std::vector<guint> usW{GDK_KEY_w, GDK_KEY_W};
  // F6 at every level: Shift changes nothing here, though the key's type still reports it as
  // consumed.
  const std::vector<guint> usF6{GDK_KEY_F6, GDK_KEY_F6, GDK_KEY_F6, GDK_KEY_F6};
  const unsigned ctrlShift = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
  // Consumed Shift is the hard part. On AZERTY it was needed to type 0, so Ctrl+Shift+0 counts as
  // Ctrl+0 and resets the zoom. On a US layout Ctrl+Shift+W also consumes Shift, but only for the
  // capital, so it must not become Ctrl+W and close the window. Ctrl+Shift+0 there gives a
  // parenthesis; the 0 on the same key must not be matched with Shift forgotten. Shift+F6 keeps
  // its Shift and goes to the previous pane.
  const LayoutCase cases[] = {
      {"AZERTY Ctrl+Shift+0", GDK_KEY_0, ctrlShift, GDK_SHIFT_MASK, azertyZero,
       BrowserKeyCommand::ZoomReset},
      {"AZERTY Ctrl+à", GDK_KEY_agrave, GDK_CONTROL_MASK, 0, azertyZero,
       BrowserKeyCommand::ZoomReset},
      {"AZERTY Ctrl+Alt+à", GDK_KEY_agrave, GDK_CONTROL_MASK | GDK_MOD1_MASK, 0, azertyZero,
       BrowserKeyCommand::None},
      {"Cyrillic Ctrl+W", GDK_KEY_Cyrillic_tse, GDK_CONTROL_MASK, 0, cyrillicW,
       BrowserKeyCommand::Close},
      {"Cyrillic Ctrl+F", GDK_KEY_Cyrillic_a, GDK_CONTROL_MASK, 0, cyrillicF,
       BrowserKeyCommand::Find},
      {"Cyrillic Ctrl+Shift+W", GDK_KEY_Cyrillic_TSE, ctrlShift, GDK_SHIFT_MASK | GDK_LOCK_MASK,
       cyrillicW, BrowserKeyCommand::None},
      {"Cyrillic W alone", GDK_KEY_Cyrillic_tse, 0, 0, cyrillicW, BrowserKeyCommand::None},
      // Shift the layout takes for a letter is still part of the shortcut.
      {"US Ctrl+Shift+W", GDK_KEY_W, ctrlShift, GDK_SHIFT_MASK | GDK_LOCK_MASK, usW,
       BrowserKeyCommand::None},
      {"US Ctrl+Shift+0 types a parenthesis", GDK_KEY_parenright, ctrlShift, GDK_SHIFT_MASK, usZero,
       BrowserKeyCommand::None},
      {"US Shift+F6, Shift taken by the key's type", GDK_KEY_F6, GDK_SHIFT_MASK, GDK_SHIFT_MASK,
       usF6, BrowserKeyCommand::PreviousPane},
  };
  for (const LayoutCase& c : cases) {
    // The four-argument call, with the consumed modifiers and the key's other keyvals.
    EXPECT_EQ(browserKeyCommand(c.keyval, static_cast<GdkModifierType>(c.state),
                                static_cast<GdkModifierType>(c.consumed), c.sameKey),
              c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace tallowmere
