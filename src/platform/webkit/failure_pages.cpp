#include "platform/webkit/failure_pages.hpp"

#include <gio/gio.h>

namespace tallowmere {

std::string hostOf(const char* address) {
  std::string host;
  if (address == nullptr) return host;
  if (GUri* uri = g_uri_parse(address, G_URI_FLAGS_NONE, nullptr)) {
    if (const char* name = g_uri_get_host(uri)) host = name;
    g_uri_unref(uri);
  }
  return host;
}

EndedPageReload endedPageReload(const char* currentEntryUri, const std::string& endedAddress) {
  if (currentEntryUri != nullptr && endedAddress == currentEntryUri) {
    return EndedPageReload::CurrentEntry;
  }
  return endedAddress.empty() ? EndedPageReload::CurrentEntry : EndedPageReload::Address;
}

void FailurePages::show(LoadFailure failure, const char* failingUri, const std::string& detail) {
  const std::string failing = failingUri ? failingUri : "about:blank";
  const std::string host = hostOf(failing.c_str());
  if (pageEnded(failure)) {
    // Nothing of ours loads after it: the page's end is the last word.
    load_.reset();
    endPanel_.show(failure, failingUri ? failingUri : "", host);
    return;
  }
  // Known now: once ours is loaded, it is the current entry itself.
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  const bool hasPageBefore =
      current != nullptr && (failing != webkit_back_forward_list_item_get_uri(current) ||
                             webkit_web_view_can_go_back(view_));
  std::string page =
      failurePage(failure, host, detail, failureOffer(failure, hasPageBefore), failing);
  // On the next turn: a page loaded from inside the engine's failure report may be cancelled
  // when the failed load finishes.
  load_ = SourceGuard(
      callLater(std::chrono::milliseconds(0), [this, failure, failing, page = std::move(page)] {
        load_.forget();
        state_ = State::Starting;
        failure_ = failure;
        webkit_web_view_load_alternate_html(view_, page.c_str(), failing.c_str(), nullptr);
      }));
}

bool FailurePages::loadFailed(const char* failingUri, const GError* error) {
  // Stopped by the user, or by our own refusal: nothing went wrong.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return false;
  }
  show(loadFailureOf(error), failingUri, error ? error->message : std::string());
  return true;
}

void FailurePages::loadStarted() {
  // The load that failed still finishes after ours has begun; any later start is the user's.
  state_ = state_ == State::Starting ? State::Shown : State::None;
  endPanel_.hide();
}

bool FailurePages::reloadEndedPage() {
  if (!endPanel_.showing()) return false;
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  if (endedPageReload(current ? webkit_back_forward_list_item_get_uri(current) : nullptr,
                      endPanel_.address()) == EndedPageReload::CurrentEntry) {
    return false;
  }
  webkit_web_view_load_uri(view_, endPanel_.address().c_str());
  return true;
}

}  // namespace tallowmere
