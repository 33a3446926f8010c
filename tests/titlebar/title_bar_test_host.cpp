// A stand-in web-view window for the title bar's tests and benchmark: a window with a band,
// a TitleBarHost in it, and commands that are logged. Lines on standard input drive it:
//   start                                       start the bar (at once, unless started
//                                               with --start-on-request)
//   state <back> <forward> <loading> <title>   push a state to the bar
//   site <security> <host> <address>            push a site to the bar
//   maximized <flag>                            push the window's maximised state
//   close                                       drop the host (as a closing window does)
//   pointer <enter|leave|motion|press|release> <x> <y>
//                                               the pointer over the bar's band, in its
//                                               coordinates, as GDK delivers it (button 1)
//   key <name> [shift]                          a key pressed and released in the window
//   focus <first|last>                          the keyboard to the bar's first or last button
//   activate                                    the window gets the keyboard focus
//   quit                                        end the program
// Like the real executable, it first offers its arguments to the hand-off, since the host
// starts the bar from this very file.
#include <atkmm/object.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/args_message.hpp"
#include "core/facilities/stdout_log.hpp"
#include "titlebar/bar/title_bar_hand_off.hpp"
#include "titlebar/host/title_bar_host.hpp"
#include "titlebar/protocol/title_bar_protocol.hpp"

namespace tallowmere {
namespace {

class LoggedCommands final : public TitleBarCommands {
 public:
  void goBack() override { StdoutLog().write("command: back"); }
  void goForward() override { StdoutLog().write("command: forward"); }
  void reload() override { StdoutLog().write("command: reload"); }
  void stopLoading() override { StdoutLog().write("command: stop"); }
  void resetZoom() override { StdoutLog().write("command: zoom-reset"); }
  void closeWindow() override { StdoutLog().write("command: close"); }
  void minimizeWindow() override { StdoutLog().write("command: minimize"); }
  void toggleMaximized() override { StdoutLog().write("command: maximize"); }
  void pressOnTitleBar(const WindowPress& press) override {
    StdoutLog().write("command: " + encodeBarMessage(press));
  }
};

class TestHost {
 public:
  explicit TestHost(bool startOnRequest) {
    window_.set_title("TitleBarTestHost");
    window_.set_default_size(640, 240);
    page_.set_text("page");
    // The glyph of a window's close button, at the bar's icon size, for the tests to compare
    // the bar's glyphs with.
    closeGlyph_.set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    closeGlyph_.set_pixel_size(16);
    closeGlyph_.get_accessible()->set_name("Close glyph");
    layout_.pack_start(band_, Gtk::PACK_SHRINK);
    layout_.pack_start(page_, Gtk::PACK_EXPAND_WIDGET);
    // Something of the window's own for the keyboard to go to from the bar.
    pageButton_.set_label("Page");
    layout_.pack_start(pageButton_, Gtk::PACK_SHRINK);
    layout_.pack_start(closeGlyph_, Gtk::PACK_SHRINK, 8);
    window_.add(layout_);
    window_.show_all();
    host_ = std::make_unique<TitleBarHost>(band_, 40, commands_);
    // No page to wait for.
    if (!startOnRequest) host_->start();
    window_.signal_delete_event().connect([](GdkEventAny*) {
      Gtk::Main::quit();
      return true;
    });
  }

  // Standard input arrives in pieces; each whole line is one command.
  void feed(std::string_view input) {
    for (const char c : input) {
      if (c != '\n') {
        line_.push_back(c);
        continue;
      }
      command(line_);
      line_.clear();
    }
  }

