/*
 * Checks how the state derives the web-view data folder from the documents folder: a fixed name
 * below an absolute path, or an exception that says why there is none. The lookup is a coroutine,
 * so capture turns its result or error into plain values, and webViewPath runs that on a harness
 * and hands back both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "app_harness.hpp"

namespace tallowmere::testing {
namespace {

// Writes through references, so the caller's two objects must live until the coroutine ends. Just
// runtime_error is turned into text; another exception would pass through.
Task<void> capture(Task<std::string> task, std::optional<std::string>& value, std::string& error) {
  try {
    value = co_await std::move(task);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
}

struct PathOutcome {
  std::optional<std::string> value;
  std::string error;
};

PathOutcome webViewPath(AppHarness& app) {
  PathOutcome outcome;
  // The lookup has to finish within run, because outcome is returned right after and the tests
  // read it at once.
  app.run(capture(app.state._getWebViewPath(), outcome.value, outcome.error));
  return outcome;
}

TEST(WebViewPath, IsAFixedFolderUnderTheDocumentsFolder) {
  for (const char* documents : {"/home/user/Documents", "/srv/Mes documents"}) {
    SCOPED_TRACE(documents);
    AppHarness app;
    app.folders.documents = documents;
    const PathOutcome first = webViewPath(app);
    // Asked a second time to show that the path stays the same from call to call.
    const PathOutcome second = webViewPath(app);
    ASSERT_TRUE(first.value) << first.error;
    EXPECT_EQ(first.value, second.value);
    const std::filesystem::path path(*first.value);
    EXPECT_EQ(path.parent_path(), std::filesystem::path(documents));
    EXPECT_EQ(path.filename(), "Tallowmere WebView Data");
  }
}

// A relative path would have "Clear all" delete relative to wherever the program was started.
TEST(WebViewPath, FailsWhenTheDocumentsFolderIsRelative) {
  for (const char* documents : {"relative/Documents", "Documents", "./home/Documents"}) {
    SCOPED_TRACE(documents);
    AppHarness app;
    app.folders.documents = documents;
    const PathOutcome outcome = webViewPath(app);
    EXPECT_FALSE(outcome.value);
    EXPECT_EQ(outcome.error, std::string("Unable to get application documents directory: '") +
                                 documents + "' is not an absolute path");
  }
}

TEST(WebViewPath, FailsWhenTheDocumentsFolderIsUnknown) {
  AppHarness app;
  app.folders.documents.reset();
  const PathOutcome outcome = webViewPath(app);
  EXPECT_FALSE(outcome.value);
  EXPECT_EQ(outcome.error, "Unable to get application documents directory");
  // The harness was never started, so an empty journal means that the failed lookup itself called
  // nothing that is journalled.
  EXPECT_EQ(app.journal.size(), 0u);
}

}  // namespace
}  // namespace tallowmere::testing
