#include "engine/webkit_facility.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/context/gpu_detection.hpp"
#include "glib/glib_clock.hpp"

namespace tallowmere {

namespace {

std::string unknownWindow(WebViewHandle handle) {
  return "No web-view window has the id " + std::to_string(handle.id);
}

// How long closeAll() lets windows close through their usual path: their pages' leave-page
// handlers and the ending of a page that does not answer take less.
constexpr std::chrono::seconds kCloseAllLimit(4);

bool isFolder(const std::string& path) {
  GStatBuf status;
  return g_lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// How long a clear waits, once the engine has cleared, for the engine to let go of the folder:
// on a busy machine its network process may take seconds to end, and the quit waits for clears
// longer than this.
constexpr std::chrono::seconds kLetGoLimit(6);
constexpr std::chrono::milliseconds kLetGoCheck(20);

// The engine starts its network process as a child of ours; one that has ended is no longer
// running, whether reaped or not.
bool networkProcessRuns() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    std::string pid;
    while (children >> pid) {
      std::error_code gone;
      const std::filesystem::path exe =
          std::filesystem::read_symlink("/proc/" + pid + "/exe", gone);
      if (!gone && exe.filename().string().starts_with("WebKitNetworkProcess")) return true;
    }
  }
  return false;
}

}  // namespace

WebKitFacility::WebKitFacility(UsabilityCheck check)
    : check_(std::move(check)), tasks_([](std::exception_ptr) {
        // answerAvailability passes every failure on to its waiters.
      }) {
  if (!check_) sandboxUsable_ = true;
  const AccelerationChoice choice =
      chooseAcceleration(g_getenv(kHardwareAccelerationVariable), detectGpu);
  if (!choice.error.empty()) g_printerr("%s\n", choice.error.c_str());
  acceleration_ = choice.policy;
}

WebKitFacility::~WebKitFacility() {
  // Windows go first: they hold references to their contexts.
  windows_.clear();
  prepared_.reset();
  contexts_.clear();
}

Future<void> WebKitFacility::withdrawn() {
  auto [future, promise] = makePromise<void>();
  withdrawnWaiters_.push_back(std::move(promise));
  return std::move(future);
}

Future<std::optional<bool>> WebKitFacility::available() {
  if (sandboxUsable_) return Future<std::optional<bool>>::ready(*sandboxUsable_);
  auto [future, promise] = makePromise<std::optional<bool>>();
  availabilityWaiters_.push_back(std::move(promise));
  if (availabilityWaiters_.size() == 1) tasks_.spawn(answerAvailability());
  return std::move(future);
}

Task<void> WebKitFacility::answerAvailability() {
  try {
    sandboxUsable_ = co_await check_();
    for (auto& waiter : std::exchange(availabilityWaiters_, {})) waiter.setValue(*sandboxUsable_);
  } catch (...) {
    for (auto& waiter : std::exchange(availabilityWaiters_, {})) {
      waiter.setError(std::current_exception());
    }
  }
}

Future<WebViewHandle> WebKitFacility::create(WebViewWindowRequest request) {
  if (sandboxUsable_ == false) {
    // The engine would abort the program on its first page process.
    return failedFuture<WebViewHandle>("Web views are unavailable: the page sandbox cannot start");
  }
  if (request.width <= 0 || request.height <= 0) {
    return failedFuture<WebViewHandle>("A web-view window needs a positive width and height, not " +
                                       std::to_string(request.width) + "x" +
                                       std::to_string(request.height));
  }
  if (request.titleBarHeight < 0 || request.titleBarTopPadding < 0) {
    return failedFuture<WebViewHandle>("The title bar's height and padding cannot be negative");
  }
  if (request.dataFolder.empty() || !g_path_is_absolute(request.dataFolder.c_str())) {
    return failedFuture<WebViewHandle>("The web data folder must be an absolute path, not '" +
                                       request.dataFolder + "'");
  }
  if (hasRetiredWindows(request.dataFolder)) {
    // Their engine may still write into the folder: one data manager on a folder at a time.
    for (auto& [id, open] : windows_) {
      if (isRetiredOn(open, request.dataFolder)) open.window->requestClose();
    }
    auto [future, promise] = makePromise<WebViewHandle>();
    waitingCreates_.push_back(WaitingCreate{std::move(request), std::move(promise)});
    return std::move(future);
  }
  if (std::optional<WebViewHandle> warm = openPrepared(request)) {
    return Future<WebViewHandle>::ready(*warm);
  }
  return Future<WebViewHandle>::ready(open(request));
}

