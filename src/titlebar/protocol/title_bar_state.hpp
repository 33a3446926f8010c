#pragma once

#include <string>

namespace tallowmere {

// What the title bar shows of its window's page.
struct TitleBarState {
  bool canGoBack = false;
  bool canGoForward = false;
  bool loading = false;
  std::string title;
  friend bool operator==(const TitleBarState&, const TitleBarState&) = default;
};

// How far the page on screen can be trusted to come from its host.
enum class SiteSecurity {
  NoClaim,    // no claim: not a network page, or not known yet
  Secure,     // HTTPS with a certificate the engine trusts
  NotSecure,  // plain HTTP
  Untrusted,  // HTTPS whose certificate failed or was refused
};

// Which site the page on screen is from, drawn where the page cannot draw.
struct SiteIdentity {
  SiteSecurity security = SiteSecurity::NoClaim;
  std::string host;
  std::string address;
  friend bool operator==(const SiteIdentity&, const SiteIdentity&) = default;
};

}  // namespace tallowmere
