/*
 * Works out what may be said of a page's security from its address and the facts of its
 * connection. Only a committed https page with a certificate free of errors counts as Secure.
 */
#include "platform/webkit/site_identity.hpp"

#include <glib.h>

#include <string>

#include "platform/webkit/loading_host.hpp"

namespace tallowmere {

SiteSecurity siteSecurity(std::string_view uri, const ConnectionFacts& facts) {
  // Tested first: the page standing in for the refused one may have no certificate, and would
  // otherwise end as NoClaim.
  if (facts.certificateRefused) return SiteSecurity::Untrusted;
  const std::string text(uri);
  const std::string scheme = [&] {
    char* peeked = g_uri_parse_scheme(text.c_str());
    std::string lowered = peeked ? peeked : "";
    g_free(peeked);
    for (char& c : lowered) c = g_ascii_tolower(c);
    return lowered;
  }();
  if (scheme == "http") return SiteSecurity::NotSecure;
  // Our failure page for an HTTPS address came over no connection at all.
  if (scheme != "https" || !facts.committed || !facts.hasCertificate) {
    return SiteSecurity::NoClaim;
  }
  return facts.certificateErrors ? SiteSecurity::Untrusted : SiteSecurity::Secure;
}

SiteIdentity siteIdentity(const char* uri, const ConnectionFacts& facts) {
  if (uri == nullptr) return {};
  return SiteIdentity{siteSecurity(uri, facts), loadingHost(uri), uri};
}

}  // namespace tallowmere
