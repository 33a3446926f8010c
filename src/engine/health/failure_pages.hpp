#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "engine/health/ended_page_panel.hpp"
#include "engine/health/failure_text.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// The window's own pages, shown in place of a page that could not load. Each is loaded as the
// failing address, so that its Reload tries the page again. A page that has ended is told by
// the panel over the view instead: its history stays as it was, and Reload repeats it.
class FailurePages {
 public:
  FailurePages(WebKitWebView* view, PageEndPanel& endPanel) : view_(view), endPanel_(endPanel) {}
  FailurePages(const FailurePages&) = delete;
  FailurePages& operator=(const FailurePages&) = delete;

  // A page that ended gets the panel. A failed load gets our page, loaded at once: only from
  // inside the engine's failure report does the failing address keep its place in the history.
  void show(LoadFailure failure, const char* failingUri, const std::string& detail);
  // The engine's load-failed. Never the engine's own page: a cancelled load shows nothing.
  void loadFailed(const char* failingUri, const GError* error);
  // A load has started, with the view's address now the one it loads.
  void loadStarted(const char* uri);
  // A page has been committed at the view's address: ours, or one that replaces ours.
  void committed(const char* uri);
  // A page of ours is shown or on its way: its requests are not the page's.
  bool ours() const { return state_ != State::None; }
  // Ours stands in for a page whose certificate was refused.
  bool refusedCertificate() const {
    return ours() && failure_ == LoadFailure::UntrustedCertificate;
  }
  // The user's reload: whatever loads next is the user's, and not ours.
  void userReload() {
    state_ = State::None;
    retry_.reset();
  }
  // The user's stop: the load it cancels is not tried again.
  void userStopped() {
    stopped_ = true;
    retry_.reset();
  }
  // The user's reload of a page that has ended. A page that ended before it showed never got
  // its entry in the history, so the engine's reload would repeat the page before it: that
  // one is loaded by its address. Whether it was.
  bool reloadEndedPage();

 private:
  WebKitWebView* view_;
  PageEndPanel& endPanel_;
  enum class State { None, Starting, Shown } state_ = State::None;
  LoadFailure failure_ = LoadFailure::Other;
  // The address ours is loaded as.
  std::string address_;
  // A load the network gave up on is tried once more, until a page commits.
  std::string retried_;
  // Since the last load started.
  bool stopped_ = false;
  SourceGuard retry_;
};

// How the user's reload of a page that has ended repeats it: as the engine's reload of the
// history's current entry when that entry is the page, otherwise by loading its address.
enum class EndedPageReload { CurrentEntry, Address };
EndedPageReload endedPageReload(const char* currentEntryUri, const std::string& endedAddress);

}  // namespace tallowmere
