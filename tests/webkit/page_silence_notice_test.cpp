#include "engine/health/page_silence_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallowmere {
namespace {

using std::chrono::seconds;

enum class Event { Silent, Answered, Wait, Stop, Tick };

struct Step {
  Event event;
  int at;  // seconds on the manual clock
  bool showing;
};

TEST(PageSilenceNotice, ShowsWhileThePageIsSilentUntilItAnswersOrTheUserDecides) {
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"an answer clears it",
       {{Event::Silent, 0, true}, {Event::Silent, 1, true}, {Event::Answered, 2, false}}},
      {"after a wait, back if the page is still silent once the wait has run out",
       {{Event::Silent, 0, true},
        {Event::Wait, 1, false},
        {Event::Silent, 2, false},
        {Event::Tick, 5, false},
        {Event::Tick, 6, true}}},
      {"an answer during the wait keeps it hidden",
       {{Event::Silent, 0, true},
        {Event::Wait, 1, false},
        {Event::Answered, 2, false},
        {Event::Tick, 10, false}}},
      {"a new silence after the answer shows it at once",
       {{Event::Silent, 0, true},
        {Event::Wait, 1, false},
        {Event::Answered, 2, false},
        {Event::Silent, 3, true}}},
      {"stopped: hidden even as the dying page still reports silence",
       {{Event::Silent, 0, true},
        {Event::Stop, 1, false},
        {Event::Silent, 2, false},
        {Event::Tick, 20, false}}},
      {"the next page's silence after a stop shows it again",
       {{Event::Silent, 0, true},
        {Event::Stop, 1, false},
        {Event::Answered, 2, false},
        {Event::Silent, 3, true}}},
      {"the user's choices mean nothing while it is hidden",
       {{Event::Wait, 0, false},
        {Event::Stop, 1, false},
        {Event::Tick, 10, false},
        {Event::Silent, 11, true}}},
  };
  for (const auto& c : cases) {
    PageSilenceNotice notice(seconds(5));
    const PageSilenceNotice::Clock::time_point start;
    for (const Step& step : c.steps) {
      const auto now = start + seconds(step.at);
      switch (step.event) {
        case Event::Silent:
          notice.pageSilence(PageSilence::Began);
          break;
        case Event::Answered:
          notice.pageSilence(PageSilence::Ended);
          break;
        case Event::Wait:
          notice.userWaits(now);
          break;
        case Event::Stop:
          notice.userStops();
          break;
        case Event::Tick:
          notice.timePassed(now);
          break;
      }
      EXPECT_EQ(notice.showing(), step.showing) << c.what << ", at " << step.at << " s";
    }
  }
}

TEST(PageSilenceNotice, AsksForATimerOnlyWhileAWaitRuns) {
  PageSilenceNotice notice(seconds(5));
  const PageSilenceNotice::Clock::time_point start;
  notice.pageSilence(PageSilence::Began);
  EXPECT_EQ(notice.recheckAt(), std::nullopt);
  notice.userWaits(start + seconds(1));
  EXPECT_EQ(notice.recheckAt(), start + seconds(6));
  notice.timePassed(start + seconds(6));
  EXPECT_EQ(notice.recheckAt(), std::nullopt);
}

}  // namespace
}  // namespace tallowmere
