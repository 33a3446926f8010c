/*
 * Forwards the module's exports to prepareApp() and runApp(); the static root outlives the run.
 */
#include "app/app_module.hpp"
#include "app/my_app.hpp"

extern "C" const char tallowmere_app_module_tag[] = TALLOWMERE_MODULE_TAG;

extern "C" void tallowmere_prepare_app() {
  tallowmere::prepareApp();
}

extern "C" int tallowmere_run_app() {
  static const tallowmere::MyApp root;
  return tallowmere::runApp(root);
}