void WebKitFacility::prepare(std::string dataFolder) {
  // Only what a press could open at once; the sandbox check must have answered yes.
  if (sandboxUsable_ != true || !g_path_is_absolute(dataFolder.c_str())) return;
  if (prepared_ && prepared_->context->dataFolder() == dataFolder) return;
  // The engine creates the data folder as soon as the context's network process starts, and
  // nothing may create it before a press: only a folder that is there already is warmed.
  if (!isFolder(dataFolder) || hasRetiredWindows(dataFolder)) return;
  const auto current = contexts_.find(dataFolder);
  std::shared_ptr<EngineContext> context =
      current != contexts_.end()
          ? current->second
          : std::make_shared<EngineContext>(
                dataFolder, [this](WebKitDownload* download) { routeDownload(download); });
  EngineView view = makeEngineView(context->context(), nullptr);
  applyAcceleration(view.settings.get(), acceleration_);
  startPageProcess(view);
  prepared_ = PreparedView{std::move(context), std::move(view)};
}

void WebKitFacility::release() {
  prepared_.reset();
}

std::optional<WebViewHandle> WebKitFacility::openPrepared(const WebViewWindowRequest& request) {
  if (!prepared_) return std::nullopt;
  PreparedView prepared = std::move(*prepared_);
  prepared_.reset();
  if (prepared.context->dataFolder() != request.dataFolder) return std::nullopt;
  // Removed since, by a clear or from outside: a context made for what was there goes.
  if (!isFolder(request.dataFolder)) return std::nullopt;
  std::shared_ptr<EngineContext>& current = contexts_[request.dataFolder];
  if (current && current != prepared.context) return std::nullopt;
  current = prepared.context;

  const std::uint64_t id = nextId_++;
  OpenWindow open;
  open.context = std::move(prepared.context);
  open.pageProcess = std::make_shared<const int>(0);
  open.window = std::make_unique<WebViewWindow>(request, std::move(prepared.view), acceleration_,
                                                [this, id] { closeRequested(id); });
  windows_.emplace(id, std::move(open));
  return WebViewHandle{id};
}

WebViewHandle WebKitFacility::open(const WebViewWindowRequest& request) {
  const std::uint64_t id = nextId_++;
  OpenWindow open;
  open.context = contextFor(request.dataFolder);
  // A window being replaced lends its page process to the next, so that a burst of presses
  // does not start a process for each window it replaces at once. Never a window that stays
  // open, nor a page that hangs: the new page would hang with it.
  WebKitWebView* related = nullptr;
  for (const auto& [otherId, other] : windows_) {
    if (other.context == open.context && other.window->goingAway() &&
        webkit_web_view_get_is_web_process_responsive(other.window->view()) &&
        !other.window->pageMayHang()) {
      related = other.window->view();
      open.pageProcess = other.pageProcess;
    }
  }
  if (!related) open.pageProcess = std::make_shared<const int>(0);
  open.window = std::make_unique<WebViewWindow>(request, open.context->context(), related,
                                                acceleration_, [this, id] { closeRequested(id); });
  windows_.emplace(id, std::move(open));
  return WebViewHandle{id};
}

std::shared_ptr<EngineContext> WebKitFacility::contextFor(const std::string& dataFolder) {
  auto& context = contexts_[dataFolder];
  if (!context) {
    // Contexts never outlive the facility: it drops them all before it goes.
    context = std::make_shared<EngineContext>(
        dataFolder, [this](WebKitDownload* download) { routeDownload(download); });
  }
  return context;
}

void WebKitFacility::routeDownload(WebKitDownload* download) {
  // Looked up now: the page's window may have gone since the download began.
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (auto& [id, open] : windows_) {
    if (view != nullptr && open.window->view() == view) {
      open.window->takeDownload(download);
      return;
    }
  }
  refuseDownload(download, "its window has closed");
}

