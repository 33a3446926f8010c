#include "engine/window/link_hover.hpp"

#include <gtkmm/cssprovider.h>

#include <algorithm>

namespace tallowmere {

namespace {

constexpr const char* kStyle =
    "box{background-color:@theme_bg_color;border:1px solid @borders;border-left-width:0;"
    "border-bottom-width:0;border-radius:0 4px 0 0;padding:2px 8px}"
    "box.aside{border-left-width:1px;border-right-width:0;border-radius:4px 0 0 0}";

// Room kept between the pointer and the box, so that the box moves before the pointer is on it.
constexpr int kPointerRoom = 8;

bool isSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

LinkAddressParts splitLinkAddress(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {{}, std::string(address)};
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(address[i], i == 0)) return {{}, std::string(address)};
  }
  std::size_t end = colon + 1;
  // The authority, where there is one, runs to the path, the query or the fragment.
  if (address.substr(end, 2) == "//") {
    end = std::min(address.find_first_of("/?#", end + 2), address.size());
  }
  return {std::string(address.substr(0, end)), std::string(address.substr(end))};
}

LinkHover::LinkHover() : box_(Gtk::ORIENTATION_HORIZONTAL) {
  auto style = Gtk::CssProvider::create();
  style->load_from_data(kStyle);
  box_.get_style_context()->add_provider(style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  box_.set_halign(Gtk::ALIGN_START);
  box_.set_valign(Gtk::ALIGN_END);
  // A crafted address may put a trusted name first in a long host: the site's part is never
  // cut, it wraps instead.
  site_.set_line_wrap(true);
  site_.set_line_wrap_mode(Pango::WRAP_CHAR);
  site_.set_max_width_chars(60);
  site_.set_xalign(0);
  site_.set_valign(Gtk::ALIGN_END);
  // The rest keeps its start and its end.
  rest_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  rest_.set_max_width_chars(60);
  rest_.set_single_line_mode(true);
  rest_.set_valign(Gtk::ALIGN_END);
  box_.pack_start(site_, Gtk::PACK_SHRINK);
  box_.pack_start(rest_, Gtk::PACK_SHRINK);
  site_.show();
  rest_.show();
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
  const LinkAddressParts parts = splitLinkAddress(link);
  site_.set_text(parts.site);
  site_.set_visible(!parts.site.empty());
  rest_.set_text(parts.rest);
  rest_.set_visible(!parts.rest.empty());
  box_.show();
  placeAside();
}

void LinkHover::pointerAt(double rootX, double rootY) {
  pointer_ = Point{rootX, rootY};
  if (box_.get_visible()) placeAside();
}

void LinkHover::placeAside() {
  Gtk::Widget* area = box_.get_parent();
  if (area == nullptr || !pointer_ || !area->get_realized()) return;
  // The pointer in the page area's coordinates.
  int originX = 0;
  int originY = 0;
  area->get_window()->get_origin(originX, originY);
  if (!area->get_has_window()) {
    originX += area->get_allocation().get_x();
    originY += area->get_allocation().get_y();
  }
  const double x = pointer_->x - originX;
  const double y = pointer_->y - originY;
  // Where the box stands at the bottom left, at the size its text gives it now.
  const int areaWidth = area->get_allocated_width();
  const int areaHeight = area->get_allocated_height();
  int minimum = 0;
  int natural = 0;
  box_.get_preferred_width(minimum, natural);
  const int width = std::min(std::max(minimum, natural), areaWidth);
  box_.get_preferred_height_for_width(width, minimum, natural);
  const bool covered = x < width + kPointerRoom && y >= areaHeight - natural - kPointerRoom;
  if (covered == aside_) return;
  aside_ = covered;
  box_.set_halign(aside_ ? Gtk::ALIGN_END : Gtk::ALIGN_START);
  if (aside_) {
    box_.get_style_context()->add_class("aside");
  } else {
    box_.get_style_context()->remove_class("aside");
  }
}

void LinkHover::hide() {
  box_.hide();
  site_.set_text("");
  rest_.set_text("");
}

}  // namespace tallowmere
