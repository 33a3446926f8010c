/*
 * Offers the arguments to the title-bar hand-off first; only if it declines does the main
 * instance's module run.
 */
#include <string>
#include <vector>

#include "app/gtk_module.hpp"
#include "app/run_app_module.hpp"
#include "titlebar/title_bar_hand_off.hpp"

extern "C" const char tallowmere_gtk_module_tag[] = TALLOWMERE_MODULE_TAG;

extern "C" int tallowmere_main(int argc, char** argv) {
  using namespace tallowmere;
  // Drops the program's name; argc 0 gives an empty list.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (offerTitleBarHandOff(args)) return 0;
  return runAppModule();
}
