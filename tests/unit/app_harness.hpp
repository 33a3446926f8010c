#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/state/my_app_state.hpp"
#include "core/async/task_scope.hpp"
#include "core/facilities/std_file_system.hpp"
#include "support/fakes/call_journal.hpp"
#include "support/fakes/fake_display_facility.hpp"
#include "support/fakes/fake_standard_folders.hpp"
#include "support/fakes/fake_web_view_facility.hpp"
#include "support/fakes/manual_clock.hpp"
#include "support/fakes/recording_log.hpp"
#include "support/fakes/resisting_file_system.hpp"

namespace tallowmere::testing {

enum class Removal { RealFiles, Resisting };

// The main window's state wired to fakes. The state and the test's own tasks are declared last
// so that they go first, before the fakes their pending waits refer to.
struct AppHarness {
  explicit AppHarness(Removal removal = Removal::RealFiles);

  // Sends the start-up queries.
  void start();
  // Start-up with both queries answered: the display given, web views available.
  void startReady(DisplayRecord display = {1920, 1080});
  // Runs the task as a press would, but lets the test see when it has completed.
  std::shared_ptr<bool> run(Task<void> task);

  CallJournal journal;
  FakeWebViewFacility webViews{journal};
  FakeDisplayFacility displays{journal};
  FakeStandardFolders folders;
  StdFileSystem realFiles;
  ResistingFileSystem resistingFiles;
  ManualClock clock;
  RecordingLog log;
  std::vector<std::string> reports;
  int rebuilds = 0;
  MyAppState state;
  TaskScope tasks;
};

}  // namespace tallowmere::testing
