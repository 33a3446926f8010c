#pragma once

#include "platform/async/future.hpp"

namespace tallowmere {

// Whether the engine can start its page processes in its sandbox here. Where it cannot, says
// why on standard error, in one line, and answers false: pages never run unsandboxed unless the
// user set the engine's own switch for that, which is warned about once and answers true.
// Answers from the main loop; the probe it starts never blocks it.
Future<bool> checkPageSandbox();

}  // namespace tallowmere
