#include "glib/worker_file_system.hpp"

#include <gio/gio.h>

#include <exception>
#include <memory>
#include <utility>

#include "core/facilities/folder_tree_removal.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

// Owned by the GTask, so it lives as long as whichever of the worker and the main loop is
// last to let go. The worker writes only the error; the promise is touched on the main loop.
struct Removal {
  std::filesystem::path folder;
  std::exception_ptr error;
  Promise<void> promise;
};

void removeOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* removal = static_cast<Removal*>(data);
  try {
    removeFolderTree(removal->folder);
  } catch (...) {
    removal->error = std::current_exception();
  }
  g_task_return_boolean(task, TRUE);
}

void answerOnMainLoop(GObject*, GAsyncResult* result, gpointer) {
  auto* removal = static_cast<Removal*>(g_task_get_task_data(G_TASK(result)));
  if (removal->error) {
    removal->promise.setError(removal->error);
  } else {
    removal->promise.setValue();
  }
}

void dropRemoval(gpointer data) {
  const std::unique_ptr<Removal> owned(static_cast<Removal*>(data));
}

}  // namespace

PathKind WorkerFileSystem::inspect(const std::filesystem::path& path) {
  return inspectPath(path);
}

Future<void> WorkerFileSystem::removeFolder(const std::filesystem::path& path) {
  auto [future, promise] = makePromise<void>();
  auto removal = std::make_unique<Removal>(Removal{path, nullptr, std::move(promise)});
  // The callback goes to the context current here: the main loop's.
  auto task = GObjectRef<GTask>::adopt(g_task_new(nullptr, nullptr, answerOnMainLoop, nullptr));
  g_task_set_task_data(task.get(), removal.release(), dropRemoval);
  g_task_run_in_thread(task.get(), removeOnWorker);
  return std::move(future);
}

}  // namespace tallowmere
