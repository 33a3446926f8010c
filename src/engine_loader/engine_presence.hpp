#pragma once

namespace tallowmere {

// Whether this display and installation can run the engine, known without loading it; the
// page sandbox is checked apart.
bool webKitCanRunHere();

}  // namespace tallowmere
