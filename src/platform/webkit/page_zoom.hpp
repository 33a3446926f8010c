#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/webkit/zoom_levels.hpp"

namespace tallowmere {

// The page's zoom, remembered per site in a file inside the web data folder, so that clearing
// the folder forgets it with the rest. The file is written only while the folder is there.
class PageZoom {
 public:
  PageZoom(WebKitWebView* view, std::string dataFolder);

  // A new page is on screen: its site's level.
  void pageCommitted();
  void step(ZoomStep step);

 private:
  std::string storePath() const;
  std::string remembered() const;

  WebKitWebView* view_;
  std::string dataFolder_;
};

}  // namespace tallowmere
