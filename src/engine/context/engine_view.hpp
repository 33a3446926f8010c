#pragma once

#include <webkit2/webkit2.h>

#include "core/hardware_acceleration.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

// Offers the engine's inspector ("Inspect Element") in the page's menu when set to 1.
inline constexpr const char* kWebInspectorVariable = "TALLOWMERE_WEB_INSPECTOR";

enum class WebInspector { Off, On };

// The switch's value: on for "1" only, so that the inspector never comes by accident.
WebInspector webInspectorFrom(const char* value);

// A web view with settings of its own, not yet in any window.
struct EngineView {
  GObjectRef<WebKitSettings> settings;
  GObjectRef<WebKitWebView> view;
};

// On the context, or sharing the related view's page process when one is given. Its inspector
// only with the switch above.
EngineView makeEngineView(WebKitWebContext* context, WebKitWebView* relatedView);

// Set before the view's page process starts: changed later, the engine starts the page anew.
void applyAcceleration(WebKitSettings* settings, AccelerationPolicy acceleration);

// Starts the view's page process (and the context's network process) before any window shows
// it, on a blank page that leaves no history behind.
void startPageProcess(const EngineView& view);

}  // namespace tallowmere
