#include "engine/window/page_zoom.hpp"

#include <errno.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/context/uri_host.hpp"
#include "glib/g_text.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

// Long enough for a run of keys or a swipe to end, so that the file is written once for it.
constexpr std::chrono::milliseconds kSettleDelay(500);

// As the engine makes its data folder: the umask decides.
constexpr int kFolderMode = 0777;

bool isFolder(const std::string& path) {
  GStatBuf status;
  return g_lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder, made if missing; never through a link, never over a file.
bool makeFolder(const std::string& path) {
  GStatBuf status;
  if (g_lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      g_printerr("The page's zoom was not remembered: '%s': %s\n", path.c_str(), g_strerror(errno));
      return false;
    }
    if (g_mkdir_with_parents(path.c_str(), kFolderMode) != 0) {
      g_printerr("The page's zoom was not remembered: '%s' could not be made: %s\n", path.c_str(),
                 g_strerror(errno));
      return false;
    }
  }
  if (isFolder(path)) return true;
  g_printerr("The page's zoom was not remembered: '%s' is not a folder\n", path.c_str());
  return false;
}

bool isWebAddress(const char* uri) {
  // Interned and in lower case.
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  return scheme != nullptr &&
         (std::strcmp(scheme, "https") == 0 || std::strcmp(scheme, "http") == 0);
}

}  // namespace

PageZoom::PageZoom(WebKitWebView* view, std::string dataFolder)
    : view_(view), dataFolder_(std::move(dataFolder)) {}

PageZoom::~PageZoom() {
  flush();
}

std::string PageZoom::storePath() const {
  return dataFolder_ + "/zoom-levels";
}

std::string PageZoom::remembered() const {
  if (!isFolder(dataFolder_)) return {};
  char* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(storePath().c_str(), &contents, &length, nullptr)) return {};
  const GText text(contents);
  return std::string(text.get(), length);
}

double PageZoom::levelFor(const std::string& host) const {
  if (host.empty()) return 1.0;
  const auto found = unsaved_.find(host);
  return found != unsaved_.end() ? found->second : zoomLevelFor(remembered(), host);
}

void PageZoom::apply(const char* uri) {
  const double level = levelFor(uriHost(uri));
  // The engine hands back its own rounding of the level that was set.
  if (std::fabs(level - webkit_web_view_get_zoom_level(view_)) > 0.001) {
    webkit_web_view_set_zoom_level(view_, level);
  }
}

void PageZoom::navigationDecided(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Other addresses are refused or go to the desktop: the page on screen stays.
  if (!isWebAddress(uri)) return;
  if (webkit_navigation_action_is_redirect(action)) {
    // Only the main frame's own redirect matters here; its load is under way.
    if (mainFrameLoading_) apply(uri);
    return;
  }
  // The view's own load (an address, Back, Forward, Reload) names its target at once.
  const char* current = webkit_web_view_get_uri(view_);
  if (current != nullptr && std::strcmp(current, uri) == 0) {
    apply(uri);
    return;
  }
  // Frames load with their page by themselves: taking their site's level on even for a moment
  // would lay the page out again. A page's own redirect gets its level as it commits.
  if (!webkit_navigation_action_is_user_gesture(action) &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER) {
    return;
  }
  unconfirmed_ = uri;
  apply(uri);
}

void PageZoom::mainFrameLoadStarted() {
  // Its level was taken on as the engine asked about it; the view may still name the page
  // that was there.
  unconfirmed_.clear();
  mainFrameLoading_ = true;
}

void PageZoom::resourceRequested(WebKitWebResource* resource, const char* uri) {
  if (unconfirmed_.empty() || uri == nullptr || unconfirmed_ != uri) return;
  unconfirmed_.clear();
  // The document the navigation asked for, in a subframe: the page keeps its own level.
  if (webkit_web_view_get_main_resource(view_) != resource) apply(webkit_web_view_get_uri(view_));
}

void PageZoom::pageShown() {
  mainFrameLoading_ = false;
  apply(webkit_web_view_get_uri(view_));
}

void PageZoom::step(ZoomStep step) {
  const double level = nextZoomLevel(webkit_web_view_get_zoom_level(view_), step);
  webkit_web_view_set_zoom_level(view_, level);
  const std::string host = uriHost(webkit_web_view_get_uri(view_));
  if (host.empty() || forgotten_) return;
  unsaved_.insert_or_assign(host, level);
  saveLater_ = SourceGuard(callLater(kSettleDelay, [this] {
    saveLater_.forget();
    flush();
  }));
}

void PageZoom::scrolled(const GdkEventScroll& event) {
  auto* any = reinterpret_cast<GdkEvent*>(const_cast<GdkEventScroll*>(&event));
  int steps = 0;
  double dx = 0;
  double dy = 0;
  if (event.direction == GDK_SCROLL_UP) {
    steps = 1;
  } else if (event.direction == GDK_SCROLL_DOWN) {
    steps = -1;
  } else if (event.direction == GDK_SCROLL_SMOOTH && gdk_event_get_scroll_deltas(any, &dx, &dy)) {
    steps = scrollSteps_.smooth(dy);
  }
  if (gdk_event_is_scroll_stop_event(any)) scrollSteps_.reset();
  for (; steps > 0; --steps) step(ZoomStep::In);
  for (; steps < 0; ++steps) step(ZoomStep::Out);
}

void PageZoom::flush() {
  saveLater_.reset();
  if (unsaved_.empty()) return;
  const auto levels = std::exchange(unsaved_, {});
  if (!makeFolder(dataFolder_)) return;
  std::string text = remembered();
  for (const auto& [host, level] : levels) text = rememberZoomLevel(text, host, level);
  GErrorOwner error;
  if (!g_file_set_contents(storePath().c_str(), text.c_str(), static_cast<gssize>(text.size()),
                           &error.error)) {
    g_printerr("The page's zoom was not remembered: %s\n", error.error->message);
  }
}

void PageZoom::forget() {
  forgotten_ = true;
  saveLater_.reset();
  unsaved_.clear();
}

}  // namespace tallowmere
