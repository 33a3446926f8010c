#include "engine_loader/web_view_loader.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.hpp"
#include "core/timeline.hpp"
#include "engine_loader/engine_module.hpp"
#include "engine_loader/engine_presence.hpp"
#include "engine_loader/page_sandbox.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

namespace {

// Answers whether web views can be used without loading the engine, after the main window's
// first draw. The engine module is loaded, whole and off the main loop, only when the user comes
// near an open control (a warm-up) or presses one; until then nothing of the engine is in
// memory.
class WebViewLoader final : public WebViewFacility {
 public:
  std::string unavailableReason() const override { return unavailableReason_; }
  Future<void> withdrawn() override {
    if (load_ == Load::Failed) return Future<void>::ready();
    auto [future, promise] = makePromise<void>();
    withdrawnWaiters_.push_back(std::move(promise));
    return std::move(future);
  }
  Future<std::optional<bool>> available() override {
    if (usable_) return Future<std::optional<bool>>::ready(*usable_);
    auto [future, promise] = makePromise<std::optional<bool>>();
    waiters_.push_back(std::move(promise));
    if (!checkSource_ && !checking_) schedule(std::chrono::milliseconds(0));
    return std::move(future);
  }

  Future<WebViewHandle> create(WebViewWindowRequest request) override {
    // A press takes over from a warm-up still waiting for the engine.
    preparing_.reset();
    if (!engine_ && load_ == Load::Running) {
      // Loading it here would wait for the worker's load, holding up the main loop until the
      // engine libraries' initialisers are done: the window opens once that load is.
      auto [future, promise] = makePromise<WebViewHandle>();
      waitingCreates_.push_back(WaitingCreate{std::move(request), std::move(promise)});
      return std::move(future);
    }
    if (WebViewFacility* engine = loadedNow()) return engine->create(std::move(request));
    return fail<WebViewHandle>();
  }
  void prepare(std::string dataFolder) override {
    if (engine_) {
      engine_->prepare(std::move(dataFolder));
      return;
    }
    if (usable_ != true || load_ == Load::Failed) return;
    // Goes on once the engine is loaded, unless let go or pressed first.
    preparing_ = std::move(dataFolder);
    if (load_ == Load::NotStarted) {
      load_ = Load::Running;
      tasks_.spawn(loadInBackground());
    }
  }
  // Windows and prepared views exist only once the engine is loaded.
  void release() override {
    preparing_.reset();
    if (engine_) engine_->release();
  }
  void close(WebViewHandle window) override {
    if (engine_) engine_->close(window);
  }
  Future<void> setApplicationName(WebViewHandle window, std::string name) override {
    if (!engine_) return fail<void>();
    return engine_->setApplicationName(window, std::move(name));
  }
  Future<void> navigate(WebViewHandle window, std::string url) override {
    if (!engine_) return fail<void>();
    return engine_->navigate(window, std::move(url));
  }
  void addUrlRequestListener(WebViewHandle window, UrlRequestListener listener) override {
    if (engine_) engine_->addUrlRequestListener(window, std::move(listener));
  }
  Future<void> closed(WebViewHandle window) override {
    if (!engine_) return fail<void>();
    return engine_->closed(window);
  }
  Future<std::optional<std::string>> runScript(WebViewHandle window, std::string script) override {
    if (!engine_) return fail<std::optional<std::string>>();
    return engine_->runScript(window, std::move(script));
  }
  Future<void> clearEngineData(std::string dataFolder) override {
    // A warm-up still waiting for the engine must not start on the folder being cleared.
    preparing_.reset();
    // Without the engine loaded nothing of it runs, so it keeps nothing outside the folder.
    if (!engine_) return Future<void>::ready();
    return engine_->clearEngineData(std::move(dataFolder));
  }
  Future<void> closeAll() override {
    // A window still waiting for the engine would keep the program from ending.
    for (WaitingCreate& waiting : std::exchange(waitingCreates_, {})) {
      waiting.promise.setError(std::make_exception_ptr(
          std::runtime_error("The program is quitting: no new web-view window opens")));
    }
    if (!engine_) return Future<void>::ready();
    return engine_->closeAll();
  }

