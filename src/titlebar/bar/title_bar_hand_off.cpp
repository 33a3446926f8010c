/*
 * Passes the one parent pid it reads to both recognition and bar, and returns true only once the
 * bar has ended.
 */
#include "titlebar/bar/title_bar_hand_off.hpp"

#include <unistd.h>

#include "titlebar/bar/title_bar_instance.hpp"
#include "titlebar/protocol/title_bar_request.hpp"

namespace tallowmere {

bool offerTitleBarHandOff(const std::vector<std::string>& args) {
  const pid_t parent = ::getppid();
  const auto request = recogniseTitleBarRequest(args, parent);
  if (!request) return false;
  runTitleBar(*request, parent);
  return true;
}

}  // namespace tallowmere
