#pragma once

namespace tallowmere {

// Loads the main instance's module and runs it until its window closes; where it cannot be
// loaded, says why on standard error and fails.
int runAppModule();

}  // namespace tallowmere
