/*
 * Follows a run that opens a web view window: close the held window, find the data folder, create
 * a new window, set it up, wait two seconds, then run six probe scripts one after another. The
 * fake engine holds each create and script request until the test answers or fails it, and the
 * clock moves when told to, so a run can be stopped between any two of these steps. The journal
 * shows the calls made, the log shows page events and probe outcomes, and the reports show
 * failures. Runs share the stored window handle, which matters when two overlap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/state/landing.hpp"
#include "app_harness.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Written out here rather than taken from the program, so a slip in either shows.
const std::string kFirstProbe =
    "        function test() {\n"
    "          return;\n"
    "        }\n"
    "        test();\n"
    "        ";
// In running order. The first entry copies the string above, which is initialised earlier because
// it is defined earlier in the same file.
const std::array<std::string, 6> kExpectedProbes = {
    kFirstProbe, R"(eval({"name": "test", "user_agent": navigator.userAgent}))",
    "1 + 1",     "undefined",
    "1.0 + 1.0", "\"test\"",
};

constexpr WebViewHandle kFirst{1};
constexpr WebViewHandle kSecond{2};
// Stands for a window held before the run. Its number differs from the others, so "close #7" in
// the journal can't be mistaken for a new window.
constexpr WebViewHandle kEarlier{7};

std::string runScriptCall(WebViewHandle window, const std::string& script) {
  return "runScript " + FakeWebViewFacility::describe(window) + " " + script;
}

class OpenWebViewTest : public ::testing::Test {
 protected:
  // The width's fraction tells truncation from rounding: 1920.6 must give 1920, where rounding
  // would give 1921.
  void SetUp() override { app.startReady({1920.6, 1080.4}); }

  // One run up to the moment its window is stored.
  std::shared_ptr<bool> openWindow(WebViewHandle window) {
    // The run must start first, since it issues the create request answered on the next line. The
    // probes are still two seconds away when this returns.
    auto done = app.run(app.state._openWebView());
    app.webViews.answerCreate(window);
    return done;
  }

  AppHarness app;
};

TEST(OpenWebView, WithoutADisplayItOnlyClosesTheHeldWindow) {
  // Built without the fixture, whose start supplies a display. The web view is reported available,
  // so the missing display is what stops the run.
  for (const bool holdsWindow : {false, true}) {
    SCOPED_TRACE(holdsWindow);
    AppHarness app;
    app.start();
    app.webViews.answerAvailable(true);
    if (holdsWindow) app.state._webView = kEarlier;
    const std::size_t before = app.journal.size();
    auto done = app.run(app.state._openWebView());
    EXPECT_TRUE(*done);
    EXPECT_EQ(app.journal.since(before),
              holdsWindow ? std::vector<std::string>{"close #7"} : std::vector<std::string>{});
    EXPECT_THAT(app.log.messages(), IsEmpty());
    EXPECT_THAT(app.reports, IsEmpty());
  }
}

TEST_F(OpenWebViewTest, AsksForAWindowOfTheDisplaysTruncatedSize) {
  // The create request is left unanswered, as its contents are all this test looks at.
  app.run(app.state._openWebView());
  const WebViewWindowRequest expected{
      .width = 1920,
      .height = 1080,
      .x = 0,
      .y = 0,
      .title = "WebView",
      .titleBarHeight = 40,
      .titleBarTopPadding = 0,
      .dataFolder = "/home/user/Documents/Tallowmere WebView Data",
      .applyPositionAndSize = ApplyPositionAndSize::Off,
      .openMaximised = OpenMaximised::Off,
  };
  ASSERT_EQ(app.webViews.createRequests().size(), 1u);
  EXPECT_EQ(app.webViews.createRequests()[0], expected);
}

TEST_F(OpenWebViewTest, SetsUpTheNewWindowInOneGoRightAfterCreate) {
  // With a window already held, the journal also shows that the old one is closed before the new
  // one is requested.
  app.state._webView = kEarlier;
  const std::size_t before = app.journal.size();
  openWindow(kFirst);
  const std::string landing(kLandingUrl);
  EXPECT_TRUE(landing.starts_with("https://")) << landing;
  EXPECT_TRUE(landing.ends_with("/landing.html")) << landing;
  // The clock stands still and the test answers nothing after the create, so the four calls that
  // follow it can't be waiting for a probe or a later event.
  EXPECT_THAT(app.journal.since(before),
              ElementsAre("close #7", "create", "setApplicationName #1 [ Tallowmere/1.0.0]",
                          "navigate #1 " + landing, "addUrlRequestListener #1", "closed #1"));
  EXPECT_EQ(app.state._webView, kFirst);
  EXPECT_THAT(app.reports, IsEmpty());
}

TEST_F(OpenWebViewTest, LogsRequestedUrlsAndTheCloseOnce) {
  openWindow(kFirst);
  const std::string landing(kLandingUrl);
  app.webViews.requestUrl(kFirst, landing);
  app.webViews.requestUrl(kFirst, "https://cdn.example/a b?c=ü");
  app.webViews.windowClosed(kFirst);
  // The next run asks the closed window to close again; that logs nothing more.
  openWindow(kSecond);
  // A second close event for the same window, yet "on close" is expected once.
  app.webViews.windowClosed(kFirst);
  EXPECT_THAT(app.log.messages(),
              ElementsAre("url: " + landing, "url: https://cdn.example/a b?c=ü", "on close"));
}

// The page controls its addresses, its values and its errors: none of them may add a line of
// its own or reach the terminal as a control.
TEST_F(OpenWebViewTest, PageTextCannotAddALineOrATerminalControl) {
  openWindow(kFirst);
  app.webViews.requestUrl(kFirst, "https://a.example/\non close");
  // Ends the wait and starts the first probe. The answer to it starts the second, which is the one
  // that fails, so the error shows the second script.
  app.clock.advance(2s);
  app.webViews.answerScript("\"x\non close\nClear complete\"");
  app.webViews.failScript("Error\n\x1b[2Jurl: https://b.example/");
  // The error line keeps its own break before the probe's text.
  EXPECT_THAT(app.log.lines(),
              ElementsAre(R"(url: https://a.example/\x0aon close)",
                          R"(evaluateJavaScript: "x\x0aon close\x0aClear complete")",
                          R"(evaluateJavaScript error: Error\x0a\x1b[2Jurl: https://b.example/ )",
                          " " + kExpectedProbes[1]));
}

TEST_F(OpenWebViewTest, ProbesStartTwoSecondsAfterTheWindowIsStored) {
  openWindow(kFirst);
  const std::size_t before = app.journal.size();
  app.clock.advance(1999ms);
  EXPECT_THAT(app.journal.since(before), IsEmpty());
  app.clock.advance(1ms);
  EXPECT_THAT(app.journal.since(before), ElementsAre(runScriptCall(kFirst, kFirstProbe)));
}

struct ProbeOutcome {
  enum class Kind { Value, Nothing, Failure } kind;
  // Not used when the script yields nothing.
  std::string text;
};

TEST_F(OpenWebViewTest, RunsTheSixProbesInOrderAndLogsEachOutcome) {
  using Kind = ProbeOutcome::Kind;
  // Made-up outcomes that need not match what the scripts would return. The failure in third place
  // shows that later probes still run.
  const std::array<ProbeOutcome, 6> outcomes = {{
      {Kind::Nothing, ""},
      {Kind::Value, R"({"name":"test","user_agent":"Mozilla/5.0 Tallowmere/1.0.0"})"},
      {Kind::Failure, "engine gone"},
      {Kind::Nothing, ""},
      {Kind::Value, "2"},
      {Kind::Value, "test"},
  }};
  auto done = openWindow(kFirst);
  const std::size_t before = app.journal.size();
  app.clock.advance(2s);
  // Each answer lets the next probe start, so the clock needs no further moves.
  for (const ProbeOutcome& outcome : outcomes) {
    switch (outcome.kind) {
      case Kind::Value:
        app.webViews.answerScript(outcome.text);
        break;
      case Kind::Nothing:
        app.webViews.answerScript(std::nullopt);
        break;
      case Kind::Failure:
        app.webViews.failScript(outcome.text);
        break;
    }
  }
  std::vector<std::string> expectedCalls;
  for (const std::string& probe : kExpectedProbes)
    expectedCalls.push_back(runScriptCall(kFirst, probe));
  // Equality also rules out extra calls, such as a seventh probe or a repeat of the failed one.
  EXPECT_EQ(app.journal.since(before), expectedCalls);
  EXPECT_THAT(
      app.log.messages(),
      ElementsAre(
          "evaluateJavaScript: null",
          R"(evaluateJavaScript: {"name":"test","user_agent":"Mozilla/5.0 Tallowmere/1.0.0"})",
          "evaluateJavaScript error: engine gone \n 1 + 1", "evaluateJavaScript: null",
          "evaluateJavaScript: 2", "evaluateJavaScript: test"));
  EXPECT_TRUE(*done);
  EXPECT_THAT(app.reports, IsEmpty());
}

TEST_F(OpenWebViewTest, EveryProbeFailingStillGivesSixMessagesTheFirstOnSixLines) {
  auto done = openWindow(kFirst);
  app.clock.advance(2s);
  for (int i = 0; i < 6; ++i) app.webViews.failScript("ReferenceError: boom");
  ASSERT_EQ(app.log.messages().size(), 6u);
  EXPECT_TRUE(*done);

  // The log splits a message at its line breaks. The script has four and the error text adds one
  // before it, which makes six lines. The added space joins the script's eight, hence nine spaces
  // before "function".
  RecordingLog firstOnly;
  firstOnly.write(app.log.messages()[0]);
  EXPECT_THAT(firstOnly.lines(), ElementsAre("evaluateJavaScript error: ReferenceError: boom ",
                                             "         function test() {", "          return;",
                                             "        }", "        test();", "        "));
  EXPECT_EQ(app.log.messages()[5], "evaluateJavaScript error: ReferenceError: boom \n \"test\"");
}

TEST_F(OpenWebViewTest, OverlappingRunsKeepBothWindowsAndProbeWhicheverIsHeld) {
  // Both runs pass the closing step before either has a window, so neither closes anything.
  auto firstRun = app.run(app.state._openWebView());
  auto secondRun = app.run(app.state._openWebView());
  EXPECT_EQ(app.webViews.pendingCreates(), 2u);

  // Goes to the first run, whose request is the older one.
  app.webViews.answerCreate(kFirst);
  app.clock.advance(2s);  // the first run's probes begin while it alone has a window
  EXPECT_EQ(app.journal.entries().back(), runScriptCall(kFirst, kExpectedProbes[0]));

  app.webViews.answerCreate(kSecond);
  EXPECT_EQ(app.state._webView, kSecond);
  app.webViews.answerScript("a");
  // The first run's next probe reads the handle afresh.
  EXPECT_EQ(app.journal.entries().back(), runScriptCall(kSecond, kExpectedProbes[1]));

  for (const std::string& entry : app.journal.entries()) EXPECT_FALSE(entry.starts_with("close #"));
  // The first run has had one answer, so five more complete it. The second is still in its
  // two-second wait, as the clock hasn't moved since its window was stored.
  for (int i = 0; i < 5; ++i) app.webViews.answerScript("a");
  EXPECT_TRUE(*firstRun);
  app.clock.advance(2s);
  for (int i = 0; i < 6; ++i) app.webViews.answerScript("b");
  EXPECT_TRUE(*secondRun);
  int probesOfFirst = 0;
  for (const std::string& entry : app.journal.entries()) {
    if (entry.starts_with("runScript #1")) ++probesOfFirst;
  }
  // One probe went to window 1 before window 2 replaced it in the shared handle. The other eleven
  // of the twelve went to window 2.
  EXPECT_EQ(probesOfFirst, 1);
  EXPECT_EQ(app.log.messages().size(), 12u);
}

TEST(OpenWebView, FailuresBeforeTheWindowIsStoredReachTheReport) {
  // Two places to fail: looking up the documents folder, and creating the window.
  for (const bool pathFails : {true, false}) {
    SCOPED_TRACE(pathFails);
    AppHarness app;
    app.startReady();
    app.state._webView = kEarlier;
    if (pathFails) app.folders.documents.reset();
    auto done = app.run(app.state._openWebView());
    if (!pathFails) app.webViews.failCreate("no window for you");
    // A last entry of "close #7" shows that the lookup comes after the close and that no create
    // was requested when it failed.
    EXPECT_TRUE(app.journal.entries().back() == (pathFails ? "close #7" : "create"));
    EXPECT_THAT(app.reports, ElementsAre(pathFails ? "Unable to get application documents directory"
                                                   : "no window for you"));
    // The stored handle changes on a successful create, so after a failure it still names the old
    // window.
    EXPECT_EQ(app.state._webView, kEarlier);
    EXPECT_FALSE(*done);
    EXPECT_THAT(app.log.messages(), IsEmpty());
    // No sleep is left over, so no probes will start later for a window that was never made.
    EXPECT_EQ(app.clock.pendingSleeps(), 0u);
  }
}

TEST_F(OpenWebViewTest, FailuresNotWaitedForAreReportedAndTheRunGoesOn) {
  // Set before the run, so the calls whose result isn't awaited fail during set-up. Both reports
  // are there before the clock moves.
  app.webViews.failNotWaitedFor = "engine refused";
  auto done = openWindow(kFirst);
  EXPECT_THAT(app.reports, ElementsAre("engine refused", "engine refused"));
  app.clock.advance(2s);
  for (int i = 0; i < 6; ++i) app.webViews.answerScript("1");
  EXPECT_TRUE(*done);
  // Six probe outcomes and nothing else: the refused calls go to the reports, not the log.
  EXPECT_EQ(app.log.messages().size(), 6u);
}

}  // namespace
}  // namespace tallowmere::testing
