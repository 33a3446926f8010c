/*
 * Decides from addresses and gestures, without calling the engine, whether a navigation loads,
 * goes to the desktop or is refused, and whether a response is shown, downloaded or refused.
 * UserNavigations carries the gesture from one decision to the other: navigations and redirects
 * record it under their address, and a response or download looks it up there. Its two lists drop
 * their oldest entry past 16, and an address that has dropped out counts as not clicked.
 */
#include "engine/page_rules/navigation_policy.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "glib/g_text.hpp"

namespace tallowmere {

namespace {

constexpr std::array<std::string_view, 2> kWebSchemes = {"https", "http"};
// The window shows web pages only: of the engine's own pages, the empty one, and the one a
// frame's inline document gets (never a page at top level).
constexpr std::array<std::string_view, 2> kEmptyPages = {"blank", "srcdoc"};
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

bool isEmptyPage(std::string_view uri) {
  GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  // The path leaves out query and fragment, so about:blank#top passes, and so does about:BLANK
  // once lowered.
  const GText page(g_ascii_strdown(g_uri_get_path(parsed), -1));
  g_uri_unref(parsed);
  return oneOf(kEmptyPages, page.get());
}

}  // namespace

std::string uriScheme(std::string_view uri) {
  // GLib returns a lower-case string that it keeps itself, so the result outlives the temporary
  // passed in and matches the scheme lists as it is.
  const char* scheme = g_uri_peek_scheme(std::string(uri).c_str());
  return scheme ? scheme : "";
}

NavigationVerdict decideNavigation(std::string_view uri, UserGesture gesture,
                                   DesktopHandler desktop) {
  const std::string scheme = uriScheme(uri);
  if (oneOf(kWebSchemes, scheme)) return NavigationVerdict::Load;
  if (scheme == "about" && isEmptyPage(uri)) return NavigationVerdict::Load;
  if (oneOf(kDesktopSchemes, scheme) && gesture == UserGesture::Yes &&
      desktop == DesktopHandler::Available) {
    return NavigationVerdict::HandToDesktop;
  }
  return NavigationVerdict::Refuse;
}

ResponseVerdict decideResponse(Displayable displayable, std::string_view contentDisposition,
                               UserGesture gesture) {
  // Only the type before the first semicolon counts: "Attachment; filename=a.pdf" gives
  // "attachment". An empty header or any other type leaves the choice to whether the window can
  // display the content.
  std::string disposition;
  for (const char c : contentDisposition) {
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
    // A grant stands in for the missing gesture once: it is erased here, so a later load of the
    // same address without a click gets nothing from it.
    const auto grant = std::ranges::find(granted_, uri);
    if (grant != granted_.end()) {
      granted_.erase(grant);
      gesture = UserGesture::Yes;
    }
  }
  // The redirect's own request may have told its origin first.
  if (kind == NavigationKind::Redirect && gesture == UserGesture::No && known(uri)) return;
  // A redirect told before its origin is stored as No for now; redirected() then replaces that
  // with the origin's gesture.
  remember(std::move(uri), gesture);
}

void UserNavigations::redirected(std::string_view from, std::string to) {
  remember(std::move(to), gestureFor(from));
}

bool UserNavigations::known(std::string_view uri) const {
  return std::ranges::any_of(recent_, [&](const Navigation& known) { return known.uri == uri; });
}

void UserNavigations::remember(std::string uri, UserGesture gesture) {
  // Keeps one record per address, moved to the newest end. The latest gesture wins: a clicked
  // address that the page later loads by itself goes from Yes to No.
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
  std::erase_if(recent_, [&](const Navigation& known) { return known.uri == uri; });
  return gesture;
}

}  // namespace tallowmere
