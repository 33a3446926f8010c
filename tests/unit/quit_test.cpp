/*
 * Builds a Quit on the harness's web views, state and clock, and watches how often it ends the
 * loop and what it warns of. A test closes the main window, then chooses when the windows answer,
 * how a running clear goes on and how far the clock moves. What is still unfinished at kQuitLimit
 * is named in a warning as the loop ends.
 */
#include "app/state/quit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "temp_folder.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The main window has closed: the program quits once the windows are gone and no clear runs,
// and never later than the limit.
class QuitTest : public ::testing::Test {
 protected:
  explicit QuitTest(Removal removal = Removal::RealFiles) : app(removal) {
    app.folders.documents = documents.path();
    app.startReady();
    // Keeps the windows' close unanswered until a test calls answerCloseAll, so the wait itself
    // can be observed.
    app.webViews.holdCloseAll = true;
  }

  void closeMainWindow() {
    quit.emplace(
        app.webViews, app.state, app.clock,
        [this](const std::string& warning) { warnings.push_back(warning); },
        [this] { ++loopEnds; });
  }

  // Declared before app and so destroyed after it: the folder outlasts the harness that works in
  // it.
  TempFolder documents;
  AppHarness app;
  std::vector<std::string> warnings;
  // A count and not a flag, so that ending the loop twice would show.
  int loopEnds = 0;
  // Empty until closeMainWindow, because constructing the Quit is what starts the quitting.
  std::optional<Quit> quit;
};

TEST_F(QuitTest, EndsTheLoopOnceEveryWindowHasClosed) {
  closeMainWindow();
  // Five seconds are within kQuitLimit, or the loop would have ended here with the windows still
  // open.
  app.clock.advance(5s);
  EXPECT_EQ(loopEnds, 0);
  app.webViews.answerCloseAll();
  EXPECT_EQ(loopEnds, 1);
  app.clock.advance(kQuitLimit);
  EXPECT_EQ(loopEnds, 1);
  EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(QuitTest, WindowsThatNeverCloseEndTheLoopAtTheLimitWithAWarning) {
  closeMainWindow();
  app.clock.advance(kQuitLimit - 1ms);
  EXPECT_EQ(loopEnds, 0);
  app.clock.advance(1ms);
  EXPECT_EQ(loopEnds, 1);
  EXPECT_THAT(warnings, ElementsAre(HasSubstr("web-view window")));
}

class QuitDuringClearTest : public QuitTest {
 protected:
  QuitDuringClearTest() : QuitTest(Removal::Resisting) {}
};

TEST_F(QuitDuringClearTest, AClearStillRunningFinishesAndReportsBeforeTheLoopEnds) {
  app.state.clearAllPressed();
  app.webViews.answerClearEngineData();
  ASSERT_EQ(app.log.messages().size(), 1u);  // The first failed attempt.
  closeMainWindow();
  app.webViews.answerCloseAll();
  // Four more attempts, a second apart, then the clear reports its failure.
  for (int second = 1; second <= 4; ++second) {
    app.clock.advance(1s);
    EXPECT_EQ(loopEnds, 0) << second;
  }
  // A clear that fails still counts as finished. The log holds the attempt made before the close
  // plus four retries, the report carries the fifth, and no warning is added because the limit was
  // not reached.
  app.clock.advance(1s);
  EXPECT_EQ(app.log.messages().size(), 5u);
  ASSERT_EQ(app.reports.size(), 1u);
  EXPECT_THAT(app.reports[0], HasSubstr("busy #5"));
  EXPECT_EQ(loopEnds, 1);
  EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(QuitDuringClearTest, AClearLongerThanTheLimitIsNamedWhenTheLoopEnds) {
  app.state.clearAllPressed();
  closeMainWindow();
  // With the windows gone the clear is all that is left, so the single warning must name it.
  app.webViews.answerCloseAll();
  // The engine's part of the clear never answers.
  app.clock.advance(kQuitLimit);
  EXPECT_EQ(loopEnds, 1);
  EXPECT_THAT(warnings, ElementsAre(HasSubstr("\"Clear all\"")));
}

}  // namespace
}  // namespace tallowmere::testing