 private:
  struct WaitingCreate {
    WebViewWindowRequest request;
    Promise<WebViewHandle> promise;
  };

  static constexpr const char* kNotAvailable = "Web views are not available";

  // What the user reads in the open controls' tooltip: what is missing and what they can do,
  // in plain words. The details, paths included, are for standard error.
  static constexpr const char* kNoDisplayOrEngine =
      "Web pages cannot be shown here: they need an X11 or Wayland display and the WebKitGTK "
      "web engine. Install the engine's package (libwebkit2gtk-4.1-0), or run Tallowmere in an "
      "X11 or Wayland session.";
  static constexpr const char* kModuleMissing =
      "Tallowmere's web engine part is missing or belongs to another version of the program. "
      "Reinstall Tallowmere to show web pages.";
  static constexpr const char* kUpdatedWhileRunning =
      "Tallowmere was updated while it ran. Restart it to show web pages.";
  static constexpr const char* kRuntimeFolderTooLong =
      "Web pages cannot be shown safely here: the session's runtime folder has too long a name "
      "for their sandbox. Log in again, or ask your administrator to shorten it.";
  static constexpr const char* kNoSandbox =
      "Web pages cannot be shown safely here: their sandbox cannot start. Install the "
      "bubblewrap and xdg-dbus-proxy packages, or ask your administrator to allow "
      "unprivileged user namespaces.";

  // Said once already, by reportUnavailable() or the start-up check.
  template <typename T>
  static Future<T> fail() {
    return Future<T>::failed(std::make_exception_ptr(WebViewsUnavailable(kNotAvailable)));
  }

  // The engine, loaded on this thread if no warm-up has loaded it yet; once only.
  WebViewFacility* loadedNow() {
    if (!engine_ && usable_ == true && load_ != Load::Failed) {
      try {
        adopt(loadEngineModuleNow(modulePath_));
      } catch (const std::exception& error) {
        failed(error.what());
      }
    }
    return engine_.get();
  }

  Task<void> loadInBackground() {
    try {
      const EngineFactory makeFacility = co_await loadEngineModule(modulePath_);
      // Never replaced once there: its windows live in it.
      if (engine_) co_return;
      adopt(makeFacility);
    } catch (const std::exception& error) {
      if (load_ != Load::Done) failed(error.what());
      co_return;
    }
    if (!waitingCreates_.empty()) {
      co_await openWaitingWindows(std::exchange(waitingCreates_, {}));
      co_return;
    }
    if (auto folder = std::exchange(preparing_, std::nullopt)) engine_->prepare(std::move(*folder));
  }

  // In the order of their presses, each closing the window before it, as the presses would
  // have had the engine been there.
  Task<void> openWaitingWindows(std::vector<WaitingCreate> waiting) {
    std::optional<WebViewHandle> previous;
    for (WaitingCreate& create : waiting) {
      if (previous) engine_->close(*previous);
      previous.reset();
      try {
        previous = co_await engine_->create(std::move(create.request));
      } catch (...) {
        create.promise.setError(std::current_exception());
        continue;
      }
      create.promise.setValue(*previous);
    }
  }

  void adopt(EngineFactory makeFacility) {
    engine_.reset(makeFacility());
    if (!engine_) throw std::runtime_error(modulePath_ + " made no web-view facility");
    load_ = Load::Done;
    markTimeline("module ready");
  }

  // Once: no load is tried again after it.
  void failed(const std::string& reason) {
    load_ = Load::Failed;
    usable_ = false;
    preparing_.reset();
    std::error_code code;
    reportUnavailable(
        reason, std::filesystem::exists(modulePath_, code) ? kModuleMissing : kUpdatedWhileRunning);
    for (WaitingCreate& waiting : std::exchange(waitingCreates_, {})) {
      waiting.promise.setError(std::make_exception_ptr(WebViewsUnavailable(kNotAvailable)));
    }
    for (Promise<void>& waiter : std::exchange(withdrawnWaiters_, {})) waiter.setValue();
  }

  void reportUnavailable(const std::string& reason, const char* plainWords) {
    g_printerr("Web views are unavailable: %s\n", reason.c_str());
    unavailableReason_ = plainWords;
  }

