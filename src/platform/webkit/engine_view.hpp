#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/hardware_acceleration.hpp"

namespace tallowmere {

// A web view with settings of its own, not yet in any window.
struct EngineView {
  GObjectRef<WebKitSettings> settings;
  GObjectRef<WebKitWebView> view;
};

// On the context, or sharing the related view's page process when one is given.
EngineView makeEngineView(WebKitWebContext* context, WebKitWebView* relatedView);

// Set before the view's page process starts: changed later, the engine starts the page anew.
void applyAcceleration(WebKitSettings* settings, AccelerationPolicy acceleration);

// Starts the view's page process (and the context's network process) before any window shows
// it, on a blank page that leaves no history behind.
void startPageProcess(const EngineView& view);

}  // namespace tallowmere
