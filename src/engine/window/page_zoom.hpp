#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "engine/window/zoom_levels.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// The page's zoom, remembered per site in a file inside the web data folder, so that clearing
// the folder forgets it with the rest. A level the user chose makes the folder if need be, as
// the engine would; the file is written once the zooming settles, and when the window closes.
class PageZoom {
 public:
  PageZoom(WebKitWebView* view, std::string dataFolder);
  PageZoom(const PageZoom&) = delete;
  PageZoom& operator=(const PageZoom&) = delete;
  ~PageZoom();

  // The engine asks whether a navigation may go ahead, in the main frame or a subframe. A new
  // page is laid out at the level the view has when the engine makes it, which for another
  // site is before the load starts: the target's level for the view's own loads and the user's
  // navigations, taken back should one turn out to be a subframe's.
  void navigationDecided(WebKitNavigationAction* action);
  // The main frame's load started: the navigation decided last was the main frame's.
  void mainFrameLoadStarted();
  // A request of the page went out (resource-load-started).
  void resourceRequested(WebKitWebResource* resource, const char* uri);
  // The page on screen is settled (committed, or a load that did not happen ended): its
  // site's level.
  void pageShown();
  void step(ZoomStep step);
  // Ctrl+scroll on the page.
  void scrolled(const GdkEventScroll& event);
  // Writes what is not written yet.
  void flush();
  // The web data was cleared: what this window has not written yet is dropped, and nothing
  // more is remembered from it, as the engine's data of the window is not.
  void forget();

 private:
  double levelFor(const std::string& host) const;
  void apply(const char* uri);
  std::string storePath() const;
  std::string remembered() const;

  WebKitWebView* view_;
  std::string dataFolder_;
  bool forgotten_ = false;
  // Between the main frame's load start and its commit.
  bool mainFrameLoading_ = false;
  // A navigation whose level was taken on before its frame was known.
  std::string unconfirmed_;
  ScrollZoomSteps scrollSteps_;
  // Levels chosen but not yet in the file, by host.
  std::map<std::string, double, std::less<>> unsaved_;
  SourceGuard saveLater_;
};

}  // namespace tallowmere
