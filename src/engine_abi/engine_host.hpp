#pragma once

#include <cstdint>

namespace tallowmere {

class ResumptionQueue;

// What the executable hands the engine module's factory: the state of the program that the two
// must share, the one thing of the executable the module uses. The module carries its own copy
// of the stateless core. Valid only during the call: the module copies what it keeps. New
// members go at the end, with a new version.
struct EngineHost {
  std::uint32_t version = 0;
  // sizeof(EngineHost) on the executable's side.
  std::uint32_t size = 0;
  // The queue the program's main loop runs, on the main thread: the thread that calls the
  // factory and runs the module's windows.
  ResumptionQueue* queue = nullptr;
};

inline constexpr std::uint32_t kEngineHostVersion = 1;

// Whether the module can use what it was handed.
inline bool usableEngineHost(const EngineHost* host) {
  return host != nullptr && host->version == kEngineHostVersion &&
         host->size >= sizeof(EngineHost) && host->queue != nullptr;
}

}  // namespace tallowmere
