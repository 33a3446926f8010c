/*
 * Turns a main-loop timer into a future: the timer's action fulfils the promise, and cancelling
 * removes the source, so that action never runs.
 */
#include "glib/glib_clock.hpp"

#include <memory>

#include "glib/main_loop.hpp"

namespace tallowmere {

Future<void> GlibClock::sleep(std::chrono::milliseconds duration) {
  auto [future, promise] = makePromise<void>();
  auto shared = std::make_shared<Promise<void>>(std::move(promise));
  const guint source = callLater(duration, [shared] { shared->setValue(); });
  shared->onCancel([source] { g_source_remove(source); });
  return std::move(future);
}

}  // namespace tallowmere
