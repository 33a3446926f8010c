#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace tallowmere {

// A link's address in two parts: the one that names the site (scheme, then user, host and
// port where the address has them), which is always shown whole, and the rest (path, query,
// fragment), which may be cut short.
struct LinkAddressParts {
  std::string site;
  std::string rest;

  bool operator==(const LinkAddressParts&) const = default;
};

LinkAddressParts splitLinkAddress(std::string_view address);

// The address of the link under the pointer, in a small box at the bottom left of the page
// area, as browsers show it; at the bottom right while the pointer is where it would stand.
// It is drawn over the page by the window, so the page cannot cover or imitate it, and it lets
// the pointer through to the page.
class LinkHover {
 public:
  LinkHover();
  LinkHover(const LinkHover&) = delete;
  LinkHover& operator=(const LinkHover&) = delete;

  Gtk::Widget& widget() { return box_; }
  // The engine's mouse-target-changed.
  void targetChanged(WebKitHitTestResult* hit);
  // The pointer moved over the page, in root window coordinates.
  void pointerAt(double rootX, double rootY);
  void hide();

 private:
  struct Point {
    double x;
    double y;
  };
  void placeAside();

  Gtk::Box box_;
  Gtk::Label site_;
  Gtk::Label rest_;
  std::optional<Point> pointer_;
  bool aside_ = false;
};

}  // namespace tallowmere
