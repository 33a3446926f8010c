#include "engine/context/engine_view.hpp"

#include <cstring>

#include "core/timeline.hpp"

namespace tallowmere {

WebInspector webInspectorFrom(const char* value) {
  return value != nullptr && std::strcmp(value, "1") == 0 ? WebInspector::On : WebInspector::Off;
}

EngineView makeEngineView(WebKitWebContext* context, WebKitWebView* relatedView) {
  EngineView made;
  made.settings = GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(
      made.settings.get(), webInspectorFrom(g_getenv(kWebInspectorVariable)) == WebInspector::On);
  made.view = GObjectRef<WebKitWebView>::share(
      WEBKIT_WEB_VIEW(relatedView ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView,
                                                 "settings", made.settings.get(), nullptr)
                                  : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "settings", made.settings.get(), nullptr)));
  markTimeline("view");
  return made;
}

void applyAcceleration(WebKitSettings* settings, AccelerationPolicy acceleration) {
  switch (acceleration) {
    case AccelerationPolicy::EngineDefault:
      break;
    case AccelerationPolicy::Always:
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
      break;
    case AccelerationPolicy::Never:
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      break;
  }
}

void startPageProcess(const EngineView& view) {
  // A view starts its page process only for its first load. Not about:blank: that stays in the
  // history, so the page opened next could go back to it, and the engine then lists the
  // properties of the page's objects in another order than in a fresh process.
  webkit_web_view_load_html(view.view.get(), "", nullptr);
}

}  // namespace tallowmere
