#pragma once

#include <string_view>

#include "titlebar/title_bar_state.hpp"

namespace tallowmere {

// What the engine knows of the connection behind the page on screen.
struct ConnectionFacts {
  // The page is committed: until then the engine's certificate is still the previous page's.
  bool committed = false;
  // The engine has the certificate the page came with.
  bool hasCertificate = false;
  bool certificateErrors = false;
  // Our page stands in for one whose certificate was refused.
  bool certificateRefused = false;
};

SiteSecurity siteSecurity(std::string_view uri, const ConnectionFacts& facts);

// The host and address of the page on screen, with its security.
SiteIdentity siteIdentity(const char* uri, const ConnectionFacts& facts);

}  // namespace tallowmere
