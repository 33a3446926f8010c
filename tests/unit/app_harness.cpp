/*
 * Builds the application state on top of fakes and drives its start-up for tests; errors escaping
 * the state's work or the test's own tasks end up as text in one shared list.
 */
#include "app_harness.hpp"

#include "core/async/uncaught_error_report.hpp"

namespace tallowmere::testing {

namespace {

// The flag is set only if the task finishes normally; an exception skips it and goes on to the
// scope's report.
Task<void> markDone(Task<void> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}

}  // namespace

AppHarness::AppHarness(Removal removal)
    : folders(),
      state(Facilities{webViews, displays, folders,
                       removal == Removal::Resisting ? static_cast<FileSystem&>(resistingFiles)
                                                     : static_cast<FileSystem&>(realFiles),
                       clock, log},
            [this](std::exception_ptr error) { reports.push_back(describeError(error)); }),
      tasks([this](std::exception_ptr error) { reports.push_back(describeError(error)); }) {
  folders.documents = "/home/user/Documents";
  state.setRebuildListener([this] { ++rebuilds; });
}

void AppHarness::start() {
  state.initState();
}

// The queries must have been sent before they can be answered, so start comes first.
void AppHarness::startReady(DisplayRecord display) {
  start();
  displays.answer(display);
  webViews.answerAvailable(true);
}

std::shared_ptr<bool> AppHarness::run(Task<void> task) {
  auto done = std::make_shared<bool>(false);
  tasks.spawn(markDone(std::move(task), done));
  return done;
}

}  // namespace tallowmere::testing
