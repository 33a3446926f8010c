#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.hpp"
#include "core/facilities/web_view_facility.hpp"
#include "engine/context/engine_context.hpp"
#include "engine/context/engine_view.hpp"
#include "engine/window/web_view_window.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// Web-view windows on WebKitGTK. Lives in the engine module; the executable reaches it through
// the loader.
class WebKitFacility final : public WebViewFacility {
 public:
  // Answers whether pages can run here: the display, the engine and its page sandbox.
  using UsabilityCheck = std::function<Future<bool>()>;

  // Without a check, whoever made the facility has checked (the loader, before it loaded the
  // engine). With one, it is asked at the first available(), and until it has answered yes no
  // window opens and nothing gets ready.
  explicit WebKitFacility(UsabilityCheck check = {});
  WebKitFacility(const WebKitFacility&) = delete;
  WebKitFacility& operator=(const WebKitFacility&) = delete;
  ~WebKitFacility() override;

  Future<std::optional<bool>> available() override;
  std::string unavailableReason() const override { return {}; }
  // Once loaded, the engine stays: web views are never withdrawn.
  Future<void> withdrawn() override;
  Future<WebViewHandle> create(WebViewWindowRequest request) override;
  void prepare(std::string dataFolder) override;
  void release() override;
  void close(WebViewHandle window) override;
  Future<void> setApplicationName(WebViewHandle window, std::string name) override;
  Future<void> navigate(WebViewHandle window, std::string url) override;
  void addUrlRequestListener(WebViewHandle window, UrlRequestListener listener) override;
  Future<void> closed(WebViewHandle window) override;
  Future<std::optional<std::string>> runScript(WebViewHandle window, std::string script) override;
  Future<void> clearEngineData(std::string dataFolder) override;
  Future<void> closeAll() override;

 private:
  struct OpenWindow {
    std::shared_ptr<EngineContext> context;
    std::unique_ptr<WebViewWindow> window;
    std::vector<Promise<void>> closedWaiters;
    SourceGuard teardown;
    // Windows with the same token share one page process.
    std::shared_ptr<const int> pageProcess;
  };
  // Got ready for the next window on the context's folder: the context with its network
  // process, and a hidden view with its page process.
  struct PreparedView {
    std::shared_ptr<EngineContext> context;
    EngineView view;
  };
  // A window asked for while windows of a cleared context are still on its folder.
  struct WaitingCreate {
    WebViewWindowRequest request;
    Promise<WebViewHandle> promise;
  };

  WebViewWindow* find(WebViewHandle handle);
  bool wasOpened(WebViewHandle handle) const { return handle.id != 0 && handle.id < nextId_; }
  std::shared_ptr<EngineContext> contextFor(const std::string& dataFolder);
  // A window on the folder whose context a clear has retired.
  bool isRetiredOn(const OpenWindow& open, const std::string& dataFolder) const;
  bool hasRetiredWindows(const std::string& dataFolder) const;
  WebViewHandle open(const WebViewWindowRequest& request);
  // Opens the window on what prepare() got ready, where that suits the request.
  std::optional<WebViewHandle> openPrepared(const WebViewWindowRequest& request);
  void closeRequested(std::uint64_t id);
  ProcessShared sharesPageProcessWithOpenWindow(std::uint64_t id) const;
  void dropWindow(std::uint64_t id);
  void openWaitingWindows();
  Task<void> answerAvailability();
  // Answers a clear once the engine has let go of what it cleared, within a limit.
  Future<void> onceLetGo(Future<void> cleared);
  Task<void> answerOnceLetGo(Future<void> cleared, Promise<void> answer);
  bool engineMayWrite() const;
  void routeDownload(WebKitDownload* download);

  // The context that the next window on a folder gets; windows keep theirs alive.
  std::map<std::string, std::shared_ptr<EngineContext>> contexts_;
  std::map<std::uint64_t, OpenWindow> windows_;
  std::vector<WaitingCreate> waitingCreates_;
  std::optional<PreparedView> prepared_;
  std::vector<Promise<void>> allClosedWaiters_;
  // Windows that have not closed this long after closeAll() are dropped.
  SourceGuard closeAllLimit_;
  std::uint64_t nextId_ = 1;
  // Whether page processes can start in the engine's sandbox, once the check has answered.
  UsabilityCheck check_;
  std::optional<bool> sandboxUsable_;
  std::vector<Promise<std::optional<bool>>> availabilityWaiters_;
  // Kept unanswered for as long as the facility lives.
  std::vector<Promise<void>> withdrawnWaiters_;
  // Last: its tasks go first, before anything they use.
  TaskScope tasks_;
  // Decided once: whether a GPU is there does not change while the program runs.
  AccelerationPolicy acceleration_ = AccelerationPolicy::EngineDefault;
};

}  // namespace tallowmere
