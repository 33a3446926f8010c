/*
 * Reworks the engine's context menu so that it offers only what suits this window. The addresses
 * under the pointer and the page's state are gathered into a target, then the menu and its
 * submenus are walked, and for each item a separate choice, made from its stock action and the
 * target, says whether it stays, goes or gives way to a save item of ours. Separators are tidied
 * last, once it is known what remains. A chosen save item reaches its window later, through the
 * window's id.
 */
#include "engine/window/context_menu.hpp"

#include <cstdint>
#include <string>

#include "engine/page_rules/navigation_policy.hpp"
#include "engine/window/web_view_window.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

// The item carries the address as text, which must be UTF-8.
bool savable(std::string_view uri) {
  // The length is passed because a view need not end in a null byte.
  const std::string scheme = uriScheme(uri);
  return (scheme == "https" || scheme == "http") &&
         g_utf8_validate(uri.data(), static_cast<gssize>(uri.size()), nullptr);
}

// The choice only borrows the address and the label, so both must outlive its use in rework().
MenuItemChoice saveOrDrop(std::string_view uri, const char* label) {
  if (!savable(uri)) return {.fate = MenuItemFate::Drop};
  return {.fate = MenuItemFate::Save, .uri = uri, .label = label};
}

// The id itself is stored in the pointer, so there is nothing to free and no window pointer to go
// stale. It must fit in a pointer for idOf() to give it back.
gpointer asData(WindowId id) {
  return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(id));
}

WindowId idOf(gpointer data) {
  return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(data));
}

// A menu item can outlast its window; the choice then does nothing. Reading the address as a
// string relies on the parameter type that saveItem() gives the action.
void onSave(GSimpleAction*, GVariant* uri, gpointer window) {
  if (WebViewWindow* found = WebViewWindow::find(idOf(window))) {
    found->saveForUser(g_variant_get_string(uri, nullptr));
  }
}

// An item of ours in the engine's place: the address travels with the item, and the window is
// found by its id when the user chooses it.
WebKitContextMenuItem* saveItem(WebKitContextMenuAction replaced, const MenuItemChoice& choice,
                                WindowId window) {
  // Named after the action it replaces, so that save items for a link and an image in one menu
  // have different names.
  const std::string name = "save-" + std::to_string(static_cast<int>(replaced));
  const auto action =
      GObjectRef<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), G_VARIANT_TYPE_STRING));
  g_signal_connect(action.get(), "activate", G_CALLBACK(onSave), asData(window));
  // The variant takes its own copy of the address, so the item does not depend on the hit test
  // result. The std::string in between supplies the terminating null.
  return webkit_context_menu_item_new_from_gaction(
      G_ACTION(action.get()), choice.label, g_variant_new_string(std::string(choice.uri).c_str()));
}

void rework(WebKitContextMenu* menu, const MenuTarget& target, WindowId window) {
  // The position moves on only past an item that stays: a removal brings the next item to the same
  // position, and a step there would skip it. The count is read afresh each round for the same
  // reason.
  for (guint position = 0; position < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, position);
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    const MenuItemChoice choice = chooseMenuItem(action, target);
    switch (choice.fate) {
      case MenuItemFate::Keep:
        if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
          rework(submenu, target, window);
        }
        ++position;
        break;
      case MenuItemFate::Drop:
        webkit_context_menu_remove(menu, item);
        break;
      case MenuItemFate::Save:
        // Put in before the old item goes, to take its exact place: at position 2 the new item
        // lands on 2 and the old moves to 3, is removed by its pointer, and the walk goes on at 3
        // without judging the new item.
        webkit_context_menu_insert(menu, saveItem(action, choice, window),
                                   static_cast<gint>(position));
        webkit_context_menu_remove(menu, item);
        ++position;
        break;
    }
  }
  // What went may leave a separator with nothing to separate.
  for (guint position = 0; position < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, position);
    const guint count = webkit_context_menu_get_n_items(menu);
    // A run of separators loses all but its last, and that one too at the menu's end: separator,
    // A, separator, separator, B, separator becomes A, separator, B. The test for the last
    // position comes before the look at the next item, which would not exist there.
    const bool idle = webkit_context_menu_item_is_separator(item) &&
                      (position == 0 || position + 1 == count ||
                       webkit_context_menu_item_is_separator(
                           webkit_context_menu_get_item_at_position(menu, position + 1)));
    if (idle) {
      webkit_context_menu_remove(menu, item);
    } else {
      ++position;
    }
  }
}

// A string_view must not be built from null, which stands for an address the hit test does not
// have.
std::string_view orEmpty(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace

// Decides without touching the menu; rework() carries the choice out.
MenuItemChoice chooseMenuItem(WebKitContextMenuAction action, const MenuTarget& target) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return {.fate = MenuItemFate::Drop};
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      // Only a link that loads in this window; a desktop's link goes by a click on it.
      return {.fate = decideNavigation(target.link, UserGesture::Yes, DesktopHandler::None) ==
                              NavigationVerdict::Load
                          ? MenuItemFate::Keep
                          : MenuItemFate::Drop};
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      return saveOrDrop(target.link, "Download Linked File…");
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return saveOrDrop(target.image, "Save Image As…");
    // Video and audio share one address, as the hit test reports a single media URI for both.
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      return saveOrDrop(target.media, "Download Video…");
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      return saveOrDrop(target.media, "Download Audio…");
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      return {.fate = target.loading ? MenuItemFate::Keep : MenuItemFate::Drop};
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return {.fate = MenuItemFate::Drop};
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return {.fate =
                  target.inspector == WebInspector::On ? MenuItemFate::Keep : MenuItemFate::Drop};
    default:
      return {};
  }
}

// The target's views borrow the hit test's strings, so they are used only during this call. The
// window comes as an id because a save item may be chosen after it returns.
void tidyContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                     WindowId window) {
  const MenuTarget target{
      .link = orEmpty(webkit_hit_test_result_get_link_uri(hit)),
      .image = orEmpty(webkit_hit_test_result_get_image_uri(hit)),
      .media = orEmpty(webkit_hit_test_result_get_media_uri(hit)),
      .inspector = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view))
                       ? WebInspector::On
                       : WebInspector::Off,
      .loading = webkit_web_view_is_loading(view) != FALSE,
  };
  rework(menu, target, window);
}

}  // namespace tallowmere
