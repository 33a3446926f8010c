/*
 * Finds, loads and checks the web engine's module and turns it into an EngineFactory.
 * loadEngineModule opens it on a worker thread and settles the future on the main loop;
 * loadEngineModuleNow opens it on the calling thread. Both end in factoryOf, which makes the
 * module resident and compares its build tag before taking the factory symbol. In the threaded
 * case one ModuleLoad carries the path in and the module or error out.
 */
#include "platform/webkit/engine_module.hpp"

#include <gio/gio.h>
#include <gmodule.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/async/resumption_queue.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/webkit/module_entry.hpp"

namespace tallowmere {

namespace {

// Owned by the GTask: the worker writes the module or the error, the main loop answers.
struct ModuleLoad {
  std::string path;
  GModule* module = nullptr;
  std::string error;
  Promise<EngineFactory> promise;
};

// Atomic, as workers change it while another thread may read it.
std::atomic<int> loadsOnWorkers = 0;

void loadOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* load = static_cast<ModuleLoad*>(data);
  ++loadsOnWorkers;
  // Not lazy: every symbol is bound before the call returns, or the load fails.
  load->module = g_module_open(load->path.c_str(), G_MODULE_BIND_LOCAL);
  --loadsOnWorkers;
  // The error is kept per thread: read here.
  if (load->module == nullptr) load->error = g_module_error();
  // TRUE even when the load failed: the outcome travels in ModuleLoad, and the callback does not
  // read this value.
  g_task_return_boolean(task, TRUE);
}

EngineFactory checkedFactory(GModule* module, const std::string& path) {
  gpointer tag = nullptr;
  if (!g_module_symbol(module, kEngineTagSymbol, &tag) || tag == nullptr) {
    throw std::runtime_error(path + " carries no build tag; it was not built with this program");
  }
  // The tag symbol is a variable that holds a pointer, so its address is dereferenced once to
  // reach the text.
  const char* found = *static_cast<const char* const*>(tag);
  if (std::string_view(found) != kEngineBuildTag) {
    throw std::runtime_error(path + " was built as " + found + ", not with this program (" +
                             kEngineBuildTag + "): was the program upgraded while it ran?");
  }
  gpointer factory = nullptr;
  if (!g_module_symbol(module, kEngineFactorySymbol, &factory) || factory == nullptr) {
    throw std::runtime_error(path + " has no " + kEngineFactorySymbol);
  }
  return EngineFactory(reinterpret_cast<EngineFactory::ModuleFactory>(factory));
}

EngineFactory factoryOf(GModule* module, const std::string& error, const std::string& path) {
  if (module == nullptr) throw std::runtime_error(error);
  // Resident from here on, whatever the check says: a module whose initialisers ran may have
  // registered types.
  g_module_make_resident(module);
  return checkedFactory(module, path);
}

void answerOnMainLoop(GObject*, GAsyncResult* result, gpointer) {
  auto* load = static_cast<ModuleLoad*>(g_task_get_task_data(G_TASK(result)));
  try {
    // Whatever factoryOf throws goes to the waiting side as the future's error, since an exception
    // must not pass through GLib's C frames.
    load->promise.setValue(factoryOf(load->module, load->error, load->path));
  } catch (...) {
    load->promise.setError(std::current_exception());
  }
}

// Runs when the GTask lets go of its data, which is after the callback, so the promise lives until
// it is answered.
void dropLoad(gpointer data) {
  const std::unique_ptr<ModuleLoad> owned(static_cast<ModuleLoad*>(data));
}

}  // namespace

WebViewFacility* EngineFactory::operator()() const {
  // The host is a local: the pointer is good for the length of the call only.
  const EngineHost host{kEngineHostVersion, sizeof(EngineHost), &ResumptionQueue::current()};
  return make_(&host);
}

EngineModuleFile findEngineModule() {
  EngineModuleFile file;
  std::error_code code;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) {
    file.error = "cannot find the running executable: " + code.message();
    return file;
  }
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path candidates[] = {
      folder / kEngineModuleFile,
      (folder / TALLOWMERE_MODULE_DIR_FROM_BINDIR / kEngineModuleFile).lexically_normal(),
  };
  for (const auto& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, code)) {
      file.path = candidate.string();
      return file;
    }
  }
  file.error = std::string("the engine module ") + kEngineModuleFile + " is in neither " +
               candidates[0].parent_path().string() + " nor " +
               candidates[1].parent_path().string();
  return file;
}

EngineFactory loadEngineModuleNow(const std::string& path) {
  GModule* module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
  // g_module_error is asked at once, before another GModule call could replace the message.
  return factoryOf(module, module == nullptr ? g_module_error() : "", path);
}

bool engineModuleLoadUnderWay() {
  // A task still queued, or one waiting for its callback, does not count.
  return loadsOnWorkers > 0;
}

Future<EngineFactory> loadEngineModule(std::string path) {
  auto [future, promise] = makePromise<EngineFactory>();
  auto load =
      std::make_unique<ModuleLoad>(ModuleLoad{std::move(path), nullptr, {}, std::move(promise)});
  // The answer goes to the context current here: the main loop's.
  auto task = GObjectRef<GTask>::adopt(g_task_new(nullptr, nullptr, answerOnMainLoop, nullptr));
  // The task owns the load from here; the worker and the callback only borrow it.
  g_task_set_task_data(task.get(), load.release(), dropLoad);
  g_task_run_in_thread(task.get(), loadOnWorker);
  // A structured binding is not moved from on its own in a return.
  return std::move(future);
}

}  // namespace tallowmere
