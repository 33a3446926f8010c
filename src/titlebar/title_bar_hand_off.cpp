/*
 * Answers false to every offer, without looking at the arguments.
 */
#include "titlebar/title_bar_hand_off.hpp"

namespace tallowmere {

bool offerTitleBarHandOff(const std::vector<std::string>&) { return false; }

}  // namespace tallowmere
