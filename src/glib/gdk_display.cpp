/*
 * Reads one monitor's size and answers it through a future. The read is only queued when asked for
 * and happens on a later turn of the main loop, where its exceptions become the future's error.
 */
#include "glib/gdk_display.hpp"

#include <gdk/gdk.h>

#include <memory>
#include <stdexcept>

#include "glib/main_loop.hpp"

namespace tallowmere {

namespace {

DisplayRecord readPrimaryDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) throw std::runtime_error("No display is open");
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may name no primary monitor, as on Wayland, so monitor 0 stands in.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) throw std::runtime_error("The display has no monitor");
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  // GDK counts application pixels: a 3840x2160 monitor at scale 2 gives 1920 by 1080.
  return DisplayRecord{.width = static_cast<double>(geometry.width),
                       .height = static_cast<double>(geometry.height)};
}

}  // namespace

Future<DisplayRecord> GdkDisplayFacility::primaryDisplay() {
  auto [future, promise] = makePromise<DisplayRecord>();
  // std::function needs a copyable callable, so the action shares the promise by pointer.
  auto shared = std::make_shared<Promise<DisplayRecord>>(std::move(promise));
  const guint source = callLater(std::chrono::milliseconds(0), [shared] {
    try {
      shared->setValue(readPrimaryDisplay());
    } catch (...) {
      shared->setError(std::current_exception());
    }
  });
  shared->onCancel([source] { g_source_remove(source); });
  return std::move(future);
}

}  // namespace tallowmere
