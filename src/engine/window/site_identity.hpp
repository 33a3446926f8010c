#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "titlebar/protocol/title_bar_state.hpp"

namespace tallowmere {

// What the engine knows of the connection behind the committed page.
struct ConnectionFacts {
  // The engine has the certificate the page came with.
  bool hasCertificate = false;
  bool certificateErrors = false;
  // Our page stands in for one whose certificate was refused.
  bool certificateRefused = false;
  // The page shows or runs something that came over plain HTTP.
  bool insecureContent = false;
};

SiteSecurity siteSecurity(std::string_view uri, const ConnectionFacts& facts);

// The host and address of the page on screen, with its security.
SiteIdentity siteIdentity(const char* uri, const ConnectionFacts& facts);

// The page on screen is the committed one: a navigation it starts is only a request until its
// own page commits, so the bar speaks for the committed page alone until then.
class CommittedSite {
 public:
  // A new page: what came before it, its insecure content included, is gone.
  void committed(const char* uri, const ConnectionFacts& facts);
  // A move within the same document: same page, same connection.
  void movedWithin(const char* uri);
  void insecureContent() { facts_.insecureContent = true; }
  // Nothing committed yet names no site.
  SiteIdentity identity() const;

 private:
  std::optional<std::string> uri_;
  ConnectionFacts facts_;
};

}  // namespace tallowmere
