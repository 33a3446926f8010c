#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tallowmere {

enum class UserGesture { No, Yes };
enum class DesktopHandler { None, Available };

enum class NavigationVerdict { Load, HandToDesktop, Refuse };

// What becomes of a navigation to the URI: web pages load in the window (of the engine's own
// pages only the empty one); a link to a scheme
// that the desktop handles (mail, telephone and the like) goes to the desktop, and only on the
// user's click; everything else (local files, data, scripts, unknown schemes) is refused.
NavigationVerdict decideNavigation(std::string_view uri, UserGesture gesture,
                                   DesktopHandler desktop);

// The URI's scheme in lower case, or nothing.
std::string uriScheme(std::string_view uri);

enum class Displayable { No, Yes };
enum class ResponseVerdict { Show, Download, Refuse };

// A response the window cannot show, or one marked as an attachment, is a file to download.
// It becomes a download only when the user's click started the navigation; the user then
// picks where it goes. Pages never save on their own.
ResponseVerdict decideResponse(Displayable displayable, std::string_view contentDisposition,
                               UserGesture gesture);

enum class NavigationKind { New, Redirect };

// Which addresses the user's clicks led to: a response or a download is matched to the
// navigation that asked for it by its address, since the engine tells neither who started it.
// A click authorises the navigation it starts and that navigation's own redirects, followed
// from address to address; no other load of the page, in any frame, inherits it.
class UserNavigations {
 public:
  // A load the window itself starts for the user's click (a link meant for a new window).
  void grant(std::string uri);
  // The engine's decision on a navigation. A redirect's gesture comes from redirected() only.
  void navigated(std::string uri, UserGesture gesture, NavigationKind kind);
  // A request of the page was redirected: the new address keeps the old one's gesture.
  void redirected(std::string_view from, std::string to);
  UserGesture gestureFor(std::string_view uri) const;
  // The user chose to save the address (the page's menu): as a click on a link to it.
  void askedToSave(std::string uri) { remember(std::move(uri), UserGesture::Yes); }
  // One click saves at most one file: the gesture is spent by the download it started.
  UserGesture takeForDownload(std::string_view uri);

 private:
  struct Navigation {
    std::string uri;
    UserGesture gesture;
  };
  static constexpr std::size_t kRemembered = 16;
  bool known(std::string_view uri) const;
  void remember(std::string uri, UserGesture gesture);
  std::deque<Navigation> recent_;
  std::deque<std::string> granted_;
};

}  // namespace tallowmere
