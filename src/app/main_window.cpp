/*
 * Builds the main window and keeps its buttons in step with the state. Clicks go to MyAppState,
 * whose rebuild listener calls draw(), which reads a fresh description from build() and sets which
 * buttons can be pressed. The window itself decides nothing.
 */
#include "app/main_window.hpp"

#include <atkmm/object.h>

namespace tallowmere {

namespace {

bool enabled(ControlState state) {
  return state == ControlState::Enabled;
}

}  // namespace

MainWindow::MainWindow(MyAppState& state) : state_(state), body_(Gtk::ORIENTATION_VERTICAL, 20) {
  set_title("Tallowmere");
  set_default_size(480, 360);

  topBar_.set_show_close_button(true);
  openIconButton_.set_image_from_icon_name("web-browser", Gtk::ICON_SIZE_BUTTON);
  openIconButton_.set_tooltip_text("Open WebView");
  openIconButton_.get_accessible()->set_name("Open WebView");
  openIconButton_.signal_clicked().connect([this] { state_.openWebViewPressed(); });
  topBar_.pack_end(openIconButton_);
  set_titlebar(topBar_);

  body_.set_valign(Gtk::ALIGN_CENTER);
  body_.set_margin_start(20);
  body_.set_margin_end(20);
  openButton_.signal_clicked().connect([this] { state_.openWebViewPressed(); });
  clearButton_.signal_clicked().connect([this] { state_.clearAllPressed(); });
  body_.pack_start(openButton_, Gtk::PACK_SHRINK);
  body_.pack_start(clearButton_, Gtk::PACK_SHRINK);
  add(body_);

  // The first drawing is made by hand, as setting the listener doesn't call it.
  state_.setRebuildListener([this] { draw(); });
  draw();
  show_all();
}

MainWindow::~MainWindow() {
  // The listener captures this window, and the state outlives it, so a later change would call
  // into a destroyed object.
  state_.setRebuildListener(nullptr);
}

void MainWindow::draw() {
  const MainWindowDescription description = state_.build();
  openIconButton_.set_sensitive(enabled(description.openControls));
  openButton_.set_sensitive(enabled(description.openControls));
  clearButton_.set_sensitive(enabled(description.clearAll));
}

}  // namespace tallowmere
