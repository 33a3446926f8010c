/*
 * Tests that WorkerFileSystem removes a folder away from the caller and hands the outcome back
 * through the GLib main loop. Each test builds a small tree in its own temporary folder, starts a
 * removal and then turns the default loop itself with turnUntil(), since nothing else here runs
 * it. Success, a refused symbolic link and a dropped future are covered.
 */
#include "glib/worker_file_system.hpp"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "unit/temp_folder.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The streams are temporaries, closed at the end of their statements, so both files are written
// out before the path is returned.
fs::path makeTree(const fs::path& base) {
  const fs::path data = base / "data";
  fs::create_directories(data / "a" / "b");
  std::ofstream(data / "a" / "b" / "entry") << "cached";
  std::ofstream(data / "cookies") << "cookies";
  return data;
}

// Turns the default main loop until the condition holds or the time is up.
bool turnUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block, so the deadline is still checked when no event comes; the
    // short sleep keeps an idle loop from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkerFileSystem, RemovesAndAnswersOnALaterTurnOfTheMainLoop) {
  TempFolder base;
  const fs::path data = makeTree(base.path());
  WorkerFileSystem files;
  ASSERT_EQ(files.inspect(data), PathKind::Folder);
  Future<void> removed = files.removeFolder(data);
  // Only a turn of the main loop brings the answer.
  EXPECT_FALSE(removed.isReady());
  // An assertion, not an expectation: the result must not be fetched from a future that is still
  // waiting.
  ASSERT_TRUE(turnUntil([&] { return removed.isReady(); }));
  EXPECT_NO_THROW(removed.await_resume());
  EXPECT_EQ(files.inspect(data), PathKind::Missing);
}

TEST(WorkerFileSystem, AFailureComesBackWithItsReason) {
  TempFolder base;
  const fs::path data = makeTree(base.path());
  fs::create_directory_symlink(data, base.path() / "link");
  WorkerFileSystem files;
  Future<void> removed = files.removeFolder(base.path() / "link");
  ASSERT_TRUE(turnUntil([&] { return removed.isReady(); }));
  try {
    removed.await_resume();
    ADD_FAILURE() << "a symbolic link was accepted";
  } catch (const std::exception& e) {
    // The message has to name the link that was passed in, not the folder it points to.
    EXPECT_THAT(e.what(),
                AllOf(HasSubstr((base.path() / "link").string()), HasSubstr("symbolic link")));
  }
  // The link's target must survive the refusal with its contents.
  EXPECT_TRUE(fs::exists(data / "a" / "b" / "entry"));
}

TEST(WorkerFileSystem, AnAnswerNobodyWaitsForAnyMoreIsDropped) {
  TempFolder base;
  const fs::path data = makeTree(base.path());
  WorkerFileSystem files;
  { const Future<void> dropped = files.removeFolder(data); }
  // The future is already gone, yet the removal itself must still be carried out.
  ASSERT_TRUE(turnUntil([&] { return !fs::exists(data); }));
  // Give the worker's answer time to come back to a loop that has nobody for it.
  const auto settled = std::chrono::steady_clock::now() + 200ms;
  // The condition looks only at the clock, so the loop keeps turning for the whole 200 ms, well
  // inside turnUntil()'s ten seconds.
  EXPECT_TRUE(turnUntil([&] { return std::chrono::steady_clock::now() > settled; }));
}

}  // namespace
}  // namespace tallowmere::testing
