#include "platform/webkit/engine_view.hpp"

namespace tallowmere {

EngineView makeEngineView(WebKitWebContext* context, WebKitWebView* relatedView) {
  EngineView made;
  made.settings = GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  made.view = GObjectRef<WebKitWebView>::share(
      WEBKIT_WEB_VIEW(relatedView ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView,
                                                 "settings", made.settings.get(), nullptr)
                                  : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "settings", made.settings.get(), nullptr)));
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
