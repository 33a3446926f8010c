/*
 * Checks how nearing the open controls prepares the web-view data folder ahead of a press, and how
 * leaving them lets it go after kWarmUpHold. The tests tell the state of approaches and leaves,
 * move the clock and read the resulting prepare and release calls from the harness's journal. They
 * also cover what interrupts this: a press, a running clear, availability not yet known and a
 * missing documents folder.
 */
#include "app/state/warm_up.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app_harness.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The journal entry for a preparation: the word prepare, then the same data folder that a later
// create request must name.
const std::string kPrepare = "prepare /home/user/Documents/Tallowmere WebView Data";

class WarmUpTest : public ::testing::Test {
 protected:
  void SetUp() override { app.startReady(); }

  std::vector<std::string> callsSince(std::size_t before) const {
    return app.journal.since(before);
  }

  AppHarness app;
};

TEST_F(WarmUpTest, ApproachPreparesTheDataFolderOnceUntilTheControlsAreLeft) {
  const std::size_t before = app.journal.size();
  app.state.openControlsApproached();
  // Moving from one open control to the other, or pointer and focus both on them.
  app.state.openControlsApproached();
  EXPECT_THAT(callsSince(before), ElementsAre(kPrepare));
  EXPECT_THAT(app.reports, IsEmpty());
}

TEST_F(WarmUpTest, LeavingReleasesWithinTenSecondsUnlessApproachedAgain) {
  static_assert(kWarmUpHold <= 10s);
  app.state.openControlsApproached();
  app.state.openControlsLeft();
  // Taken after the leave, so the preparation is not counted and the release must be the first
  // entry.
  const std::size_t before = app.journal.size();
  app.clock.advance(kWarmUpHold - 1ms);
  EXPECT_THAT(callsSince(before), IsEmpty());
  app.clock.advance(1ms);
  EXPECT_THAT(callsSince(before), ElementsAre("release"));

  // Back before the hold ran out: the earlier leave's release never comes, the later one does.
  app.state.openControlsApproached();
  app.state.openControlsLeft();
  // Half the hold has passed since the leave. The full hold advanced after the new approach goes
  // beyond the moment when that leave's release was due, so a timer left running would show.
  app.clock.advance(kWarmUpHold / 2);
  app.state.openControlsApproached();
  const std::size_t back = app.journal.size();
  app.clock.advance(kWarmUpHold);
  EXPECT_THAT(callsSince(back), IsEmpty());
  app.state.openControlsLeft();
  app.clock.advance(kWarmUpHold);
  // Exactly one release, counted from the last approach: the cancelled one is not made up for
  // later.
  EXPECT_THAT(callsSince(back), ElementsAre("release"));
}

TEST_F(WarmUpTest, APressTakesWhatWasPreparedAndStillPausesFromTheWindowsAnswer) {
  app.state.openControlsApproached();
  app.clock.advance(5s);
  auto done = app.run(app.state._openWebView());
  ASSERT_EQ(app.webViews.createRequests().size(), 1u);
  EXPECT_EQ("prepare " + app.webViews.createRequests()[0].dataFolder, kPrepare);

  app.clock.advance(10s);  // the window is slow to come: no probe is due yet
  // The two-second pause starts here. Counted from the press, ten seconds earlier, the probe would
  // already be overdue, yet it must stay away for 1999 ms and come with the next one.
  app.webViews.answerCreate(WebViewHandle{1});
  const std::size_t before = app.journal.size();
  app.clock.advance(1999ms);
  EXPECT_THAT(callsSince(before), IsEmpty());
  app.clock.advance(1ms);
  EXPECT_THAT(callsSince(before), ElementsAre(::testing::StartsWith("runScript #1")));
}

TEST_F(WarmUpTest, NothingIsPreparedWhileAClearRuns) {
  app.state.openControlsApproached();
  const std::size_t before = app.journal.size();
  // The clear stays unfinished until answerClearEngineData, which leaves room for the leave and
  // approach below.
  auto done = app.run(app.state._clearAll());
  // What was prepared is the facility's to clear, before anything lets go of it.
  EXPECT_THAT(callsSince(before),
              ElementsAre("clearEngineData /home/user/Documents/Tallowmere WebView Data"));

  app.state.openControlsLeft();
  app.state.openControlsApproached();
  // The clear is still the last entry, so the approach made while it runs prepared nothing.
  EXPECT_EQ(app.journal.entries().back(),
            "clearEngineData /home/user/Documents/Tallowmere WebView Data");

  app.webViews.answerClearEngineData();
  EXPECT_TRUE(*done);
  // Leaving comes first because a repeated approach without a leave prepares nothing new.
  app.state.openControlsLeft();
  app.state.openControlsApproached();
  EXPECT_EQ(app.journal.entries().back(), kPrepare);
  EXPECT_THAT(app.reports, IsEmpty());
}

TEST(WarmUp, WaitsForWebViewsToBeAvailable) {
  for (const bool available : {false, true}) {
    SCOPED_TRACE(available);
    AppHarness app;
    app.start();
    app.displays.answer({1920, 1080});
    // This approach comes before the answer and is remembered: a yes starts the preparation
    // without a second approach, a no does not.
    app.state.openControlsApproached();
    EXPECT_EQ(app.journal.entries().back(), "available");
    app.webViews.answerAvailable(available);
    // Compares a comparison with the flag, so one line expects the preparation for true and its
    // absence for false.
    EXPECT_EQ(app.journal.entries().back() == kPrepare, available);
  }
}

TEST(WarmUp, WithoutADocumentsFolderNothingIsPreparedNorReported) {
  AppHarness app;
  app.folders.documents.reset();
  app.startReady();
  const std::size_t before = app.journal.size();
  app.state.openControlsApproached();
  app.state.openControlsLeft();
  app.clock.advance(kWarmUpHold);
  // Leaving still sends its release after the hold, although nothing was prepared.
  EXPECT_THAT(app.journal.since(before), ElementsAre("release"));
  EXPECT_THAT(app.reports, IsEmpty());
}

}  // namespace
}  // namespace tallowmere::testing
