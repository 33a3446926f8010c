/*
 * Follows the state from its two start-up queries, for the display and for web-view availability,
 * to the description that the main window is drawn from. A test starts the harness, answers or
 * fails the queries in a chosen order, then checks the fields, the built description and what was
 * rebuilt, reported or requested. Availability decides whether the open controls are enabled,
 * while opening a web view needs the display's answer too. Clear all stays enabled in every
 * description compared here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "app_harness.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The empty reason is part of the comparison: a test using this also checks that the window gives
// no explanation for its open controls.
MainWindowDescription openControls(ControlState state) {
  return MainWindowDescription{
      .openControls = state, .clearAll = ControlState::Enabled, .openControlsWhyNot = {}};
}

TEST(StartUp, AsksForTheDisplayBeforeAvailabilityAndDrawsClearEnabledMeanwhile) {
  AppHarness app;
  app.start();
  EXPECT_THAT(app.journal.entries(), ElementsAre("primaryDisplay", "available"));
  EXPECT_EQ(app.state.build(), openControls(ControlState::Disabled));
  EXPECT_FALSE(app.state._webViewAvailable);
  EXPECT_FALSE(app.state._primaryDisplay);
  EXPECT_FALSE(app.state._webView);
}

enum class FirstAnswer { Display, Availability };

class StartUpOrderTest : public ::testing::TestWithParam<FirstAnswer> {};

// Run once for each order. The final checks are shared, so neither answer may overwrite or depend
// on the other.
TEST_P(StartUpOrderTest, EitherAnswerOrderFillsBothFields) {
  AppHarness app;
  app.start();
  // The half in 2560.5 shows that the width is kept as it came, not rounded to a whole number.
  const auto answerDisplay = [&] { app.displays.answer({2560.5, 1440}); };
  // The checks sit inside the lambda so that they run right after this answer in both orders. In
  // AvailabilityFirst the controls therefore come on while the display is still unknown.
  const auto answerAvailability = [&] {
    app.webViews.answerAvailable(true);
    EXPECT_EQ(app.rebuilds, 1);
    EXPECT_EQ(app.state.build(), openControls(ControlState::Enabled));
  };
  if (GetParam() == FirstAnswer::Display) {
    answerDisplay();
    // The display's size changes nothing that is drawn, so its answer alone causes no rebuild.
    EXPECT_EQ(app.rebuilds, 0);
    answerAvailability();
  } else {
    answerAvailability();
    answerDisplay();
  }
  // Stops the test here if the display is missing, since the next two lines dereference it.
  ASSERT_TRUE(app.state._primaryDisplay);
  EXPECT_EQ(app.state._primaryDisplay->width, 2560.5);
  EXPECT_EQ(app.state._primaryDisplay->height, 1440);
  EXPECT_EQ(app.state._webViewAvailable, true);
  EXPECT_TRUE(app.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpOrderTest,
                         ::testing::Values(FirstAnswer::Display, FirstAnswer::Availability),
                         [](const auto& info) {
                           return info.param == FirstAnswer::Display ? "DisplayFirst"
                                                                     : "AvailabilityFirst";
                         });

TEST(StartUp, DisabledOpenControlsSayWhyOnceTheAnswerIsNo) {
  const std::string reason = "Web views are unavailable: the page sandbox cannot start";
  const struct {
    bool available;
    std::string whyNot;
  } cases[] = {{false, reason}, {true, ""}};
  for (const auto& c : cases) {
    // A new harness for each case, so that the first answer cannot carry over into the second.
    AppHarness app;
    app.start();
    // Still asking: the controls may yet come on.
    EXPECT_EQ(app.state.build().openControlsWhyNot, "");
    if (c.available) {
      app.webViews.answerAvailable(true);
    } else {
      app.webViews.answerUnavailable(reason);
    }
    EXPECT_EQ(app.state.build().openControlsWhyNot, c.whyNot) << c.available;
  }
}

TEST(StartUp, AWithdrawalDisablesTheOpenControlsSayingWhyAndNothingElseReports) {
  const std::string reason = "Web views are unavailable: the program was updated while it ran";
  AppHarness app;
  app.startReady();
  app.state.openWebViewPressed();
  // Makes sure a request is really waiting, so that the withdrawal has something to cancel.
  ASSERT_EQ(app.webViews.pendingCreates(), 1u);
  app.webViews.withdraw(reason);
  EXPECT_EQ(app.state.build(), (MainWindowDescription{.openControls = ControlState::Disabled,
                                                      .clearAll = ControlState::Enabled,
                                                      .openControlsWhyNot = reason}));
  // The facility has said it once; the refused press adds nothing.
  EXPECT_THAT(app.reports, IsEmpty());
  app.state.openWebViewPressed();
  // Zero covers two things: the request that waited at the withdrawal is gone, and the second
  // press made no new one.
  EXPECT_EQ(app.webViews.pendingCreates(), 0u);
}

struct AvailabilityCase {
  // An empty optional stands for an answer that arrived without a value, which differs from no
  // answer yet.
  std::optional<bool> answer;
  bool available;
};

class AvailabilityTest : public ::testing::TestWithParam<AvailabilityCase> {};

TEST_P(AvailabilityTest, OnlyAnExactTrueEnablesTheOpenControls) {
  AppHarness app;
  app.start();
  // The display is answered first, so the press at the end depends on availability alone.
  app.displays.answer({800, 600});
  app.webViews.answerAvailable(GetParam().answer);
  // An answer without a value is stored as false. It settles the question as a no, and the rebuild
  // below comes in all three cases.
  EXPECT_EQ(app.state._webViewAvailable, GetParam().available);
  EXPECT_EQ(app.rebuilds, 1);
  EXPECT_EQ(app.state.build(),
            openControls(GetParam().available ? ControlState::Enabled : ControlState::Disabled));
  // A press on a disabled control never reaches the facility.
  app.state.openWebViewPressed();
  EXPECT_EQ(app.webViews.pendingCreates(), GetParam().available ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(StartUp, AvailabilityTest,
                         ::testing::Values(AvailabilityCase{true, true},
                                           AvailabilityCase{false, false},
                                           AvailabilityCase{std::nullopt, false}),
                         [](const auto& info) -> std::string {
                           // Presence is tested before the value, since an optional holding false
                           // is itself true in a condition.
                           if (!info.param.answer) return "Nothing";
                           return *info.param.answer ? "True" : "False";
                         });

// A failed query differs from a no: its message is reported, and the availability field stays
// empty instead of becoming false. The controls stay disabled without a reason.
TEST(StartUp, FailingQueriesReachTheReportAndLeaveTheFieldsEmpty) {
  AppHarness app;
  app.start();
  app.displays.fail("no screens");
  app.webViews.failAvailable("no engine");
  EXPECT_THAT(app.reports, ElementsAre("no screens", "no engine"));
  EXPECT_FALSE(app.state._primaryDisplay);
  EXPECT_FALSE(app.state._webViewAvailable);
  EXPECT_EQ(app.state.build(), openControls(ControlState::Disabled));
  EXPECT_TRUE(app.log.messages().empty());
}

TEST(StartUp, OpenPressedBeforeTheDisplayAnswerOpensNothing) {
  AppHarness app;
  app.start();
  app.webViews.answerAvailable(true);
  // Starting has already written the two queries to the journal, so only entries from here on
  // count.
  const std::size_t before = app.journal.size();
  // Availability is a yes, so the missing display answer is what stops this press, and it does so
  // silently.
  app.state.openWebViewPressed();
  EXPECT_TRUE(app.journal.since(before).empty());
  EXPECT_TRUE(app.log.messages().empty());
  EXPECT_TRUE(app.reports.empty());
}

}  // namespace
}  // namespace tallowmere::testing
