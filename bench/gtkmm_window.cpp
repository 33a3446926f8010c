// The floor for the main window's start: a gtkmm application with one empty window of the
// same size. Ends when its window is closed.
#include <gtkmm/application.h>
#include <gtkmm/window.h>

int main(int argc, char** argv) {
  auto application = Gtk::Application::create(argc, argv, "org.tallowmere.BenchWindow",
                                              Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_title("Bench window");
  window.set_default_size(480, 360);
  return application->run(window);
}
