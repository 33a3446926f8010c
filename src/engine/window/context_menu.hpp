#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "engine/context/engine_view.hpp"
#include "engine/window/window_id.hpp"

namespace tallowmere {

// What the page's menu was opened on, from the engine's hit test.
struct MenuTarget {
  std::string_view link{};
  std::string_view image{};
  std::string_view media{};
  WebInspector inspector = WebInspector::Off;
  // Whether the page is loading: Stop has something to stop.
  bool loading = false;
};

enum class MenuItemFate { Keep, Drop, Save };

struct MenuItemChoice {
  MenuItemFate fate = MenuItemFate::Keep;
  // For a save: the address the user asks for, and the item's label.
  std::string_view uri{};
  const char* label = nullptr;

  bool operator==(const MenuItemChoice&) const = default;
};

// Which of the engine's items the page's menu shows: only those that work in this window.
// Items that open a window go (pages get none), and so do those for an address the window
// refuses to open or save, and Stop while nothing loads. The engine's own downloads would be
// refused as the page's; each becomes a save the user asked for, of the same address, under the
// usual label with the "…" of an item that opens a dialog. A text field offers no way to type
// invisible direction controls into a form, nor to switch the desktop's input method.
MenuItemChoice chooseMenuItem(WebKitContextMenuAction action, const MenuTarget& target);

// Reworks the view's menu as chosen above before it shows. A save asks the window with the id,
// if it is still there.
void tidyContextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                     WindowId window);

}  // namespace tallowmere
