/*
 * Joins the arguments with a comma and a space between brackets; an empty list gives "args: []".
 */
#include "app/state/args_message.hpp"

namespace tallowmere {

std::string argsMessage(const std::vector<std::string>& args) {
  std::string message = "args: [";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) message += ", ";
    message += args[i];
  }
  message += "]";
  return message;
}

}  // namespace tallowmere
