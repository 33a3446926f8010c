/*
 * Sends timed show, hide, pointer and focus events to PassingNotice and checks the moment at which
 * it would leave. That moment is empty while the notice is hidden or while the pointer or the
 * focus is in it, and each case compares it once its last event is in.
 */
#include "engine/window/notices/passing_notice.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tallowmere {
namespace {

using std::chrono::seconds;
using Clock = PassingNotice::Clock;

enum class Event { Show, Hide, PointerIn, PointerOut, FocusIn, FocusOut };

struct Step {
  Event event;
  int at;  // seconds on the manual clock
};

TEST(PassingNotice, LeavesAWhileAfterItShowsButNeverWhileTheUserIsAtIt) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    // When it leaves, in seconds on the manual clock; -1 for never.
    int leavesAt;
  } cases[] = {
      {"alone, after its lifetime", {{Event::Show, 0}}, 12},
      {"a new saved file starts its time afresh", {{Event::Show, 0}, {Event::Show, 10}}, 22},
      {"the pointer over it keeps it", {{Event::Show, 0}, {Event::PointerIn, 5}}, -1},
      {"the focus in it keeps it", {{Event::Show, 0}, {Event::FocusIn, 11}}, -1},
      {"left late, it stays a moment longer",
       {{Event::Show, 0}, {Event::PointerIn, 5}, {Event::PointerOut, 20}},
       24},
      {"left early, its lifetime still holds",
       {{Event::Show, 0}, {Event::PointerIn, 1}, {Event::PointerOut, 2}},
       12},
      {"still focused once the pointer has left",
       {{Event::Show, 0}, {Event::FocusIn, 1}, {Event::PointerIn, 2}, {Event::PointerOut, 30}},
       -1},
      {"the pointer and then the focus leave",
       {{Event::Show, 0},
        {Event::FocusIn, 1},
        {Event::PointerIn, 2},
        {Event::PointerOut, 30},
        {Event::FocusOut, 40}},
       44},
      {"hidden, nothing is left to time", {{Event::Show, 0}, {Event::Hide, 3}}, -1},
  };
  const Clock::time_point start;
  for (const auto& c : cases) {
    // A lifetime of 12 s, and 4 s of grace after the user leaves it; the later of the two ends
    // counts. Left at 20 s it goes at 20 + 4 = 24, but left at 2 s it stays until 12, since 2 + 4
    // is only 6.
    PassingNotice notice(seconds(12), seconds(4));
    EXPECT_FALSE(notice.leavesAt().has_value()) << c.what;
    for (const Step& step : c.steps) {
      const Clock::time_point now = start + seconds(step.at);
      switch (step.event) {
        case Event::Show:
          notice.shown(now);
          break;
        case Event::Hide:
          notice.hidden();
          break;
        case Event::PointerIn:
        case Event::PointerOut:
          notice.pointer(step.event == Event::PointerIn, now);
          break;
        case Event::FocusIn:
        case Event::FocusOut:
          // Pointer and focus are kept apart: with the pointer gone at 30 s the focus still holds
          // the notice, and the grace runs from 40 s, when the focus goes, to 44.
          notice.focus(step.event == Event::FocusIn, now);
          break;
      }
    }
    const auto leaves = notice.leavesAt();
    if (c.leavesAt < 0) {
      EXPECT_FALSE(leaves.has_value()) << c.what;
    } else {
      EXPECT_EQ(leaves, start + seconds(c.leavesAt)) << c.what;
    }
  }
}

}  // namespace
}  // namespace tallowmere
