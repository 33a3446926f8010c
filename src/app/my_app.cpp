#include "app/my_app.hpp"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtkmm/application.h>

#include "app/main_window.hpp"
#include "platform/gtk/gdk_display.hpp"
#include "platform/gtk/glib_clock.hpp"
#include "platform/gtk/glib_standard_folders.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/stdout_log.hpp"
#include "platform/std_file_system.hpp"
#include "platform/uncaught_error_report.hpp"
#include "platform/webkit/web_view_loader.hpp"

namespace tallowmere {

std::unique_ptr<MyAppState> MyApp::createState(Facilities facilities,
                                               UncaughtErrorReport report) const {
  auto state = std::make_unique<MyAppState>(facilities, std::move(report));
  state->initState();
  return state;
}

int runApp(const MyApp& root) {
  // Standard output carries the log alone; the toolkit's own printing goes to standard error.
  g_set_print_handler([](const gchar* text) { g_printerr("%s", text); });
  // Web views embed their title bar through XEmbed, which needs X11; other backends still
  // show the main window.
  gdk_set_allowed_backends("x11,*");
  resumeTasksOnMainLoop();

  // Every start is its own instance, and the toolkit never sees the user's arguments.
  auto application =
      Gtk::Application::create("org.tallowmere.Tallowmere", Gio::APPLICATION_NON_UNIQUE);

  StdoutLog log;
  GlibClock clock;
  GdkDisplayFacility displays;
  GlibStandardFolders folders;
  StdFileSystem files;
  std::unique_ptr<WebViewFacility> webViews;
  std::unique_ptr<MyAppState> state;
  std::unique_ptr<MainWindow> window;

  application->signal_startup().connect([&] {
    webViews = makeWebViewFacility();
    state = root.createState(Facilities{*webViews, displays, folders, files, clock, log},
                             reportUncaughtAsyncError);
    window = std::make_unique<MainWindow>(*state);
    application->add_window(*window);
  });
  application->signal_activate().connect([&] { window->present(); });

  const int status = application->run();
  window.reset();
  state.reset();
  webViews.reset();
  return status;
}

}  // namespace tallowmere
