#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <webkit2/webkit2.h>

namespace tallowmere {

// The address of the link under the pointer, in a small box at the bottom left of the page
// area, as browsers show it. It is drawn over the page by the window, so the page cannot cover
// or imitate it, and it lets the pointer through to the page.
class LinkHover {
 public:
  LinkHover();
  LinkHover(const LinkHover&) = delete;
  LinkHover& operator=(const LinkHover&) = delete;

  Gtk::Widget& widget() { return box_; }
  // The engine's mouse-target-changed.
  void targetChanged(WebKitHitTestResult* hit);
  void hide();

 private:
  Gtk::Box box_;
  Gtk::Label address_;
};

}  // namespace tallowmere