bool WebKitFacility::isRetiredOn(const OpenWindow& open, const std::string& dataFolder) const {
  if (open.context->dataFolder() != dataFolder) return false;
  const auto current = contexts_.find(dataFolder);
  return current == contexts_.end() || open.context != current->second;
}

bool WebKitFacility::hasRetiredWindows(const std::string& dataFolder) const {
  return std::ranges::any_of(
      windows_, [&](const auto& entry) { return isRetiredOn(entry.second, dataFolder); });
}

WebViewWindow* WebKitFacility::find(WebViewHandle handle) {
  auto it = windows_.find(handle.id);
  return it == windows_.end() ? nullptr : it->second.window.get();
}

void WebKitFacility::close(WebViewHandle handle) {
  if (WebViewWindow* window = find(handle)) window->requestClose();
}

void WebKitFacility::closeRequested(std::uint64_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  // Not from inside the window's own delete event, but as soon as its page has let go: a
  // replaced window must not keep its page process and title bar while presses keep the loop
  // busy.
  it->second.window->letPageGo(sharesPageProcessWithOpenWindow(id), [this, id] {
    auto found = windows_.find(id);
    if (found == windows_.end()) return;
    found->second.teardown = SourceGuard(callLater(std::chrono::milliseconds(0), [this, id] {
      auto still = windows_.find(id);
      if (still != windows_.end()) still->second.teardown.forget();
      dropWindow(id);
    }));
  });
}

ProcessShared WebKitFacility::sharesPageProcessWithOpenWindow(std::uint64_t id) const {
  const auto closing = windows_.find(id);
  if (closing == windows_.end()) return ProcessShared::No;
  const bool shared = std::ranges::any_of(windows_, [&](const auto& entry) {
    return entry.first != id && entry.second.pageProcess == closing->second.pageProcess &&
           !entry.second.window->goingAway();
  });
  return shared ? ProcessShared::Yes : ProcessShared::No;
}

void WebKitFacility::dropWindow(std::uint64_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  OpenWindow open = std::move(it->second);
  windows_.erase(it);
  open.window.reset();
  open.context.reset();
  for (auto& waiter : open.closedWaiters) waiter.setValue();
  openWaitingWindows();
  if (windows_.empty() && !allClosedWaiters_.empty()) {
    contexts_.clear();
    for (auto& waiter : std::exchange(allClosedWaiters_, {})) waiter.setValue();
  }
}

void WebKitFacility::openWaitingWindows() {
  std::vector<WaitingCreate> waiting = std::exchange(waitingCreates_, {});
  for (WaitingCreate& create : waiting) {
    if (hasRetiredWindows(create.request.dataFolder)) {
      waitingCreates_.push_back(std::move(create));
      continue;
    }
    try {
      create.promise.setValue(open(create.request));
    } catch (...) {
      create.promise.setError(std::current_exception());
    }
  }
}

Future<void> WebKitFacility::setApplicationName(WebViewHandle handle, std::string name) {
  if (WebViewWindow* window = find(handle)) {
    window->setApplicationName(name);
    return Future<void>::ready();
  }
  if (wasOpened(handle)) return Future<void>::ready();
  return failedFuture<void>(unknownWindow(handle));
}

Future<void> WebKitFacility::navigate(WebViewHandle handle, std::string url) {
  if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    return failedFuture<void>("Not a valid URL: '" + url + "'");
  }
  if (WebViewWindow* window = find(handle)) {
    window->navigate(url);
    return Future<void>::ready();
  }
  if (wasOpened(handle)) return Future<void>::ready();
  return failedFuture<void>(unknownWindow(handle));
}

void WebKitFacility::addUrlRequestListener(WebViewHandle handle, UrlRequestListener listener) {
  if (WebViewWindow* window = find(handle)) window->addUrlRequestListener(std::move(listener));
}

Future<void> WebKitFacility::closed(WebViewHandle handle) {
  auto it = windows_.find(handle.id);
  if (it != windows_.end()) {
    auto [future, promise] = makePromise<void>();
    it->second.closedWaiters.push_back(std::move(promise));
    return std::move(future);
  }
  if (wasOpened(handle)) return Future<void>::ready();
  return failedFuture<void>(unknownWindow(handle));
}

