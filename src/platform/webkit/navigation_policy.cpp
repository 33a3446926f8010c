/*
 * Decides what becomes of a navigation or a response from its scheme or content disposition and
 * from whether the user asked for it. UserNavigations answers that last question: navigated()
 * records a gesture for a URI, counting grants made beforehand and the navigation already under
 * way, and gestureFor() or takeForDownload() looks it up later. Both its lists hold at most
 * kRemembered entries and drop the oldest first.
 */
#include "platform/webkit/navigation_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tallowmere {

namespace {

constexpr std::array<std::string_view, 3> kWebSchemes = {"https", "http", "about"};
// Schemes a desktop application answers for; never a local file or code of the page.
constexpr std::array<std::string_view, 11> kDesktopSchemes = {
    "mailto", "tel", "sms", "geo", "magnet", "irc", "ircs", "xmpp", "sip", "webcal", "news"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& schemes, std::string_view scheme) {
  return std::ranges::find(schemes, scheme) != schemes.end();
}

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

std::string uriScheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = uri[i];
    const bool allowed = std::isalpha(static_cast<unsigned char>(c)) ||
                         (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' ||
                                    c == '-' || c == '.'));
    if (!allowed) return {};
    scheme += lower(c);
  }
  return scheme;
}

NavigationVerdict decideNavigation(std::string_view uri, UserGesture gesture,
                                   DesktopHandler desktop) {
  const std::string scheme = uriScheme(uri);
  if (oneOf(kWebSchemes, scheme)) return NavigationVerdict::Load;
  if (oneOf(kDesktopSchemes, scheme) && gesture == UserGesture::Yes &&
      desktop == DesktopHandler::Available) {
    return NavigationVerdict::HandToDesktop;
  }
  return NavigationVerdict::Refuse;
}

ResponseVerdict decideResponse(Displayable displayable, std::string_view contentDisposition,
                               UserGesture gesture) {
  std::string disposition;
  for (const char c : contentDisposition) {
    // Parameters do not count: "Attachment; filename=a" is compared as "attachment".
    if (c == ';') break;
    if (!std::isspace(static_cast<unsigned char>(c))) disposition += lower(c);
  }
  if (displayable == Displayable::Yes && disposition != "attachment") return ResponseVerdict::Show;
  return gesture == UserGesture::Yes ? ResponseVerdict::Download : ResponseVerdict::Refuse;
}

void UserNavigations::grant(std::string uri) {
  granted_.push_back(std::move(uri));
  if (granted_.size() > kRemembered) granted_.pop_front();
}

void UserNavigations::navigated(std::string uri, UserGesture gesture, NavigationKind kind) {
  if (gesture == UserGesture::No) {
    const auto grant = std::ranges::find(granted_, uri);
    if (grant != granted_.end()) {
      // A grant counts once: the next navigation to the same URI needs a gesture or a grant of its
      // own.
      granted_.erase(grant);
      gesture = UserGesture::Yes;
    }
  }
  if (kind == NavigationKind::New) {
    underWay_ = gesture;
  } else if (underWay_ == UserGesture::Yes) {
    // A step that is not New inherits a Yes from the New navigation before it, but leaves
    // underWay_ as it was.
    gesture = UserGesture::Yes;
  }
  remember(std::move(uri), gesture);
}

void UserNavigations::remember(std::string uri, UserGesture gesture) {
  // Erased first, because the move below takes uri away, and so that a URI has one entry, now the
  // newest.
  std::erase_if(recent_, [&](const Navigation& known) { return known.uri == uri; });
  recent_.push_back(Navigation{std::move(uri), gesture});
  if (recent_.size() > kRemembered) recent_.pop_front();
}

UserGesture UserNavigations::gestureFor(std::string_view uri) const {
  const auto found =
      std::ranges::find_if(recent_, [&](const Navigation& known) { return known.uri == uri; });
  return found == recent_.end() ? UserGesture::No : found->gesture;
}

UserGesture UserNavigations::takeForDownload(std::string_view uri) {
  const UserGesture gesture = gestureFor(uri);
  // Used up: a second download from this URI finds No until the URI is navigated to again.
  std::erase_if(recent_, [&](const Navigation& known) { return known.uri == uri; });
  return gesture;
}

}  // namespace tallowmere
