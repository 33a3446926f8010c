/*
 * Shows the address of a hovered link in a small styled box, driven by the engine's hit test
 * results: a link with an address fills the label and shows the box, and whatever else hides it
 * again.
 */
#include "platform/webkit/link_hover.hpp"

#include <gtkmm/cssprovider.h>

namespace tallowmere {

namespace {

constexpr const char* kStyle =
    "box{background-color:@theme_bg_color;border:1px solid @borders;border-left-width:0;"
    "border-bottom-width:0;border-radius:0 4px 0 0;padding:2px 8px}";

}  // namespace

LinkHover::LinkHover() : box_(Gtk::ORIENTATION_HORIZONTAL) {
  auto style = Gtk::CssProvider::create();
  style->load_from_data(kStyle);
  box_.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  box_.set_halign(Gtk::ALIGN_START);
  box_.set_valign(Gtk::ALIGN_END);
  // A long address keeps its start and its end.
  address_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  address_.set_max_width_chars(90);
  address_.set_single_line_mode(true);
  box_.pack_start(address_, Gtk::PACK_SHRINK);
  address_.show();
  // A show_all() on a parent skips this box, so it stays hidden until targetChanged() finds a
  // link. The label is shown by hand above because box_.show() does not reach its children.
  box_.set_no_show_all(true);
}

void LinkHover::targetChanged(WebKitHitTestResult* hit) {
  const char* link = hit != nullptr && webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  if (link == nullptr || *link == '\0') {
    hide();
    return;
  }
  // As text, never as markup: the address is the page's.
  address_.set_text(link);
  box_.show();
}

void LinkHover::hide() {
  box_.hide();
  address_.set_text("");
}

}  // namespace tallowmere
