#include "platform/webkit/web_view_loader.hpp"

#include <gmodule.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/task_scope.hpp"
#include "platform/gtk/main_loop.hpp"
#include "platform/gtk/private_module.hpp"
#include "platform/webkit/module_entry.hpp"

namespace tallowmere {

namespace {

void reportUnavailable(const std::string& reason) {
  g_printerr("Web views are unavailable: %s\n", reason.c_str());
}

// Loads the engine module; the engine's types cannot be unregistered, so it stays resident.
std::unique_ptr<WebViewFacility> loadWebKitModule() {
  const PrivateModule loaded =
      loadPrivateModule(kWebKitModuleFile, "the engine module", kWebKitTagSymbol, kWebKitModuleTag);
  if (!loaded.module) {
    reportUnavailable(loaded.error);
    return nullptr;
  }
  gpointer symbol = nullptr;
  if (!g_module_symbol(loaded.module, kWebKitFactorySymbol, &symbol) || symbol == nullptr) {
    reportUnavailable(g_module_error());
    return nullptr;
  }
  std::unique_ptr<WebViewFacility> facility;
  reinterpret_cast<WebKitFactory>(symbol)(&facility);
  return facility;
}

// Forwards to the engine module, which it loads only when first asked whether web views can be
// used, after the main window's first draw, so the engine stays off the start path.
class WebViewLoader final : public WebViewFacility {
 public:
  Future<std::optional<bool>> available() override {
    if (loaded_) return engine_ ? engine_->available() : Future<std::optional<bool>>::ready(false);
    auto [future, promise] = makePromise<std::optional<bool>>();
    waiters_.push_back(std::move(promise));
    if (!loadSource_) schedule(std::chrono::milliseconds(0));
    return std::move(future);
  }

  Future<WebViewHandle> create(WebViewWindowRequest request) override {
    if (!engine_) return fail<WebViewHandle>();
    return engine_->create(std::move(request));
  }
  // Before the module is loaded there is nothing to get ready: a press then starts cold.
  void prepare(std::string dataFolder) override {
    if (engine_) engine_->prepare(std::move(dataFolder));
  }
  void release() override {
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

  // A low-priority idle runs only after drawing (a higher priority) is done, but the loop can
  // fall idle before the window is even mapped: wait for a mapped window, then one more idle.
  void schedule(std::chrono::milliseconds delay) {
    auto step = [](gpointer self) -> gboolean {
      auto* loader = static_cast<WebViewLoader*>(self);
      loader->loadSource_->forget();
      switch (loader->screenState()) {
        case ScreenState::NothingShown:
          loader->load();
          break;
        case ScreenState::NotYetMapped:
          loader->schedule(std::chrono::milliseconds(20));
          break;
        case ScreenState::Mapped:
          if (loader->mappedIdles_++ == 0) {
            loader->schedule(std::chrono::milliseconds(0));
          } else {
            loader->load();
          }
          break;
      }
      return G_SOURCE_REMOVE;
    };
    const guint id = delay.count() == 0
                         ? g_idle_add_full(G_PRIORITY_LOW, step, this, nullptr)
                         : g_timeout_add_full(G_PRIORITY_LOW, static_cast<guint>(delay.count()),
                                              step, this, nullptr);
    loadSource_.emplace(id);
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

  void load() {
    engine_ = loadWebKitModule();
    loaded_ = true;
    std::vector<Promise<std::optional<bool>>> waiters = std::move(waiters_);
    waiters_.clear();
    for (auto& waiter : waiters) {
      if (!engine_) {
        waiter.setValue(false);
        continue;
      }
      answerFrom(engine_->available(), std::move(waiter));
    }
  }

  // The engine answers once its own checks are done, on a later turn of the loop.
  void answerFrom(Future<std::optional<bool>> answer, Promise<std::optional<bool>> waiter) {
    tasks_.spawn(forward(std::move(answer), std::move(waiter)));
  }

  static Task<void> forward(Future<std::optional<bool>> answer,
                            Promise<std::optional<bool>> waiter) {
    try {
      waiter.setValue(co_await answer);
    } catch (...) {
      waiter.setError(std::current_exception());
    }
  }

  bool loaded_ = false;
  int mappedIdles_ = 0;
  std::unique_ptr<WebViewFacility> engine_;
  std::vector<Promise<std::optional<bool>>> waiters_;
  std::optional<SourceGuard> loadSource_;
  // forward passes every failure on to its waiter.
  TaskScope tasks_{[](std::exception_ptr) {}};
};

}  // namespace

std::unique_ptr<WebViewFacility> makeWebViewFacility() {
  return std::make_unique<WebViewLoader>();
}

}  // namespace tallowmere
