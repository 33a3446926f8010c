#include "engine/window/site_identity.hpp"

#include <glib.h>

#include <string>

#include "engine/context/uri_host.hpp"

namespace tallowmere {

SiteSecurity siteSecurity(std::string_view uri, const ConnectionFacts& facts) {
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
  if (scheme != "https" || !facts.hasCertificate) return SiteSecurity::NoClaim;
  if (facts.certificateErrors) return SiteSecurity::Untrusted;
  // What came over plain HTTP could have been changed on the way: as plain HTTP itself.
  return facts.insecureContent ? SiteSecurity::NotSecure : SiteSecurity::Secure;
}

SiteIdentity siteIdentity(const char* uri, const ConnectionFacts& facts) {
  if (uri == nullptr) return {};
  return SiteIdentity{siteSecurity(uri, facts), shownHost(uri), uri};
}

void CommittedSite::committed(const char* uri, const ConnectionFacts& facts) {
  uri_ = uri ? std::optional<std::string>(uri) : std::nullopt;
  facts_ = facts;
}

namespace {

// Scheme, host and port: what a move within the same document never changes.
std::optional<std::string> originOf(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (parsed == nullptr) return std::nullopt;
  const char* host = g_uri_get_host(parsed);
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + (host ? host : "") + ":" +
                       std::to_string(g_uri_get_port(parsed));
  g_uri_unref(parsed);
  return origin;
}

}  // namespace

void CommittedSite::movedWithin(const char* uri) {
  // Anything else is not the committed page.
  if (uri_ && originOf(uri) && originOf(uri) == originOf(uri_->c_str())) uri_ = uri;
}

SiteIdentity CommittedSite::identity() const {
  return uri_ ? siteIdentity(uri_->c_str(), facts_) : SiteIdentity{};
}

}  // namespace tallowmere