  // A low-priority idle runs only after drawing (a higher priority) is done, but the loop can
  // fall idle before the window is even mapped: wait for a mapped window, then one more idle.
  void schedule(std::chrono::milliseconds delay) {
    auto step = [](gpointer self) -> gboolean {
      auto* loader = static_cast<WebViewLoader*>(self);
      loader->checkSource_->forget();
      switch (loader->screenState()) {
        case ScreenState::NothingShown:
          loader->check();
          break;
        case ScreenState::NotYetMapped:
          loader->schedule(std::chrono::milliseconds(20));
          break;
        case ScreenState::Mapped:
          if (loader->mappedIdles_++ == 0) {
            loader->schedule(std::chrono::milliseconds(0));
          } else {
            loader->check();
          }
          break;
      }
      return G_SOURCE_REMOVE;
    };
    const guint id = delay.count() == 0
                         ? g_idle_add_full(G_PRIORITY_LOW, step, this, nullptr)
                         : g_timeout_add_full(G_PRIORITY_LOW, static_cast<guint>(delay.count()),
                                              step, this, nullptr);
    checkSource_.emplace(id);
  }

  enum class ScreenState { NothingShown, NotYetMapped, Mapped };

  static ScreenState screenState() {
    GList* windows = gtk_window_list_toplevels();
    ScreenState state = ScreenState::NothingShown;
    for (GList* item = windows; item != nullptr; item = item->next) {
      GtkWidget* widget = GTK_WIDGET(item->data);
      if (!gtk_widget_get_visible(widget)) continue;
      if (gtk_widget_get_mapped(widget)) {
        state = ScreenState::Mapped;
        break;
      }
      state = ScreenState::NotYetMapped;
    }
    g_list_free(windows);
    return state;
  }

  // What the engine needs here, without loading it: an X11 or Wayland display and the engine
  // installed, this build's engine module, and a sandbox its page processes can start in.
  void check() {
    checking_ = true;
    if (!webKitCanRunHere()) {
      unavailableReason_ = kNoDisplayOrEngine;
      answer(false);
      return;
    }
    const EngineModuleFile module = findEngineModule();
    if (module.path.empty()) {
      reportUnavailable(module.error, kModuleMissing);
      answer(false);
      return;
    }
    modulePath_ = module.path;
    tasks_.spawn(answerFromSandbox());
  }

  Task<void> answerFromSandbox() {
    bool usable = false;
    try {
      usable = co_await checkPageSandbox();
    } catch (const std::exception& error) {
      reportUnavailable(std::string("checking the page sandbox failed: ") + error.what(),
                        kNoSandbox);
    }
    if (!usable && unavailableReason_.empty()) {
      // The check has said what failed on standard error.
      const bool socketTooLong = g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr &&
                                 busProxySocketProblem(g_get_user_runtime_dir()).has_value();
      unavailableReason_ = socketTooLong ? kRuntimeFolderTooLong : kNoSandbox;
    }
    answer(usable);
  }

  void answer(bool usable) {
    usable_ = usable;
    for (auto& waiter : std::exchange(waiters_, {})) waiter.setValue(usable);
  }

  bool checking_ = false;
  std::string unavailableReason_;
  int mappedIdles_ = 0;
  std::optional<bool> usable_;
  std::string modulePath_;
  enum class Load { NotStarted, Running, Done, Failed } load_ = Load::NotStarted;
  std::unique_ptr<WebViewFacility> engine_;
  std::vector<Promise<std::optional<bool>>> waiters_;
  std::vector<Promise<void>> withdrawnWaiters_;
  std::optional<SourceGuard> checkSource_;
  // The warm-up waiting for the engine, with the folder it prepares for.
  std::optional<std::string> preparing_;
  // Presses waiting for the engine that a worker is loading.
  std::vector<WaitingCreate> waitingCreates_;
  // Last, so that waiting tasks go before what they use. They report their own failures.
  TaskScope tasks_{[](std::exception_ptr) {}};
};

}  // namespace

std::unique_ptr<WebViewFacility> makeWebViewFacility() {
  return std::make_unique<WebViewLoader>();
}

}  // namespace tallowmere
