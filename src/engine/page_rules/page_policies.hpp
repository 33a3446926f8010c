#pragma once

#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/page_rules/navigation_policy.hpp"
#include "engine/page_rules/user_download.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

// What a page may do in its window: where it may navigate, what becomes of a new window, what
// it may save and which permissions it gets (none). The verdicts themselves are plain
// functions (navigation_policy).
class PagePolicies {
 public:
  // onSaved hears of each download saved where the user asked.
  PagePolicies(WebKitWebView* view, Gtk::Window& window,
               std::function<void(const std::string& path)> onSaved)
      : view_(view), window_(window), onSaved_(std::move(onSaved)) {}
  PagePolicies(const PagePolicies&) = delete;
  PagePolicies& operator=(const PagePolicies&) = delete;

  // The engine's decide-policy.
  void decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void permissionRequested(WebKitPermissionRequest* request);
  void permissionQueried(WebKitPermissionStateQuery* query);
  // A request of the page was redirected from one address to another.
  void redirected(const char* from, const char* to);
  // A download of this window's page: saved where the user says, if the user's click asked
  // for it; otherwise cancelled.
  void takeDownload(WebKitDownload* download, bool windowClosing);
  // The user asked to save the address, from the page's menu: a download as if clicked.
  void saveForUser(const std::string& uri);
  // Cancelled, and their dialogs go.
  void dropDownloads() { downloads_.clear(); }

 private:
  void decideNavigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void decideResponse(WebKitResponsePolicyDecision* decision);
  void handToDesktop(const char* uri);
  void openHere(const char* uri);
  void dropFinishedDownloadsLater();

  WebKitWebView* view_;
  Gtk::Window& window_;
  std::function<void(const std::string& path)> onSaved_;
  UserNavigations userNavigations_;
  std::vector<std::unique_ptr<UserDownload>> downloads_;
  SourceGuard dropDownloads_;
  SourceGuard openHere_;
};

}  // namespace tallowmere
