#include "app/ui/main_window.hpp"

#include <atkmm/object.h>
#include <giomm/simpleaction.h>
#include <giomm/themedicon.h>
#include <gtkmm/tooltip.h>

#include <vector>

namespace tallowmere {

namespace {

// What each control does, for its tooltip and for assistive technologies. The two open
// controls do the same; each says it in its own words, so that neither reads as the other.
constexpr const char* kIconName = "Open Landing Page";
constexpr const char* kIconTip = "Open the Tallowmere landing page in a new window";
constexpr const char* kOpenTip =
    "Show the landing page in a web-view window, in place of the one already open";
constexpr const char* kClearTip =
    "Erase every site's cookies, stored data, caches and zoom levels, and the program's data "
    "folder, \u201cTallowmere WebView Data\u201d. This cannot be undone.";

bool enabled(ControlState state) {
  return state == ControlState::Enabled;
}

// Whether the focus is moving because the user moved it with the keyboard: not the program,
// nor the toolkit when the window is shown or activated. A mnemonic both moves the focus and
// presses, which is a press without warning.
bool userMovesFocus() {
  GdkEvent* event = gtk_get_current_event();
  const bool byKey =
      event != nullptr && event->type == GDK_KEY_PRESS && (event->key.state & GDK_MOD1_MASK) == 0;
  if (event != nullptr) gdk_event_free(event);
  return byKey;
}

}  // namespace

MainWindow::MainWindow(MyAppState& state, const Glib::RefPtr<Gtk::Application>& application)
    : Gtk::ApplicationWindow(application), state_(state), body_(Gtk::ORIENTATION_VERTICAL, 20) {
  topBar_.set_show_close_button(true);
  topBar_.set_title("Tallowmere");
  // The symbolic form where the theme has one, as header bars usually show.
  const Glib::RefPtr<const Gio::Icon> openIcon =
      Gio::ThemedIcon::create(std::vector<Glib::ustring>{"web-browser-symbolic", "web-browser"});
  openIcon_.set(openIcon, Gtk::ICON_SIZE_BUTTON);
  openIconButton_.set_image(openIcon_);
  openIconButton_.get_accessible()->set_name(kIconName);
  openIconButton_.signal_clicked().connect([this] { state_.openWebViewPressed(); });
  watchApproach(openIconButton_, iconApproach_);
  topBar_.pack_end(openIconButton_);
  set_titlebar(topBar_);
  set_title("Tallowmere");

  body_.set_valign(Gtk::ALIGN_CENTER);
  body_.set_margin_start(20);
  body_.set_margin_end(20);
  // Apart from the header bar and the window's edge however small the window gets.
  body_.set_margin_top(20);
  body_.set_margin_bottom(20);
  // The window's main action, and the one that loses the user's data.
  openButton_.get_style_context()->add_class("suggested-action");
  clearButton_.get_style_context()->add_class("destructive-action");
  showTip(clearButton_, clearTip_);
  describe(clearButton_, clearTip_, kClearTip);
  openButton_.signal_clicked().connect([this] { state_.openWebViewPressed(); });
  watchApproach(openButton_, openApproach_);
  showTip(openIconButton_, iconTip_);
  showTip(openButton_, openTip_);
  clearButton_.signal_clicked().connect([this] { state_.clearAllPressed(); });
  body_.pack_start(openButton_, Gtk::PACK_SHRINK);
  body_.pack_start(clearButton_, Gtk::PACK_SHRINK);
  add(body_);

  add_action("close", [this] { closeByKeys(); });
  add_action("quit", [this] { closeByKeys(); });
  application->set_accels_for_action("win.close", {"<Primary>w"});
  application->set_accels_for_action("win.quit", {"<Primary>q"});

  show_all();
  // Showing focuses the first sensitive control, "Clear all" while the open controls wait for
  // the engine's answer: a stray Enter would then delete the user's web data.
  unset_focus();
  state_.setRebuildListener([this] { draw(); });
  draw();
}

MainWindow::~MainWindow() {
  state_.setRebuildListener(nullptr);
}

void MainWindow::closeByKeys() {
  // As the window manager's close does: the program's delete-event handler quits.
  close();
}

void MainWindow::watchApproach(Gtk::Button& control, Approach& approach) {
  control.signal_enter_notify_event().connect([this, &approach](GdkEventCrossing*) {
    approach.pointer = true;
    approachChanged();
    return false;
  });
  control.signal_leave_notify_event().connect([this, &approach](GdkEventCrossing*) {
    approach.pointer = false;
    approachChanged();
    return false;
  });
  control.signal_focus_in_event().connect([this, &approach](GdkEventFocus*) {
    approach.focus = userMovesFocus();
    approachChanged();
    return false;
  });
  control.signal_focus_out_event().connect([this, &approach](GdkEventFocus*) {
    approach.focus = false;
    approachChanged();
    return false;
  });
}

void MainWindow::showTip(Gtk::Widget& control, const Glib::ustring& tip) {
  // Asked for by the toolkit where a pointer hovers: setting a tooltip's text on a shown widget
  // makes GTK look for the pointer at once, which a display without one (a kiosk, a touch-only
  // device) reports as a critical error.
  control.set_has_tooltip(true);
  control.signal_query_tooltip().connect(
      [&tip](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        tooltip->set_text(tip);
        return true;
      });
}

void MainWindow::describe(Gtk::Widget& control, Glib::ustring& tip, const Glib::ustring& text) {
  tip = text;
  control.get_accessible()->set_description(text);
}

void MainWindow::approachChanged() {
  const bool approached =
      iconApproach_.pointer || iconApproach_.focus || openApproach_.pointer || openApproach_.focus;
  if (approached == approached_) return;
  approached_ = approached;
  if (approached) {
    state_.openControlsApproached();
  } else {
    state_.openControlsLeft();
  }
}

void MainWindow::draw() {
  const MainWindowDescription description = state_.build();
  openIconButton_.set_sensitive(enabled(description.openControls));
  openButton_.set_sensitive(enabled(description.openControls));
  clearButton_.set_sensitive(enabled(description.clearAll));
  const std::string& whyNot = description.openControlsWhyNot;
  describe(openIconButton_, iconTip_, whyNot.empty() ? kIconTip : whyNot);
  describe(openButton_, openTip_, whyNot.empty() ? kOpenTip : whyNot);

  const bool openedUp = !enabled(openControls_) && enabled(description.openControls);
  openControls_ = description.openControls;
  // Where the user has put the focus themselves, it stays.
  if (openedUp && get_focus() == nullptr) openButton_.grab_focus();
}

}  // namespace tallowmere
