#include "app/run_app_module.hpp"

#include <glib.h>

#include "app/app_module.hpp"
#include "platform/gtk/private_module.hpp"

namespace tallowmere {

int runAppModule() {
  const PrivateModule loaded =
      loadPrivateModule(kAppModuleFile, "the program's module", kAppTagSymbol, kAppModuleTag);
  gpointer run = nullptr;
  if (!loaded.module) {
    g_printerr("Tallowmere cannot start: %s\n", loaded.error.c_str());
    return 1;
  }
  if (!g_module_symbol(loaded.module, kAppRunSymbol, &run) || run == nullptr) {
    g_printerr("Tallowmere cannot start: %s\n", g_module_error());
    return 1;
  }
  return reinterpret_cast<AppRun>(run)();
}

}  // namespace tallowmere
