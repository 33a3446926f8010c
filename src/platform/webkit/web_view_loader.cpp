#include "platform/webkit/web_view_loader.hpp"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/async/task_scope.hpp"
#include "platform/elf_reading.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/private_module.hpp"
#include "platform/webkit/engine_presence.hpp"
#include "platform/webkit/module_entry.hpp"
#include "platform/webkit/page_sandbox.hpp"

namespace tallowmere {

namespace {

void reportUnavailable(const std::string& reason) {
  g_printerr("Web views are unavailable: %s\n", reason.c_str());
}

// The engine module, loaded (or found loaded) and checked by its tag; it stays resident.
PrivateModule loadEngineModule() {
  return loadPrivateModule(kWebKitModuleFile, "the engine module", kWebKitTagSymbol,
                           kWebKitModuleTag);
}

// The libraries the engine library needs, mapped and relocated without the engine itself: most
// of the time its first load takes, for about two thirds of the memory. They stay resident, as
// they would once the engine is loaded. Nothing of them is set up beyond their initialisers.
void mapEngineDependencies() {
  for (const std::string& library : readNeededLibraries(TALLOWMERE_ENGINE_LIBRARY)) {
    if (void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE)) {
      ::dlclose(handle);
    }
  }
}

// Makes the facility from the engine module, whose file and sandbox were found good.
std::unique_ptr<WebViewFacility> loadWebKitModule() {
  PrivateModule loaded = loadEngineModule();
  if (!loaded) {
    reportUnavailable(loaded.error);
    return nullptr;
  }
  void* symbol = loaded.symbol(kWebKitFactorySymbol);
  if (symbol == nullptr) {
    reportUnavailable(loaded.error);
    return nullptr;
  }
  std::unique_ptr<WebViewFacility> facility;
  reinterpret_cast<WebKitFactory>(symbol)(&facility, PageSandbox::CheckedUsable);
  return facility;
}

// Answers whether web views can be used without loading the engine, after the main window's
// first draw. Once they can, the libraries the engine needs are mapped on a worker thread, so
// that neither the main loop nor a press waits for them; the engine library itself is loaded,
// and the engine set up, only when the user comes near an open control (a warm-up) or presses
// one.
class WebViewLoader final : public WebViewFacility {
 public:
  Future<std::optional<bool>> available() override {
    if (usable_) return Future<std::optional<bool>>::ready(*usable_);
    auto [future, promise] = makePromise<std::optional<bool>>();
    waiters_.push_back(std::move(promise));
    if (!checkSource_ && !checking_) schedule(std::chrono::milliseconds(0));
    return std::move(future);
  }

  Future<WebViewHandle> create(WebViewWindowRequest request) override {
    // A press takes over from a warm-up still waiting for the engine library.
    preparing_.reset();
    if (WebViewFacility* engine = this->engine()) return engine->create(std::move(request));
    return fail<WebViewHandle>();
  }
  void prepare(std::string dataFolder) override {
    if (engine_) {
      engine_->prepare(std::move(dataFolder));
      return;
    }
    if (usable_ != true || loadTried_) return;
    // Loading the engine library takes a couple of frames: that is done off the main loop, and
    // the warm-up goes on from the main loop once it is done, unless let go or pressed first.
    preparing_ = std::move(dataFolder);
    if (!loading_.joinable()) startLoading();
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
    // Without the engine loaded nothing of it runs, so it keeps nothing outside the folder.
    if (!engine_) return Future<void>::ready();
    return engine_->clearEngineData(std::move(dataFolder));
  }
  Future<void> closeAll() override {
    if (!engine_) return Future<void>::ready();
    return engine_->closeAll();
  }

 private:
  template <typename T>
  static Future<T> fail() {
    return failedFuture<T>("Web views are not available");
  }

  // The engine, loaded on first need once web views were found usable; once only.
  WebViewFacility* engine() {
    if (!engine_ && usable_ == true && !loadTried_) {
      loadTried_ = true;
      // A load or mapping still under way is waited for rather than raced.
      if (loading_.joinable()) loading_.join();
      if (mapping_.joinable()) mapping_.join();
      engine_ = loadWebKitModule();
    }
    return engine_.get();
  }

  // Loads the engine module on a worker thread (after the mapping, which it takes over), then
  // carries on with the warm-up from the main loop, which looks in on it every few ms.
  void startLoading() {
    loading_ = std::jthread([this, mapping = std::move(mapping_)]() mutable {
      if (mapping.joinable()) mapping.join();
      [[maybe_unused]] const PrivateModule loaded = loadEngineModule();
      loaded_.store(true);
    });
    auto look = [](gpointer self) -> gboolean {
      auto* loader = static_cast<WebViewLoader*>(self);
      if (!loader->loaded_.load()) return G_SOURCE_CONTINUE;
      loader->loadWatch_.forget();
      if (auto folder = std::exchange(loader->preparing_, std::nullopt)) {
        if (WebViewFacility* engine = loader->engine()) engine->prepare(std::move(*folder));
      }
      return G_SOURCE_REMOVE;
    };
    loadWatch_ = SourceGuard(g_timeout_add(5, look, this));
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

  // What the engine needs here, without loading it: an X11 display and the engine installed,
  // this build's engine module, and a sandbox its page processes can start in.
  void check() {
    checking_ = true;
    if (!webKitCanRunHere()) {
      answer(false);
      return;
    }
    const PrivateModuleFile module = findPrivateModule(kWebKitModuleFile, "the engine module",
                                                       kWebKitTagSymbol, kWebKitModuleTag);
    if (module.path.empty()) {
      reportUnavailable(module.error);
      answer(false);
      return;
    }
    tasks_.spawn(answerFromSandbox());
  }

  Task<void> answerFromSandbox() {
    bool usable = false;
    try {
      usable = co_await checkPageSandbox();
    } catch (const std::exception& error) {
      reportUnavailable(std::string("checking the page sandbox failed: ") + error.what());
    }
    answer(usable);
  }

  void answer(bool usable) {
    usable_ = usable;
    if (usable && !engine_) {
      // Nothing of the engine runs here. The engine module's load waits for this and then finds
      // the libraries loaded; a failure is reported by that load.
      mapping_ = std::jthread([] { mapEngineDependencies(); });
    }
    for (auto& waiter : std::exchange(waiters_, {})) waiter.setValue(usable);
  }

  bool checking_ = false;
  bool loadTried_ = false;
  int mappedIdles_ = 0;
  std::optional<bool> usable_;
  std::unique_ptr<WebViewFacility> engine_;
  std::vector<Promise<std::optional<bool>>> waiters_;
  std::optional<SourceGuard> checkSource_;
  // answerFromSandbox reports its own failures.
  TaskScope tasks_{[](std::exception_ptr) {}};
  // The warm-up waiting for the engine library, with the folder it prepares for.
  std::optional<std::string> preparing_;
  std::atomic<bool> loaded_ = false;
  SourceGuard loadWatch_;
  // Joined before the rest goes: quitting while the libraries are being loaded waits for them.
  std::jthread mapping_;
  std::jthread loading_;
};

}  // namespace

std::unique_ptr<WebViewFacility> makeWebViewFacility() {
  return std::make_unique<WebViewLoader>();
}

}  // namespace tallowmere
