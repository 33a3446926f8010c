#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>

namespace tallowmere {

// A script's completion value as the facility answers it: a string as it stands, nothing for
// undefined, null and values without JSON text (functions, symbols), any other value as its
// JSON text. Throws std::runtime_error with the engine's message when serialising throws.
std::optional<std::string> describeScriptValue(JSCValue* value);

}  // namespace tallowmere
