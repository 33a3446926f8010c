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

void startPageProcess(const EngineView& view) {
  // A view starts its page process only for its first load.
  webkit_web_view_load_uri(view.view.get(), "about:blank");
}

}  // namespace tallowmere
