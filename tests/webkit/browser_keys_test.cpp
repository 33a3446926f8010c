#include "platform/webkit/browser_keys.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

struct KeyCase {
  guint keyval;
  unsigned state;
  BrowserKeyCommand expected;
};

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

}  // namespace
}  // namespace tallowmere
