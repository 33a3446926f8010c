/*
 * Plays short scripts of searches, steps and incoming counts into FindCount and compares the bar's
 * text after each one. Steps may come before the count, so FindCount has to remember them and can
 * name a match only once the count is known.
 */
#include "engine/window/find_bar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallowmere {
namespace {

// 's' a search, 'n' and 'p' a step to the next and the previous match, a number the engine's
// count coming in; after each step, what the bar says.
struct CountCase {
  const char* what;
  std::vector<std::string> steps;
  // One text for each step, so both lists have the same length.
  std::vector<std::string> shown;
};

TEST(FindCount, FollowsTheCurrentMatchRoundTheCount) {
  // In s, n, n, n, 3 the three steps lead from match 1 to 4, which goes round to 1 once the count
  // is 3. In s, s, 9, 4 two searches are waiting, so 9 belongs to the first and is dropped.
  const CountCase cases[] = {
      {"a new search starts at the first", {"s", "8"}, {"", "1 of 8"}},
      {"Enter steps on", {"s", "8", "n", "n"}, {"", "1 of 8", "2 of 8", "3 of 8"}},
      {"Shift+Enter from the first goes round to the last",
       {"s", "3", "p", "p"},
       {"", "1 of 3", "3 of 3", "2 of 3"}},
      {"Enter from the last goes round to the first",
       {"s", "3", "n", "n", "n"},
       {"", "1 of 3", "2 of 3", "3 of 3", "1 of 3"}},
      {"steps taken before the count came in still count",
       {"s", "n", "n", "n", "3"},
       {"", "", "", "", "1 of 3"}},
      {"a new text starts again at the first",
       {"s", "5", "n", "n", "s", "5"},
       {"", "1 of 5", "2 of 5", "3 of 5", "", "1 of 5"}},
      {"an earlier text's count, typed over, is not shown",
       {"s", "s", "9", "4"},
       {"", "", "", "1 of 4"}},
      {"a single match stays the first", {"s", "1", "n", "p"}, {"", "1 of 1", "1 of 1", "1 of 1"}},
      {"none", {"s", "0", "n"}, {"", "No matches", "No matches"}},
      {"more than are counted", {"s", "4294967295"}, {"", "1000+ matches"}},
      {"a count with no search", {"7"}, {""}},
  };
  for (const CountCase& c : cases) {
    FindCount count;
    std::vector<std::string> shown;
    for (const std::string& step : c.steps) {
      if (step == "s") {
        count.searched();
      } else if (step == "n") {
        count.stepped(1);
      } else if (step == "p") {
        count.stepped(-1);
      } else {
        count.counted(static_cast<unsigned>(std::stoul(step)));
      }
      shown.push_back(count.text());
    }
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

}  // namespace
}  // namespace tallowmere
