#include <csignal>
#include <string>
#include <vector>

#include "app/args_message.hpp"
#include "app/my_app.hpp"
#include "platform/stdout_log.hpp"
#include "titlebar/title_bar_hand_off.hpp"

int main(int argc, char** argv) {
  using namespace tallowmere;
  // A log nobody reads must not end the program: a write to a closed pipe fails instead, and
  // the log stops there.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  StdoutLog().write(argsMessage(args));
  if (offerTitleBarHandOff(args)) return 0;
  static const MyApp root;
  return runApp(root);
}
