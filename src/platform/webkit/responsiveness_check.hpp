#pragma once

#include <webkit2/webkit2.h>

namespace tallowmere {

// Makes the engine check promptly whether the view's page still answers, as it does for user
// input: a page that does not answer within a few seconds is reported unresponsive. Nothing
// reaches the page. The engine makes this check only while the view is shown.
void requestResponsivenessCheck(WebKitWebView* view);

}  // namespace tallowmere
