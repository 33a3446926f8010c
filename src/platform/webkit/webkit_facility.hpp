/*
 * Declares the facility that keeps open windows by id and engine contexts by data folder. Opening
 * a window may add to both maps, closing one removes only the window, and clearing a folder's data
 * removes only the context. Copying is off because the callbacks handed out hold this object's
 * address.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/main_loop.hpp"
#include "platform/web_view_facility.hpp"
#include "platform/webkit/engine_context.hpp"
#include "platform/webkit/web_view_window.hpp"

namespace tallowmere {

// Web-view windows on WebKitGTK. Lives in the engine module; the executable reaches it through
// the loader.
class WebKitFacility final : public WebViewFacility {
 public:
  WebKitFacility() = default;
  WebKitFacility(const WebKitFacility&) = delete;
  WebKitFacility& operator=(const WebKitFacility&) = delete;
  ~WebKitFacility() override;

  Future<std::optional<bool>> available() override;
  Future<WebViewHandle> create(WebViewWindowRequest request) override;
  void close(WebViewHandle window) override;
  Future<void> setApplicationName(WebViewHandle window, std::string name) override;
  Future<void> navigate(WebViewHandle window, std::string url) override;
  void addUrlRequestListener(WebViewHandle window, UrlRequestListener listener) override;
  Future<void> closed(WebViewHandle window) override;
  Future<std::optional<std::string>> runScript(WebViewHandle window, std::string script) override;
  Future<void> clearEngineData(std::string dataFolder) override;

 private:
  struct OpenWindow {
    std::unique_ptr<WebViewWindow> window;
    std::vector<Promise<void>> closedWaiters;
    SourceGuard teardown;
  };

  WebViewWindow* find(WebViewHandle handle);
  // Ids count up from 1: with nextId_ at 4, ids 1 to 3 pass and 0 and 4 do not. Open windows pass
  // too, so callers try the windows_ map first.
  bool wasOpened(WebViewHandle handle) const { return handle.id != 0 && handle.id < nextId_; }
  EngineContext& contextFor(const std::string& dataFolder);
  void closeRequested(std::uint64_t id);
  void dropWindow(std::uint64_t id);

  // Declared before windows_, so that default member destruction would also take the windows
  // first.
  std::map<std::string, std::unique_ptr<EngineContext>> contexts_;
  std::map<std::uint64_t, OpenWindow> windows_;
  std::uint64_t nextId_ = 1;
};

// Whether this display and installation can run the engine.
bool webKitCanRunHere();

}  // namespace tallowmere
