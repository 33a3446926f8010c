#pragma once

#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/main_loop.hpp"

namespace tallowmere {

// Prints the page through the desktop's print dialog.
class PagePrint {
 public:
  PagePrint(WebKitWebView* view, Gtk::Window& window) : view_(view), window_(window) {}
  PagePrint(const PagePrint&) = delete;
  PagePrint& operator=(const PagePrint&) = delete;

  // The dialog opens on a later turn of the loop: it runs a loop of its own until it is
  // answered, which must not run inside the key's handler.
  void openDialog();

 private:
  WebKitWebView* view_;
  Gtk::Window& window_;
  SourceGuard pending_;
};

}  // namespace tallowmere
