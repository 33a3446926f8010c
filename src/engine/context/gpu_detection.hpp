#pragma once

#include "core/hardware_acceleration.hpp"

namespace tallowmere {

// A GPU is taken to be there when a DRM render node (/dev/dri/renderD*) opens for this user:
// what the engine's own GL would open. Cheap: no GL context is made, and a node is only opened
// for reading, which does not wake a sleeping GPU.
GpuFound detectGpu();
// The same over the nodes the pattern matches.
GpuFound detectGpuAt(const char* renderNodes);

}  // namespace tallowmere
