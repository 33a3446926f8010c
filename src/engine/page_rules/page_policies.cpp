/*
 * Applies the navigation and response rules to the engine's requests for one window, and denies
 * the permissions a page asks for. decide() answers each policy decision with use, download or
 * ignore. userNavigations_ ties the steps together: a navigation records its gesture, a redirect
 * passes it on, decideResponse reads it and takeDownload spends it. Work that must not run inside
 * an engine callback is put off to a later turn of the main loop.
 */
#include "engine/page_rules/page_policies.hpp"

#include <gio/gio.h>

#include <string>

#include "core/log_text.hpp"
#include "glib/gobject_ref.hpp"

namespace tallowmere {

namespace {

DesktopHandler desktopHandlerFor(const std::string& scheme) {
  if (scheme.empty()) return DesktopHandler::None;
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (handler == nullptr) return DesktopHandler::None;
  // Only the handler's presence matters, but GLib hands over a reference that has to be released.
  g_object_unref(handler);
  return DesktopHandler::Available;
}

std::string addressOf(WebKitURIRequest* request) {
  // A missing request or address becomes an empty string, which has no scheme, so the navigation
  // rules refuse it.
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

bool isPost(WebKitURIRequest* request) {
  const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
  return method != nullptr && g_ascii_strcasecmp(method, "POST") == 0;
}

UserGesture gestureOf(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ? UserGesture::Yes : UserGesture::No;
}

// Gathers what the rules need from one action. A clicked mailto link goes to the desktop if an
// application handles the scheme; the same link followed without a click is refused.
NavigationVerdict verdictFor(WebKitNavigationAction* action) {
  const std::string target = addressOf(webkit_navigation_action_get_request(action));
  return decideNavigation(target, gestureOf(action), desktopHandlerFor(uriScheme(target)));
}

std::string contentDisposition(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  // A response without HTTP headers, or without this one, counts as not marked for download.
  const char* value =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return value ? value : "";
}

}  // namespace

void PagePolicies::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Both types come as a navigation policy decision, which the cast in decideNavigation relies
      // on.
      decideNavigation(decision, type);
      return;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      return;
  }
  // Reached only for a type that no case lists: it is turned away rather than loaded.
  webkit_policy_decision_ignore(decision);
}

void PagePolicies::decideNavigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const NavigationVerdict verdict = verdictFor(action);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (verdict == NavigationVerdict::HandToDesktop) {
    handToDesktop(webkit_uri_request_get_uri(request));
  } else if (verdict == NavigationVerdict::Load &&
             type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
             webkit_navigation_action_is_user_gesture(action)) {
    if (isPost(request)) {
      // Loaded here by its address, the form would arrive as a GET without its data.
      g_printerr("Not opened: %s is a form posted to a new window\n",
                 untrustedText(addressOf(request)).c_str());
    } else {
      // One window: a page opened by the user's click replaces this one, and back returns.
      userNavigations_.grant(addressOf(request));
      // This load comes back through decide() as a navigation of its own. The grant lets it count
      // as the user's click even when the engine reports no gesture, so a link that turns out to
      // be a file can still be downloaded.
      openHere(webkit_uri_request_get_uri(request));
    }
  } else if (verdict == NavigationVerdict::Load &&
             type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // Recorded before the load goes ahead, so that the response finds the gesture under this
    // address.
    userNavigations_.navigated(addressOf(request), gestureOf(action),
                               webkit_navigation_action_is_redirect(action)
                                   ? NavigationKind::Redirect
                                   : NavigationKind::New);
    webkit_policy_decision_use(decision);
    return;
  }
  // Ends every case but a load in place. An address handed to the desktop or to openHere must not
  // also load through this decision, and a new window asked for without a click ends here with
  // nothing opened.
  webkit_policy_decision_ignore(decision);
}

