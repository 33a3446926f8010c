#include "app/run_app_module.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>

#include <future>
#include <string>
#include <thread>

#include "app/app_module.hpp"
#include "platform/gtk/icon_theme.hpp"
#include "platform/private_module.hpp"

namespace tallowmere {

namespace {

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
  // Web views embed their title bar through XEmbed, which needs X11; other backends still
  // show the main window.
  gdk_set_allowed_backends("x11,*");
}

struct LoadedApp {
  AppPrepare prepare = nullptr;
  AppRun run = nullptr;
  std::string error;  // Why it cannot run, when it cannot.
};

// The module loaded and checked. Touches no display.
LoadedApp loadApp() {
  LoadedApp app;
  PrivateModule loaded =
      loadPrivateModule(kAppModuleFile, "the program's module", kAppTagSymbol, kAppModuleTag);
  void* prepare = loaded ? loaded.symbol(kAppPrepareSymbol) : nullptr;
  void* run = prepare != nullptr ? loaded.symbol(kAppRunSymbol) : nullptr;
  if (run == nullptr) {
    app.error = loaded.error;
    return app;
  }
  app.prepare = reinterpret_cast<AppPrepare>(prepare);
  app.run = reinterpret_cast<AppRun>(run);
  return app;
}

}  // namespace

int runAppModule() {
  nameTheProcess();
  // The start's two halves take about as long each, and run on two cores: here the display is
  // opened and the theme parsed, while a worker loads the module and the C++ toolkit, which is
  // mostly the dynamic loader's work. The worker starts only once the toolkit is initialised:
  // before that, the toolkit's first steps wait on the loader's lock for the whole load. Where
  // no display opens, the module's own start reports it as before.
  const bool displayOpened = gtk_init_check(nullptr, nullptr) != FALSE;
  std::promise<void> themeParsed;
  std::promise<LoadedApp> loaded;
  std::future<LoadedApp> ready = loaded.get_future();
  std::jthread loading([&loaded, parsed = themeParsed.get_future()] {
    LoadedApp app = loadApp();
    if (app.run != nullptr) {
      // Then the font configuration is read, which the first label's measuring would otherwise
      // wait for while the window is being built.
      FcInit();
      // The C++ toolkit registers its types, and the session bus is connected, only once the
      // theme is parsed: both take GLib's global locks, which parsing the theme takes
      // thousands of times, and side by side the parse spent several ms waiting on them.
      parsed.wait();
      app.prepare();
    }
    loaded.set_value(std::move(app));
  });
  if (displayOpened) gtk_settings_get_default();  // Parses the theme's style sheet.
  themeParsed.set_value();
  // Beside the worker's preparation, rather than while the window is being built.
  if (displayOpened) readIconThemeIndex(gdk_screen_get_default());
  const LoadedApp app = ready.get();
  if (app.run == nullptr) {
    g_printerr("Tallowmere cannot start: %s\n", app.error.c_str());
    return 1;
  }
  return app.run();
}

}  // namespace tallowmere
