/*
 * Drives PageSilenceNotice on a hand-set clock and checks when the notice shows and when it next
 * wants a timer. Silence reports, the user's choices and the passing of time all come in as calls,
 * with the time handed over where it matters, so nothing sleeps. The last test also ties the
 * threshold constant to the number of seconds the README gives.
 */
#include "engine/health/page_silence_notice.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/health/page_silence_watch.hpp"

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
    // The 5 s serve both as the silence needed before the notice and as the length of a wait: a
    // wait chosen at 1 s runs out at 6 s, so the tick at 5 s leaves it hidden and the one at 6 s
    // brings it back.
    PageSilenceNotice notice(seconds(5));
    // Default-made, this is the clock's epoch, so the times are fixed and don't depend on the real
    // clock.
    const PageSilenceNotice::Clock::time_point start;
    for (const Step& step : c.steps) {
      const auto now = start + seconds(step.at);
      switch (step.event) {
        case Event::Silent:
          // As the answer watch reports it: silent for the whole patience.
          notice.pageSilence(PageSilence::Began, now - seconds(5), now);
          break;
        case Event::Answered:
          // An end needs no start time, so an empty one is passed. It also lifts the hold left by
          // a stop: silence reported after it shows the notice again.
          notice.pageSilence(PageSilence::Ended, {}, now);
          break;
        case Event::Wait:
          notice.userWaits(now);
          break;
        case Event::Stop:
          // Takes no time because a stop does not run out: the tick at 20 s still finds the notice
          // hidden.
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

TEST(PageSilenceNotice, AsksForATimerOnlyWhileASilenceOrAWaitRuns) {
  PageSilenceNotice notice(seconds(5));
  const PageSilenceNotice::Clock::time_point start;
  notice.pageSilence(PageSilence::Began, start - seconds(5), start);
  // Already showing, so there is no later moment to wait for.
  EXPECT_EQ(notice.recheckAt(), std::nullopt);
  notice.userWaits(start + seconds(1));
  EXPECT_EQ(notice.recheckAt(), start + seconds(6));
  notice.timePassed(start + seconds(6));
  EXPECT_EQ(notice.recheckAt(), std::nullopt);
}

// The README's figure: "leaves a question unanswered for N s".
std::optional<long> readmeSilenceSeconds() {
  std::ifstream readme(TALLOWMERE_SOURCE_DIR "/README.md");
  const std::string text((std::istreambuf_iterator<char>(readme)),
                         std::istreambuf_iterator<char>());
  std::smatch found;
  // The phrase has to stand unbroken on one line of the README, or nothing is found and the test
  // below ends at its first assertion.
  if (!std::regex_search(text, found, std::regex(R"(question unanswered for (\d+) s)"))) {
    return std::nullopt;
  }
  return std::stol(found[1]);
}

TEST(PageSilenceNotice, ShowsAfterTheSilenceTheReadmeNamesFromTheUsersClick) {
  const auto readme = readmeSilenceSeconds();
  ASSERT_TRUE(readme) << "the README names no silence before the notice";
  EXPECT_EQ(seconds(*readme), kPageAnswerThreshold);

  // The user clicks into a stuck page at 0; the engine's own verdict comes at 3 s.
  PageSilenceNotice notice(kPageAnswerThreshold);
  const PageSilenceNotice::Clock::time_point click;
  // The silence counts from the click and not from the verdict, so 3 s of it have passed and the
  // rest is left to the timer.
  notice.pageSilence(PageSilence::Began, click, click + seconds(3));
  EXPECT_FALSE(notice.showing()) << "shown on the engine's verdict, before the README's figure";
  EXPECT_EQ(notice.recheckAt(), click + seconds(*readme));
  // One millisecond short, to show that the threshold itself is the first moment that counts.
  notice.timePassed(click + seconds(*readme) - std::chrono::milliseconds(1));
  EXPECT_FALSE(notice.showing());
  notice.timePassed(click + seconds(*readme));
  EXPECT_TRUE(notice.showing());

  // An answer before that time: nothing shows, then or later.
  PageSilenceNotice answered(kPageAnswerThreshold);
  answered.pageSilence(PageSilence::Began, click, click + seconds(3));
  answered.pageSilence(PageSilence::Ended, {}, click + seconds(4));
  answered.timePassed(click + seconds(10));
  EXPECT_FALSE(answered.showing());
  // The answer must cancel the timer too, not just keep the notice hidden.
  EXPECT_EQ(answered.recheckAt(), std::nullopt);
}

}  // namespace
}  // namespace tallowmere
