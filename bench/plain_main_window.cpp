// The floor for the main window: the same window written plainly, in one file, with no start
// tricks: a header bar with the program's title and the open icon button, "Open WebView"
// above "Clear all" in their styles, the same size and margins. Ends when its window is closed.
#include <giomm/themedicon.h>
#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

#include <vector>

int main(int argc, char** argv) {
  auto application = Gtk::Application::create(argc, argv, "org.tallowmere.BenchPlainWindow",
                                              Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_default_size(480, 360);

  Gtk::HeaderBar topBar;
  topBar.set_show_close_button(true);
  topBar.set_title("Tallowmere");
  Gtk::Image openIcon;
  const Glib::RefPtr<const Gio::Icon> icon =
      Gio::ThemedIcon::create(std::vector<Glib::ustring>{"web-browser-symbolic", "web-browser"});
  openIcon.set(icon, Gtk::ICON_SIZE_BUTTON);
  Gtk::Button openIconButton;
  openIconButton.set_image(openIcon);
  openIconButton.set_sensitive(false);
  topBar.pack_end(openIconButton);
  window.set_titlebar(topBar);
  window.set_title("Bench plain window");

  Gtk::Box body(Gtk::ORIENTATION_VERTICAL, 20);
  body.set_valign(Gtk::ALIGN_CENTER);
  body.set_margin_start(20);
  body.set_margin_end(20);
  body.set_margin_top(20);
  body.set_margin_bottom(20);
  Gtk::Button openButton("_Open WebView", true);
  openButton.set_sensitive(false);
  openButton.get_style_context()->add_class("suggested-action");
  Gtk::Button clearButton("_Clear all", true);
  clearButton.get_style_context()->add_class("destructive-action");
  body.pack_start(openButton, Gtk::PACK_SHRINK);
  body.pack_start(clearButton, Gtk::PACK_SHRINK);
  window.add(body);
  window.show_all();
  return application->run(window);
}
