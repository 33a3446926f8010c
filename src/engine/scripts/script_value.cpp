/*
 * Turns a script's result into text, going to JSON only when the value is neither empty nor a
 * string.
 */
#include "engine/scripts/script_value.hpp"

#include <glib.h>

#include <memory>
#include <stdexcept>

#include "glib/g_text.hpp"

namespace tallowmere {

std::optional<std::string> describeScriptValue(JSCValue* value) {
  if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) return std::nullopt;
  if (jsc_value_is_string(value)) return std::string(GText(jsc_value_to_string(value)).get());

  JSCContext* context = jsc_value_get_context(value);
  // An exception left from earlier would be taken below for one from the serialising.
  jsc_context_clear_exception(context);
  GText json(jsc_value_to_json(value, 0));
  if (json) return std::string(json.get());

  if (JSCException* exception = jsc_context_get_exception(context)) {
    const std::string message = GText(jsc_exception_to_string(exception)).get();
    // Cleared only now that the message has been copied.
    jsc_context_clear_exception(context);
    throw std::runtime_error(message);
  }
  return std::nullopt;
}

}  // namespace tallowmere
