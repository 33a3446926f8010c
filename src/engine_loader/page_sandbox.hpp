#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/async/future.hpp"

namespace tallowmere {

// Whether the engine can start its page processes in its sandbox here. Where it cannot, says
// why on standard error, in one line, and answers false: pages never run unsandboxed unless the
// user set the engine's own switch for that, which is warned about once and answers true.
// Answers from the main loop; the probe it starts never blocks it.
Future<bool> checkPageSandbox();

// Why the engine's bus proxy could not make its socket in this runtime folder, if it could not:
// a socket's path has a fixed room, and without the proxy the engine aborts the program.
std::optional<std::string> busProxySocketProblem(std::string_view runtimeDir);

}  // namespace tallowmere
