/*
 * Sets the zoom level kept for a page's host when the page is committed, and on a step changes the
 * level and writes it back. The levels are read from the file each time and not held in memory, so
 * once the file is gone the old levels are forgotten at once.
 */
#include "platform/webkit/page_zoom.hpp"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <utility>

#include "platform/gtk/g_text.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/webkit/failure_pages.hpp"

namespace tallowmere {

namespace {

// Never through a link, and never a folder the engine has not made.
bool isFolder(const std::string& path) {
  GStatBuf status;
  return g_lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

PageZoom::PageZoom(WebKitWebView* view, std::string dataFolder)
    : view_(view), dataFolder_(std::move(dataFolder)) {}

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

void PageZoom::pageCommitted() {
  const std::string host = hostOf(webkit_web_view_get_uri(view_));
  // A page without a host goes back to 1.0 instead of keeping the level of the page before it.
  webkit_web_view_set_zoom_level(view_, host.empty() ? 1.0 : zoomLevelFor(remembered(), host));
}

void PageZoom::step(ZoomStep step) {
  const double level = nextZoomLevel(webkit_web_view_get_zoom_level(view_), step);
  webkit_web_view_set_zoom_level(view_, level);
  const std::string host = hostOf(webkit_web_view_get_uri(view_));
  // The view has its new level by now, so without a host or a data folder the step still works and
  // is just not remembered.
  if (host.empty() || !isFolder(dataFolder_)) return;
  const std::string text = rememberZoomLevel(remembered(), host, level);
  GErrorOwner error;
  if (!g_file_set_contents(storePath().c_str(), text.c_str(), static_cast<gssize>(text.size()),
                           &error.error)) {
    g_printerr("The page's zoom was not remembered: %s\n", error.error->message);
  }
}

}  // namespace tallowmere
