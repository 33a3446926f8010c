#include "engine/window/zoom_levels.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tallowmere {
namespace {

TEST(ZoomLevels, StepsAlongTheBrowserLevelsAndStopsAtTheEnds) {
  const struct {
    double current;
    ZoomStep step;
    double expected;
  } cases[] = {
      {1.0, ZoomStep::In, 1.1},
      {1.0, ZoomStep::Out, 0.9},
      {2.4, ZoomStep::Reset, 1.0},
      {3.0, ZoomStep::In, 3.0},
      {0.3, ZoomStep::Out, 0.3},
      // A level off the steps, as a hand-edited file may hold, goes to the nearest step beyond.
      {1.25, ZoomStep::In, 1.33},
      {1.25, ZoomStep::Out, 1.2},
      // What the engine hands back is not quite the step that was set.
      {1.3300001, ZoomStep::In, 1.5},
      {1.3299999, ZoomStep::Out, 1.2},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(nextZoomLevel(c.current, c.step), c.expected)
        << "from " << c.current << " step " << static_cast<int>(c.step);
  }
}

TEST(ZoomLevels, RemembersOneLevelPerSiteAndForgetsTheDefault) {
  const struct {
    const char* remembered;
    const char* host;
    double level;
    const char* expected;
  } cases[] = {
      {"", "a.test", 1.1, "[Zoom]\na.test=1.10\n"},
      {"[Zoom]\na.test=1.10\n", "b.test", 0.67, "[Zoom]\na.test=1.10\nb.test=0.67\n"},
      {"[Zoom]\na.test=1.10\nb.test=0.67\n", "a.test", 1.5, "[Zoom]\na.test=1.50\nb.test=0.67\n"},
      // Back to the default: the site leaves the file.
      {"[Zoom]\na.test=1.10\nb.test=0.67\n", "a.test", 1.0, "[Zoom]\nb.test=0.67\n"},
      {"[Zoom]\na.test=1.10\n", "a.test", 1.0000001, ""},
      // Levels that do not read, or out of range, are dropped.
      {"[Zoom]\na.test=x\nc.test=1.2 extra\nd.test=50\nb.test=2\n", "a.test", 1.2,
       "[Zoom]\na.test=1.20\nb.test=2.00\n"},
      // The file as it was before: read, and written back as a key file.
      {"a.test 1.10\nb.test 0.67\n", "c.test", 1.5,
       "[Zoom]\na.test=1.10\nb.test=0.67\nc.test=1.50\n"},
      {"a.test 1.10\nb.test 0.67\n", "a.test", 1.0, "[Zoom]\nb.test=0.67\n"},
      {"broken\na.test x\nc.test 1.2 extra\nd.test 50\nb.test 2\n", "a.test", 1.2,
       "[Zoom]\na.test=1.20\nb.test=2.00\n"},
      // A file that is not a key file after all starts afresh.
      {"[Zoom]\nno key here\n", "a.test", 1.1, "[Zoom]\na.test=1.10\n"},
      // A host that would break the file is not kept.
      {"[Zoom]\na.test=1.10\n", "x=y.test", 1.5, "[Zoom]\na.test=1.10\n"},
      {"", "#x.test", 1.5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rememberZoomLevel(c.remembered, c.host, c.level), c.expected)
        << "'" << c.remembered << "' + " << c.host << " " << c.level;
  }
}

TEST(ZoomLevels, ReadsTheSiteLevelOrTheDefault) {
  for (const char* remembered :
       {"[Zoom]\na.test=1.50\nsub.a.test=0.80\n[Other]\nother.test=2\n",
        "# comment\n\n[Zoom]\nother.test = bad\nsub.a.test = 0.80\na.test=1.50\n",
        // The file as it was before.
        "a.test 1.50\nsub.a.test 0.80\nbroken line here\n"}) {
    SCOPED_TRACE(remembered);
    EXPECT_DOUBLE_EQ(zoomLevelFor(remembered, "a.test"), 1.5);
    EXPECT_DOUBLE_EQ(zoomLevelFor(remembered, "sub.a.test"), 0.8);
    EXPECT_DOUBLE_EQ(zoomLevelFor(remembered, "other.test"), 1.0);
  }
  EXPECT_DOUBLE_EQ(zoomLevelFor("", "a.test"), 1.0);
}

TEST(ScrollZoomSteps, AddsSmoothDeltasUpToWholeSteps) {
  const struct {
    const char* what;
    std::vector<double> deltas;
    // The steps each delta completes, in order.
    std::vector<int> steps;
  } cases[] = {
      {"a wheel's notch up and down", {-1.0, 1.0}, {1, -1}},
      {"a touchpad's swipe of tenths",
       {-0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1, -0.1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"a fast swipe", {2.5, 0.6}, {-2, -1}},
      {"turning back drops the part step", {-0.8, 0.5, 0.5}, {0, 0, -1}},
      {"horizontal only", {0.0, 0.0}, {0, 0}},
      {"a delta beyond every level", {-1e12, 1.0}, {14, -1}},
      {"not a number", {std::numeric_limits<double>::quiet_NaN(), -1.0}, {0, 1}},
  };
  for (const auto& c : cases) {
    ScrollZoomSteps zoom;
    std::vector<int> steps;
    for (double delta : c.deltas) steps.push_back(zoom.smooth(delta));
    EXPECT_EQ(steps, c.steps) << c.what;
  }
}

TEST(ScrollZoomSteps, AResetDropsThePartStep) {
  ScrollZoomSteps zoom;
  EXPECT_EQ(zoom.smooth(-0.7), 0);
  zoom.reset();
  EXPECT_EQ(zoom.smooth(-0.7), 0);
  EXPECT_EQ(zoom.smooth(-0.3), 1);
}

}  // namespace
}  // namespace tallowmere
