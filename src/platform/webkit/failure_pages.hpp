#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/main_loop.hpp"
#include "platform/webkit/failure_text.hpp"

namespace tallowmere {

// The window's own pages, shown in place of a page that could not load or has ended. Each is
// loaded as the failing address, so that Reload tries the page again.
class FailurePages {
 public:
  explicit FailurePages(WebKitWebView* view) : view_(view) {}
  FailurePages(const FailurePages&) = delete;
  FailurePages& operator=(const FailurePages&) = delete;

  void show(LoadFailure failure, const char* failingUri, const std::string& detail);
  // The engine's load-failed: whether the failure got a page of ours.
  bool loadFailed(const char* failingUri, const GError* error);
  // A load has started: ours, or one that leaves ours.
  void loadStarted();
  // A page of ours is shown or on its way: its requests are not the page's.
  bool ours() const { return state_ != State::None; }
  // Ours stands in for a page whose certificate was refused.
  bool refusedCertificate() const {
    return ours() && failure_ == LoadFailure::UntrustedCertificate;
  }
  // The user's reload wins over a page of ours about to load.
  void cancelPending() { load_.reset(); }

 private:
  WebKitWebView* view_;
  enum class State { None, Starting, Shown } state_ = State::None;
  LoadFailure failure_ = LoadFailure::Other;
  SourceGuard load_;
};

// The host of an address, or nothing.
std::string hostOf(const char* address);

}  // namespace tallowmere
