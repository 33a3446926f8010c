#include "engine_loader/engine_module.hpp"

#include <gio/gio.h>
#include <gmodule.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/async/resumption_queue.hpp"
#include "engine_abi/module_entry.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

// Owned by the GTask: the worker writes the module or the error, the main loop answers.
struct ModuleLoad {
  std::string path;
  GModule* module = nullptr;
  std::string error;
  Promise<EngineFactory> promise;
};

std::atomic<int> loadsOnWorkers = 0;

// The engine modules in the folder that are not this build's, by their file names, in order.
std::vector<std::string> otherModulesIn(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code code;
  for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end;
       entry.increment(code)) {
    const std::string name = entry->path().filename().string();
    if (name != kEngineModuleFile && name.starts_with(kEngineModulePrefix) &&
        name.ends_with(".so")) {
      found.push_back(name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Why this build's module, there at start, is not any more: an upgrade replaced the program
// and its module while it ran. Loading another build's module into it is never right.
std::string goneSinceStart(const std::string& path) {
  std::error_code code;
  if (std::filesystem::is_regular_file(path, code)) return {};
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::vector<std::string> others = otherModulesIn(folder);
  if (!others.empty()) {
    return "the program was updated while it ran (" + folder.string() + " holds " + others.front() +
           " now, not " + kEngineModuleFile + "), restart the program";
  }
  return "the program was updated or removed while it ran (" + path +
         " is gone), restart the program";
}

void loadOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* load = static_cast<ModuleLoad*>(data);
  load->error = goneSinceStart(load->path);
  if (!load->error.empty()) {
    g_task_return_boolean(task, TRUE);
    return;
  }
  ++loadsOnWorkers;
  // Not lazy: every symbol is bound before the call returns, or the load fails.
  load->module = g_module_open(load->path.c_str(), G_MODULE_BIND_LOCAL);
  --loadsOnWorkers;
  // The error is kept per thread: read here.
  if (load->module == nullptr) load->error = g_module_error();
  g_task_return_boolean(task, TRUE);
}

EngineFactory checkedFactory(GModule* module, const std::string& path) {
  gpointer tag = nullptr;
  if (!g_module_symbol(module, kEngineTagSymbol, &tag) || tag == nullptr) {
    throw std::runtime_error(path + " carries no build tag; it was not built with this program");
  }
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
    load->promise.setValue(factoryOf(load->module, load->error, load->path));
  } catch (...) {
    load->promise.setError(std::current_exception());
  }
}

void dropLoad(gpointer data) {
  const std::unique_ptr<ModuleLoad> owned(static_cast<ModuleLoad*>(data));
}

}  // namespace

WebViewFacility* EngineFactory::operator()() const {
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
  // A packager's mix-up, or an upgrade half done: the module there is not one to load.
  for (const auto& candidate : candidates) {
    const std::vector<std::string> others = otherModulesIn(candidate.parent_path());
    if (!others.empty()) {
      file.error = candidate.parent_path().string() + " holds " + others.front() +
                   ", the engine module of another build, not this program's (" + kEngineBuildTag +
                   ")";
      return file;
    }
  }
  file.error = std::string("the engine module ") + kEngineModuleFile + " is in neither " +
               candidates[0].parent_path().string() + " nor " +
               candidates[1].parent_path().string();
  return file;
}

EngineFactory loadEngineModuleNow(const std::string& path) {
  if (std::string gone = goneSinceStart(path); !gone.empty()) throw std::runtime_error(gone);
  GModule* module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
  return factoryOf(module, module == nullptr ? g_module_error() : "", path);
}

bool engineModuleLoadUnderWay() {
  return loadsOnWorkers > 0;
}

Future<EngineFactory> loadEngineModule(std::string path) {
  auto [future, promise] = makePromise<EngineFactory>();
  auto load =
      std::make_unique<ModuleLoad>(ModuleLoad{std::move(path), nullptr, {}, std::move(promise)});
  // The answer goes to the context current here: the main loop's.
  auto task = GObjectRef<GTask>::adopt(g_task_new(nullptr, nullptr, answerOnMainLoop, nullptr));
  g_task_set_task_data(task.get(), load.release(), dropLoad);
  g_task_run_in_thread(task.get(), loadOnWorker);
  return std::move(future);
}

}  // namespace tallowmere
