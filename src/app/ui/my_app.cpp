#include "app/ui/my_app.hpp"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <sys/prctl.h>

#include <chrono>

#include "app/state/quit.hpp"
#include "app/ui/main_window.hpp"
#include "app/ui/window_icon.hpp"
#include "core/async/uncaught_error_report.hpp"
#include "core/facilities/stdout_log.hpp"
#include "engine_loader/web_view_loader.hpp"
#include "glib/child_processes.hpp"
#include "glib/gdk_display.hpp"
#include "glib/glib_clock.hpp"
#include "glib/glib_standard_folders.hpp"
#include "glib/main_loop.hpp"
#include "glib/worker_file_system.hpp"

namespace tallowmere {

namespace {

// One name for the application id, the .desktop file and the icon.
constexpr const char* kApplicationId = "org.tallowmere.Tallowmere";

// Once the main loop has ended, how long the engine's processes and the title bars get to end.
constexpr std::chrono::seconds kChildProcessesLimit(1);

// Who the process is to the desktop, set before the toolkit opens the display.
void nameTheProcess() {
  // Shown by ps and top whatever the executable's file is called.
  ::prctl(PR_SET_NAME, "tallowmere");
  // The window manager's class of every window of ours, web views included: WM_CLASS
  // "tallowmere", "Tallowmere", which the .desktop file's StartupWMClass names.
  g_set_prgname("tallowmere");
  g_set_application_name("Tallowmere");
  gdk_set_program_class("Tallowmere");
  // Standard output carries the log alone; the toolkit's own printing goes to standard error.
  g_set_print_handler([](const gchar* text) { g_printerr("%s", text); });
}

}  // namespace

std::unique_ptr<MyAppState> MyApp::createState(Facilities facilities,
                                               UncaughtErrorReport report) const {
  auto state = std::make_unique<MyAppState>(facilities, std::move(report));
  state->initState();
  return state;
}

int runApp(const MyApp& root) {
  nameTheProcess();
  resumeTasksOnMainLoop();

  // Every start is its own instance, and the toolkit never sees the user's arguments.
  auto application = Gtk::Application::create(kApplicationId, Gio::APPLICATION_NON_UNIQUE);
  // The program ships no resources: nothing to look up.
  application->unset_resource_base_path();

  StdoutLog log;
  GlibClock clock;
  GdkDisplayFacility displays;
  GlibStandardFolders folders;
  WorkerFileSystem files;
  std::unique_ptr<WebViewFacility> webViews;
  std::unique_ptr<MyAppState> state;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WindowIconOnceDrawn> icon;
  std::unique_ptr<Quit> quit;

  application->signal_startup().connect([&] {
    webViews = makeWebViewFacility();
    state = root.createState(Facilities{*webViews, displays, folders, files, clock, log},
                             reportUncaughtAsyncError);
    window = std::make_unique<MainWindow>(*state, application);
    icon = std::make_unique<WindowIconOnceDrawn>(*window, kApplicationId);
    window->signal_delete_event().connect(
        [&](GdkEventAny*) {
          if (!quit) {
            // The toolkit lets the application go once its last window hides: held until the
            // web-view windows and clears are done.
            application->hold();
            window->hide();
            quit = std::make_unique<Quit>(
                *webViews, *state, clock,
                [](const std::string& warning) { g_printerr("%s\n", warning.c_str()); },
                [&application] { application->quit(); });
          }
          return true;
        },
        false);
  });
  application->signal_activate().connect([&] { window->present(); });

  const int status = application->run();
  quit.reset();
  icon.reset();
  window.reset();
  state.reset();
  webViews.reset();
  waitForChildProcessesToEnd(kChildProcessesLimit);
  return status;
}

}  // namespace tallowmere
