/*
 * Opens web-view windows, gives each a numeric id and uses that id to route later calls to it.
 * Windows whose requests name the same data folder share one engine context, made for the first of
 * them. When a window's close callback fires, its teardown waits for a later callback, which takes
 * the entry out of the map, destroys the window and then settles the futures from closed(). Calls
 * on a handle tell three cases apart: a window still open, one that has closed, and an id never
 * given out.
 */
#include "platform/webkit/webkit_facility.hpp"

#include <gdk/gdkx.h>
#include <glib.h>

#include <stdexcept>
#include <utility>

namespace tallowmere {

namespace {

std::string unknownWindow(WebViewHandle handle) {
  return "No web-view window has the id " + std::to_string(handle.id);
}

}  // namespace

bool webKitCanRunHere() {
  // GDK returns null here when it has opened no display; a native Wayland display fails the type
  // check that follows.
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  return g_file_test(TALLOWMERE_WEBKIT_WEB_PROCESS, G_FILE_TEST_IS_EXECUTABLE);
}

WebKitFacility::~WebKitFacility() {
  // Windows go first: they hold references to their contexts.
  windows_.clear();
  contexts_.clear();
}

Future<std::optional<bool>> WebKitFacility::available() {
  return Future<std::optional<bool>>::ready(webKitCanRunHere());
}

Future<WebViewHandle> WebKitFacility::create(WebViewWindowRequest request) {
  // All the checks run before an id is taken or a context is made, so a refused request changes
  // nothing in the facility.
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
  // Taken before the window is built, because the close callback captures it. Ids are not reused,
  // so an old handle cannot reach a newer window.
  const std::uint64_t id = nextId_++;
  EngineContext& context = contextFor(request.dataFolder);
  OpenWindow open;
  open.window = std::make_unique<WebViewWindow>(request, context.context(),
                                                [this, id] { closeRequested(id); });
  windows_.emplace(id, std::move(open));
  return Future<WebViewHandle>::ready(WebViewHandle{id});
}

EngineContext& WebKitFacility::contextFor(const std::string& dataFolder) {
  // The lookup inserts an empty pointer for a new folder, which the next line fills. Folders are
  // compared as plain text: "/data" and "/data/" get separate contexts.
  auto& context = contexts_[dataFolder];
  if (!context) context = std::make_unique<EngineContext>(dataFolder);
  return *context;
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
  // Not from inside the window's own delete event.
  it->second.teardown = SourceGuard(callLater(std::chrono::milliseconds(0), [this, id] {
    // Looked up again by id, since the entry may have gone in the meantime. The guard belongs to
    // the callback now running, so it lets go of it before dropWindow destroys the entry that
    // holds the guard.
    auto found = windows_.find(id);
    if (found != windows_.end()) found->second.teardown.forget();
    dropWindow(id);
  }));
}

void WebKitFacility::dropWindow(std::uint64_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  // Moved out of the map before anything is destroyed or resumed: code that runs from here on and
  // asks for this id finds a closed window, not a half-destroyed one.
  OpenWindow open = std::move(it->second);
  windows_.erase(it);
  open.window.reset();
  // Waiters resume only once the facility is consistent again.
  for (auto& waiter : open.closedWaiters) waiter.setValue();
}

Future<void> WebKitFacility::setApplicationName(WebViewHandle handle, std::string name) {
  if (WebViewWindow* window = find(handle)) {
    window->setApplicationName(name);
    return Future<void>::ready();
  }
  // A name for a window that has already closed counts as done; only an id never given out is an
  // error.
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
  // Without an open window the listener is dropped silently, as there is no future here to carry
  // an error.
  if (WebViewWindow* window = find(handle)) window->addUrlRequestListener(std::move(listener));
}

Future<void> WebKitFacility::closed(WebViewHandle handle) {
  auto it = windows_.find(handle.id);
  if (it != windows_.end()) {
    auto [future, promise] = makePromise<void>();
    // Each call adds a promise of its own, so several callers can wait for the same window.
    it->second.closedWaiters.push_back(std::move(promise));
    return std::move(future);
  }
  if (wasOpened(handle)) return Future<void>::ready();
  return failedFuture<void>(unknownWindow(handle));
}

Future<std::optional<std::string>> WebKitFacility::runScript(WebViewHandle handle,
                                                             std::string script) {
  if (WebViewWindow* window = find(handle)) return window->runScript(script);
  // Unlike navigate, this fails for a closed window: the caller expects a script's result and
  // there is none to give.
  if (wasOpened(handle)) {
    return failedFuture<std::optional<std::string>>("The web-view window has closed");
  }
  return failedFuture<std::optional<std::string>>(unknownWindow(handle));
}

Future<void> WebKitFacility::clearEngineData(std::string dataFolder) {
  auto it = contexts_.find(dataFolder);
  // No engine ever ran on this folder: it keeps nothing outside it.
  if (it == contexts_.end()) return Future<void>::ready();
  // Windows still open keep the old context; the next window starts afresh, so that it fills
  // the folder again once the folder has been removed.
  std::unique_ptr<EngineContext> retired = std::move(it->second);
  contexts_.erase(it);
  return retired->clear();
}

}  // namespace tallowmere
