#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/async/future.hpp"

namespace tallowmere {

// Names one web-view window, open or since closed. Copies name the same window; operations on
// a window that has gone away do nothing (or fail, where they answer).
struct WebViewHandle {
  std::uint64_t id = 0;
  friend bool operator==(const WebViewHandle&, const WebViewHandle&) = default;
};

enum class ApplyPositionAndSize { Off, On };
enum class OpenMaximised { Off, On };

struct WebViewWindowRequest {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  std::string title;
  int titleBarHeight = 0;
  int titleBarTopPadding = 0;
  std::string dataFolder;
  ApplyPositionAndSize applyPositionAndSize = ApplyPositionAndSize::Off;
  OpenMaximised openMaximised = OpenMaximised::Off;
  friend bool operator==(const WebViewWindowRequest&, const WebViewWindowRequest&) = default;
};

// A create() refused because web views are unavailable, once the facility has said why itself
// (on standard error, and in unavailableReason()).
class WebViewsUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using UrlRequestListener = std::function<void(const std::string& url)>;

// Separate native windows hosting a browser engine.
class WebViewFacility {
 public:
  virtual ~WebViewFacility() = default;

  // Whether web-view windows can be opened here; nothing means the facility does not know.
  virtual Future<std::optional<bool>> available() = 0;
  // Once available() has answered false, or withdrawn() has completed: why, in plain words, or
  // nothing where not known.
  virtual std::string unavailableReason() const = 0;
  // Completes once web views, answered available, no longer are (the engine could not be
  // loaded); never where they stay available.
  virtual Future<void> withdrawn() = 0;

  virtual Future<WebViewHandle> create(WebViewWindowRequest request) = 0;
  // Gets ready, in the background, what the next create() on this data folder needs, which then
  // takes it over. Never creates the folder; a call for what is already prepared does nothing.
  virtual void prepare(std::string dataFolder) = 0;
  // Lets go of whatever prepare() got ready and no create() has taken.
  virtual void release() = 0;
  // Asks the window to close, as the user's close would. A closed window ignores it.
  virtual void close(WebViewHandle window) = 0;
  // Text appended to the engine's user-agent string.
  virtual Future<void> setApplicationName(WebViewHandle window, std::string name) = 0;
  virtual Future<void> navigate(WebViewHandle window, std::string url) = 0;
  virtual void addUrlRequestListener(WebViewHandle window, UrlRequestListener listener) = 0;
  // Completes once, when the window has closed.
  virtual Future<void> closed(WebViewHandle window) = 0;
  // The script's completion value: a string as it stands, nothing for undefined or null, any
  // other value as its JSON text. Fails with the engine's message, and always completes.
  virtual Future<std::optional<std::string>> runScript(WebViewHandle window,
                                                       std::string script) = 0;
  // Clears what the engine keeps for the windows that use this data folder. Once it completes,
  // nothing of the engine writes into the folder until another window opens on it.
  virtual Future<void> clearEngineData(std::string dataFolder) = 0;
  // Closes every open window through its normal path; completes once all are gone and the
  // engine has let go of what they stored.
  virtual Future<void> closeAll() = 0;
};

}  // namespace tallowmere
