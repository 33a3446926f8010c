/*
 * Settles one policy from the override variable or, failing that, from GPU detection; an exact
 * "on" or "off" returns early, without calling detectGpu.
 */
#include "core/hardware_acceleration.hpp"

#include <string_view>

namespace tallowmere {

AccelerationChoice chooseAcceleration(const char* variable,
                                      const std::function<GpuFound()>& detectGpu) {
  AccelerationChoice choice;
  // Set but empty counts as not set, as a shell's `VAR= program` means.
  const std::string_view value = variable ? variable : "";
  if (value == "on") {
    choice.policy = AccelerationPolicy::Always;
    return choice;
  }
  if (value == "off") {
    choice.policy = AccelerationPolicy::Never;
    return choice;
  }
  if (!value.empty()) {
    choice.error = std::string(kHardwareAccelerationVariable) + " must be 'on' or 'off', not '" +
                   std::string(value) + "'; detecting the GPU instead";
  }
  // A GPU found gives EngineDefault, not Always; "ON" also ends up here, with error set, because
  // the comparison is case-sensitive.
  choice.policy =
      detectGpu() == GpuFound::Yes ? AccelerationPolicy::EngineDefault : AccelerationPolicy::Never;
  return choice;
}

}  // namespace tallowmere
