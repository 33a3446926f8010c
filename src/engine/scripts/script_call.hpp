#pragma once

#include <glib.h>
#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <variant>

namespace tallowmere {

// A script runs in the page as the body below calls it: the script text is its argument, never
// part of the code, and an object's JSON text is made in the page, so that its properties keep
// the page's order (the engine hands objects over without it).
extern const char* const kScriptCallBody;
// The body's arguments, floating: the call takes them. Null where the text cannot be an
// argument (not UTF-8, or holding NUL): such a script runs unwrapped.
GVariant* scriptCallArguments(const std::string& script);

// Nothing of the script ran (it does not parse, or the page forbids eval): the caller runs it
// as it stands, which fails the same way or runs with the page's order lost.
struct RunUnwrapped {};
struct ScriptThrew {
  std::string message;
};
using ScriptCallOutcome = std::variant<std::optional<std::string>, ScriptThrew, RunUnwrapped>;

// Reads what the body answered. The page's JSON text is taken only where it says what the value
// handed over says (no replaced JSON.stringify or added toJSON); otherwise the value is
// described as describeScriptValue does. Throws as describeScriptValue does.
ScriptCallOutcome readScriptCall(JSCValue* answer);

}  // namespace tallowmere
