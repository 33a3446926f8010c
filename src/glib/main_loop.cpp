/*
 * Wraps a one-shot action in a GLib idle or timeout source, which owns the action from then on.
 */
#include "glib/main_loop.hpp"

#include <memory>

namespace tallowmere {

guint callLater(std::chrono::milliseconds delay, std::function<void()> action) {
  using Action = std::function<void()>;
  auto owned = std::make_unique<Action>(std::move(action));
  auto run = [](gpointer data) -> gboolean {
    (*static_cast<Action*>(data))();
    return G_SOURCE_REMOVE;
  };
  // GLib calls this once the source is gone, run or removed, so the action is freed once either
  // way.
  auto drop = [](gpointer data) { std::unique_ptr<Action>(static_cast<Action*>(data)); };
  if (delay.count() <= 0) {
    return g_idle_add_full(G_PRIORITY_DEFAULT, run, owned.release(), drop);
  }
  return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run,
                            owned.release(), drop);
}

}  // namespace tallowmere
