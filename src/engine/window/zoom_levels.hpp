#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

enum class ZoomStep { In, Out, Reset };

// The level a step leads to, along the steps browsers offer (30 % to 300 %).
double nextZoomLevel(double current, ZoomStep step);

// The remembered levels, a key file with a "host=level" line per site in its [Zoom] group; the
// default level is never written, and levels that do not read are skipped. A file of the older
// "host level" lines is read too, and written back as a key file.
double zoomLevelFor(std::string_view remembered, std::string_view host);
std::string rememberZoomLevel(std::string_view remembered, std::string_view host, double level);

// Ctrl+scroll as zoom steps. A wheel's notch is one step; a touchpad's smooth deltas add up,
// a step for each whole unit of scrolling (what GTK makes of a notch), so that a swipe zooms as
// far as the same turn of a wheel would instead of a step per event.
class ScrollZoomSteps {
 public:
  // The steps a smooth scroll's vertical delta completes: positive zooms in (scrolling up),
  // negative out.
  int smooth(double deltaY);
  // The gesture ended, or turned into something else: a part step left over is dropped.
  void reset() { pending_ = 0; }

 private:
  double pending_ = 0;
};

}  // namespace tallowmere
