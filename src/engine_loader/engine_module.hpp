#pragma once

#include <memory>
#include <string>

#include "core/async/future.hpp"
#include "core/facilities/web_view_facility.hpp"
#include "engine_abi/engine_host.hpp"

namespace tallowmere {

// This build's engine module file, named by the build's tag: beside the executable in a build
// tree, in the private lib folder of the prefix it is installed in otherwise (wherever that
// prefix was moved). Empty, with the reason in `error`, where it is in neither; the reason names
// the module of another build found there instead, if any. Nothing of it is loaded or read.
struct EngineModuleFile {
  std::string path;
  std::string error;
};
EngineModuleFile findEngineModule();

// Makes a facility, which the caller owns, on the main thread; from the loaded module, which is
// handed the program's side of the seam (engine_host.hpp). Null where the module refuses it.
class EngineFactory {
 public:
  using ModuleFactory = WebViewFacility* (*)(const EngineHost*);
  explicit EngineFactory(ModuleFactory make = nullptr) : make_(make) {}
  WebViewFacility* operator()() const;

 private:
  ModuleFactory make_;
};

// Loads the module off the main loop, with every symbol of it and of the engine's libraries
// bound at once: an engine upgraded on disk since the program started is then either loaded
// whole or refused, never mixed with what is in memory, and a missing symbol fails the load
// instead of ending the process at its first call. A module file gone since the start (the
// program was upgraded while it ran) is refused before anything is loaded, the reason saying
// to restart. Answers on the main loop, with the module's
// factory once its build tag is this executable's; fails with the reason otherwise. The module
// stays loaded for the life of the process: the toolkit's types it registers cannot go.
Future<EngineFactory> loadEngineModule(std::string path);

// The same load, on the calling thread, for a press: the window then opens in this turn of the
// loop, as the press's window must be known before the next press. A load of the module under
// way on a worker is waited for, and its result shared.
EngineFactory loadEngineModuleNow(const std::string& path);

// Whether a worker is still inside the load of the module. The dynamic loader holds its lock
// until the libraries' initialisers are done, and the process's normal exit takes that lock.
bool engineModuleLoadUnderWay();

}  // namespace tallowmere