Future<std::optional<std::string>> WebKitFacility::runScript(WebViewHandle handle,
                                                             std::string script) {
  if (WebViewWindow* window = find(handle)) return window->runScript(script);
  if (wasOpened(handle)) {
    return failedFuture<std::optional<std::string>>("The web-view window has closed");
  }
  return failedFuture<std::optional<std::string>>(unknownWindow(handle));
}

Future<void> WebKitFacility::clearEngineData(std::string dataFolder) {
  // Nothing got ready before the clear may outlive it. A context that no window has used yet is
  // still cleared, as its network process may have written into the folder.
  std::shared_ptr<EngineContext> preparedOnly;
  if (prepared_ && prepared_->context->dataFolder() == dataFolder) {
    preparedOnly = std::move(prepared_->context);
    prepared_.reset();
  }
  auto it = contexts_.find(dataFolder);
  if (it == contexts_.end()) {
    if (preparedOnly) return onceLetGo(preparedOnly->clear());
    // No context on this folder: the engine keeps nothing outside it, but one that the quit
    // dropped may still be writing into it.
    return onceLetGo(Future<void>::ready());
  }
  // Cleared through the context that open windows use. It is retired: once its windows are
  // gone it is dropped, and the next window on the folder starts a fresh one, which fills the
  // folder again after its removal.
  std::shared_ptr<EngineContext> retired = std::move(it->second);
  contexts_.erase(it);
  // What they would still write would bring back what the clear removes.
  for (auto& [id, open] : windows_) {
    if (open.context == retired) open.window->webDataCleared();
  }
  return onceLetGo(retired->clear());
}

Future<void> WebKitFacility::onceLetGo(Future<void> cleared) {
  auto [future, promise] = makePromise<void>();
  tasks_.spawn(answerOnceLetGo(std::move(cleared), std::move(promise)));
  return std::move(future);
}

Task<void> WebKitFacility::answerOnceLetGo(Future<void> cleared, Promise<void> answer) {
  try {
    co_await std::move(cleared);
  } catch (...) {
    answer.setError(std::current_exception());
    co_return;
  }
  // The network process writes out what it holds for a context as the context goes (the last
  // of them at the quit, or with the windows of a retired one): the folder is removed after it
  // has ended.
  GlibClock clock;
  for (auto waited = std::chrono::milliseconds(0); waited < kLetGoLimit && engineMayWrite();
       waited += kLetGoCheck) {
    co_await clock.sleep(kLetGoCheck);
  }
  answer.setValue();
}

bool WebKitFacility::engineMayWrite() const {
  // An engine still in use goes on running: the next window on the folder starts afresh.
  if (prepared_ || !contexts_.empty()) return false;
  if (std::ranges::any_of(windows_,
                          [](const auto& entry) { return !entry.second.window->goingAway(); })) {
    return false;
  }
  return !windows_.empty() || networkProcessRuns();
}

Future<void> WebKitFacility::closeAll() {
  prepared_.reset();
  // A window still waiting to open would keep the program from ending.
  for (WaitingCreate& create : std::exchange(waitingCreates_, {})) {
    create.promise.setError(std::make_exception_ptr(
        std::runtime_error("The program is quitting: no new web-view window opens")));
  }
  if (windows_.empty()) {
    contexts_.clear();
    return Future<void>::ready();
  }
  auto [future, promise] = makePromise<void>();
  allClosedWaiters_.push_back(std::move(promise));
  for (auto& [id, open] : windows_) open.window->requestClose();
  if (!closeAllLimit_.active()) {
    closeAllLimit_ = SourceGuard(callLater(kCloseAllLimit, [this] {
      closeAllLimit_.forget();
      std::vector<std::uint64_t> late;
      for (const auto& [id, open] : windows_) late.push_back(id);
      for (std::uint64_t id : late) {
        g_printerr("A web-view window did not close in time; it is closed without waiting\n");
        dropWindow(id);
      }
    }));
  }
  return std::move(future);
}

}  // namespace tallowmere
