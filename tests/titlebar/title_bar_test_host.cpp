// A stand-in web-view window for the title bar's tests and benchmark: a window with a band,
// a TitleBarHost in it, and commands that are logged. Lines on standard input drive it:
//   start                                       start the bar (at once, unless started
//                                               with --start-on-request)
//   state <back> <forward> <loading> <title>   push a state to the bar
//   site <security> <host> <address>            push a site to the bar
//   close                                       drop the host (as a closing window does)
//   quit                                        end the program
// Like the real executable, it first offers its arguments to the hand-off, since the host
// starts the bar from this very file.
#include <atkmm/object.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <iostream>
#include <memory>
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
    } else if (const auto state = parseStateMessage(line)) {
      if (host_) host_->update(*state);
    } else if (const auto site = parseSiteMessage(line)) {
      if (host_) host_->updateSite(*site);
    } else if (const auto zoom = parseZoomMessage(line)) {
      if (host_) host_->updateZoom(*zoom);
    } else {
      StdoutLog().write("test host: unknown input " + line);
    }
  }

  std::string line_;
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