void PagePolicies::decideResponse(WebKitResponsePolicyDecision* response) {
  auto* decision = WEBKIT_POLICY_DECISION(response);
  // The gesture is only read here, not spent: takeDownload looks it up again, and would refuse the
  // download allowed below if it were gone.
  const std::string uri = addressOf(webkit_response_policy_decision_get_request(response));
  const ResponseVerdict verdict = tallowmere::decideResponse(
      webkit_response_policy_decision_is_mime_type_supported(response) ? Displayable::Yes
                                                                       : Displayable::No,
      contentDisposition(response), userNavigations_.gestureFor(uri));
  switch (verdict) {
    case ResponseVerdict::Show:
      webkit_policy_decision_use(decision);
      return;
    case ResponseVerdict::Download:
      // The download asks the user where to save it (takeDownload).
      webkit_policy_decision_download(decision);
      return;
    case ResponseVerdict::Refuse:
      g_printerr("Not saved: %s is a file to download that no click of the user asked for\n",
                 untrustedText(uri).c_str());
      break;
  }
  webkit_policy_decision_ignore(decision);
}

void PagePolicies::permissionRequested(WebKitPermissionRequest* request) {
  // Location, camera, microphone, notifications, clipboard, pointer lock and the rest.
  webkit_permission_request_deny(request);
}

// Gives a page that checks a permission's state first the same answer as one that asks for it.
void PagePolicies::permissionQueried(WebKitPermissionStateQuery* query) {
  webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
}

void PagePolicies::redirected(const char* from, const char* to) {
  // Without both addresses there is no gesture to pass on, and nothing is recorded.
  if (from != nullptr && to != nullptr) userNavigations_.redirected(from, to);
}

void PagePolicies::openHere(const char* uri) {
  if (uri == nullptr) return;
  // Not from inside the engine's decision on the click that asked for it.
  openHere_ =
      SourceGuard(callLater(std::chrono::milliseconds(0), [this, target = std::string(uri)] {
        // The address was copied into the callback because the engine's request may be gone by
        // this turn.
        openHere_.forget();
        webkit_web_view_load_uri(view_, target.c_str());
      }));
}

void PagePolicies::takeDownload(WebKitDownload* download, bool windowClosing) {
  const std::string uri = addressOf(webkit_download_get_request(download));
  if (windowClosing) {
    refuseDownload(download, "its window is closing");
    return;
  }
  // Downloads come from a response that decideResponse let through or from saveForUser, and both
  // leave their gesture under the request's address. Taking it removes the record, so a second
  // download of that address is refused until a new click or save records it again.
  if (userNavigations_.takeForDownload(uri) == UserGesture::No) {
    refuseDownload(download, "no click of the user asked for it");
    return;
  }
  // Kept in downloads_ until it reports its end. The callback gets a path only when there is a
  // saved file to tell onSaved_ about; either way the entry is dropped afterwards.
  downloads_.push_back(std::make_unique<UserDownload>(
      download, window_.gobj(), [this](const std::optional<std::string>& savedAt) {
        if (savedAt) onSaved_(*savedAt);
        dropFinishedDownloadsLater();
      }));
}

void PagePolicies::saveForUser(const std::string& uri) {
  // Comes before the download starts, because takeDownload refuses an address with no gesture on
  // record.
  userNavigations_.askedToSave(uri);
  // The window takes the download as it starts (takeDownload), with the gesture granted here;
  // the engine keeps it while it runs.
  GObjectRef<WebKitDownload>::adopt(webkit_web_view_download_uri(view_, uri.c_str()));
}

void PagePolicies::dropFinishedDownloadsLater() {
  // Not from inside the download's own signal.
  dropDownloads_ = SourceGuard(callLater(std::chrono::milliseconds(0), [this] {
    dropDownloads_.forget();
    // Looks at the whole list, so one pass is enough for several downloads that ended in the
    // meantime.
    std::erase_if(downloads_, [](const auto& download) { return download->finished(); });
  }));
}

void PagePolicies::handToDesktop(const char* uri) {
  if (uri == nullptr) return;
  GError* error = nullptr;
  // A failure is only logged and the window keeps its page; GTK sets the error only in that case,
  // so it is freed here.
  if (!gtk_show_uri_on_window(window_.gobj(), uri, GDK_CURRENT_TIME, &error)) {
    g_printerr("The desktop could not open %s: %s\n", untrustedText(uri).c_str(),
               untrustedText(error ? error->message : "").c_str());
    g_clear_error(&error);
  }
}

}  // namespace tallowmere
