#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/state/args_message.hpp"
#include "app/ui/my_app.hpp"
#include "core/facilities/stdout_log.hpp"
#include "engine_loader/engine_module.hpp"
#include "titlebar/bar/title_bar_hand_off.hpp"

int main(int argc, char** argv) {
  using namespace tallowmere;
  // A log nobody reads must not end the program: a write to a closed pipe fails instead, and
  // the log stops there.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  StdoutLog().write(argsMessage(args));
  if (offerTitleBarHandOff(args)) return 0;
  static const MyApp root;
  const int status = runApp(root);
  if (engineModuleLoadUnderWay()) {
    // exit() would wait for that load: it takes the dynamic loader's lock, which the worker
    // holds until the engine libraries' initialisers are done. Nothing of the load is in use,
    // the windows and clears have ended, and the log is written line by line: only buffers are
    // left to flush.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
