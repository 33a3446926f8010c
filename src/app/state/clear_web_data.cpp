#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/state/my_app_state.hpp"
#include "app/state/web_data_folder.hpp"

namespace tallowmere {

Task<void> clearAllWebData(WebViewFacility& webViews, FileSystem& files, Clock& clock, Log& log,
                           std::string dataFolder) {
  co_await webViews.clearEngineData(dataFolder);
  switch (files.inspect(dataFolder)) {
    case PathKind::Missing:
      co_return;
    case PathKind::NotAFolder:
      // Retrying would not change what is there, and following it could delete someone else's.
      throw std::runtime_error("The web data folder '" + dataFolder +
                               "' is a symbolic link or not a folder; nothing was deleted");
    case PathKind::Folder:
      break;
  }

  std::string lastReason;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    try {
      co_await files.removeFolder(dataFolder);
      co_return;
    } catch (const std::exception& e) {
      lastReason = e.what();
    }
    log.write("delete cache failed. retring.... " + lastReason);
    co_await clock.sleep(std::chrono::seconds(1));
  }
  throw std::runtime_error("Unable to delete the web data folder " + dataFolder + ": " +
                           lastReason);
}

Task<void> MyAppState::_clearAll() {
  // While it runs, nothing is got ready in advance: it would bring back what the clear removes.
  // What was got ready before is cleared with the rest by the facility, which lets go of it.
  ++clearsRunning_;
  struct Finished {
    MyAppState& state;
    ~Finished() {
      if (--state.clearsRunning_ > 0) return;
      for (auto& waiter : std::exchange(state.clearsFinished_, {})) waiter.setValue();
    }
  } finished{*this};
  std::string folder = co_await _getWebViewPath();
  co_await clearAllWebData(facilities_.webViews, facilities_.files, facilities_.clock,
                           facilities_.log, std::move(folder));
  facilities_.log.write("Clear complete");
}

Future<void> MyAppState::clearsFinished() {
  if (clearsRunning_ == 0) return Future<void>::ready();
  auto [future, promise] = makePromise<void>();
  clearsFinished_.push_back(std::move(promise));
  return std::move(future);
}

}  // namespace tallowmere
