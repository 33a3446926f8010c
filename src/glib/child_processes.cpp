#include "glib/child_processes.hpp"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tallowmere {

namespace {

// The kernel lists each thread's children, zombies included, until they are reaped.
bool hasChildProcesses() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream children(task.path() / "children");
    std::string pid;
    if (children >> pid) return true;
  }
  return false;
}

}  // namespace

void waitForChildProcessesToEnd(std::chrono::milliseconds limit) {
  const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
  // The loop's child watches reap them; a short timeout keeps this from blocking past the limit.
  while (hasChildProcesses() && g_get_monotonic_time() < deadline) {
    GSource* tick = g_timeout_source_new(20);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
}

}  // namespace tallowmere
