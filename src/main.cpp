#include <string>
#include <vector>

#include "app/args_message.hpp"
#include "app/run_app_module.hpp"
#include "platform/gtk/stdout_log.hpp"
#include "titlebar/title_bar_hand_off.hpp"

int main(int argc, char** argv) {
  using namespace tallowmere;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  StdoutLog().write(argsMessage(args));
  if (offerTitleBarHandOff(args)) return 0;
  return runAppModule();
}
