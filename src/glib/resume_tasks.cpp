#include "core/async/resumption_queue.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// Apart from callLater: the engine module uses that, and must carry no second scheduler of the
// program's one queue.
void resumeTasksOnMainLoop() {
  static bool scheduled = false;
  ResumptionQueue::current().setWakeUp([] {
    if (scheduled) return;
    scheduled = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer) -> gboolean {
          ResumptionQueue& queue = ResumptionQueue::current();
          queue.runQueued();
          if (!queue.empty()) return G_SOURCE_CONTINUE;
          scheduled = false;
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  });
}

}  // namespace tallowmere
