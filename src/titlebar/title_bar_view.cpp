#include "titlebar/title_bar_view.hpp"

#include <atkmm/object.h>

#include <algorithm>

namespace tallowmere {
namespace {

constexpr int kIconPixels = 16;
constexpr int kSpacing = 2;
constexpr int kProgressPixels = 2;

}  // namespace

TitleBarView::TitleBarView(int height, CommandHandler onCommand)
    : onCommand_(std::move(onCommand)) {
  root_.set_size_request(-1, height);
  row_.set_spacing(kSpacing);
  row_.set_margin_start(4);
  row_.set_margin_end(8);

  setUp(back_, "go-previous-symbolic", "Back");
  setUp(forward_, "go-next-symbolic", "Forward");
  setUp(reloadOrStop_, "view-refresh-symbolic", "Reload");
  back_.clicked = ScopedConnection(
      back_.button.signal_clicked().connect([this] { onCommand_(BarCommand::Back); }));
  forward_.clicked = ScopedConnection(
      forward_.button.signal_clicked().connect([this] { onCommand_(BarCommand::Forward); }));
  reloadOrStop_.clicked = ScopedConnection(reloadOrStop_.button.signal_clicked().connect(
      [this] { onCommand_(loading_ ? BarCommand::Stop : BarCommand::Reload); }));

  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_single_line_mode(true);
  title_.set_xalign(0.0F);
  title_.set_margin_start(6);
  title_.get_style_context()->add_class("dim-label");

  row_.pack_start(back_.button, Gtk::PACK_SHRINK);
  row_.pack_start(forward_.button, Gtk::PACK_SHRINK);
  row_.pack_start(reloadOrStop_.button, Gtk::PACK_SHRINK);
  row_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  root_.pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
  progressLine_.set_size_request(-1, kProgressPixels);
  progressDraw_ = ScopedConnection(progressLine_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawProgress(cr); }));
  root_.pack_end(progressLine_, Gtk::PACK_SHRINK);
  root_.pack_end(separator_, Gtk::PACK_SHRINK);
  root_.show_all();

  show(TitleBarState{});
}

void TitleBarView::setUp(IconButton& button, const char* iconName, const char* name) {
  button.button.set_relief(Gtk::RELIEF_NONE);
  button.button.set_valign(Gtk::ALIGN_CENTER);
  button.button.set_can_focus(false);
  button.icon.set_pixel_size(kIconPixels);
  button.button.set_image(button.icon);
  button.button.set_always_show_image(true);
  setLook(button, iconName, name);
}

void TitleBarView::setLook(IconButton& button, const char* iconName, const char* name) {
  button.icon.set_from_icon_name(iconName, Gtk::ICON_SIZE_MENU);
  button.icon.set_pixel_size(kIconPixels);
  button.button.set_tooltip_text(name);
  button.button.get_accessible()->set_name(name);
}

void TitleBarView::show(const TitleBarState& state) {
  back_.button.set_sensitive(state.canGoBack);
  forward_.button.set_sensitive(state.canGoForward);
  loading_ = state.loading;
  if (loading_) {
    setLook(reloadOrStop_, "process-stop-symbolic", "Stop");
  } else {
    setLook(reloadOrStop_, "view-refresh-symbolic", "Reload");
  }
  title_.set_text(state.title);
  title_.set_tooltip_text(state.title);
  progressLine_.queue_draw();
}

void TitleBarView::showProgress(std::uint32_t perMille) {
  progress_ = std::min(perMille, kFullProgress);
  progressLine_.queue_draw();
}

bool TitleBarView::drawProgress(const Cairo::RefPtr<Cairo::Context>& cr) {
  // A finished load leaves no line, whatever progress came last.
  if (!loading_ || progress_ == 0) return true;
  Gdk::RGBA colour("#3584e4");
  Gdk::RGBA themed;
  if (progressLine_.get_style_context()->lookup_color("theme_selected_bg_color", themed)) {
    colour = themed;
  }
  const double width = progressLine_.get_allocated_width() * progress_ / double(kFullProgress);
  cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1.0);
  cr->rectangle(0, 0, width, progressLine_.get_allocated_height());
  cr->fill();
  return true;
}

}  // namespace tallowmere
