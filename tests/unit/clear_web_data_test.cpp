/*
 * Runs the clear-all action on a temporary documents folder, with a fake engine whose answer the
 * test gives by hand. The order under test is engine first, folder second: starting a clear sends
 * the engine request, and its answer lets the folder removal begin. The journal records calls to
 * the engine, the log holds progress messages, and the reports hold failures, so a test can tell
 * which stage a run reached. The base fixture uses real files, while a derived one swaps in a
 * removal that keeps failing, with a clock moved by the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app_harness.hpp"
#include "temp_folder.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ClearTest : public ::testing::Test {
 protected:
  explicit ClearTest(Removal removal = Removal::RealFiles) : app(removal) {
    // The documents folder has to be known before a clear runs, because the data folder's path is
    // derived from it.
    app.folders.documents = documents.path();
    app.start();
  }

  // The fixture doesn't create this folder, so a test that needs it, or something else in its
  // place, must make it first.
  fs::path dataFolder() const { return documents.path() / "Tallowmere WebView Data"; }

  // The shared flag turns true when the run reaches its end. A run that stops on a failure leaves
  // it false.
  std::shared_ptr<bool> clear() { return app.run(app.state._clearAll()); }

  // Declared before the harness, so it exists when the constructor reads its path and is destroyed
  // after the harness.
  TempFolder documents;
  AppHarness app;
};

TEST_F(ClearTest, WithoutAFolderItOnlyClearsTheEngineThenCompletes) {
  // Starting the app may already have written journal entries, so counting from here isolates what
  // the clear adds.
  const std::size_t before = app.journal.size();
  auto done = clear();
  // The facility clears what it got ready in advance with the rest: nothing is let go before.
  EXPECT_THAT(app.journal.since(before), ElementsAre("clearEngineData " + dataFolder().string()));
  EXPECT_THAT(app.log.messages(), IsEmpty());
  app.webViews.answerClearEngineData();
  EXPECT_THAT(app.log.messages(), ElementsAre("Clear complete"));
  EXPECT_TRUE(*done);
  // Clearing must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(dataFolder()));
}

TEST_F(ClearTest, APressBeforeTheAvailabilityAnswerStillClears) {
  // Guards the premise: the fixture never answers the availability question, so the press arrives
  // while the flag is still false.
  ASSERT_FALSE(app.state._webViewAvailable);
  app.state.clearAllPressed();
  app.webViews.answerClearEngineData();
  EXPECT_THAT(app.log.messages(), ElementsAre("Clear complete"));
}

TEST_F(ClearTest, RemovesTheFolderWithEverythingInIt) {
  fs::create_directories(dataFolder() / "Cache" / "deep");
  writeFile(dataFolder() / "Cache" / "deep" / "entry", "cached");
  writeFile(dataFolder() / "cookies.sqlite", "cookies");
  // A sibling of the data folder, which shows that removal stays inside that folder and spares the
  // rest of the documents.
  writeFile(documents.path() / "letter.txt", "keep me");
  clear();
  // Nothing is removed before the engine has cleared its own part.
  EXPECT_TRUE(fs::exists(dataFolder()));
  app.webViews.answerClearEngineData();
  EXPECT_FALSE(fs::exists(dataFolder()));
  EXPECT_EQ(readFile(documents.path() / "letter.txt"), "keep me");
  EXPECT_THAT(app.log.messages(), ElementsAre("Clear complete"));
  EXPECT_THAT(app.reports, IsEmpty());
}

TEST_F(ClearTest, SymbolicLinksInsideAreRemovedWithoutTouchingWhatTheyPointTo) {
  TempFolder outside;
  writeFile(outside.path() / "precious", "mine");
  fs::create_directories(outside.path() / "folder");
  writeFile(outside.path() / "folder" / "inner", "also mine");
  fs::create_directories(dataFolder() / "sub");
  // One link sits at the top and one a level down, to a file and to a folder, so both kinds are
  // met at different depths.
  fs::create_symlink(outside.path() / "precious", dataFolder() / "link-to-file");
  fs::create_directory_symlink(outside.path() / "folder", dataFolder() / "sub" / "link-to-folder");
  clear();
  app.webViews.answerClearEngineData();
  // The status is taken without following links, so even a dangling link left at this path would
  // count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dataFolder())));
  EXPECT_EQ(readFile(outside.path() / "precious"), "mine");
  EXPECT_EQ(readFile(outside.path() / "folder" / "inner"), "also mine");
  EXPECT_THAT(app.log.messages(), ElementsAre("Clear complete"));
}

// Something other than a folder where the data folder should be.
struct Impostor {
  // Becomes the test name's suffix, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  // Called while nothing exists at the data folder's path. The outside folder serves as a link
  // target and may be ignored.
  std::function<void(const fs::path& dataFolder, const fs::path& outside)> make;
};

const Impostor kImpostors[] = {
    {"SymbolicLinkToAFolder",
     [](const fs::path& dataFolder, const fs::path& outside) {
       fs::create_directory_symlink(outside, dataFolder);
     }},
    {"RegularFile",
     [](const fs::path& dataFolder, const fs::path&) { writeFile(dataFolder, "not a folder"); }},
};

class ClearImpostorTest : public ClearTest, public ::testing::WithParamInterface<Impostor> {};

TEST_P(ClearImpostorTest, IsReportedAtOnceAndNothingIsDeleted) {
  TempFolder outside;
  writeFile(outside.path() / "precious", "mine");
  GetParam().make(dataFolder(), outside.path());
  // The type of the entry itself, not of a link's target. Comparing it again at the end shows that
  // the impostor was neither removed nor replaced.
  const auto kind = fs::symlink_status(dataFolder()).type();
  auto done = clear();
  app.webViews.answerClearEngineData();
  // Must be an assertion that stops the test, since the next line indexes the first report.
  ASSERT_EQ(app.reports.size(), 1u);
  EXPECT_THAT(app.reports[0], HasSubstr("'" + dataFolder().string() + "'"));
  // Neither retries nor success.
  EXPECT_THAT(app.log.messages(), IsEmpty());
  EXPECT_EQ(app.clock.pendingSleeps(), 0u);
  EXPECT_FALSE(*done);
  EXPECT_EQ(fs::symlink_status(dataFolder()).type(), kind);
  EXPECT_EQ(readFile(outside.path() / "precious"), "mine");
}

INSTANTIATE_TEST_SUITE_P(Cases, ClearImpostorTest, ::testing::ValuesIn(kImpostors),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClearTest, EngineFailureEndsTheClearBeforeTheFolderIsTouched) {
  // Created so that an early deletion would be noticed; with no folder, the check below would
  // prove nothing.
  fs::create_directories(dataFolder());
  auto done = clear();
  app.webViews.failClearEngineData("engine busy");
  EXPECT_THAT(app.reports, ElementsAre("engine busy"));
  EXPECT_THAT(app.log.messages(), IsEmpty());
  EXPECT_TRUE(fs::exists(dataFolder()));
  EXPECT_FALSE(*done);
}

TEST_F(ClearTest, UnknownDocumentsFolderEndsTheClearAtOnce) {
  // Taking the path away after the start makes the lookup fail within the clear itself. The engine
  // is then never asked, so there is no request to answer.
  app.folders.documents.reset();
  const std::size_t before = app.journal.size();
  clear();
  EXPECT_THAT(app.journal.since(before), IsEmpty());
  EXPECT_THAT(app.reports, ElementsAre("Unable to get application documents directory"));
  EXPECT_THAT(app.log.messages(), IsEmpty());
}

// Each removal attempt fails with a numbered message such as "busy #1", so a log line can be
// matched to its attempt. No folder is needed on disk.
class ResistingClearTest : public ClearTest {
 protected:
  ResistingClearTest() : ClearTest(Removal::Resisting) {}
};

TEST_F(ResistingClearTest, RetriesFiveTimesASecondApartThenReportsTheFailure) {
  auto done = clear();
  app.webViews.answerClearEngineData();
  // The first attempt runs as soon as the engine answers, so one message is there before the clock
  // moves. At 999 ms nothing has changed, and the last millisecond triggers attempt 2. After
  // attempt 5 the same wait ends in the report instead of a sixth try.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_EQ(app.log.messages().size(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(app.log.messages().back(),
              "delete cache failed. retring.... busy #" + std::to_string(attempt));
    app.clock.advance(999ms);
    EXPECT_EQ(app.log.messages().size(), static_cast<std::size_t>(attempt));
    EXPECT_THAT(app.reports, IsEmpty());
    app.clock.advance(1ms);
  }
  EXPECT_EQ(app.resistingFiles.attempts(), 5);
  EXPECT_EQ(app.log.messages().size(), 5u);
  // Reporting success for a folder that is still there would be a lie.
  ASSERT_EQ(app.reports.size(), 1u);
  EXPECT_THAT(app.reports[0], HasSubstr(dataFolder().string()));
  // The report carries the last attempt's error, not the first.
  EXPECT_THAT(app.reports[0], HasSubstr("busy #5"));
  EXPECT_FALSE(*done);
  EXPECT_EQ(app.clock.pendingSleeps(), 0u);
}

}  // namespace
}  // namespace tallowmere::testing
