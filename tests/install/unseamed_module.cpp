// An engine module that calls a function of the executable which the seam does not hand over:
// it must not link.
#include "engine_loader/engine_presence.hpp"

extern "C" __attribute__((visibility("default"))) bool tallowmere_unseamed_probe() {
  return tallowmere::webKitCanRunHere();
}
