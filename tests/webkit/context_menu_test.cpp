/*
 * Checks what becomes of each item in the engine's context menu: kept, dropped, or replaced by a
 * save with an address and label of its own. chooseMenuItem decides from the item's action and a
 * MenuTarget describing what was clicked and the window's condition. Two smaller tests cover what
 * that leans on: the setting that turns the inspector on, and the record that lets a save chosen
 * from the menu pass once as the user's own download.
 */
#include "engine/window/context_menu.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "engine/page_rules/navigation_policy.hpp"

namespace tallowmere {

// Lets a failed comparison print its fields. gtest finds it by argument-dependent lookup, so it
// stands outside the unnamed namespace. The label may be null, which must not be streamed, so
// empty text is printed instead.
void PrintTo(const MenuItemChoice& choice, std::ostream* out) {
  *out << "fate " << static_cast<int>(choice.fate) << " uri '" << choice.uri << "' label '"
       << (choice.label ? choice.label : "") << "'";
}

namespace {

// A default choice means keep: the item stays as the engine made it, without an address or label.
constexpr MenuItemChoice kKeep{};
constexpr MenuItemChoice kDrop{.fate = MenuItemFate::Drop};

// The expected choice for a download item, whose address must equal the target's character for
// character.
MenuItemChoice save(std::string_view uri, const char* label) {
  return {.fate = MenuItemFate::Save, .uri = uri, .label = label};
}

// What an item needs differs by action. The file: link may be copied, but neither opened nor
// downloaded; a mailto: link is likewise refused for both. An https address is still dropped when
// it holds the byte 0xff, which cannot occur in UTF-8. An empty target, written {}, drops the
// items that need an address, a running load or the inspector, and leaves Reload and Paste alone.
TEST(ContextMenu, KeepsWhatWorksDropsWhatCannotAndMakesTheDownloadsTheUsers) {
  const MenuTarget onLink{.link = "https://a.test/file.bin"};
  // Two different addresses in one target, to show that the link item saves the page and the image
  // item saves i.png.
  const MenuTarget onImageLink{.link = "https://a.test/page", .image = "https://a.test/i.png"};
  // One media address serves both the video and the audio items; the action alone picks the label.
  const MenuTarget onVideo{.media = "https://a.test/v.webm"};
  const MenuTarget onLocalLink{.link = "file:///etc/passwd"};
  const MenuTarget onMailLink{.link = "mailto:someone@a.test"};
  const MenuTarget onScriptLink{.link = "javascript:alert(1)"};
  // The image is contained in the address itself, and saving it is refused like the other schemes
  // the window does not fetch.
  const MenuTarget onInlineImage{.image = "data:image/png;base64,AAAA"};
  const MenuTarget onPlainLink{.link = "http://a.test/file.bin"};
  // The other targets leave the inspector at its default, for which Inspect Element is dropped.
  const MenuTarget inspecting{.inspector = WebInspector::On};
  const struct {
    WebKitContextMenuAction action;
    MenuTarget target;
    MenuItemChoice expected;
  } cases[] = {
      // Pages never get a window of their own.
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, onLink, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, onImageLink, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, {}, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, onVideo, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, onVideo, kDrop},
      // Opening in this window, for what loads here.
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, onLink, kKeep},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, onLocalLink, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, onScriptLink, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, onMailLink, kDrop},
      // Each download saves the address the menu is about, under its usual label.
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, onLink,
       save("https://a.test/file.bin", "Download Linked File…")},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, onPlainLink,
       save("http://a.test/file.bin", "Download Linked File…")},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, onImageLink,
       save("https://a.test/page", "Download Linked File…")},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, onImageLink,
       save("https://a.test/i.png", "Save Image As…")},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, onVideo,
       save("https://a.test/v.webm", "Download Video…")},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, onVideo,
       save("https://a.test/v.webm", "Download Audio…")},
      // Nothing the window would not fetch, nor an item with no address at all.
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, onLocalLink, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, onMailLink, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, onInlineImage, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, {}, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, {.link = "https://a.test/\xff"}, kDrop},
      // The inspector only with the switch.
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, {}, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, inspecting, kKeep},
      // Stop only while there is something to stop.
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, {}, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, {.loading = true}, kKeep},
      // No invisible controls typed into a form, no switch of the desktop's input method.
      {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, {}, kDrop},
      {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, {}, kDrop},
      // The rest works as the engine has it.
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, onLocalLink, kKeep},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, onImageLink, kKeep},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, {}, kKeep},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, {}, kKeep},
      {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, {}, kKeep},
      {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, onLink, kKeep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseMenuItem(c.action, c.target), c.expected)
        << "action " << c.action << " link '" << c.target.link << "'";
  }
}

TEST(ContextMenu, TheInspectorSwitchIsOnForOneOnly) {
  EXPECT_EQ(webInspectorFrom("1"), WebInspector::On);
  // Compared as a whole string: a trailing space or a second digit already means off, and so does
  // a null pointer. The cast gives the list's elements one type, since nullptr and the literals
  // would not agree on one.
  for (const char* value :
       {static_cast<const char*>(nullptr), "", "0", "yes", "true", "1 ", "11"}) {
    EXPECT_EQ(webInspectorFrom(value), WebInspector::Off) << (value ? value : "unset");
  }
}

// The order of the three questions matters. Asking for other.bin is refused and must leave the
// record in place, the matching address then uses it up, and the same address a second time is no
// longer the user's request.
TEST(ContextMenu, ASaveFromTheMenuIsTheUsersOwnDownloadOnce) {
  UserNavigations navigations;
  navigations.askedToSave("https://a.test/file.bin");
  EXPECT_EQ(navigations.takeForDownload("https://a.test/other.bin"), UserGesture::No);
  EXPECT_EQ(navigations.takeForDownload("https://a.test/file.bin"), UserGesture::Yes);
  EXPECT_EQ(navigations.takeForDownload("https://a.test/file.bin"), UserGesture::No);
}

}  // namespace
}  // namespace tallowmere
