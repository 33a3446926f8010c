#include "engine/context/gpu_detection.hpp"

#include <fcntl.h>
#include <glob.h>

#include "core/unique_fd.hpp"

namespace tallowmere {

GpuFound detectGpu() {
  return detectGpuAt("/dev/dri/renderD*");
}

GpuFound detectGpuAt(const char* renderNodes) {
  glob_t nodes{};
  GpuFound found = GpuFound::No;
  if (glob(renderNodes, GLOB_NOSORT, nullptr, &nodes) == 0) {
    for (size_t i = 0; i < nodes.gl_pathc && found == GpuFound::No; ++i) {
      // A node this user may not open is no GPU for the engine either. Opened for writing, a
      // node would power up a discrete GPU that sleeps.
      if (UniqueFd(open(nodes.gl_pathv[i], O_RDONLY | O_CLOEXEC | O_NOCTTY)).valid()) {
        found = GpuFound::Yes;
      }
    }
  }
  globfree(&nodes);
  return found;
}

}  // namespace tallowmere
