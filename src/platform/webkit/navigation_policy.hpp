#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

enum class UserGesture { No, Yes };
enum class DesktopHandler { None, Available };

enum class NavigationVerdict { Load, HandToDesktop, Refuse };

// What becomes of a navigation to the URI: web pages load in the window; a link to a scheme
// that the desktop handles (mail, telephone and the like) goes to the desktop, and only on the
// user's click; everything else (local files, data, scripts, unknown schemes) is refused.
NavigationVerdict decideNavigation(std::string_view uri, UserGesture gesture,
                                   DesktopHandler desktop);

// The URI's scheme in lower case, or nothing.
std::string uriScheme(std::string_view uri);

enum class ResponseVerdict { Show, Refuse };

// A response the window cannot show, or one marked as an attachment, would be a download.
// Nothing is saved without the user's say, so it is refused.
ResponseVerdict decideResponse(bool mimeTypeShown, std::string_view contentDisposition);

}  // namespace tallowmere
