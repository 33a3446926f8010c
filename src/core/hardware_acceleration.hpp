#pragma once

#include <functional>
#include <string>

namespace tallowmere {

// Forces the engine's hardware acceleration either way, for support cases: "on" or "off".
inline constexpr const char* kHardwareAccelerationVariable = "TALLOWMERE_HARDWARE_ACCELERATION";

enum class GpuFound { Yes, No };

enum class AccelerationPolicy {
  // Left to the engine.
  EngineDefault,
  Always,
  // Without a GPU the engine would emulate one in software, at a higher cost than drawing
  // without it.
  Never,
};

struct AccelerationChoice {
  AccelerationPolicy policy = AccelerationPolicy::EngineDefault;
  // Set when the variable holds something other than "on" or "off"; detection decides then.
  std::string error;
};

// variable: the environment variable's value, or nullptr when it is not set. detectGpu runs
// only when the variable does not decide.
AccelerationChoice chooseAcceleration(const char* variable,
                                      const std::function<GpuFound()>& detectGpu);

}  // namespace tallowmere
