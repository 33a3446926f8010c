#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>

namespace tallowmere {

// Hides a notice above the page. Where the keyboard focus is in it (the user pressed one of its
// buttons from the keyboard), the page gets the focus first: hidden with it, the focus would be
// nowhere and the keys lost.
inline void hideNotice(Gtk::Widget& notice, const std::function<void()>& focusPage) {
  if (!notice.get_visible()) return;
  const auto* window = dynamic_cast<const Gtk::Window*>(notice.get_toplevel());
  const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (focus != nullptr && (focus == &notice || focus->is_ancestor(notice))) focusPage();
  notice.hide();
}

}  // namespace tallowmere
