#include "app/my_app.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <gtkmm/application.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/main_window.hpp"
#include "app/window_icon.hpp"
#include "platform/gtk/child_processes.hpp"
#include "platform/gtk/gdk_display.hpp"
#include "platform/gtk/glib_clock.hpp"
#include "platform/gtk/glib_standard_folders.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/worker_file_system.hpp"
#include "platform/stdout_log.hpp"
#include "platform/uncaught_error_report.hpp"
#include "platform/webkit/web_view_loader.hpp"

namespace tallowmere {

namespace {

// One name for the application id, the .desktop file and the icon.
constexpr const char* kApplicationId = "org.tallowmere.Tallowmere";

// How long quitting waits for the engine and the title bars to end.
constexpr std::chrono::seconds kShutdownLimit(5);

// The session bus, connected ahead for the application's registration; held until it ends, as
// the bus connection is shared only while someone holds it.
GObjectRef<GDBusConnection>& sessionBus() {
  static GObjectRef<GDBusConnection> bus;
  return bus;
}

// Closing the main window first closes every web-view window through its usual path, so that
// each logs its closing and the engine keeps what the pages stored.
Task<void> closeWebViewsThenQuit(WebViewFacility& webViews, Gtk::Application& application) {
  try {
    co_await webViews.closeAll();
  } catch (...) {
    reportUncaughtAsyncError(std::current_exception());
  }
  application.release();
}

}  // namespace

void prepareApp() {
  Gtk::Main::init_gtkmm_internals();
  // Only where the session names its bus: without an address, connecting may start a bus of
  // its own (autolaunch), which is the application's own business, as before.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    // On failure the application tries again itself and reports as it always has.
    sessionBus() =
        GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  }
}

std::unique_ptr<MyAppState> MyApp::createState(Facilities facilities,
                                               UncaughtErrorReport report) const {
  auto state = std::make_unique<MyAppState>(facilities, std::move(report));
  state->initState();
  return state;
}

int runApp(const MyApp& root) {
  // The executable has named the process and opened the display (run_app_module.cpp).
  resumeTasksOnMainLoop();

  // Every start is its own instance, and the toolkit never sees the user's arguments.
  auto application = Gtk::Application::create(kApplicationId, Gio::APPLICATION_NON_UNIQUE);
  // The program ships no resources. Looking for them, the application's start would also add
  // their icon folder to the icon theme, and the theme would read its index all over again
  // (run_app_module.cpp has read it) before the window's first icon.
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
  TaskScope shutdown(reportUncaughtAsyncError);
  bool quitting = false;

  application->signal_startup().connect([&] {
    webViews = makeWebViewFacility();
    state = root.createState(Facilities{*webViews, displays, folders, files, clock, log},
                             reportUncaughtAsyncError);
    window = std::make_unique<MainWindow>(*state, application);
    icon = std::make_unique<WindowIconOnceDrawn>(*window, kApplicationId);
    window->signal_delete_event().connect(
        [&](GdkEventAny*) {
          if (!quitting) {
            quitting = true;
            application->hold();
            window->hide();
            shutdown.spawn(closeWebViewsThenQuit(*webViews, *application.get()));
          }
          return true;
        },
        false);
    application->add_window(*window);
  });
  application->signal_activate().connect([&] { window->present(); });

  const int status = application->run();
  sessionBus().reset();
  icon.reset();
  window.reset();
  state.reset();
  webViews.reset();
  waitForChildProcessesToEnd(kShutdownLimit);
  return status;
}

}  // namespace tallowmere
