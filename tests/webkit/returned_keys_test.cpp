#include "engine/window/returned_keys.hpp"

#include <gtest/gtest.h>

namespace tallowmere {
namespace {

GdkEventKey press(guint32 time, guint keyval, guint state = 0) {
  GdkEventKey event{};
  event.type = GDK_KEY_PRESS;
  event.time = time;
  event.keyval = keyval;
  event.hardware_keycode = static_cast<guint16>(keyval & 0xff);
  event.state = state;
  return event;
}

TEST(ReturnedKeys, OnlyAKeyThePageHadThatComesBackAfterTheFocusLeftIsStray) {
  ReturnedKeys keys;
  const GdkEventKey letter = press(10, GDK_KEY_a);
  EXPECT_FALSE(keys.isStray(letter, true));
  // Unused by the page while it keeps the focus: the window acts on it as on any key.
  EXPECT_FALSE(keys.isStray(letter, true));

  // Typed quickly: both Tabs reach the page before the first comes back, and the second one
  // takes the focus out of it.
  const GdkEventKey firstTab = press(20, GDK_KEY_Tab);
  const GdkEventKey secondTab = press(30, GDK_KEY_Tab);
  const GdkEventKey shiftTab = press(30, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_FALSE(keys.isStray(firstTab, true));
  EXPECT_FALSE(keys.isStray(secondTab, true));
  EXPECT_FALSE(keys.isStray(firstTab, true));
  EXPECT_FALSE(keys.isStray(shiftTab, false));  // never the page's, though as old
  EXPECT_TRUE(keys.isStray(secondTab, false));
  EXPECT_FALSE(keys.isStray(secondTab, false));  // once only

  // Keys pressed in the bar were never the page's.
  const GdkEventKey inBar = press(40, GDK_KEY_Tab);
  EXPECT_FALSE(keys.isStray(inBar, false));
  EXPECT_FALSE(keys.isStray(inBar, false));
}

TEST(ReturnedKeys, ATabTheWindowGaveThePageComesBackToTheViewAloneOnce) {
  ReturnedKeys keys;
  // The Tab that carried the keyboard in from the bar, unused by a page with nothing to focus.
  const GdkEventKey entry = press(50, GDK_KEY_Tab);
  keys.sentByWindow(entry);
  EXPECT_TRUE(keys.isStray(entry, true));
  // The user's next Tab is the page's to use, or the window's to move the focus on.
  EXPECT_FALSE(keys.isStray(entry, true));
}

}  // namespace
}  // namespace tallowmere
