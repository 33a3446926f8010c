#include "engine/scripts/script_call.hpp"

#include <memory>

#include "engine/scripts/script_value.hpp"
#include "glib/g_text.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

// A value that is not an object comes back as itself; for an object the answer is an object
// without a prototype, so that the engine never takes it for a promise the page could answer
// instead. An indirect eval runs the script in the page's global scope.
//
// The script runs in an event listener of a target of our own: what it throws is then reported
// to the page as the engine reports a failing script (the page's error handlers see it), and
// that report is the only place that says where a value that is not an Error was thrown.
// Should the page have broken events, the script runs directly.
const char* const kScriptCallBody = R"JS(
const run = eval;
try {
  new Function(script);
} catch (_) {
  return { __proto__: null, unwrapped: true };
}
let value;
let ran = false;
let threw = false;
let report = null;
const noted = (event) => { report = event; };
try {
  const runner = new EventTarget();
  runner.addEventListener('run', () => {
    ran = true;
    threw = true;
    value = run(script);
    threw = false;
  });
  addEventListener('error', noted, true);
  try {
    runner.dispatchEvent(new Event('run'));
  } finally {
    removeEventListener('error', noted, true);
  }
} catch (_) {}
const failed = (message, line, column) =>
  ({ __proto__: null, thrown: message, url: document.URL, line, column });
if (!ran) {
  try {
    value = run(script);
  } catch (thrown) {
    let message = 'Exception';
    try { message = String(thrown); } catch (_) {}
    const placed = thrown !== null && (typeof thrown === 'object' || typeof thrown === 'function');
    return failed(message, placed ? thrown.line : undefined, placed ? thrown.column : undefined);
  }
} else if (threw) {
  // The last report is the one of our listener: it comes once the script has ended.
  if (report === null) return failed('Exception', undefined, undefined);
  return failed(String(report.message), report.lineno || undefined, report.colno || undefined);
}
if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return value;
let json;
try { json = JSON.stringify(value); } catch (_) {}
return { __proto__: null, value, json };
)JS";

namespace {

// In the answer's own context, which the page cannot reach: whether the page's text and the
// value handed over are the same JSON, properties compared in sorted order.
constexpr const char* kSameJson = R"JS((function (text, value) {
  const sorted = (x) => JSON.stringify(x, function (key, v) {
    if (v === null || typeof v !== 'object' || Array.isArray(v)) return v;
    const copy = {};
    for (const name of Object.keys(v).sort()) copy[name] = v[name];
    return copy;
  });
  return sorted(JSON.parse(text)) === sorted(value);
}))JS";

GObjectRef<JSCValue> property(JSCValue* object, const char* name) {
  return GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
}

std::string text(JSCValue* value) {
  return GText(jsc_value_to_string(value)).get();
}

bool pageJsonIsFaithful(JSCValue* json, JSCValue* value) {
  JSCContext* context = jsc_value_get_context(value);
  auto check = GObjectRef<JSCValue>::adopt(jsc_context_evaluate(context, kSameJson, -1));
  auto same = GObjectRef<JSCValue>::adopt(jsc_value_function_call(
      check.get(), JSC_TYPE_VALUE, json, JSC_TYPE_VALUE, value, G_TYPE_NONE));
  const bool faithful =
      same && jsc_value_is_boolean(same.get()) && jsc_value_to_boolean(same.get());
  jsc_context_clear_exception(context);
  return faithful;
}

// As the engine places a script's failure: "<source>:<line>:<column>: <message>".
std::string placedMessage(JSCValue* answer) {
  auto line = property(answer, "line");
  auto column = property(answer, "column");
  std::string message = text(property(answer, "thrown").get());
  if (!jsc_value_is_number(line.get()) || !jsc_value_is_number(column.get())) return message;
  auto url = property(answer, "url");
  return text(url.get()) + ":" + std::to_string(jsc_value_to_int32(line.get())) + ":" +
         std::to_string(jsc_value_to_int32(column.get())) + ": " + message;
}

}  // namespace

GVariant* scriptCallArguments(const std::string& script) {
  if (!g_utf8_validate_len(script.data(), script.size(), nullptr) ||
      script.find('\0') != std::string::npos) {
    return nullptr;
  }
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "script", g_variant_new_string(script.c_str()));
  return g_variant_builder_end(&builder);
}

ScriptCallOutcome readScriptCall(JSCValue* answer) {
  if (!jsc_value_is_object(answer)) return describeScriptValue(answer);
  if (jsc_value_object_has_property(answer, "unwrapped")) return RunUnwrapped{};
  if (jsc_value_object_has_property(answer, "thrown")) return ScriptThrew{placedMessage(answer)};

  auto value = property(answer, "value");
  auto json = property(answer, "json");
  if (jsc_value_is_string(json.get()) && jsc_value_is_object(value.get()) &&
      pageJsonIsFaithful(json.get(), value.get())) {
    return text(json.get());
  }
  return describeScriptValue(value.get());
}

}  // namespace tallowmere