 private:
  void command(const std::string& line) {
    if (line == "start") {
      if (host_) host_->start();
    } else if (line == "close") {
      host_.reset();
    } else if (line.starts_with("width ")) {
      window_.resize(std::stoi(line.substr(6)), 240);
    } else if (line == "quit") {
      Gtk::Main::quit();
    } else if (line == "activate") {
      GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_.gobj()));
      GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
      event->focus_change.window = GDK_WINDOW(g_object_ref(window));
      event->focus_change.send_event = TRUE;
      event->focus_change.in = TRUE;
      deliver(event, keyboard());
    } else if (line == "focus first" || line == "focus last") {
      if (host_) {
        host_->takeFocus(line == "focus first" ? TitleBarHost::FocusEnd::First
                                               : TitleBarHost::FocusEnd::Last);
      }
    } else if (line.rfind("pointer ", 0) == 0 && host_) {
      std::istringstream words(line.substr(8));
      std::string kind;
      double x = 0;
      double y = 0;
      words >> kind >> x >> y;
      feedPointer(kind, x, y);
    } else if (line.rfind("key ", 0) == 0) {
      std::istringstream words(line.substr(4));
      std::string name;
      std::string modifier;
      words >> name >> modifier;
      feedKey(name, modifier == "shift");
    } else if (const auto state = parseStateMessage(line)) {
      if (host_) host_->update(*state);
    } else if (const auto site = parseSiteMessage(line)) {
      if (host_) host_->updateSite(*site);
    } else if (const auto zoom = parseZoomMessage(line)) {
      if (host_) host_->updateZoom(*zoom);
    } else if (const auto maximized = parseMaximizedMessage(line)) {
      if (host_) host_->updateMaximized(*maximized);
    } else {
      StdoutLog().write("test host: unknown input " + line);
    }
  }

  GdkDevice* pointer() const {
    return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  }
  GdkDevice* keyboard() const {
    return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
  }

  static void deliver(GdkEvent* event, GdkDevice* device) {
    gdk_event_set_device(event, device);
    gdk_event_set_source_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  // As GDK would deliver it to the band's widget, pressed with the first button.
  void feedPointer(const std::string& kind, double x, double y) {
    GdkWindow* window = gtk_widget_get_window(host_->widget());
    GdkEvent* event = nullptr;
    if (kind == "enter" || kind == "leave") {
      event = gdk_event_new(kind == "enter" ? GDK_ENTER_NOTIFY : GDK_LEAVE_NOTIFY);
      event->crossing.window = GDK_WINDOW(g_object_ref(window));
      event->crossing.x = x;
      event->crossing.y = y;
      event->crossing.detail = GDK_NOTIFY_NONLINEAR;
      event->crossing.time = ++time_;
    } else if (kind == "motion") {
      event = gdk_event_new(GDK_MOTION_NOTIFY);
      event->motion.window = GDK_WINDOW(g_object_ref(window));
      event->motion.x = x;
      event->motion.y = y;
      event->motion.state = pressed_ ? GDK_BUTTON1_MASK : 0;
      event->motion.time = ++time_;
    } else if (kind == "press" || kind == "release") {
      event = gdk_event_new(kind == "press" ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      event->button.state = pressed_ ? GDK_BUTTON1_MASK : 0;
      event->button.time = ++time_;
      pressed_ = kind == "press";
    } else {
      StdoutLog().write("test host: unknown pointer " + kind);
      return;
    }
    deliver(event, pointer());
  }

  void feedKey(const std::string& name, bool shift) {
    const guint keyval = gdk_keyval_from_name(name.c_str());
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                      &keys, &count);
    const guint16 keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->key.window =
          GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_.gobj()))));
      event->key.keyval = shift && keyval == GDK_KEY_Tab ? GDK_KEY_ISO_Left_Tab : keyval;
      event->key.hardware_keycode = keycode;
      event->key.state = shift ? GDK_SHIFT_MASK : 0;
      event->key.time = ++time_;
      deliver(event, keyboard());
    }
  }

  std::string line_;
  guint32 time_ = 1;
  bool pressed_ = false;
  Gtk::Button pageButton_;
  Gtk::Window window_;
  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box band_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label page_;
  Gtk::Image closeGlyph_;
  LoggedCommands commands_;
  std::unique_ptr<TitleBarHost> host_;
};

}  // namespace
}  // namespace tallowmere

int main(int argc, char** argv) {
  using namespace tallowmere;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  StdoutLog().write(argsMessage(args));
  if (offerTitleBarHandOff(args)) return 0;

  int noArgc = 0;
  char** noArgv = nullptr;
  Gtk::Main kit(noArgc, noArgv);
  TestHost host(args == std::vector<std::string>{"--start-on-request"});
  const guint input = g_unix_fd_add(
      STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        auto* host = static_cast<TestHost*>(data);
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return G_SOURCE_REMOVE;
        host->feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        return G_SOURCE_CONTINUE;
      },
      &host);
  Gtk::Main::run();
  g_source_remove(input);
  return 0;
}
